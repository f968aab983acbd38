#pragma once

#include "midilib/HxMidiData.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QSet>
#include <QString>

/// An export of presets with their front-panel pictures: one .syx and one
/// JPEG per preset in a folder of its own. Preset names come from anywhere,
/// so every file name is made safe and no two presets share one.
class HxPresetExport
{
public:
    struct Item
    {
        QImage picture;
        HxMidiData preset;
        QString stem;
    };

    /// "<user data>/GUI Exports/<product>/export_yyyyMMdd_hhmmss/".
    static QString folderFor(const QString& userData, const QString& productName,
                             const QDateTime& when);
    /// The preset's name with blanks as "_", reduced to characters that are
    /// safe in a file name on every platform; "preset" when nothing is left.
    static QString safeStem(const QString& presetName);

    /// Keeps a preset for writing, under a stem no earlier item has (a
    /// repeated name gets "_2", "_3" ...).
    void add(const QImage& picture, const HxMidiData& preset, const QString& presetName);
    const QList<Item>& items() const { return m_items; }
    void clear();

    /// Writes every item into \a folder (with its trailing "/"); the number
    /// of presets whose .syx and picture were both written.
    int write(const QString& folder) const;

private:
    QList<Item> m_items;
    QSet<QString> m_usedStems;
};

/// Writes the message's bytes to the file, replacing what it held; false when
/// it cannot be written completely.
bool writeSyxFile(const QString& path, const HxMidiData& md);
