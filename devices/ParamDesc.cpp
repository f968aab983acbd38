/*
 * Turns the fixed Latin-1 arrays of a descriptor into QStrings: its name, the text of one value,
 * or the texts of all values in value order.
 */
#include "devices/ParamDesc.h"

#include "midilib/HxLogCategories.h"

#include <QByteArray>

void noParamCallback() {}

QString ParamDesc::displayName() const
{
    // The scan ends at the eighth byte, so a name that fills the array without a zero stays within
    // it.
    return QString::fromLatin1(name, static_cast<int>(qstrnlen(name, sizeof name)));
}

QString ParamDesc::valueText(int value) const
{
    if (value < 0 || static_cast<unsigned>(value) > max || !valueTexts) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Value %1 out of range 0..%2 for parameter \"%3\"")
                   .arg(value)
                   .arg(max)
                   .arg(displayName());
        return QString();
    }
    return QString::fromLatin1(valueTexts[value]);
}

QStringList ParamDesc::valueTextList() const
{
    QStringList texts;
    if (!valueTexts) {
        return texts;
    }
    for (unsigned v = 0; v <= max; ++v) {
        texts << QString::fromLatin1(valueTexts[v]);
    }
    return texts;
}
