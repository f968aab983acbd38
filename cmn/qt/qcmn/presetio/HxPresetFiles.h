#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

/// Reads preset files: whole preset messages of one product written back to
/// back, as the built-in banks, backups and dragged .syx files are. Files come
/// from outside, so a record is taken only when it is a whole, well-formed
/// preset; every record passed over is logged and listed for the caller.
/// Short-lived: construct one around a single read.
class HxPresetFiles : public QObject
{
    Q_OBJECT

public:
    /// Far above any real preset file (300 presets are under 200 kB) or
    /// firmware image; larger files are refused unread.
    static constexpr qint64 maxFileSize = 4 * 1024 * 1024;
    /// The most messages readSysexFile() makes of \a bytes: a few, plus one
    /// per 64 bytes, so the messages never take more than a small multiple of
    /// the file's size; a preset is 650 bytes.
    static qint64 maxSysexMessages(qint64 bytes) { return 256 + bytes / 64; }

    explicit HxPresetFiles(const HxPresetDescription& desc, QObject* parent = nullptr);

    /// Appends the file's presets to \a presets (which is not cleared). False
    /// when the file cannot be opened or is too large, when a record of another
    /// product stops the read (the presets before it stay appended), or when a
    /// damaged record was refused (the records after it are still read).
    bool read(const QString& path, HxMidiDataList_t& presets);

    /// read() on bytes already in memory; \a origin names them in the texts.
    bool readBytes(const QByteArray& data, const QString& origin, HxMidiDataList_t& presets);

    /// Why the last read failed, one text per failure or refused record;
    /// empty exactly when it returned true.
    const QStringList& errors() const { return m_errors; }
    /// Records the last read passed over as the file format allows (saved
    /// refusal replies, a trailing partial record) without failing.
    const QStringList& skipped() const { return m_skipped; }

    /// A one-off read for \a desc: the presets read, also after a failure.
    /// \a problems, when given, receives the errors and then the skipped texts.
    static HxMidiDataList_t readPresetFile(const QString& path, const HxPresetDescription& desc,
                                           QStringList* problems = nullptr);

    /// Every system-exclusive message of an arbitrary file, in file order,
    /// whatever its size or kind. A message cut short by the next F0 is closed
    /// with F7 and kept; an unfinished one at the end is dropped; both are
    /// logged once for the file. A file of more messages than
    /// maxSysexMessages() is refused before any is made. \a error, when
    /// given, is set when the file cannot be read, is refused or holds no
    /// message, and is empty otherwise.
    static HxMidiDataList_t readSysexFile(const QString& path, QString* error = nullptr,
                                          const HxMidiDataList_t* exclude = nullptr);
    /// readSysexFile() on bytes already in memory; \a origin names them in the texts.
    static HxMidiDataList_t sysexMessages(const QByteArray& data, const QString& origin,
                                          QString* error = nullptr,
                                          const HxMidiDataList_t* exclude = nullptr);

private:
    void refuse(const QString& text);
    void skip(const QString& text);

    HxPresetDescription m_desc;
    QStringList m_errors;
    QStringList m_skipped;
};
