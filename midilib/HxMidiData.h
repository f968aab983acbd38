#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <initializer_list>
#include <type_traits>
#include <vector>

class QDataStream;
class QObject;
class QRegularExpression;

class HxMidiData;
using HxMidiDataList_t = QList<HxMidiData>;

/// One MIDI message as a value: its bytes (implicitly shared), the time of
/// receipt, the input port that received it and a tag copied from that port.
/// Records built from bytes by this class carry no time, source or tag.
class HxMidiData
{
public:
    /// One typed value for the format builder. Only integers, enums,
    /// floating-point values and strings convert, so any other argument is a
    /// compile error; a value of the wrong kind for its specifier is logged.
    class FormatArg
    {
    public:
        enum Kind
        {
            None,
            Integer,
            Real,
            Text
        };

        FormatArg() = default;
        template <
            typename T,
            std::enable_if_t<std::is_integral<T>::value && !std::is_same<T, bool>::value, int> = 0>
        FormatArg(T v) : m_kind(Integer), m_int(static_cast<qint64>(v))
        {}
        template <typename T, std::enable_if_t<std::is_enum<T>::value, int> = 0>
        FormatArg(T v)
            : m_kind(Integer), m_int(static_cast<qint64>(static_cast<std::underlying_type_t<T>>(v)))
        {}
        template <typename T, std::enable_if_t<std::is_floating_point<T>::value, int> = 0>
        FormatArg(T v) : m_kind(Real), m_real(static_cast<double>(v))
        {}
        FormatArg(bool) = delete;
        FormatArg(const char* text);
        FormatArg(const QByteArray& text);
        FormatArg(const QString& text);

        Kind kind() const { return m_kind; }
        qint64 integer() const { return m_int; }
        double real() const { return m_real; }
        const QByteArray& text() const { return m_text; }

    private:
        Kind m_kind = None;
        qint64 m_int = 0;
        double m_real = 0.0;
        QByteArray m_text;
    };

    HxMidiData();
    HxMidiData(const QByteArray& bytes);
    HxMidiData(const std::vector<unsigned char>& bytes, const QObject* source);
    /// Hex text; every blank is removed before parsing.
    explicit HxMidiData(const char* hex);
    /// Hex text; every newline and then every blank is removed before parsing.
    explicit HxMidiData(const QString& hex);

    /// Registers HxMidiData and HxMidiDataList_t for queued signals under those names.
    static void registerMetaTypes();

    const QByteArray& bytes() const { return m_bytes; }
    void setBytes(const QByteArray& bytes) { m_bytes = bytes; }
    qint64 timestamp() const { return m_timestamp; }
    void setTimestamp(qint64 msSinceEpoch) { m_timestamp = msSinceEpoch; }
    const QObject* source() const { return m_source; }
    void setSource(const QObject* source) { m_source = source; }
    quint32 tag() const { return m_tag; }
    void setTag(quint32 tag) { m_tag = tag; }

    int size() const { return m_bytes.size(); }
    bool isEmpty() const { return m_bytes.isEmpty(); }
    /// Bytes read unsigned (0..255). Index must be valid, as for QByteArray.
    quint8 at(int i) const { return static_cast<quint8>(m_bytes.at(i)); }
    quint8 operator[](int i) const { return at(i); }
    /// Writable byte; detaches the bytes from other copies first.
    quint8& operator[](int i) { return reinterpret_cast<quint8*>(m_bytes.data())[i]; }
    const char* constData() const { return m_bytes.constData(); }
    char* data() { return m_bytes.data(); }

    /// Equality compares the bytes alone.
    bool operator==(const HxMidiData& other) const { return m_bytes == other.m_bytes; }
    bool operator!=(const HxMidiData& other) const { return m_bytes != other.m_bytes; }

    /// Empties the bytes and zeroes timestamp and source; the tag stays.
    void clear();
    /// Refers to external memory without copying; it must outlive every use of the record.
    void setRawData(const char* data, int size);

    QByteArray mid(int start, int len = -1) const;
    QByteArray replace(int pos, int len, const QByteArray& after);
    /// Copies byte i to buffer[i] (same position, not relative to start).
    void copyTo(char* buffer, int start, int len = -1) const;
    void copyTo(unsigned char* buffer, int start, int len = -1) const;
    void toStdVector(std::vector<unsigned char>& vec, int start = 0, int len = -1) const;
    bool contains(const HxMidiData& other) const;
    /// Empty unless pos + len < size: a slice never includes the last byte.
    HxMidiData slice(int pos, int len) const;
    HxMidiData deviceId() const;
    HxMidiData opcode() const;
    /// Bytes 9..648, the body of a 650-byte preset message.
    HxMidiData payload() const;
    static HxMidiData concatMidiData(const HxMidiData& a, const HxMidiData& b);
    static HxMidiData concatMidiData(const HxMidiData& a, const QByteArray& b);

    int get14(int index, int def = 0) const;
    qint32 get35(int index, qint32 def = 0) const;
    int getValue(int index, int n, int def = 0) const;
    bool set14(int index, int value);
    quint8 checksum(int start, int len = -1) const;
    QString toAsciiString(int start, int len) const;

    QStringList compare(const HxMidiData& other, int count = -1, int start = -1) const;
    QMap<int, quint8> diffMap(const HxMidiData& other, int start, int len = -1) const;
    /// Tolerant equality of two preset messages (time-like and unused fields ignored).
    bool presetEquals(const HxMidiData& other) const;

    HxMidiDataList_t split(int chunk) const;
    HxMidiDataList_t splitMessages() const;

    static QByteArray numHexToByteArray(quint32 value);
    bool appendNum(quint32 value);
    static bool isHexPrefixed(const QString& text);

    /// Clears the record (the tag stays), then appendFormat. VV, P14, UT and V32
    /// take integers, F32 any number, MSTR (hex text) and CSTR strings; any other
    /// token is a hex literal. Returns false, with a log line, when a specifier
    /// got no usable value or values were left over.
    template <typename... Args> bool format(const QString& fmt, const Args&... args)
    {
        clear();
        return appendFormatList(fmt, {FormatArg(args)...});
    }
    template <typename... Args> bool appendFormat(const QString& fmt, const Args&... args)
    {
        return appendFormatList(fmt, {FormatArg(args)...});
    }

    /// Pattern over the upper-case hex text: blanks removed, "XX" and ".." any byte.
    bool matches(const QString& pattern, bool anchored = false) const;
    bool matches(const char* pattern, bool anchored = false) const;
    /// Searched case-insensitively in the hex text.
    bool matches(const QRegularExpression& re, bool anchored) const;
    bool matchesAnchored(const QString& pattern) const { return matches(pattern, true); }
    bool matchesAnchored(const char* pattern) const { return matches(pattern, true); }

    QString toHexString(int len = -1) const;
    QString toHexString(char sep, int len = -1) const;
    QString toHexString(char sep, int start, int len) const;
    QString rightHexString(int n) const;
    QString hexDump(int len = -1, int n = 16) const;

private:
    bool appendFormatList(const QString& fmt, std::initializer_list<FormatArg> args);
    void parseHex(const QString& text);

    QByteArray m_bytes;
    qint64 m_timestamp = 0;
    const QObject* m_source = nullptr;
    quint32 m_tag = 0;
};

Q_DECLARE_METATYPE(HxMidiData)

/// Streams the bytes alone; reading leaves timestamp, source and tag as they were.
QDataStream& operator<<(QDataStream& out, const HxMidiData& md);
QDataStream& operator>>(QDataStream& in, HxMidiData& md);
/// A 32-bit count followed by the records.
QDataStream& operator<<(QDataStream& out, const HxMidiDataList_t& list);
QDataStream& operator>>(QDataStream& in, HxMidiDataList_t& list);
