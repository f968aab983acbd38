/*
 * Keeps one file location per item in QSettings and builds the default that stands in until one is
 * stored. The constructor fixes that default from the folder shared by all items, so
 * setDefaultFolder must run before an item is built; a later change does not reach existing items.
 */
#include "app/HxLastPathSetting.h"

#include <QSettings>

namespace {

// A local static exists from the first call on, whatever the order of static initialisation.
QString& defaultFolderValue()
{
    static QString folder;
    return folder;
}

} // namespace

// With default folder "/data", item "Bank" and extension "syx" give "/data/bank.syx", while the
// key keeps its capitals: "ItemValues/Bank".
HxLastPathSetting::HxLastPathSetting(const QString& itemName, const QString& extension,
                                     const QString& initialFolder)
    : m_itemName(itemName),
      m_defaultValue(QStringLiteral("%1/").arg(defaultFolderValue()) +
                     QStringLiteral("%1.%2").arg(itemName.toLower(), extension))
{
    // Only a first start takes the initial folder: the user's own choice, once
    // stored, must survive every later start.
    QSettings settings;
    if (!initialFolder.isEmpty() && !settings.contains(key())) {
        settings.setValue(
            key(), QStringLiteral("%1/%2.%3").arg(initialFolder, itemName.toLower(), extension));
    }
}

QString HxLastPathSetting::value(const QString& fallback) const
{
    if (m_itemName.isEmpty() || !m_defaultValue.isValid()) {
        return fallback;
    }
    return storedValue().toString();
}

QVariant HxLastPathSetting::storedValue() const
{
    if (m_itemName.isEmpty() || !m_defaultValue.isValid()) {
        return QVariant();
    }
    return QSettings().value(key(), m_defaultValue);
}

void HxLastPathSetting::setValue(const QVariant& value)
{
    QSettings().setValue(key(), value);
}

void HxLastPathSetting::setDefaultFolder(const QString& folder)
{
    defaultFolderValue() = folder;
}

QString HxLastPathSetting::defaultFolder()
{
    return defaultFolderValue();
}

QString HxLastPathSetting::key() const
{
    return QStringLiteral("ItemValues/%1").arg(m_itemName);
}
