/*
 * Derives a package's display version and its MD5 key from the fields of its index entry.
 */
#include "rvk/fwupdate/HxUpdateVersion.h"

#include <QCryptographicHash>

QString HxUpdateVersion::versionText() const
{
    // Skips the four-digit product code and the slash: 1201/0185 gives 0185, the default id gives
    // an empty text.
    const QString value = id.mid(5, 4);
    QString text;
    for (int i = 0; i < value.size(); ++i) {
        text += value.at(i);
        if (i < 3 && i + 1 < value.size()) {
            text += QLatin1Char('.');
        }
    }
    return text;
}

QString HxUpdateVersion::hashPrefix() const
{
    return QStringLiteral("%1,%2").arg(number).arg(beta ? 1 : 0);
}

QString HxUpdateVersion::hash() const
{
    return QString::fromLatin1(
        QCryptographicHash::hash((hashPrefix() + id + extra).toUtf8(), QCryptographicHash::Md5)
            .toHex());
}
