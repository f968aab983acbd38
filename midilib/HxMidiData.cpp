/*
 * Holds MIDI bytes with a timestamp and a source, and converts them to and from hex text, numbers,
 * streams and lists of messages. The text constructors strip blanks and hand over to parseHex(),
 * which, like appendFormatList(), turns numbers into bytes through numHexToByteArray(). matches()
 * renders the bytes as upper-case hex and searches that text with a regular expression; the
 * compiled expressions and the last hex text are kept per thread, so the MIDI callback thread
 * shares none of them. The number readers return the caller's default when the field does not fit.
 */
#include "midilib/HxMidiData.h"

#include "midilib/HxLogCategories.h"

#include <QDataStream>
#include <QDebug>
#include <QHash>
#include <QPair>
#include <QRegularExpression>

#include <cstring>
#include <iterator>

namespace {

// Clips the range [start, start + len) to [0, size); len < 0 runs to the end.
void clipRange(int size, int start, int len, int& begin, int& end)
{
    // With size 10, start 8 and len 5 give [8, 10); start -2 and len 5 give [0, 3), since the end
    // counts from the unclipped start.
    begin = qBound(0, start, size);
    if (len < 0) {
        end = size;
        return;
    }
    // Added in 64 bits, so a large start and len cannot overflow before the clipping.
    const qint64 last = qint64(start) + len;
    end = int(qBound<qint64>(begin, last, size));
}

// Bytes read as signed 8-bit values, as the multi-byte fields define them.
inline int signedByte(const QByteArray& b, int i)
{
    // A byte from 0x80 up comes out negative: 0xFF reads as -1.
    return static_cast<signed char>(b.at(i));
}

// Spreads 32 bits over five bytes of seven bits, high part first; the first byte holds just the
// top four bits. The float 1.0, 0x3F800000, becomes 03 7C 00 00 00, which get35() reads back.
void appendSevenBitWord(QByteArray& out, quint32 v)
{
    out.append(char(v >> 28));
    out.append(char((v >> 21) & 0x7F));
    out.append(char((v >> 14) & 0x7F));
    out.append(char((v >> 7) & 0x7F));
    out.append(char(v & 0x7F));
}

QString toAsciiUpper(const QString& text)
{
    QString up = text;
    for (QChar& c : up) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) {
            c = QChar(c.unicode() - ('a' - 'A'));
        }
    }
    return up;
}

void logDefault(const QString& line)
{
    qDebug().noquote() << line;
}

// Patterns are a small fixed set in practice; the bound only guards against
// callers that build patterns from message data.
constexpr int kMaxCachedPatterns = 512;

// matches() runs for every incoming message on the MIDI callback thread, so
// each thread keeps its own compiled patterns and never waits on another.
const QRegularExpression& cachedPattern(const QString& pattern)
{
    thread_local QHash<QString, QRegularExpression> cache;
    auto it = cache.constFind(pattern);
    if (it != cache.constEnd()) {
        return *it;
    }
    if (cache.size() >= kMaxCachedPatterns) {
        cache.clear();
    }
    // Letters are raised to fit the upper-case hex text, and XX stands for any byte: "f0 xx 7e"
    // becomes "F0..7E". Escapes are raised too, so \d would turn into \D; patterns that need them
    // go through the QRegularExpression overload of matches().
    QString prepared = toAsciiUpper(QString(pattern).remove(QLatin1Char(' ')));
    prepared.replace(QLatin1String("XX"), QLatin1String(".."));
    QRegularExpression re(prepared);
    re.optimize();
    // The reference points into the cache, which a later lookup may clear or grow, so it has to be
    // used before the next call on this thread.
    return *cache.insert(pattern, re);
}

const QRegularExpression& caseInsensitive(const QRegularExpression& re)
{
    if (re.patternOptions() & QRegularExpression::CaseInsensitiveOption) {
        return re;
    }
    using Key = QPair<QString, int>;
    thread_local QHash<Key, QRegularExpression> cache;
    // The options belong to the key, because the same pattern text matches differently under other
    // options.
    const Key key(re.pattern(), int(re.patternOptions()));
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) {
        return *it;
    }
    if (cache.size() >= kMaxCachedPatterns) {
        cache.clear();
    }
    QRegularExpression ci(re.pattern(),
                          re.patternOptions() | QRegularExpression::CaseInsensitiveOption);
    ci.optimize();
    return *cache.insert(key, ci);
}

// Only a match that starts at a byte, an even place of the hex text, counts:
// one inside a byte would read the second digit of one byte and the first of
// the next as a byte. A hit at an odd place may hide one a digit later.
bool searchHex(const QRegularExpression& re, const QString& hex, bool anchored)
{
    if (!re.isValid()) {
        return false;
    }
    for (int from = 0;;) {
        const QRegularExpressionMatch m = re.match(hex, from);
        if (!m.hasMatch()) {
            return false;
        }
        const int start = m.capturedStart();
        if (anchored) {
            // match() returns the leftmost hit, so when that one is not at 0, none is.
            return start == 0;
        }
        if (start % 2 == 0) {
            return true;
        }
        // Searching "12" in A1 2B 12 first hits at digit 1, across two bytes; going on from digit
        // 2 finds the real byte at digit 4.
        from = start + 1;
    }
}

QString hexText(const QByteArray& bytes, int begin, int end, char sep)
{
    static const char digits[] = "0123456789ABCDEF";
    QString out;
    if (end <= begin) {
        return out;
    }
    const int n = end - begin;
    out.reserve(n * 2 + (sep ? n - 1 : 0));
    for (int i = begin; i < end; ++i) {
        if (sep && i > begin) {
            out.append(QLatin1Char(sep));
        }
        const quint8 b = static_cast<quint8>(bytes.at(i));
        out.append(QLatin1Char(digits[b >> 4]));
        out.append(QLatin1Char(digits[b & 0x0F]));
    }
    return out;
}

// Routing asks a dozen patterns of every incoming message, a preset reply
// among them; its hex text is made once per message and thread. Only bytes
// the array owns are remembered: shared, they cannot change unseen.
const QString& hexForMatching(const QByteArray& bytes)
{
    struct Last
    {
        QByteArray bytes;
        QString hex;
    };
    thread_local Last last;
    // A capacity of 0 marks an empty array or one made by setRawData(), whose memory may change
    // without the array noticing.
    const bool owned = bytes.capacity() > 0;
    if (owned && last.bytes.isSharedWith(bytes)) {
        return last.hex;
    }
    last.hex = hexText(bytes, 0, bytes.size(), 0);
    // Keeping a copy holds the buffer shared, so a later write to the message detaches it to a new
    // buffer and isSharedWith() fails, as it should.
    last.bytes = owned ? bytes : QByteArray();
    return last.hex;
}

} // namespace

HxMidiData::FormatArg::FormatArg(const char* text) : m_kind(Text), m_text(text) {}

HxMidiData::FormatArg::FormatArg(const QByteArray& text) : m_kind(Text), m_text(text) {}

HxMidiData::FormatArg::FormatArg(const QString& text) : m_kind(Text), m_text(text.toLatin1()) {}

HxMidiData::HxMidiData() = default;

HxMidiData::HxMidiData(const QByteArray& bytes) : m_bytes(bytes) {}

HxMidiData::HxMidiData(const std::vector<unsigned char>& bytes, const QObject* source)
    : m_bytes(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), m_source(source)
{}

HxMidiData::HxMidiData(const char* hex)
{
    // Blanks are gone before the parse, so "F0 1 2" reads as F0 12: a byte below 0x10 needs its
    // leading zero unless commas separate the values.
    parseHex(QString::fromLatin1(hex).remove(QLatin1Char(' ')));
}

HxMidiData::HxMidiData(const QString& hex)
{
    parseHex(QString(hex).remove(QLatin1Char('\n')).remove(QLatin1Char(' ')));
}

// Makes both types known to Qt by name, as string-based queued connections need before they can
// carry them.
void HxMidiData::registerMetaTypes()
{
    qRegisterMetaType<HxMidiData>("HxMidiData");
    qRegisterMetaType<HxMidiDataList_t>("HxMidiDataList_t");
}

void HxMidiData::clear()
{
    m_bytes.clear();
    m_timestamp = 0;
    m_source = nullptr;
}

void HxMidiData::setRawData(const char* data, int size)
{
    // Borrows the caller's memory without copying it; the memory must outlive this object and
    // every copy that still shares it.
    m_bytes = QByteArray::fromRawData(data, size);
}

QByteArray HxMidiData::mid(int start, int len) const
{
    return m_bytes.mid(start, len);
}

QByteArray HxMidiData::replace(int pos, int len, const QByteArray& after)
{
    m_bytes.replace(pos, len, after);
    return m_bytes;
}

void HxMidiData::copyTo(char* buffer, int start, int len) const
{
    int begin, end;
    clipRange(size(), start, len, begin, end);
    if (end > begin) {
        // Bytes keep their offset: start 4 and len 2 write buffer[4] and buffer[5], so the buffer
        // must reach to the end of the range, not just hold len bytes.
        std::memcpy(buffer + begin, m_bytes.constData() + begin, size_t(end - begin));
    }
}

void HxMidiData::copyTo(unsigned char* buffer, int start, int len) const
{
    copyTo(reinterpret_cast<char*>(buffer), start, len);
}

void HxMidiData::toStdVector(std::vector<unsigned char>& vec, int start, int len) const
{
    vec.clear();
    int begin, end;
    clipRange(size(), start, len, begin, end);
    const auto* p = reinterpret_cast<const unsigned char*>(m_bytes.constData());
    // Unlike copyTo(), this puts the range at index 0: start 4 and len 2 give a vector of two
    // bytes.
    vec.assign(p + begin, p + qMax(begin, end));
}

bool HxMidiData::contains(const HxMidiData& other) const
{
    return m_bytes.contains(other.m_bytes);
}

HxMidiData HxMidiData::slice(int pos, int len) const
{
    // A slice has to end before the last byte, or it comes back empty; opcode() therefore needs a
    // message of at least 8 bytes.
    if (pos < 0 || len < 0 || qint64(pos) + len >= size()) {
        return HxMidiData();
    }
    return HxMidiData(m_bytes.mid(pos, len));
}

HxMidiData HxMidiData::deviceId() const
{
    return slice(1, 5);
}

HxMidiData HxMidiData::opcode() const
{
    return slice(6, 1);
}

HxMidiData HxMidiData::payload() const
{
    // A shorter message gives whatever follows index 8, its closing bytes included, and one of 9
    // bytes or fewer gives an empty payload.
    return HxMidiData(m_bytes.mid(9, 640));
}

HxMidiData HxMidiData::concatMidiData(const HxMidiData& a, const HxMidiData& b)
{
    return HxMidiData(a.m_bytes + b.m_bytes);
}

HxMidiData HxMidiData::concatMidiData(const HxMidiData& a, const QByteArray& b)
{
    return HxMidiData(a.m_bytes + b);
}

int HxMidiData::get14(int index, int def) const
{
    if (index < 0 || qint64(index) + 2 > size()) {
        return def;
    }
    // High byte first, seven bits each: 03 10 gives 3 * 128 + 16 = 400, and set14() writes 400
    // back as 03 10.
    return signedByte(m_bytes, index) * 128 + signedByte(m_bytes, index + 1);
}

qint32 HxMidiData::get35(int index, qint32 def) const
{
    if (index < 0 || qint64(index) + 5 > size()) {
        return def;
    }
    quint32 v = 0;
    for (int i = index; i < index + 5; ++i) {
        // Five groups of seven bits make 35, three more than fit; unsigned arithmetic lets the
        // excess fall off the top instead of overflowing a signed value.
        v = v * 128 + static_cast<quint32>(signedByte(m_bytes, i));
    }
    return static_cast<qint32>(v);
}

// The base depends on n: two bytes count in steps of 128, three and four in steps of 256. So 01 02
// gives 130, while 01 00 02 gives 65538.
int HxMidiData::getValue(int index, int n, int def) const
{
    if (n < 1 || n > 4 || index < 0 || qint64(index) + n > size()) {
        return def;
    }
    const int b0 = signedByte(m_bytes, index);
    if (n == 1) {
        return b0;
    }
    const int b1 = signedByte(m_bytes, index + 1);
    if (n == 2) {
        return b0 * 128 + b1;
    }
    const int b2 = signedByte(m_bytes, index + 2);
    qint64 v = qint64(b0) * 65536 + b1 * 256 + b2;
    if (n == 4) {
        v = v * 256 + signedByte(m_bytes, index + 3);
    }
    // Four bytes can exceed an int, so the sum is held in 64 bits and its low 32 bits are kept.
    return static_cast<int>(static_cast<quint32>(v));
}

bool HxMidiData::set14(int index, int value)
{
    if (index < 0 || qint64(index) + 2 > size()) {
        return false;
    }
    const quint32 v = static_cast<quint32>(value);
    // Keeps the low 14 bits of the value, so 16384 is stored as 00 00. The array is not extended
    // for an index outside it.
    m_bytes[index] = char((v >> 7) & 0x7F);
    m_bytes[index + 1] = char(v & 0x7F);
    return true;
}

quint8 HxMidiData::checksum(int start, int len) const
{
    int begin, end;
    clipRange(size(), start, len, begin, end);
    unsigned sum = 0;
    for (int i = begin; i < end; ++i) {
        // Bit 7 of each byte is left out of the sum: 7F 02 adds up to 129 and gives 1. An empty
        // range gives 0.
        sum += static_cast<quint8>(m_bytes.at(i)) & 0x7F;
    }
    return quint8(sum & 0x7F);
}

QString HxMidiData::toAsciiString(int start, int len) const
{
    if (start < 0) {
        return QString();
    }
    if (len < 0) {
        len = size() - start;
    }
    // A range that runs past the end gives an empty string here; it is not shortened as in the
    // methods that use clipRange().
    if (len < 0 || qint64(start) + len > size()) {
        return QString();
    }
    return QString::fromLatin1(m_bytes.constData() + start, len);
}

QStringList HxMidiData::compare(const HxMidiData& other, int count, int start) const
{
    QStringList out;
    if (isEmpty() && other.isEmpty()) {
        return out;
    }
    const int common = qMin(size(), other.size());
    // Without a positive count a difference in size goes unreported, and the list covers just the
    // bytes both have.
    if (count > 0 && size() != other.size()) {
        out << QStringLiteral("Size Mismatch: %1 != %2").arg(size()).arg(other.size());
    }
    int begin = 0;
    int end = common;
    // A window that does not fit is dropped for the whole common part: with 10 common bytes, start
    // 8 and count 4 compare 0 to 9.
    if (count > 0 && count <= common) {
        if (start > 0) {
            if (qint64(start) + count <= common) {
                begin = start;
                end = start + count;
            }
        } else {
            end = count;
        }
    }
    for (int i = begin; i < end; ++i) {
        if (at(i) != other.at(i)) {
            out << QStringLiteral("[%1] %2!=%3").arg(i).arg(at(i)).arg(other.at(i));
        }
    }
    return out;
}

QMap<int, quint8> HxMidiData::diffMap(const HxMidiData& other, int start, int len) const
{
    QMap<int, quint8> map;
    if (isEmpty() && other.isEmpty()) {
        return map;
    }
    // With nothing to compare against, each index maps to 0, whatever range was asked for.
    if (other.isEmpty()) {
        for (int i = 0; i < size(); ++i) {
            map.insert(i, 0);
        }
        return map;
    }
    int begin, end;
    clipRange(qMin(size(), other.size()), start, len, begin, end);
    for (int i = begin; i < end; ++i) {
        if (at(i) != other.at(i)) {
            // Holds the other side's byte, so writing the entries over this message yields the
            // other one's bytes in the compared range. Bytes beyond the shorter message are left
            // out.
            map.insert(i, other.at(i));
        }
    }
    return map;
}

namespace {

enum class PresetRule
{
    Exact,
    Near,
    Ignored
};

// Both ends are inclusive. The entries must stay in ascending order, because presetEquals() takes
// the end of the comparison from the last one. diffLog, where set, is logged when a byte in the
// range differs.
struct PresetRange
{
    int first;
    int last;
    PresetRule rule;
    const char* diffLog;
};

// Fields the pedal rewrites on its own (tempo-derived values, timers) are
// compared loosely or not at all, so a preset read back after a write still
// counts as unchanged.
const PresetRange kPresetRanges[] = {
    {0, 9, PresetRule::Exact, nullptr},          {10, 13, PresetRule::Near, nullptr},
    {14, 16, PresetRule::Ignored, nullptr},      {17, 25, PresetRule::Near, nullptr},
    {26, 41, PresetRule::Exact, nullptr},        {42, 42, PresetRule::Exact, "MSBPM Diff"},
    {43, 44, PresetRule::Exact, "IntTime Diff"}, {45, 68, PresetRule::Exact, nullptr},
    {69, 70, PresetRule::Ignored, nullptr},      {71, 75, PresetRule::Exact, "UTIME Diff"},
    {76, 631, PresetRule::Ignored, nullptr},     {632, 647, PresetRule::Exact, nullptr},
};

constexpr int kPresetNearTolerance = 4;

} // namespace

bool HxMidiData::presetEquals(const HxMidiData& other) const
{
    if (size() != other.size()) {
        return false;
    }
    // Bytes from index 648 on have no rule and are not compared; shorter messages are compared up
    // to their own size.
    const int last = qMin(size(), kPresetRanges[std::size(kPresetRanges) - 1].last + 1);
    for (const PresetRange& range : kPresetRanges) {
        if (range.rule == PresetRule::Ignored) {
            continue;
        }
        for (int i = range.first; i <= range.last && i < last; ++i) {
            const int d = qAbs(int(at(i)) - int(other.at(i)));
            // The tolerance applies to each byte by itself: 20 against 24 is near enough, 20
            // against 25 is not.
            const bool equal = range.rule == PresetRule::Near ? d <= kPresetNearTolerance : d == 0;
            if (!equal) {
                if (range.diffLog) {
                    qCDebug(hxlib_dbg).noquote() << range.diffLog;
                }
                return false;
            }
        }
    }
    return true;
}

HxMidiDataList_t HxMidiData::split(int chunk) const
{
    HxMidiDataList_t pieces;
    // A message that fits into one chunk gives an empty list, not a list of one, so the caller has
    // to send it whole itself.
    if (chunk <= 0 || chunk >= size()) {
        return pieces;
    }
    for (int pos = 0; pos < size(); pos += chunk) {
        // mid() shortens the last piece: 10 bytes in chunks of 4 give 4, 4 and 2.
        pieces.append(HxMidiData(m_bytes.mid(pos, chunk)));
    }
    return pieces;
}

// Cuts at status bytes, those from 0x80 up: F7 ends the message it belongs to, another one starts
// a new message. F0 01 F7 90 40 7F C0 05 gives F0 01 F7, then 90 40 7F, then C0 05.
HxMidiDataList_t HxMidiData::splitMessages() const
{
    HxMidiDataList_t messages;
    QByteArray current;
    for (int i = 0; i < size(); ++i) {
        const quint8 b = at(i);
        if (b < 0x80 || current.isEmpty()) {
            current.append(char(b));
        } else if (b == 0xF7) {
            current.append(char(b));
            messages.append(HxMidiData(current));
            current.clear();
        } else {
            messages.append(HxMidiData(current));
            current = QByteArray(1, char(b));
        }
    }
    // The last message may lack an end mark, as a note or program change does, so what is left
    // counts as a message.
    if (!current.isEmpty()) {
        messages.append(HxMidiData(current));
    }
    return messages;
}

QByteArray HxMidiData::numHexToByteArray(quint32 value)
{
    QByteArray out;
    // This value is refused with an empty array, which appendNum() takes as the sign of failure.
    if (value == 0xFFFFFFFFu) {
        logDefault(QStringLiteral("HxMidiData::numHexToByteArray(quint32) - error"));
        return out;
    }
    // The length follows the value and the high byte comes first: 0 gives 00, 0x1234 gives 12 34.
    int n = 4;
    if (value <= 0xFF) {
        n = 1;
    } else if (value < 0xFFFF) {
        n = 2;
    } else if (value < 0xFFFFFF) {
        n = 3;
    }
    for (int k = n - 1; k >= 0; --k) {
        out.append(char((value >> (8 * k)) & 0xFF));
    }
    return out;
}

bool HxMidiData::appendNum(quint32 value)
{
    const QByteArray b = numHexToByteArray(value);
    if (b.isEmpty()) {
        return false;
    }
    m_bytes.append(b);
    return true;
}

bool HxMidiData::isHexPrefixed(const QString& text)
{
    return text.size() >= 3 && text.at(0) == QLatin1Char('0') &&
           (text.at(1) == QLatin1Char('x') || text.at(1) == QLatin1Char('X'));
}

void HxMidiData::parseHex(const QString& stripped)
{
    // Timestamp and source are reset as well, and text shorter than two characters leaves the
    // message empty.
    clear();
    const QString text = stripped.trimmed();
    if (text.size() < 2) {
        return;
    }

    QStringList tokens;
    // With separators each token is a number of its own: "F0,1,0x10" gives F0 01 10. Prefixed text
    // without them is one number, so "0xF07E" gives F0 7E; other text is cut into pairs of digits.
    if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char(','))) {
        static const QRegularExpression separators(QStringLiteral("[ ,]+"));
        tokens = text.split(separators);
    } else if (isHexPrefixed(text)) {
        tokens << text;
    } else if (text.size() % 2 != 0) {
        logDefault(QStringLiteral(
                       "HxMidiData::HxMidiData(const char*,int) - invalid hex string format: ") +
                   text);
        // An odd number of digits leaves no way to tell the bytes apart, so the whole text is
        // rejected and the message stays empty.
        return;
    } else {
        tokens.reserve(text.size() / 2);
        for (int i = 0; i < text.size(); i += 2) {
            tokens << text.mid(i, 2);
        }
    }

    m_bytes.reserve(tokens.size());
    for (const QString& token : qAsConst(tokens)) {
        if (token.isEmpty()) {
            continue;
        }
        bool ok = false;
        const int value = token.toInt(&ok, 16);
        if (!ok) {
            logDefault(
                QStringLiteral(
                    "HxMidiData::HxMidiData(const char*,int) - error converting hex string: ") +
                text);
            // Just the bad token is left out; the parse goes on, and the message comes out shorter
            // than its text.
            continue;
        }
        // toInt() already fails above 0x7FFFFFFF, so it takes a token of minus one to get refused
        // here. That ends the parse and keeps the bytes read so far.
        if (!appendNum(static_cast<quint32>(value))) {
            break;
        }
    }
}

// Appends the format token by token, each specifier using up the next argument. "F0 P14 VV F7"
// with 400 and 5 appends F0 03 10 05 F7. After a failure the bytes appended so far stay, so the
// caller must check the result before using the message.
bool HxMidiData::appendFormatList(const QString& fmt, std::initializer_list<FormatArg> args)
{
    bool ok = true;
    auto next = args.begin();
    const FormatArg missing;
    auto fail = [&](const QString& token) {
        logDefault(QStringLiteral("Invalid value for format( ") + fmt +
                   QStringLiteral(" ) at specifier ") + token);
        ok = false;
    };

    const QStringList tokens = toAsciiUpper(fmt).split(QLatin1Char(' '));
    for (const QString& token : tokens) {
        // Tested before the hex conversion, because F32 is also a valid hex number and would be
        // appended as one.
        const bool isSpecifier = token == QLatin1String("VV") || token == QLatin1String("P14") ||
                                 token == QLatin1String("UT") || token == QLatin1String("V32") ||
                                 token == QLatin1String("F32") || token == QLatin1String("MSTR") ||
                                 token == QLatin1String("CSTR");
        if (!isSpecifier) {
            bool isNumber = false;
            const int value = token.toInt(&isNumber, 16);
            if (isNumber) {
                appendNum(static_cast<quint32>(value));
            }
            // A token that is neither a specifier nor hex, such as the empty one between two
            // blanks, is skipped without an error.
            continue;
        }

        // The argument is used up even if its kind is wrong, so the later specifiers still get
        // theirs.
        const FormatArg& arg = next != args.end() ? *next++ : missing;
        if (token == QLatin1String("F32")) {
            if (arg.kind() != FormatArg::Real && arg.kind() != FormatArg::Integer) {
                fail(token);
                continue;
            }
            const float f =
                arg.kind() == FormatArg::Real ? float(arg.real()) : float(arg.integer());
            quint32 bits;
            // Copies the float's bit pattern; a cast would convert its value instead.
            std::memcpy(&bits, &f, sizeof bits);
            appendSevenBitWord(m_bytes, bits);
        } else if (token == QLatin1String("MSTR") || token == QLatin1String("CSTR")) {
            if (arg.kind() != FormatArg::Text) {
                fail(token);
                continue;
            }
            // CSTR appends the text's own bytes, MSTR reads it as hex: "41" gives 34 31 with CSTR
            // and 41 with MSTR.
            const QByteArray bytes = token == QLatin1String("CSTR")
                                         ? arg.text()
                                         : HxMidiData(arg.text().constData()).bytes();
            if (bytes.isEmpty()) {
                fail(token);
                continue;
            }
            m_bytes.append(bytes);
        } else {
            if (arg.kind() != FormatArg::Integer) {
                fail(token);
                continue;
            }
            // Only the low 32 bits count, as for a C int or unsigned argument.
            const quint32 v = static_cast<quint32>(arg.integer());
            if (token == QLatin1String("VV")) {
                const qint64 iv = arg.integer();
                // A value may take several bytes: 300 gives 01 2C. Negative values and those above
                // 0x7FFFFFFF become a single 00 without failing the call.
                m_bytes.append(iv >= 0 && iv <= 0x7FFFFFFF ? numHexToByteArray(quint32(iv))
                                                           : QByteArray(1, '\0'));
            } else if (token == QLatin1String("P14")) {
                m_bytes.append(char((v >> 7) & 0x7F));
                m_bytes.append(char(v & 0x7F));
            } else {
                // What remains here is UT and V32, both written as five seven-bit bytes.
                appendSevenBitWord(m_bytes, v);
            }
        }
    }
    // Surplus arguments make the result false too, although the bytes of the whole format have
    // been appended.
    if (next != args.end()) {
        logDefault(QStringLiteral("Unused values for format( ") + fmt + QStringLiteral(" )"));
        ok = false;
    }
    return ok;
}

bool HxMidiData::matches(const QString& pattern, bool anchored) const
{
    return searchHex(cachedPattern(pattern), hexForMatching(m_bytes), anchored);
}

bool HxMidiData::matches(const char* pattern, bool anchored) const
{
    return matches(QString::fromLatin1(pattern), anchored);
}

bool HxMidiData::matches(const QRegularExpression& re, bool anchored) const
{
    return searchHex(caseInsensitive(re), hexForMatching(m_bytes), anchored);
}

QString HxMidiData::toHexString(int len) const
{
    return hexText(m_bytes, 0, len < 0 ? size() : qMin(len, size()), 0);
}

QString HxMidiData::toHexString(char sep, int len) const
{
    return hexText(m_bytes, 0, len < 0 ? size() : qMin(len, size()), sep);
}

QString HxMidiData::toHexString(char sep, int start, int len) const
{
    // A start outside the message falls back to 0, so the text then begins with the first byte
    // instead of being empty.
    if (start < 0 || start >= size()) {
        start = 0;
    }
    int begin, end;
    clipRange(size(), start, len, begin, end);
    return hexText(m_bytes, begin, end, sep);
}

QString HxMidiData::rightHexString(int n) const
{
    // Asking for more bytes than there are gives them all, and a negative n gives an empty text.
    const int count = qBound(0, n, size());
    return hexText(m_bytes, size() - count, size(), 0);
}

QString HxMidiData::hexDump(int len, int n) const
{
    QString out;
    // Also keeps the modulo below from dividing by zero.
    if (n <= 0) {
        return out;
    }
    // The column ruler and the gap after eight bytes fit rows of 16 and are left out for other
    // widths.
    const bool wide = n == 16;
    if (wide) {
        out += QStringLiteral("      00 01 02 03 04 05 06 07   08 09 0A 0B 0C 0D 0E 0F\n");
        out += QStringLiteral("\t ------------------------ - -----------------------\n");
    }
    out += QStringLiteral("000 | ");
    const int count = len < 0 ? size() : qMin(len, size());
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (i % n == 0) {
                // The row label is the offset in hex, at least three digits wide: with n = 16 the
                // second row starts with "010 | ".
                out += QStringLiteral("\n%1 | ").arg(i, 3, 16, QLatin1Char('0')).toUpper();
            } else if (wide && i % n == 8) {
                out += QStringLiteral(" - ");
            } else {
                out += QLatin1Char(' ');
            }
        }
        out += hexText(m_bytes, i, i + 1, 0);
    }
    return out;
}

QDataStream& operator<<(QDataStream& out, const HxMidiData& md)
{
    // Only the bytes go into the stream; timestamp and source are not stored.
    return out << md.bytes();
}

QDataStream& operator>>(QDataStream& in, HxMidiData& md)
{
    QByteArray bytes;
    in >> bytes;
    md.setBytes(bytes);
    return in;
}

QDataStream& operator<<(QDataStream& out, const HxMidiDataList_t& list)
{
    // Written as a fixed 32-bit count, which the reading operator expects before the records.
    out << quint32(list.size());
    for (const HxMidiData& md : list) {
        out << md;
    }
    return out;
}

// The count comes from files and the clipboard: records are read one by one
// instead of reserving the count up front, so a damaged count cannot exhaust memory.
QDataStream& operator>>(QDataStream& in, HxMidiDataList_t& list)
{
    list.clear();
    quint32 count = 0;
    in >> count;
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        HxMidiData md;
        in >> md;
        if (in.status() != QDataStream::Ok) {
            // Drops the records already read, so the caller gets either the whole list or an empty
            // one with the stream's status set.
            list.clear();
            break;
        }
        list.append(md);
    }
    return in;
}
