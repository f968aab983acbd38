#pragma once

#include <QString>
#include <QVariant>

/// Remembers one file location under "ItemValues/<item name>" in the settings.
/// Until something is stored, the location is the default folder followed by
/// the lower-cased item name and the extension.
class HxLastPathSetting
{
public:
    /// With an initial folder, the item starts at "<folder>/<name>.<extension>"
    /// when nothing is stored yet; a stored location is kept.
    HxLastPathSetting(const QString& itemName, const QString& extension,
                      const QString& initialFolder = QString());

    /// The stored location, else the default; \a fallback for an unnamed item.
    QString value(const QString& fallback = QString()) const;
    QVariant storedValue() const;
    void setValue(const QVariant& value);

    /// The folder of every item's default (the user data folder once the
    /// main window has started).
    static void setDefaultFolder(const QString& folder);
    static QString defaultFolder();

private:
    QString key() const;

    QString m_itemName;
    QVariant m_defaultValue;
};
