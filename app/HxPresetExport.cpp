/*
 * Collects presets with their pictures under unique file names, then writes each as a .syx and a
 * .jpg file. Names are settled in add, so write only joins folder and stem.
 */
#include "app/HxPresetExport.h"

#include <QFile>
#include <QSaveFile>

QString HxPresetExport::folderFor(const QString& userData, const QString& productName,
                                  const QDateTime& when)
{
    // The closing slash is needed, as write puts the stem straight after the folder.
    return userData + QStringLiteral("/GUI Exports/%1/").arg(productName) +
           when.toString(QStringLiteral("'export_'yyyyMMdd")) +
           when.toString(QStringLiteral("'_'hhmmss/"));
}

QString HxPresetExport::safeStem(const QString& presetName)
{
    QString stem;
    // Outer spaces go first, so " A/B 1.0 " becomes "A-B_1-0".
    for (const QChar c : presetName.trimmed()) {
        if (c == QLatin1Char(' ')) {
            stem += QLatin1Char('_');
        } else if (c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('-') ||
                                          c == QLatin1Char('_') || c == QLatin1Char('+'))) {
            stem += c;
        } else {
            // Separators, dots, reserved and control characters would leave
            // the folder or name a device; none belongs in a stem.
            stem += QLatin1Char('-');
        }
    }
    return stem.isEmpty() ? QStringLiteral("preset") : stem;
}

void HxPresetExport::add(const QImage& picture, const HxMidiData& preset, const QString& presetName)
{
    const QString base = safeStem(presetName);
    // "Lead", "lead" and "LEAD" in turn become "Lead", "lead_2" and "LEAD_3".
    QString stem = base;
    // Case-blind, as the file systems of two of the three platforms are.
    for (int n = 2; m_usedStems.contains(stem.toLower()); ++n) {
        stem = base + QStringLiteral("_%1").arg(n);
    }
    m_usedStems.insert(stem.toLower());
    m_items.append({picture, preset, stem});
}

void HxPresetExport::clear()
{
    m_items.clear();
    m_usedStems.clear();
}

int HxPresetExport::write(const QString& folder) const
{
    int written = 0;
    for (const Item& item : m_items) {
        // Both files are tried even if the first fails, but a preset counts only when both were
        // saved.
        const bool syx = writeSyxFile(folder + item.stem + QStringLiteral(".syx"), item.preset);
        const bool jpg = item.picture.save(folder + item.stem + QStringLiteral(".jpg"), "JPG", 80);
        written += syx && jpg ? 1 : 0;
    }
    return written;
}

bool writeSyxFile(const QString& path, const HxMidiData& md)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    const QByteArray bytes = md.bytes();
    // QSaveFile puts the file in place only on commit, so a short write leaves an existing file at
    // the path as it was.
    return file.write(bytes) == bytes.size() && file.commit();
}
