/*
 * Plays the part of a pedal on a MIDI line, with its presets, edit buffer, globals and serial
 * number held in memory. handle() takes one message, drops it if it is for another device, logs
 * it, lets the boot code or one of the answer methods change the state and build replies, and then
 * applies the configured faults to them. The caller gets replies with delays and sends them
 * itself, reporting back through noteSent(). Presets are kept in the normal form made by
 * storedForm(), and the number just past the last preset means the edit buffer. handle() holds
 * m_lock throughout, so the answer methods do not lock.
 */
#include "tools/pedalsim/HxPedalSim.h"

#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"

#include <QDeadlineTimer>
#include <QMutexLocker>
#include <QPair>
#include <QSaveFile>

#include <array>

namespace {

struct ProductInfo
{
    int product;
    const char* name;
    int presetCount;
    // Reported as the installed version when neither the boot code nor the configuration gives
    // one.
    int minimumFirmware;
};

constexpr std::array<ProductInfo, 3> kProducts{{
    {1, "Drevon", 200, 184},
    {2, "Kelvane", 200, 134},
    {3, "Ostrel", 300, 144},
}};

// Returns null for an unknown product; the static lookups below turn that into 0 or an empty name.
const ProductInfo* productInfo(int product)
{
    for (const ProductInfo& info : kProducts) {
        if (info.product == product) {
            return &info;
        }
    }
    return nullptr;
}

// Preset dump layout.
constexpr int kPresetSize = 650;
// Offsets into the 650 bytes. The number takes bytes 7 and 8, the data starts at 9, and the
// checksum at 648 covers bytes 9 to 647. The number is therefore outside the sum and can change
// without touching it.
constexpr int kOpcode = 6;
constexpr int kNumber = 7;
constexpr int kChecksumStart = 9;
constexpr int kChecksumLength = 639;
constexpr int kChecksum = 648;
constexpr int kNameLength = 16;
// What a read reply carries of a preset: the data bytes and the tail.
constexpr int kData = 9;
constexpr int kDataLength = 83;
// With 83 data bytes the filler starts at 92 and the tail at 630. The 20 tail bytes are two of
// 0x7F, the 16-letter name, the checksum and F7.
constexpr int kFiller = kData + kDataLength;
constexpr int kFillerLength = 538;
constexpr int kTail = kFiller + kFillerLength;
constexpr int kTailLength = kPresetSize - kTail;
// Read reply layout: header, 67, number, two unused bytes, the data count, two unused bytes.
constexpr int kReplyCount = 11;
// A whole read reply has 15 + 83 + 20 = 118 bytes.
constexpr int kReplyData = 15;

constexpr quint8 kOpPresetDump = 0x62;
constexpr quint8 kOpFactoryDump = 0x65;
constexpr quint8 kOpRead = 0x67;
constexpr quint8 kOpEditBuffer = 0x60;
constexpr quint8 kOpSerialRead = 0x21;
constexpr quint8 kOpSerialWrite = 0x20;
constexpr quint8 kOpGlobals = 0x6B;
constexpr quint8 kOpSetGlobal = 0x6A;
constexpr quint8 kOpChecksum = 0x34;
constexpr quint8 kAck = 0x45;
constexpr quint8 kNak = 0x46;
constexpr quint8 kReadNak = 0x47;

constexpr int kGlobalCount = 32;

// The edit buffer's controls (preset bytes 10..17) and their controllers.
constexpr std::array<int, 8> kControlControllers{{3, 9, 14, 15, 16, 67, 17, 18}};
// The position in the list above gives the byte: controller 3 sets byte 10, and controller 67, at
// index 5, sets byte 15.
constexpr int kControls = 10;

// Built once on first use: 28 rising bytes from 0x18 to 0x33, then 510 bytes of 0x7F, together
// 538. It must keep that length, or the tail and checksum move.
const QByteArray& filler()
{
    static const QByteArray block = [] {
        QByteArray b;
        for (int v = 0x18; v <= 0x33; ++v) {
            b.append(static_cast<char>(v));
        }
        b.append(QByteArray(kFillerLength - b.size(), '\x7F'));
        return b;
    }();
    return block;
}

// Adds the low seven bits of each byte and keeps the low seven of the sum, so 0x7F and 0x02 give
// 1. A range that runs past the end is cut short without an error.
quint8 sevenBitSum(const QByteArray& bytes, int start, int length)
{
    unsigned sum = 0;
    for (int i = start; i < start + length && i < bytes.size(); ++i) {
        sum += static_cast<quint8>(bytes.at(i)) & 0x7F;
    }
    return static_cast<quint8>(sum & 0x7F);
}

quint8 byteAt(const QByteArray& bytes, int i)
{
    return static_cast<quint8>(bytes.at(i));
}

// The high seven bits come first: bytes 1 and 72 give 128 + 72 = 200. The caller must make sure
// that byte i + 1 exists.
int get14(const QByteArray& bytes, int i)
{
    return (byteAt(bytes, i) & 0x7F) * 128 + (byteAt(bytes, i + 1) & 0x7F);
}

// The reverse of get14. Both bytes must already be there, and bits above 16383 are lost.
void put14(QByteArray& bytes, int i, int value)
{
    bytes[i] = static_cast<char>((value >> 7) & 0x7F);
    bytes[i + 1] = static_cast<char>(value & 0x7F);
}

// Takes ints so that values such as 0xF0 can be listed without a narrowing error where char is
// signed.
QByteArray fromBytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values) {
        b.append(static_cast<char>(v));
    }
    return b;
}

// Seven septets, highest first, then their sum; bits above the 49th are dropped. The number 300
// gives 2 and 44 in bytes 5 and 6 and a sum of 46.
QByteArray serialFieldOf(quint64 value, bool breakSum)
{
    QByteArray field(8, '\0');
    for (int i = 6; i >= 0; --i) {
        field[i] = static_cast<char>(value & 0x7F);
        value >>= 7;
    }
    quint8 sum = sevenBitSum(field, 0, 7);
    if (breakSum) {
        // Adding one modulo 128 gives a wrong sum that is still a valid data byte, even from 0x7F.
        sum = (sum + 1) & 0x7F;
    }
    field[7] = static_cast<char>(sum);
    return field;
}

// Each preset's result seeds the next one as it is, without undoing the final inversion.
quint32 chainedChecksum(const QVector<HxMidiData>& presets, int first, int count)
{
    quint32 crc = 0;
    // The range is clipped at both ends. A negative first loses the part before 0, as the end
    // stays at first + count, and an empty range gives 0.
    for (int n = qMax(0, first); n < first + count && n < presets.size(); ++n) {
        const QByteArray& b = presets.at(n).bytes();
        // Covers bytes 9 to 648: the preset's own checksum is included, the header, number and F7
        // are not.
        crc = HxPedalSim::crc32(b.mid(kChecksumStart, b.size() - 1 - kChecksumStart), crc);
    }
    return crc;
}

} // namespace

HxPedalSim::HxPedalSim(const HxPedalSimConfig& config)
    : m_config(config), m_bootCode(config.product)
{
    // A configured serial of 0 asks for a derived one. Product 2 with device id 5 gets
    // 0x1230000205; the id stays below 0x80, so it cannot run into the product part.
    const quint64 serial = config.serialNumber != 0
                               ? config.serialNumber
                               : 0x1230000000ULL + static_cast<quint64>(config.product) * 0x100 +
                                     static_cast<quint64>(config.deviceId & 0x7F);
    m_serialField = serialFieldOf(serial, config.invalidSerialSum);
    m_globals = QByteArray(kGlobalCount, '\0');
    generatePresets();
}

// Ignores case. 0 stands for an unknown name and is not used as a product number in the table.
int HxPedalSim::productFromName(const QString& name)
{
    for (const ProductInfo& info : kProducts) {
        if (name.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0) {
            return info.product;
        }
    }
    return 0;
}

QString HxPedalSim::productName(int product)
{
    const ProductInfo* info = productInfo(product);
    return info ? QLatin1String(info->name) : QString();
}

int HxPedalSim::presetCount(int product)
{
    const ProductInfo* info = productInfo(product);
    return info ? info->presetCount : 0;
}

int HxPedalSim::minimumFirmware(int product)
{
    const ProductInfo* info = productInfo(product);
    return info ? info->minimumFirmware : 0;
}

QString HxPedalSim::label() const
{
    return QStringLiteral("%1 id %2").arg(productName()).arg(deviceId());
}

// The version comes from the boot code if it has one installed, else from the configuration, else
// from the product's minimum. This runs inside handle() with m_lock held and so takes no lock.
HxMidiData HxPedalSim::identityReply() const
{
    int version =
        m_config.firmwareVersion >= 0 ? m_config.firmwareVersion : minimumFirmware(product());
    if (m_bootCode.installedVersion() >= 0) {
        version = m_bootCode.installedVersion();
    }
    QByteArray reply = fromBytes(
        {0xF0, 0x7E, deviceId() & 0x7F, 0x06, 0x02, 0x00, 0x01, 0x55, 0x12, 0x00, product(), 0x00});
    // Four ASCII digits with leading zeros: 184 is sent as 0184.
    const QByteArray digits = QByteArray::number(version % 10000).rightJustified(4, '0');
    reply.append(digits);
    reply.append('\xF7');
    return HxMidiData(reply);
}

// Rebuilds the number from the seven septets and does not look at the sum, so it also works with a
// sum broken on purpose.
quint64 HxPedalSim::serialNumber() const
{
    QMutexLocker locker(&m_lock);
    quint64 value = 0;
    for (int i = 0; i < 7; ++i) {
        value = value * 128 + (byteAt(m_serialField, i) & 0x7F);
    }
    return value;
}

QByteArray HxPedalSim::serialField() const
{
    QMutexLocker locker(&m_lock);
    return m_serialField;
}

QByteArray HxPedalSim::globals() const
{
    QMutexLocker locker(&m_lock);
    return m_globals;
}

HxMidiDataList_t HxPedalSim::presets() const
{
    QMutexLocker locker(&m_lock);
    // A copy, so the caller can go through it without holding the lock.
    return HxMidiDataList_t(m_presets.begin(), m_presets.end());
}

HxMidiData HxPedalSim::preset(int number) const
{
    QMutexLocker locker(&m_lock);
    // The same numbering as in read messages: with 200 presets, 200 is the edit buffer. Numbers
    // outside that give an empty message.
    if (number == m_presets.size()) {
        return m_editBuffer;
    }
    return number >= 0 && number < m_presets.size() ? m_presets.at(number) : HxMidiData();
}

HxMidiData HxPedalSim::editBuffer() const
{
    QMutexLocker locker(&m_lock);
    return m_editBuffer;
}

// Checks form and product, but not the preset number, which is left to the callers. The error
// pointer may be null.
bool HxPedalSim::checkPreset(const HxMidiData& preset, QString* error) const
{
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    const QByteArray& b = preset.bytes();
    // Must come first, because the checks below read fixed offsets.
    if (b.size() != kPresetSize) {
        return fail(QStringLiteral("a preset has %1 bytes, not %2").arg(b.size()).arg(kPresetSize));
    }
    if (!b.startsWith(fromBytes({0xF0, 0x00, 0x01, 0x55, 0x12}))) {
        return fail(QStringLiteral("not a preset of device family 0x12"));
    }
    if (byteAt(b, 5) != product()) {
        return fail(QStringLiteral("a preset of product %1, not of the %2")
                        .arg(byteAt(b, 5))
                        .arg(productName()));
    }
    const quint8 op = byteAt(b, kOpcode);
    if (op != kOpPresetDump && op != kOpFactoryDump) {
        return fail(
            QStringLiteral("opcode %1 is not a preset dump").arg(op, 2, 16, QLatin1Char('0')));
    }
    if (byteAt(b, kPresetSize - 1) != 0xF7) {
        return fail(QStringLiteral("the preset does not end in F7"));
    }
    // Leaves out F0 and F7. A set top bit anywhere between them would be a status byte inside the
    // message.
    for (int i = 1; i < kPresetSize - 1; ++i) {
        if (byteAt(b, i) & 0x80) {
            return fail(QStringLiteral("byte %1 is not a data byte").arg(i));
        }
    }
    if (sevenBitSum(b, kChecksumStart, kChecksumLength) != byteAt(b, kChecksum)) {
        return fail(QStringLiteral("the preset's checksum is wrong"));
    }
    return true;
}

// Brings a preset into the form in which it is kept: opcode 0x62, the given number and the
// standard filler, with the data and tail taken from the input. The input must have the full 650
// bytes. A factory dump, or a preset with other filler, therefore reads back differently from what
// was written.
HxMidiData HxPedalSim::storedForm(int number, const QByteArray& bytes) const
{
    QByteArray b = fromBytes({0xF0, 0x00, 0x01, 0x55, 0x12, product(), kOpPresetDump, 0, 0});
    put14(b, kNumber, number);
    b.append(bytes.mid(kData, kDataLength));
    b.append(filler());
    b.append(bytes.mid(kTail, kTailLength));
    // The sum covers the filler, so the one that came with the tail may no longer fit.
    b[kChecksum] = static_cast<char>(sevenBitSum(b, kChecksumStart, kChecksumLength));
    return HxMidiData(b);
}

bool HxPedalSim::setPreset(int number, const HxMidiData& preset, QString* error)
{
    if (!checkPreset(preset, error)) {
        return false;
    }
    QMutexLocker locker(&m_lock);
    // The size itself is allowed, as it addresses the edit buffer. Storing a numbered preset
    // leaves the edit buffer alone, even if it is the current one.
    if (number < 0 || number > m_presets.size()) {
        if (error) {
            *error = QStringLiteral("preset number %1 is outside 0..%2")
                         .arg(number)
                         .arg(m_presets.size());
        }
        return false;
    }
    const HxMidiData stored = storedForm(number, preset.bytes());
    if (number == m_presets.size()) {
        m_editBuffer = stored;
    } else {
        m_presets[number] = stored;
    }
    return true;
}

// Depends on nothing but product and number, so the presets are the same in each run. Preset 200
// gets 200 % 12 = 8 in byte 9, then 1 and 72 in bytes 10 and 11.
HxMidiData HxPedalSim::generatedPreset(int product, int number)
{
    QByteArray b = fromBytes({0xF0, 0x00, 0x01, 0x55, 0x12, product, kOpPresetDump, 0, 0});
    put14(b, kNumber, number);
    b.append(static_cast<char>(number % 12));
    // Bytes 10 and 11 hold the number itself, so no two slots are alike.
    b.append(static_cast<char>((number >> 7) & 0x7F));
    b.append(static_cast<char>(number & 0x7F));
    quint32 x = 0x9E3779B9u ^ (static_cast<quint32>(product) << 20) ^
                (static_cast<quint32>(number) * 2654435761u);
    // Fills bytes 12 to 91 from a xorshift generator, taking seven bits of each step so that the
    // top bit stays clear.
    while (b.size() < kFiller) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b.append(static_cast<char>((x >> 9) & 0x7F));
    }
    b.append(filler());
    b.append("\x7F\x7F");
    const QString name = QStringLiteral("%1 %2")
                             .arg(productName(product).toUpper())
                             .arg(number, 3, 10, QLatin1Char('0'));
    // Padded or cut to exactly 16 letters, so that the checksum lands on byte 648.
    b.append(name.toLatin1().leftJustified(kNameLength, ' ', true));
    b.append(static_cast<char>(sevenBitSum(b, kChecksumStart, kChecksumLength)));
    b.append('\xF7');
    return HxMidiData(b);
}

void HxPedalSim::generatePresets()
{
    QMutexLocker locker(&m_lock);
    m_presets.clear();
    for (int n = 0; n < presetCount(); ++n) {
        m_presets.append(generatedPreset(product(), n));
    }
    m_currentPreset = 0;
    // The edit buffer starts as a copy of preset 0 under its own number. An unknown product has no
    // presets and gets an empty one.
    m_editBuffer =
        m_presets.isEmpty() ? HxMidiData() : storedForm(presetCount(), m_presets.first().bytes());
}

// Works in two passes: the file is read and checked in full before the lock is taken, so a bad
// file changes nothing. If a number occurs twice, the later preset wins.
bool HxPedalSim::loadSyx(const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error) {
            *error = text;
        }
        return false;
    };
    // The program's own reader, with its bound on the file's size.
    QString readError;
    const HxMidiDataList_t messages = HxPresetFiles::readSysexFile(path, &readError);
    if (messages.isEmpty()) {
        return fail(readError.trimmed());
    }

    QList<QPair<int, HxMidiData>> found;
    for (const HxMidiData& md : messages) {
        const QByteArray& message = md.bytes();
        // Other messages are passed over. The size is tested first, so the offsets after it exist.
        // A dump of another product gets through here and makes checkPreset fail the load.
        if (message.size() != kPresetSize || byteAt(message, 4) != 0x12 ||
            (byteAt(message, kOpcode) != kOpPresetDump &&
             byteAt(message, kOpcode) != kOpFactoryDump)) {
            continue;
        }
        QString why;
        if (!checkPreset(HxMidiData(message), &why)) {
            // Counts the presets accepted so far plus one, not the messages in the file.
            return fail(QStringLiteral("%1: preset %2 of the file: %3")
                            .arg(path)
                            .arg(found.size() + 1)
                            .arg(why));
        }
        const int number = get14(message, kNumber);
        // Stricter than setPreset: a file may not carry the edit buffer.
        if (number >= presetCount()) {
            return fail(QStringLiteral("%1: preset number %2 is outside 0..%3")
                            .arg(path)
                            .arg(number)
                            .arg(presetCount() - 1));
        }
        found.append({number, storedForm(number, message)});
    }
    if (found.isEmpty()) {
        return fail(QStringLiteral("%1 holds no %2 presets").arg(path, productName()));
    }

    QMutexLocker locker(&m_lock);
    for (const QPair<int, HxMidiData>& entry : found) {
        m_presets[entry.first] = entry.second;
    }
    // Reloads the current preset even if the file did not hold it, so edits not yet stored are
    // lost.
    m_editBuffer = storedForm(m_presets.size(), m_presets.at(m_currentPreset).bytes());
    return true;
}

bool HxPedalSim::saveSyx(const QString& path, QString* error) const
{
    QByteArray data;
    // presets() locks for just as long as it copies, so the disk is written without holding up
    // handle(). The edit buffer is not part of the file.
    for (const HxMidiData& p : presets()) {
        data.append(p.bytes());
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        if (error) {
            *error = QStringLiteral("Unable to write %1: %2").arg(path, file.errorString());
        }
        return false;
    }
    return true;
}

// Shortens a 650-byte preset to the 118-byte read reply by leaving out the filler. The checksum is
// taken over as it is and still counts the filler, so a receiver must put that back before
// checking. Input of another size gives an empty message.
HxMidiData HxPedalSim::compactReply(const HxMidiData& preset)
{
    const QByteArray& p = preset.bytes();
    if (p.size() != kPresetSize) {
        return HxMidiData();
    }
    QByteArray r = p.left(kData);
    r[kOpcode] = static_cast<char>(kOpRead);
    r.append(QByteArray(kReplyData - kData, '\0'));
    put14(r, kReplyCount, kDataLength);
    r.append(p.mid(kData, kDataLength));
    r.append(p.mid(kTail, kTailLength));
    return HxMidiData(r);
}

// The reflected table form of CRC-32. With seed 0 it gives the standard value, 0xCBF43926 for the
// text 123456789.
quint32 HxPedalSim::crc32(const QByteArray& data, quint32 seed)
{
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k) {
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    // A seed of 0 means a fresh start with all bits set; other values go into the register as they
    // stand, which is what chainedChecksum builds on.
    quint32 reg = seed == 0 ? 0xFFFFFFFFu : seed;
    for (char c : data) {
        reg = table[(reg ^ static_cast<quint8>(c)) & 0xFF] ^ (reg >> 8);
    }
    return ~reg;
}

quint32 HxPedalSim::segmentChecksum(int first, int count) const
{
    QMutexLocker locker(&m_lock);
    return chainedChecksum(m_presets, first, count);
}

void HxPedalSim::setFaults(const HxPedalSimFaults& faults)
{
    QMutexLocker locker(&m_lock);
    m_faults = faults;
    // The faults pick messages by count, so counting starts again with each new set.
    m_counts = Counts();
}

HxPedalSimFaults HxPedalSim::faults() const
{
    QMutexLocker locker(&m_lock);
    return m_faults;
}

// Seven bytes without the closing F7, the opcode last; callers that need a form without opcode
// chop it off.
HxMidiData HxPedalSim::header(int opcode) const
{
    return HxMidiData(fromBytes({0xF0, 0x00, 0x01, 0x55, 0x12, product(), opcode}));
}

bool HxPedalSim::isAddressedToMe(const HxMidiData& message) const
{
    const QByteArray& b = message.bytes();
    if (b.isEmpty()) {
        return false;
    }
    const quint8 status = byteAt(b, 0);
    if (HxPedalSimBootCode::isBootCodeMessage(message)) {
        return true;
    }
    if (status == 0xF0) {
        // The identity request, F0 7E id 06 01 F7, where id 7F addresses every device.
        if (b.size() == 6 && byteAt(b, 1) == 0x7E && byteAt(b, 3) == 0x06 && byteAt(b, 4) == 0x01) {
            return byteAt(b, 2) == 0x7F || byteAt(b, 2) == deviceId();
        }
        // These messages carry no device id, so the product byte decides alone. More than six
        // bytes are needed because the opcode is read at offset 6.
        return b.size() > 6 && b.startsWith(fromBytes({0xF0, 0x00, 0x01, 0x55, 0x12, product()}));
    }
    return status >= 0x80 && status < 0xF0 && (status & 0x0F) == channel();
}

QList<HxPedalSimReply> HxPedalSim::handle(const HxMidiData& message)
{
    QMutexLocker locker(&m_lock);
    if (!isAddressedToMe(message)) {
        return {};
    }
    // Logged before the silence test, so tests can still see what arrived. Messages for other
    // devices are neither logged nor counted.
    m_received.append(message);
    m_trafficChanged.wakeAll();
    ++m_counts.addressed;
    // With silentAfter 3, three messages are answered. From the fourth on nothing is answered and
    // no state changes either; 0 turns this off.
    if (m_faults.silentAfter > 0 && m_counts.addressed > m_faults.silentAfter) {
        return {};
    }
    QList<HxMidiData> answers;
    answer(message, answers);
    return applyReplyFaults(answers);
}

void HxPedalSim::answer(const HxMidiData& message, QList<HxMidiData>& out)
{
    // The boot code goes first, and a message it takes goes no further. The identity reply is
    // passed as a function so that it is built at the moment it is needed.
    if (m_bootCode.handle(
            message, [this] { return identityReply(); }, out)) {
        return;
    }
    if (message.at(0) == 0xF0) {
        if (message.at(1) == 0x7E) {
            out.append(identityReply());
        } else {
            answerSysex(message, out);
        }
    } else {
        answerChannelMessage(message);
    }
}

void HxPedalSim::answerSysex(const HxMidiData& message, QList<HxMidiData>& out)
{
    const QByteArray& b = message.bytes();
    const quint8 op = byteAt(b, kOpcode);
    // Tests the exact length including F7. A request of another length matches no branch and gets
    // no answer.
    auto sized = [&](int length) { return b.size() == length && byteAt(b, length - 1) == 0xF7; };

    if (op == kOpRead && sized(10)) {
        answerRead(get14(b, kNumber), out);
    } else if ((op == kOpPresetDump || op == kOpFactoryDump) && b.size() > kNumber + 2) {
        answerWrite(message, out);
    } else if (op == kOpSerialRead && sized(8)) {
        QByteArray reply = header(kOpSerialRead).bytes();
        if (m_config.shortSerialReply) {
            // Drops the opcode byte, which makes the reply 15 bytes long instead of 16.
            reply.chop(1);
        }
        out.append(HxMidiData(reply + m_serialField + '\xF7'));
    } else if (op == kOpSerialWrite) {
        answerSerialWrite(message, out);
    } else if (op == kOpGlobals && sized(10) && byteAt(b, 7) == 0x7F && byteAt(b, 8) == 0x00) {
        QByteArray dump = header(kOpGlobals).bytes();
        // The dump is the count, a zero, the 32 values and a sum over the values alone, 43 bytes
        // with header and F7.
        dump.append(static_cast<char>(m_globals.size()));
        dump.append('\0');
        dump.append(m_globals);
        dump.append(static_cast<char>(sevenBitSum(m_globals, 0, m_globals.size())));
        dump.append('\xF7');
        out.append(HxMidiData(dump));
    } else if (op == kOpSetGlobal && sized(12)) {
        setGlobal(message);
    } else if (op == kOpEditBuffer && sized(8)) {
        out.append(compactReply(m_editBuffer));
    } else if (op == kOpChecksum && sized(12)) {
        // The request is counted even when it is ignored, so the next one has the next number.
        if (m_faults.ignoreChecksum.picks(++m_counts.checksums)) {
            return;
        }
        const quint32 crc = chainedChecksum(m_presets, get14(b, 7), get14(b, 9));
        QByteArray reply = header(kOpChecksum).bytes();
        // 32 bits need five septets. The first carries the top four bits: 0xFFFFFFFF is sent as 0F
        // 7F 7F 7F 7F.
        for (int shift = 28; shift >= 0; shift -= 7) {
            reply.append(static_cast<char>((crc >> shift) & 0x7F));
        }
        reply.append('\xF7');
        out.append(HxMidiData(reply));
    }
    // Everything else (0x2C, 0x6E, notices switched on or off, ...) is applied silently.
}

HxMidiData HxPedalSim::readRefusal(int number) const
{
    QByteArray b = header(kOpRead).bytes();
    if (m_faults.shortReadRefusal) {
        // The short form has neither opcode nor number and is 8 bytes long; the full one has 11.
        b.chop(1);
    } else {
        b.append(2, '\0');
        put14(b, kNumber, number);
    }
    b.append(static_cast<char>(kReadNak));
    b.append('\xF7');
    return HxMidiData(b);
}

HxMidiData HxPedalSim::writeAnswer(int number, bool accepted) const
{
    // The answer carries the preset's number where other messages carry their opcode.
    QByteArray b = header(0).bytes();
    // The extra byte makes room for the number in bytes 6 and 7. Accepting preset 200 ends in 01
    // 48 45 F7.
    b.append('\0');
    put14(b, kOpcode, number);
    b.append(static_cast<char>(accepted ? kAck : kNak));
    b.append('\xF7');
    return HxMidiData(b);
}

void HxPedalSim::answerRead(int number, QList<HxMidiData>& out)
{
    const int count = m_presets.size();
    ++m_counts.reads;
    // The number equal to count passes, as it asks for the edit buffer. A refusal counts as a read
    // but not as a preset answer.
    if (number > count || m_faults.refuseRead.picks(m_counts.reads)) {
        out.append(readRefusal(number));
        return;
    }
    // presetAnswers runs over reads and accepted writes together, while readReplies counts reads
    // alone, so the two faults below can pick different messages.
    ++m_counts.presetAnswers;
    ++m_counts.readReplies;
    if (m_faults.wrongNumber.picks(m_counts.presetAnswers)) {
        // The whole neighbouring preset is sent, so number and contents agree and the checksum is
        // right; just the request does not match. 0 wraps to the last preset.
        number = number == 0 ? count - 1 : number - 1;
    }
    QByteArray reply = compactReply(number == count ? m_editBuffer : m_presets.at(number)).bytes();
    if (m_faults.corruptChecksum.picks(m_counts.readReplies)) {
        // The checksum stands just before F7. Adding one keeps it a data byte.
        const int at = reply.size() - 2;
        reply[at] = static_cast<char>((byteAt(reply, at) + 1) & 0x7F);
    }
    out.append(HxMidiData(reply));
}

void HxPedalSim::answerWrite(const HxMidiData& message, QList<HxMidiData>& out)
{
    const int count = m_presets.size();
    int number = get14(message.bytes(), kNumber);
    ++m_counts.writes;
    // checkPreset also catches dumps that are too short. A refused write leaves the presets and
    // the edit buffer untouched.
    if (m_faults.refuseWrite.picks(m_counts.writes) || number > count ||
        !checkPreset(message, nullptr)) {
        out.append(writeAnswer(number, false));
        return;
    }
    const HxMidiData stored = storedForm(number, message.bytes());
    if (number == count) {
        m_editBuffer = stored;
    } else {
        m_presets[number] = stored;
    }
    ++m_counts.presetAnswers;
    if (m_faults.wrongNumber.picks(m_counts.presetAnswers)) {
        // The preset is already in its proper slot; here the fault changes just the number in the
        // answer.
        number = number == 0 ? count - 1 : number - 1;
    }
    out.append(writeAnswer(number, true));
}

void HxPedalSim::answerSerialWrite(const HxMidiData& message, QList<HxMidiData>& out)
{
    const QByteArray& b = message.bytes();
    ++m_counts.serialWrites;
    const QByteArray field = b.mid(kOpcode + 1, 8);
    // Seven header bytes, eight of serial field and F7. The length is tested first, as the checks
    // below read the field while accepted is still true.
    bool accepted = b.size() == 16 && byteAt(b, 15) == 0xF7 &&
                    !m_faults.refuseSerialWrite.picks(m_counts.serialWrites);
    for (int i = 0; accepted && i < 8; ++i) {
        accepted = !(byteAt(field, i) & 0x80);
    }
    accepted = accepted && sevenBitSum(field, 0, 7) == byteAt(field, 7);
    if (accepted) {
        m_serialField = field;
    }
    QByteArray reply = header(kOpSerialRead).bytes();
    // Depending on the configuration the answer carries opcode 0x21 before the acknowledgement or
    // leaves it out.
    if (!m_config.serialAckWith21) {
        reply.chop(1);
    }
    reply.append(static_cast<char>(accepted ? kAck : kNak));
    reply.append('\xF7');
    out.append(HxMidiData(reply));
}

void HxPedalSim::setGlobal(const HxMidiData& message)
{
    const int index = message.at(8);
    const int value = message.at(9);
    // The value is sent twice, and the global changes when both copies agree, fit in seven bits
    // and the index exists. Otherwise the message is dropped; neither case is answered.
    if (message.at(7) == 0x01 && index < m_globals.size() && value == message.at(10) &&
        value < 0x80) {
        m_globals[index] = static_cast<char>(value);
    }
}

void HxPedalSim::answerChannelMessage(const HxMidiData& message)
{
    const quint8 kind = message.at(0) & 0xF0;
    if (kind == 0xB0 && message.size() == 3) {
        const int controller = message.at(1);
        const int value = message.at(2) & 0x7F;
        if (controller == 0) {
            // The bank is just remembered here and takes effect with the next program change.
            m_bank = value;
            return;
        }
        for (int i = 0; i < static_cast<int>(kControlControllers.size()); ++i) {
            if (kControlControllers[i] != controller) {
                continue;
            }
            QByteArray b = m_editBuffer.bytes();
            // Changes the edit buffer and not the stored preset. The checksum must follow, or the
            // next read of the edit buffer would carry a wrong one.
            b[kControls + i] = static_cast<char>(value);
            b[kChecksum] = static_cast<char>(sevenBitSum(b, kChecksumStart, kChecksumLength));
            m_editBuffer = HxMidiData(b);
        }
    } else if (kind == 0xC0 && message.size() == 2) {
        // Bank 1 with program 72 selects preset 200. A number past the last preset is ignored; a
        // valid one replaces the edit buffer, and edits in it are lost.
        const int number = m_bank * 128 + (message.at(1) & 0x7F);
        if (number < m_presets.size()) {
            m_currentPreset = number;
            m_editBuffer = storedForm(m_presets.size(), m_presets.at(number).bytes());
        }
    }
}

HxMidiData HxPedalSim::nextNotice()
{
    // Goes through eight kinds in turn, so a test gets the same sequence each time after
    // setFaults().
    const int kind = m_counts.notices++ % 8;
    QByteArray b = header(0).bytes();
    // Removes the placeholder opcode, since each notice below brings its own.
    b.chop(1);
    auto sysex = [&b](std::initializer_list<int> rest) {
        return HxMidiData(b + fromBytes(rest) + '\xF7');
    };
    switch (kind) {
    case 0:
        return sysex({0x61, 0x00});
    case 1:
        return sysex({0x7C, 0x01});
    case 2:
        // The time 500.0 ms as a five-septet float.
        return sysex({0x69, 0x04, 0x1F, 0x68, 0x00, 0x00});
    case 3:
        return sysex({0x36, (m_currentPreset >> 7) & 0x7F, m_currentPreset & 0x7F});
    case 4:
        return sysex({0x6D, 0x05, 0x01});
    case 5:
        return sysex({0x6C});
    case 6:
        return HxMidiData(fromBytes({0xB0 | channel(), 0x0E, 0x40}));
    default:
        return HxMidiData(fromBytes({0xC0 | channel(), m_currentPreset & 0x7F}));
    }
}

QList<HxPedalSimReply> HxPedalSim::applyReplyFaults(const QList<HxMidiData>& answers)
{
    QList<HxPedalSimReply> out;
    for (const HxMidiData& message : answers) {
        const int n = ++m_counts.replies;
        // The count runs over real replies, not notices. The notice is queued before the drop
        // test, so it can go out even when its reply does not.
        if (m_faults.noticeBefore.picks(n)) {
            out.append({nextNotice(), m_faults.replyDelayMs});
        }
        if (m_faults.drop.picks(n)) {
            continue;
        }
        // The late delay replaces the usual one and is not added to it.
        out.append({message, m_faults.late.picks(n) ? m_faults.lateMs : m_faults.replyDelayMs});
    }
    return out;
}

// handle() just returns its replies; the sent log grows here, when the caller reports a message.
void HxPedalSim::noteSent(const HxMidiData& message)
{
    QMutexLocker locker(&m_lock);
    m_sent.append(message);
    m_trafficChanged.wakeAll();
}

HxMidiDataList_t HxPedalSim::received() const
{
    QMutexLocker locker(&m_lock);
    return m_received;
}

HxMidiDataList_t HxPedalSim::sent() const
{
    QMutexLocker locker(&m_lock);
    return m_sent;
}

int HxPedalSim::receivedCount() const
{
    QMutexLocker locker(&m_lock);
    return m_received.size();
}

int HxPedalSim::sentCount() const
{
    QMutexLocker locker(&m_lock);
    return m_sent.size();
}

// The list is passed by reference to a log member so that the loop sees it grow. The wait releases
// m_lock meanwhile, which lets handle() and noteSent() in. Both logs share one condition, so a
// wake-up may concern the other log and the size is tested again. The deadline is set once and is
// not extended by such wake-ups.
bool HxPedalSim::waitFor(const HxMidiDataList_t& list, int count, int timeoutMs) const
{
    QMutexLocker locker(&m_lock);
    QDeadlineTimer deadline(timeoutMs);
    while (list.size() < count) {
        if (!m_trafficChanged.wait(&m_lock, deadline)) {
            // A message may arrive just as the time runs out, so the size decides and not the
            // timeout.
            return list.size() >= count;
        }
    }
    return true;
}

bool HxPedalSim::waitForReceived(int count, int timeoutMs) const
{
    return waitFor(m_received, count, timeoutMs);
}

bool HxPedalSim::waitForSent(int count, int timeoutMs) const
{
    return waitFor(m_sent, count, timeoutMs);
}

// Clears the logs but not the counters, so the numbering of the faults goes on.
void HxPedalSim::clearTraffic()
{
    QMutexLocker locker(&m_lock);
    m_received.clear();
    m_sent.clear();
}
