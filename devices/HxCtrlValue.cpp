/*
 * Holds one control's setting as a fraction and converts it to whole steps of its range. One
 * setter parses a control name, the other builds the name from its parts, and both also set the
 * range and clear the pot marks. Equality goes by the converted step, so two slightly different
 * fractions can be equal.
 */
#include "devices/HxCtrlValue.h"

#include <QStringList>
#include <QTextStream>

#include <cmath>

namespace {

// A fraction built as v / max multiplies back to a hair below v for many v;
// without the allowance such a value would lose one step.
constexpr double roundingAllowance = 1e-9;

} // namespace

int HxCtrlValue::rawValue() const
{
    return truncatedSteps(value * max + min);
}

// In doubles, 1.0 / 49 * 49 comes out just under 1, which truncation alone would turn into step 0;
// larger fractions of a step are still cut off.
int HxCtrlValue::truncatedSteps(double steps)
{
    return static_cast<int>(std::trunc(steps + roundingAllowance));
}

// With max 0 and a fraction of zero or more this is false, which keeps setFromParam from dividing
// by zero.
bool HxCtrlValue::isValid() const
{
    return valid && min != max && max > value;
}

bool HxCtrlValue::isDeepEdit() const
{
    return ctrlName.contains(QLatin1String("alt")) || ctrlName.contains(QLatin1String("cmn"));
}

// Both setters clear isP1 and isP2, so a pot has to be marked after they have run.
bool HxCtrlValue::isAssignablePot() const
{
    return (isP1 || isP2) && ctrlName.contains(QLatin1String("pot"));
}

void HxCtrlValue::setFromName(const QString& name, double fraction, quint32 lo, quint32 hi)
{
    ctrlName = name;
    value = fraction;
    panel = -1;
    potIndex = -1;
    isP1 = false;
    isP2 = false;
    cc = 255;
    min = lo;
    max = hi;

    // The name alt_38.2_1 gives prefix alt, index 38, subControl 2 and panel 1; a missing section
    // reads as an empty string.
    const QStringList sections = name.split(QLatin1Char('_'));
    prefix = sections.value(0);
    QString indexText = sections.value(1);
    if (indexText.contains(QLatin1Char('.'))) {
        const QStringList parts = indexText.split(QLatin1Char('.'));
        subControl = parts.value(1);
        indexText = parts.value(0);
    }
    bool ok = false;
    const int panelNumber = sections.value(2).toInt(&ok, 10);
    if (ok) {
        panel = panelNumber;
    }
    // Overwrites the panel's result in ok: a name without a panel can be valid, one without a
    // numeric index cannot.
    const int number = indexText.toInt(&ok, 10);
    if (ok) {
        index = number;
        valid = !prefix.isEmpty() && min != max;
    } else {
        index = 0;
        valid = false;
    }
}

void HxCtrlValue::setFromParam(const QString& newPrefix, int param, int newValue, quint32 lo,
                               quint32 hi, int newPanel)
{
    ctrlName = QStringLiteral("%1_%2").arg(newPrefix).arg(param);
    min = lo;
    max = hi;
    prefix = newPrefix;
    valid = !newPrefix.isEmpty() && min != max;
    index = param;
    potIndex = -1;
    isP1 = false;
    isP2 = false;
    cc = 255;
    if (newPanel >= 0) {
        panel = newPanel;
        ctrlName = QStringLiteral("%1_%2").arg(ctrlName).arg(newPanel);
    }
    // Judged with the fraction held before this call, as the front panel relies on.
    if (isValid()) {
        value = (newValue - min) / max;
    }
}

QString HxCtrlValue::toDebugString() const
{
    QString text;
    QTextStream out(&text);
    out.setFieldWidth(2);
    out.setRealNumberPrecision(4);
    out << prefix << " slot " << index << " panel " << panel << "| max " << max << "|" << rawValue()
        << "| " << value << " | SubControl: " << subControl;
    out.flush();
    return text;
}

// An LED value equals nothing, not even itself; the full name, panel and pot marks do not count.
bool HxCtrlValue::operator==(const HxCtrlValue& other) const
{
    return !isLed && !other.isLed && prefix == other.prefix && index == other.index &&
           subControl == other.subControl && isValid() == other.isValid() &&
           rawValue() == other.rawValue();
}
