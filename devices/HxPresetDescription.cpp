/*
 * Describes how one product's presets are laid out and reads, names and rebuilds preset messages
 * by that description. init fills the offsets, templates and patterns from the product row and the
 * family layout, and the other methods work only from these fields, so it has to succeed first. A
 * description without a product has sizes and offsets of 0, which the methods take as a reason to
 * return an empty or unchanged message. Methods that alter a preset work on a copy and leave the
 * caller's message alone.
 */
#include "devices/HxPresetDescription.h"

#include "devices/HxEffectTables.h"
#include "devices/HxFam12Layout.h"
#include "devices/HxPedalRecord.h"
#include "devices/HxProductTables.h"
#include "midilib/HxLogCategories.h"

#include <cmath>
#include <cstring>

namespace {

namespace layout = HxFam12Layout;

// init refuses other families, since the layout constants it copies belong to this one.
constexpr int familyCode = 0x12;
constexpr char defaultPresetName[] = "DEFAULT";
// The preset bytes of the assignable pots' parameters, pot 0 first.
constexpr int potParamsAt = 71;

struct ColorRow
{
    int red;
    int green;
    int blue;
};

// Indexed by the effect type code. colorFromCode has the length 12 written into its tests, so both
// must change together.
const ColorRow effectColors[12] = {
    {254, 250, 78}, {246, 178, 90}, {244, 127, 85}, {250, 84, 69},  {249, 99, 121}, {80, 64, 99},
    {70, 75, 119},  {62, 84, 141},  {97, 163, 227}, {63, 143, 160}, {78, 144, 103}, {154, 209, 82},
};

// Each entry names the preset bytes first..last for undo texts; tried in order.
enum class ParamKind
{
    EffectType,
    ExpAssignment,
    Knob,
    Param,
    Time,
    MsBpm
};

struct ParamRow
{
    int first;
    int last;
    ParamKind kind;
};

const ParamRow paramRows[] = {
    {9, 9, ParamKind::EffectType}, {46, 61, ParamKind::ExpAssignment}, {10, 25, ParamKind::Knob},
    {26, 41, ParamKind::Param},    {43, 44, ParamKind::Time},          {73, 79, ParamKind::Time},
    {42, 42, ParamKind::MsBpm},
};

// Offset of the first time knob byte; every time byte reports under this id.
constexpr int timeParamId = 10;

// The name field must never carry bytes above 0x7F: inside a system-exclusive
// message they would end it on the wire.
bool isSevenBitText(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0x7F) {
            return false;
        }
    }
    return true;
}

} // namespace

HxPresetDescription::HxPresetDescription()
{
    reset();
}

HxPresetDescription::HxPresetDescription(int product, int family) : HxPresetDescription()
{
    // The result is dropped here. Callers can recognise a product that was not accepted by its
    // presetSize of 0.
    init(product, family);
}

// Copies everything and then empties three lists of the source, which keeps its other fields.
// Being noexcept, the program ends if the copy throws.
HxPresetDescription::HxPresetDescription(HxPresetDescription&& other) noexcept
    : HxPresetDescription(static_cast<const HxPresetDescription&>(other))
{
    other.effectTypeNames.clear();
    other.knobNames.clear();
    other.knobControllers.clear();
}

HxPresetDescription& HxPresetDescription::operator=(HxPresetDescription&& other) noexcept
{
    // Without this test, moving an object onto itself would empty its own lists. The cast to const
    // selects the copy assignment; otherwise the operator would call itself.
    if (this != &other) {
        *this = static_cast<const HxPresetDescription&>(other);
        other.effectTypeNames.clear();
        other.knobNames.clear();
        other.knobControllers.clear();
    }
    return *this;
}

// A wrong family returns before anything is changed. An unknown product has already set productId,
// and the reset that follows takes away the sizes and offsets of an earlier product.
bool HxPresetDescription::init(int product, int family)
{
    if (family != familyCode) {
        return false;
    }
    productId = static_cast<quint8>(product);
    reservedA = 1;
    reservedB = 5;

    const HxProductRow* row = findProductRow(product);
    if (!row) {
        qCWarning(hxlib_errors) << "Product ID:" << product << "Not supported";
        // reset does not touch presetCount, so it is cleared separately; a stale count would still
        // let preset numbers pass as in range.
        presetCount = 0;
        reset();
        return false;
    }

    presetsPerBank = row->presetsPerBank;
    presetCount = row->presetCount;
    productName = QString::fromLatin1(row->productName);
    smallImage = QString::fromLatin1(row->smallImage);
    largeImage = QString::fromLatin1(row->largeImage);
    deviceIdBytes = HxMidiData(row->deviceIdHex);
    const HxPedalRecord* pedal = findPedalRecord(product);
    // A product row can exist without a pedal record; such a product has no assignable pots, and
    // the loop below does nothing.
    assignablePotCount = pedal ? pedal->effects.assignablePotCount : 0;
    potParamOffsets.fill(0);
    for (int i = 0; i < assignablePotCount; ++i) {
        potParamOffsets[i] = potParamsAt + i;
    }
    effectTypeNames.clear();
    for (const char* name : row->effectTypeNames) {
        effectTypeNames << QString::fromLatin1(name);
    }
    knobNames.clear();
    knobControllers.clear();
    // Both lists get one entry per knob, hidden ones included, so that the same index means the
    // same knob in each.
    for (int i = 0; i < row->knobCount; ++i) {
        knobNames << QString::fromLatin1(row->knobNames[i]);
        // A knob the panel does not have answers to no controller here.
        const bool hidden = !pedal || pedal->model.isHiddenKnob(i);
        knobControllers << static_cast<char>(hidden ? 0 : pedal->model.knobControllers[i]);
    }

    familyId = familyCode;
    // The family and the product fill the two open bytes. The opcode patterns and the dump headers
    // below are built from this header, so it must come before them.
    deviceHeader.format("00 01 55 vv vv", familyCode, product);
    presetsPerSegment = 30;
    // The same 24 bytes that the preset buffer keeps from body offset 36, as 36 + 9 = 45.
    expBlockOffset = 45;
    expBlockLength = 24;
    segmentCount = presetCount / presetsPerSegment;

    const QString spacedHeader = QString::fromLatin1(toHexText(deviceHeader, ' '));
    channelMessageTemplates = {
        QStringLiteral("F0 %1 30 vv vv F7").arg(spacedHeader),
        QStringLiteral("F0 %1 31 vv vv F7").arg(spacedHeader),
        QStringLiteral("F0 %1 32 vv vv F7").arg(spacedHeader),
        QStringLiteral("F0 %1 33 vv F7").arg(spacedHeader),
    };
    channelMessagePattern = QRegularExpression(QStringLiteral("F0 %1 3[0-5]").arg(spacedHeader));

    presetSize = layout::presetSize;
    opcodePosition = layout::opcodeAt;
    diffRanges = {{{100, 16}, {53, 16}, {46, 16}, {81, 5}, {75, 5}}};
    presetTimeOffset = layout::wholeTimeAt;
    // The last byte before F7, 648 in a message of 650 bytes. checksumLength is derived from it
    // and from checksumStart, so both have to be set before that line.
    checksumPosition = presetSize - 2;
    replyTimeOffset = layout::replyWholeTimeAt;
    replyFloatTimeOffset = layout::replyFloatTimeAt;
    presetFloatTimeOffset = row->presetFloatTimeOffset;
    numberOffset = layout::numberAt;
    checksumStart = layout::bodyAt;
    effectTypeOffset = 9;
    nameLength = layout::nameLength;
    nameOffset = layout::nameAt;
    replyNameOffset = layout::replyNameAt;
    checksumLength = checksumPosition - static_cast<int>(checksumStart);
    productOffset = layout::productAt;
    timeOpcode = 0x69;

    // Hex text without spaces, for patterns in which two dots stand for one byte. The channel
    // message pattern above uses the spaced form, so the two kinds need differently written input.
    const QString hex = deviceHeader.toHexString();
    // The ten dots are five data bytes, the 4 + 28 bits of a float time that timeValue decodes.
    timeMessagePattern = QRegularExpression(
        QStringLiteral("F0%1%2..........F7")
            .arg(hex, QStringLiteral("%1").arg(timeOpcode, 2, 16, QLatin1Char('0'))));
    displayModePattern = QRegularExpression(QStringLiteral("F0%1%2..F7").arg(hex).arg(0x7C, 2, 16));
    // timeValue goes by this order: index 0 is looked up at the reply offset, 1 to 3 at the preset
    // offset.
    messageOpcodes = {layout::readOpcode, layout::writeOpcode, layout::dumpOpcode,
                      layout::factoryDumpOpcode};
    presetOpcodePattern = QRegularExpression(QStringLiteral("(F0 00 01 55 62)|(F0 00 01 55 65)"));
    writeNakPattern = QRegularExpression(hex + QStringLiteral("....46F7"));
    writeAckPattern = QRegularExpression(hex + QStringLiteral("....45F7"));
    readNakPattern = QRegularExpression(hex + QStringLiteral("(67....47|47)F7"));
    readReplyPattern = QRegularExpression(hex + QStringLiteral("67"));
    readRequestTemplate = "F0 " + spacedHeader.toLatin1() + " 67 p14 F7";
    refusalPattern2 = QRegularExpression(hex + QStringLiteral("(62....47|47)F7"));
    presetDumpPattern = QRegularExpression(hex + QStringLiteral("62"));
    opcode63Template = spacedHeader.toLatin1() + " 63 p14 F7";
    // isValidPresetSysex expects one of these two headers directly after F0.
    presetDumpHeader = HxMidiData::concatMidiData(deviceHeader, QByteArray(1, '\x62'));
    factoryDumpHeader = HxMidiData::concatMidiData(deviceHeader, QByteArray(1, '\x65'));
    refusalPattern = refusalPattern2;

    return !deviceHeader.isEmpty();
}

// Clears the fields the other methods test before working: size 0 stops renaming and default
// presets, checksum position 0 makes withChecksum return its input, and number offset 0 makes
// withPresetNumber do the same. Names, images and patterns stay.
void HxPresetDescription::reset()
{
    deviceHeader.clear();
    presetSize = 0;
    numberOffset = 0;
    checksumStart = 0;
    nameLength = 0;
    nameOffset = 0;
    checksumPosition = 0;
    checksumLength = 0;
    opcode63Template.clear();
    readRequestTemplate.clear();
    potParamOffsets.fill(0);
}

QString HxPresetDescription::presetName(const HxMidiData& preset) const
{
    // A message shorter than a whole preset is read as a reply, which keeps the name at another
    // offset.
    const int offset = preset.size() >= presetSize ? static_cast<int>(nameOffset) : replyNameOffset;
    if (offset < 0 || offset >= preset.size() || nameLength <= 0) {
        return QString();
    }
    QByteArray field = preset.mid(offset, nameLength).trimmed();
    // Whatever follows a zero byte is not part of the name.
    const int zero = field.indexOf('\0');
    if (zero >= 0) {
        field.truncate(zero);
    }
    return QString::fromUtf8(field);
}

// An empty result means the rename was refused: no product, a short message, or a name that is
// empty, too long or not 7-bit. As 7-bit text takes one byte per character in UTF-8, the length
// test in characters also holds for the bytes.
HxMidiData HxPresetDescription::renamePreset(const HxMidiData& preset, const QString& name) const
{
    if (presetSize <= 0 || preset.size() < presetSize || name.isEmpty() ||
        name.size() > nameLength || !isSevenBitText(name)) {
        return HxMidiData();
    }
    HxMidiData copy = preset;
    const QString current = presetName(copy);
    const QByteArray padded = name.toUtf8().leftJustified(nameLength, ' ', true);
    // presetName trims the field, so this shortcut applies only to a name that fills it
    // completely; a shorter one is written again with the same padding.
    if (current.contains(QString::fromUtf8(padded))) {
        return copy;
    }
    copy.replace(static_cast<int>(nameOffset), nameLength, padded);
    // Has to follow the new name, because the sum is taken over the changed bytes.
    copy[checksumPosition] = copy.checksum(static_cast<int>(checksumStart), checksumLength);
    return copy;
}

HxMidiData HxPresetDescription::withChecksum(const HxMidiData& preset) const
{
    HxMidiData copy = preset;
    // Also true for a description that was reset, whose position is 0. The message then comes back
    // as it was, with a warning.
    if (checksumPosition <= 0 || checksumPosition >= copy.size()) {
        qCWarning(hxlib_errors) << "No room for a checksum in a message of" << copy.size()
                                << "bytes for" << productName;
        return copy;
    }
    copy[checksumPosition] = copy.checksum(static_cast<int>(checksumStart), checksumLength);
    return copy;
}

HxMidiData HxPresetDescription::withPresetNumber(const HxMidiData& preset, int number) const
{
    HxMidiData copy = preset;
    // The number lies in front of the checksummed body, so the checksum stays valid and is not
    // computed again.
    if (numberOffset > 0) {
        copy.set14(static_cast<int>(numberOffset), number);
    }
    return copy;
}

QString HxPresetDescription::locationName(int number) const
{
    if (number < 0) {
        return QString();
    }
    // With two presets per bank, number 5 becomes "2-B": 5 / 2 = 2 and 5 % 2 = 1. Banks count from
    // 0, so number 0 is "0-A".
    const int perBank = presetsPerBank > 0 ? presetsPerBank : 2;
    return QStringLiteral("%1-%2")
        .arg(number / perBank)
        .arg(QChar(static_cast<char16_t>(u'A' + number % perBank)));
}

// The opcode decides where the five time bytes start: right behind it in a time message, at
// offsets of their own in a read reply and in a whole preset. 1.0 is returned whenever no time can
// be read, so callers cannot tell it from a real time of 1.0.
float HxPresetDescription::timeValue(const HxMidiData& message) const
{
    if (opcodePosition <= 0 || opcodePosition >= message.size()) {
        return 1.0f;
    }
    const quint8 op = message.at(opcodePosition);
    int start = 0;
    if (op == timeOpcode) {
        start = opcodePosition + 1;
    } else if (op == messageOpcodes[0]) {
        start = replyFloatTimeOffset;
    } else if (op == messageOpcodes[1] || op == messageOpcodes[2] || op == messageOpcodes[3]) {
        start = presetFloatTimeOffset;
    } else {
        return 1.0f;
    }
    if (start <= 0 || start + 5 > message.size()) {
        return 1.0f;
    }
    // The same packing as in the preset buffer: 04 1B 68 00 00 gives 0x437A0000, which is 250.0.
    quint32 bits = message.at(start) & 0x0F;
    for (int i = 1; i < 5; ++i) {
        bits = (bits << 7) | (message.at(start + i) & 0x7F);
    }
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    // Zero, negative, denormal, infinite and NaN patterns carry no time.
    return value > 1e-7f && std::isfinite(value) ? value : 1.0f;
}

QColor HxPresetDescription::presetColor(const HxMidiData& preset, int alpha) const
{
    // A message too short to hold the type byte gets code 255, which colorFromCode turns into
    // grey.
    const int code = effectTypeOffset < preset.size() ? preset.at(effectTypeOffset) : 255;
    return colorFromCode(code, alpha, false);
}

// Returns an id together with the text, so changes to bytes of one control can be treated as one.
// Offset 50 reports as 46, like every EXP assignment byte, and offset 75 as 10, the id of the
// first knob. Offset 12 keeps its own id and gets the third knob's name.
QPair<int, QString> HxPresetDescription::paramName(int offset) const
{
    for (const ParamRow& row : paramRows) {
        if (offset < row.first || offset > row.last) {
            continue;
        }
        switch (row.kind) {
        case ParamKind::EffectType:
            return {offset, QStringLiteral("EFFECT TYPE")};
        case ParamKind::ExpAssignment:
            return {row.first, QStringLiteral("EXP ASSIGNMENT")};
        case ParamKind::Knob:
            if (knobNames.isEmpty()) {
                return {offset, QStringLiteral("KNOB %1").arg(offset - row.first + 1)};
            }
            // When there are fewer names than the 16 knob bytes, the remaining bytes take the last
            // name.
            return {offset, knobNames.value(qMin(offset - row.first, knobNames.size() - 1))};
        case ParamKind::Param:
            return {offset, QStringLiteral("PARAM")};
        case ParamKind::Time:
            return {timeParamId, knobNames.isEmpty() ? QStringLiteral("TIME") : knobNames.first()};
        case ParamKind::MsBpm:
            return {offset, QStringLiteral("MS_BPM")};
        }
    }
    return {offset, QStringLiteral("?? offset=%1").arg(offset)};
}

HxMidiData HxPresetDescription::defaultPreset() const
{
    const HxProductRow* row = findProductRow(productId);
    if (!row || !row->defaultPresetHead || presetSize <= 0) {
        return HxMidiData();
    }
    QByteArray bytes = HxMidiData(row->defaultPresetHead).bytes();
    // Fills the gap between the row's head and the name field. The head must not be longer than
    // nameOffset, or the name would land too late.
    bytes.append(QByteArray(static_cast<int>(nameOffset) - bytes.size(), '\x7F'));
    bytes.append(QByteArray(defaultPresetName).leftJustified(nameLength, ' '));
    // Holds the place of the checksum, which withChecksum writes once the message is complete.
    bytes.append('\0');
    bytes.append('\xF7');
    return withChecksum(HxMidiData(bytes));
}

QByteArray toHexText(const HxMidiData& message, char sep)
{
    return message.toHexString(sep).toLatin1();
}

// Makes typed text fit the name field. Blank text gives an empty name, which renamePreset refuses;
// letters beyond 7-bit are not removed here, so renamePreset can still refuse the result.
QString normalizePresetName(const HxPresetDescription& desc, const QString& text)
{
    if (text.trimmed().isEmpty()) {
        return QString();
    }
    // Upper-casing can lengthen a text ("ß" gives "SS"), so cut once more.
    return text.left(desc.nameLength).toUpper().left(desc.nameLength);
}

QColor colorFromCode(int code, int alpha, bool wrap)
{
    if (wrap) {
        // Code 14 becomes 2. A negative code stays negative or becomes 0 under %, so -1 still ends
        // in the grey below.
        code %= 12;
    }
    if (code < 0 || code >= 12) {
        return QColor(55, 55, 55, alpha);
    }
    const ColorRow& c = effectColors[code];
    return QColor(c.red, c.green, c.blue, alpha);
}
