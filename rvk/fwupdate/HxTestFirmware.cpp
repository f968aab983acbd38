#include "rvk/fwupdate/HxTestFirmware.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <array>

namespace {

struct ProductWord
{
    const char* deviceWord;
    const char* imageWord;
};

// Searched in this order: the first word the device name holds wins.
constexpr std::array<ProductWord, 3> kWords{{
    {"Drevon", "Quenna"},
    {"Kelvane", "KELVANE"},
    {"Ostrel", "OSTREL"},
}};

} // namespace

QString HxTestFirmware::folder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) +
           QStringLiteral("/hxfw_off");
}

QString HxTestFirmware::productWord(const QString& deviceName)
{
    for (const ProductWord& row : kWords) {
        if (deviceName.contains(QLatin1String(row.deviceWord))) {
            return QLatin1String(row.imageWord);
        }
    }
    return {};
}

QString HxTestFirmware::find(const QString& dir, const QString& deviceName)
{
    const QString word = productWord(deviceName);
    if (word.isEmpty()) {
        return {};
    }
    QString found;
    const QFileInfoList files =
        QDir(dir).entryInfoList({QStringLiteral("*.syx")}, QDir::Files, QDir::Unsorted);
    for (const QFileInfo& file : files) {
        if (file.completeBaseName().contains(word)) {
            found = file.absoluteFilePath();
        }
    }
    return found;
}
