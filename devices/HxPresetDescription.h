#pragma once

#include "midilib/HxMidiData.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

// Selects a product's device model, front panel and artwork: family << 16 | product.
using HxFidPid_t = uint32_t;

constexpr HxFidPid_t makeFidPid(int family, int product)
{
    return (static_cast<HxFidPid_t>(family & 0xFFFF) << 16) |
           static_cast<HxFidPid_t>(product & 0xFFFF);
}

/// How a family-0x12 product frames its messages and presets. A plain value:
/// built once with init() and then copied freely, also across threads.
class HxPresetDescription
{
public:
    HxPresetDescription();
    HxPresetDescription(int product, int family);

    HxPresetDescription(const HxPresetDescription&) = default;
    HxPresetDescription& operator=(const HxPresetDescription&) = default;
    /// Takes over effectTypeNames, knobNames and knobControllers (left empty in
    /// the source) and copies every other field.
    HxPresetDescription(HxPresetDescription&& other) noexcept;
    HxPresetDescription& operator=(HxPresetDescription&& other) noexcept;

    /// Fills the description for a product of family 0x12. A different family
    /// changes nothing; an unsupported product leaves presetCount 0. Returns
    /// whether the description now has a message header.
    bool init(int product, int family);
    void reset();

    bool isFamilyWide() const { return productId == 0x7F; }

    // Operations on preset messages; none changes its arguments.

    /// The name field: at nameOffset in a whole preset, at replyNameOffset in
    /// a shorter message (a read reply).
    QString presetName(const HxMidiData& preset) const;
    /// A copy of a whole preset with a new name and checksum; an empty message
    /// when the preset is shorter than presetSize, or the name is empty, longer
    /// than nameLength characters or holds a character outside 7-bit ASCII.
    HxMidiData renamePreset(const HxMidiData& preset, const QString& name) const;
    /// A copy with the checksum recomputed; a message too short to hold the
    /// checksum is returned unchanged.
    HxMidiData withChecksum(const HxMidiData& preset) const;
    /// A copy with another preset number (the checksum does not cover it).
    HxMidiData withPresetNumber(const HxMidiData& preset, int number) const;
    /// Bank and letter of a preset number ("0-A", "1-B"); empty for a negative number.
    QString locationName(int number) const;
    /// The float time a pedal message carries; 1.0 when it carries none.
    float timeValue(const HxMidiData& message) const;
    QColor presetColor(const HxMidiData& preset, int alpha) const;
    /// The id and name of a preset byte, for undo texts.
    QPair<int, QString> paramName(int offset) const;
    /// The factory default preset of the product; empty for other products.
    HxMidiData defaultPreset() const;

    QString productName;
    HxMidiData deviceHeader;
    HxMidiData presetDumpHeader;
    HxMidiData factoryDumpHeader;
    HxMidiData deviceIdBytes;

    // Matched against a message's upper-case hex text.
    QRegularExpression refusalPattern;
    QRegularExpression writeNakPattern;
    QRegularExpression writeAckPattern;
    QRegularExpression presetOpcodePattern;
    QRegularExpression timeMessagePattern;
    QRegularExpression displayModePattern;
    QRegularExpression refusalPattern2;
    QRegularExpression presetDumpPattern;
    QRegularExpression readNakPattern;
    QRegularExpression readReplyPattern;

    // Format strings for HxMidiData::format, "p14" taking the preset number.
    QByteArray opcode63Template;
    QByteArray readRequestTemplate;

    int opcodePosition = 0;
    std::array<quint8, 4> messageOpcodes{};
    quint8 familyId = 0;
    quint8 productId = 0;
    quint8 timeOpcode = 0;
    int presetTimeOffset = 0;
    int replyTimeOffset = 0;
    int replyFloatTimeOffset = 0;
    /// Where a preset dump keeps its float time: 71 on the Drevon, 75 otherwise.
    int presetFloatTimeOffset = 0;
    unsigned numberOffset = 0;
    unsigned checksumStart = 0;
    int checksumPosition = 0;
    int presetSize = 0;
    int presetCount = 0;
    int presetsPerSegment = 0;
    int segmentCount = 0;
    int presetsPerBank = 0;
    int checksumLength = 0;
    int nameLength = 0;
    unsigned nameOffset = 0;
    int replyNameOffset = 0;
    unsigned productOffset = 0;
    std::array<int, 16> potParamOffsets{};
    int assignablePotCount = 0;
    // The expression-assignment block the preset buffer writes as a whole.
    int expBlockOffset = 0;
    int expBlockLength = 0;
    int effectTypeOffset = 0;
    QStringList effectTypeNames;
    QStringList knobNames;
    QList<char> knobControllers;
    QString smallImage;
    QString largeImage;
    // Carried with the record for every product id; nothing reads them.
    int reservedA = 0;
    int reservedB = 0;
    /// (offset, length): name in a read reply, expression assignment in a read
    /// reply, expression assignments of a preset, float time in a read reply,
    /// float time in a preset.
    std::array<QPair<int, int>, 5> diffRanges{};
    /// Control change, note on, note off, program change.
    std::array<QString, 4> channelMessageTemplates;
    QRegularExpression channelMessagePattern;
};

Q_DECLARE_METATYPE(HxPresetDescription)

/// The bytes as upper-case hex with sep between bytes ("00 01 55 12 01").
QByteArray toHexText(const HxMidiData& message, char sep);

/// A name as the user typed it, ready for renamePreset: empty when blank,
/// else cut to nameLength characters and upper-cased (not trimmed).
QString normalizePresetName(const HxPresetDescription& desc, const QString& text);

/// Effect-type swatch colour; grey for codes outside 0..11 unless wrap folds them in.
QColor colorFromCode(int code, int alpha, bool wrap);
