/*
 * Turns bytes into messages by two separate routes. The preset route cuts the data into records of
 * presetSize bytes and checks each one; a failure goes to the errors, which make the read return
 * false, or to the skipped texts, which do not. The system-exclusive route scans for F0 and F7
 * whatever the size or product, and counts the messages before it builds them. Both routes load
 * files through the same size-bounded reader.
 */
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"

#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"

#include <QFile>

namespace {

// Kept as char to compare directly with QByteArray elements: where char is signed, the byte F0
// reads as -16 and would never equal the int 0xF0, which is 240.
constexpr char kSysexStart = char(0xF0);
constexpr char kSysexEnd = char(0xF7);

// Reads a whole file, refusing it unread when it is larger than maxFileSize.
// Pipes and devices report no size up front, so the read itself is bounded too.
bool readBoundedFile(const QString& path, const QString& kind, QByteArray& data, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Unable to open the file: ") + path;
        return false;
    }
    const QString tooLarge = QStringLiteral("%1 is too large for a %2 file (more than %3 bytes)")
                                 .arg(path, kind)
                                 .arg(HxPresetFiles::maxFileSize);
    if (!file.isSequential() && file.size() > HxPresetFiles::maxFileSize) {
        error = tooLarge;
        return false;
    }
    // One byte more than the limit is asked for, so that an oversized source shows itself: 4194304
    // bytes pass, 4194305 are refused.
    data = file.read(HxPresetFiles::maxFileSize + 1);
    if (data.size() > HxPresetFiles::maxFileSize) {
        data.clear();
        error = tooLarge;
        return false;
    }
    return true;
}

// Records are numbered from 1 but bytes from 0: index 2 at offset 1300 reads "record 3 (byte
// 1300)".
QString recordText(int index, int offset, const QString& origin)
{
    return QStringLiteral("record %1 (byte %2) of %3").arg(index + 1).arg(offset).arg(origin);
}

// Pads to two digits, so 5 becomes 0x05.
QString hexByte(int value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, '0');
}

// What keeps a record of the right size from being a well-formed preset, or
// an empty text. Stricter than isValidPresetSysex alone: the preset or factory
// dump header must open the record, not merely appear somewhere inside it.
QString recordFault(const HxPresetDescription& desc, const HxMidiData& record)
{
    const QByteArray& bytes = record.bytes();
    bool header = !bytes.isEmpty() && bytes.at(0) == kSysexStart;
    if (header && desc.isFamilyWide()) {
        const int op = desc.opcodePosition;
        // The range test on the opcode position comes before record.at(op), so a position of zero
        // or less, or one past the record, counts as a missing header.
        header =
            bytes.mid(1, desc.deviceIdBytes.size()) == desc.deviceIdBytes.bytes() && op > 0 &&
            op < bytes.size() &&
            (record.at(op) == desc.messageOpcodes[2] || record.at(op) == desc.messageOpcodes[3]);
    } else if (header) {
        // Starts at the second byte, behind F0. A record too short for the header yields fewer
        // bytes here and fails the comparison.
        const QByteArray start = bytes.mid(1, desc.presetDumpHeader.size());
        header = start == desc.presetDumpHeader.bytes() || start == desc.factoryDumpHeader.bytes();
    }
    if (!header) {
        return QStringLiteral("no preset header at its start");
    }
    // The header test has already turned away an empty record, so the last index is valid.
    if (bytes.at(bytes.size() - 1) != kSysexEnd) {
        return QStringLiteral("no F7 at its end");
    }
    // A position outside the record leaves the checksum untested here. Otherwise a mismatch is
    // reported with both byte values, which tells more than the general text below.
    const int at = desc.checksumPosition;
    if (at >= 0 && at < bytes.size()) {
        const int expected = record.checksum(int(desc.checksumStart), desc.checksumLength);
        if (record.at(at) != expected) {
            return QStringLiteral("checksum %1 where %2 was expected")
                .arg(hexByte(record.at(at)), hexByte(expected));
        }
    }
    if (!isValidPresetSysex(desc, record)) {
        return QStringLiteral("not a well-formed preset");
    }
    return {};
}

// One listed entry found anywhere in the message is enough; an empty list matches nothing.
bool containsAny(const HxMidiData& message, const HxMidiDataList_t& list)
{
    for (const HxMidiData& entry : list) {
        if (message.contains(entry)) {
            return true;
        }
    }
    return false;
}

} // namespace

HxPresetFiles::HxPresetFiles(const HxPresetDescription& desc, QObject* parent)
    : QObject(parent), m_desc(desc)
{}

bool HxPresetFiles::read(const QString& path, HxMidiDataList_t& presets)
{
    // Cleared here as well as in readBytes(), because a file that cannot be loaded never gets that
    // far and would leave the texts of the previous read.
    m_errors.clear();
    m_skipped.clear();
    QByteArray data;
    QString error;
    if (!readBoundedFile(path, QStringLiteral("preset"), data, error)) {
        refuse(error);
        return false;
    }
    return readBytes(data, path, presets);
}

bool HxPresetFiles::readBytes(const QByteArray& data, const QString& origin,
                              HxMidiDataList_t& presets)
{
    m_errors.clear();
    m_skipped.clear();
    const int size = m_desc.presetSize;
    // Without a record size there is nothing to cut, and the division below would be by zero. The
    // read counts as successful and appends nothing.
    if (size <= 0) {
        return true;
    }

    // Rounds down: 1400 bytes at 650 per preset give two whole records, and the other 100 bytes
    // are reported after the loop.
    const int whole = data.size() / size;
    for (int i = 0; i < whole; ++i) {
        const int offset = i * size;
        const HxMidiData record(data.mid(offset, size));
        const QString where = recordText(i, offset, origin);
        // Only a record with neither header anywhere in it ends the whole read. One that has a
        // header in the wrong place goes on to recordFault() and is refused singly, as are all
        // faulty records of a family-wide description.
        if (!m_desc.isFamilyWide() && !record.contains(m_desc.presetDumpHeader) &&
            !record.contains(m_desc.factoryDumpHeader)) {
            refuse(QStringLiteral("File does not contain ") + m_desc.productName +
                   QStringLiteral(" presets"));
            refuse(QStringLiteral("Reading stopped at %1: it holds no %2 preset")
                       .arg(where, m_desc.productName));
            return false;
        }
        // Tested before recordFault(), so that such a record lands in the skipped texts and does
        // not make the read return false.
        if (record.matches("00015512..47F7")) {
            skip(QStringLiteral("Skipped %1: a saved refusal reply, not a preset").arg(where));
            continue;
        }
        const QString fault = recordFault(m_desc, record);
        if (!fault.isEmpty()) {
            refuse(QStringLiteral("Refused %1: not a whole %2 preset (%3)")
                       .arg(where, m_desc.productName, fault));
            // Records lie at fixed offsets, so a damaged one does not shift where the next one
            // starts and reading can go on.
            continue;
        }
        presets.append(record);
    }
    const int rest = data.size() - whole * size;
    if (rest > 0) {
        skip(QStringLiteral("Ignored the last %1 bytes of %2: too few for a preset")
                 .arg(rest)
                 .arg(origin));
    }
    // Skipped records and a trailing rest do not count against the result.
    return m_errors.isEmpty();
}

HxMidiDataList_t HxPresetFiles::readPresetFile(const QString& path, const HxPresetDescription& desc,
                                               QStringList* problems)
{
    HxMidiDataList_t presets;
    if (problems) {
        problems->clear();
    }
    // An empty path gives no presets and no problem text, since no file is opened.
    if (path.isEmpty()) {
        return presets;
    }
    HxPresetFiles reader(desc);
    reader.read(path, presets);
    if (problems) {
        *problems = reader.errors() + reader.skipped();
    }
    return presets;
}

HxMidiDataList_t HxPresetFiles::readSysexFile(const QString& path, QString* error,
                                              const HxMidiDataList_t* exclude)
{
    if (error) {
        error->clear();
    }
    QByteArray data;
    QString failure;
    if (!readBoundedFile(path, QStringLiteral("system-exclusive"), data, failure)) {
        qCWarning(hxlib_errors).noquote() << failure;
        if (error) {
            *error = failure;
        }
        return {};
    }
    return sysexMessages(data, path, error, exclude);
}

HxMidiDataList_t HxPresetFiles::sysexMessages(const QByteArray& data, const QString& origin,
                                              QString* error, const HxMidiDataList_t* exclude)
{
    // A file may hold millions of cut-short messages; each repair is counted,
    // and the first few places are named once for the whole file.
    constexpr int namedRepairs = 5;
    QList<int> repairedAt;
    int repairs = 0;

    // Counted before any is made: a file of nothing but F0 bytes would
    // otherwise make a message of each.
    qint64 count = 0;
    bool inside = false;
    // Follows the same rules as the building loop below: F0 inside a message ends the open one,
    // and F7 counts only inside a message. F0 01 F0 02 F7 F0 counts two, the cut-short one and the
    // complete one; the last F0 stays open and is not counted.
    for (const char b : data) {
        if (b == kSysexStart) {
            count += inside ? 1 : 0;
            inside = true;
        } else if (b == kSysexEnd && inside) {
            ++count;
            inside = false;
        }
    }
    // The limit grows with the data: 6400 bytes allow 256 + 100 = 356 messages. Messages that
    // exclude would drop are counted too, so count is also an upper bound for the reserve below.
    if (count > maxSysexMessages(data.size())) {
        const QString refused =
            QStringLiteral("%1 holds %2 system-exclusive messages, more than the %3 a file of "
                           "its size may hold: nothing was read")
                .arg(origin)
                .arg(count)
                .arg(maxSysexMessages(data.size()));
        qCWarning(hxlib_errors).noquote() << refused;
        if (error) {
            *error = refused;
        }
        return {};
    }

    HxMidiDataList_t messages;
    messages.reserve(int(count));
    int start = -1; // position of the open message's F0, -1 outside a message
    for (int i = 0; i < data.size(); ++i) {
        const char b = data.at(i);
        // Bytes between messages, stray F7 bytes included, are passed over until the next F0.
        if (start < 0) {
            if (b == kSysexStart) {
                start = i;
            }
            continue;
        }
        if (b == kSysexEnd) {
            // The + 1 takes in the closing F7: F0 at 10 and F7 at 14 make five bytes.
            const HxMidiData message(data.mid(start, i - start + 1));
            if (!exclude || !containsAny(message, *exclude)) {
                messages.append(message);
            }
            start = -1;
        } else if (b == kSysexStart) {
            // The slice stops before the new F0, which opens the next message: with F0 at 10 and
            // at 14, bytes 10 to 13 are kept and F7 is added.
            const HxMidiData message(data.mid(start, i - start) + kSysexEnd);
            if (++repairs <= namedRepairs) {
                repairedAt.append(start);
            }
            if (!exclude || !exclude->contains(message)) {
                messages.append(message);
            }
            start = i;
        }
    }

    if (repairs > 0) {
        QStringList places;
        for (int at : qAsConst(repairedAt)) {
            places << QString::number(at);
        }
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("%1 message(s) of %2 were cut short by the next F0 and closed with "
                              "F7, at bytes %3%4")
                   .arg(repairs)
                   .arg(origin, places.join(QStringLiteral(", ")),
                        repairs > namedRepairs ? QStringLiteral(", ...") : QString());
    }
    // A start still set here means that the data ended before an F7.
    if (start >= 0) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Dropped the unfinished message at byte %1 of %2")
                   .arg(start)
                   .arg(origin);
    }

    // An exclude list that drops every message found leads here as well.
    if (messages.isEmpty()) {
        const QString nothing = origin + QStringLiteral(" did not contain any MIDI data\n");
        qCWarning(hxlib_errors).noquote() << nothing.trimmed();
        if (error) {
            *error = nothing;
        }
    } else if (error) {
        error->clear();
    }
    return messages;
}

// An entry in m_errors is what makes the read return false; skip() logs in the same way but leaves
// the result alone.
void HxPresetFiles::refuse(const QString& text)
{
    qCWarning(hxlib_errors).noquote() << text;
    m_errors.append(text);
}

void HxPresetFiles::skip(const QString& text)
{
    qCWarning(hxlib_errors).noquote() << text;
    m_skipped.append(text);
}
