/*
 * Covers the record of one connected pedal: its ports, identity, serial number and the keys
 * derived from them. Records are filled the way a scan does it, ports first and then the identity
 * reply. The tests then check the texts and sums computed from these fields, that copies are
 * independent of each other, and that a list of records can travel through Qt's meta type system.
 * The names of preset locations are checked here as well.
 */
#include <gtest/gtest.h>

#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QHash>
#include <QMetaType>
#include <QVariant>

namespace {

// Byte 2 is the MIDI channel, byte 8 the family, byte 10 the product, and bytes 12 to 15 are the
// firmware digits in ASCII: 30 31 38 34 reads 0184. The second reply answers on channel 0F with
// firmware 0144.
const char* const drevonReply = "F0 7E 00 06 02 00 01 55 12 00 01 00 30 31 38 34 F7";
const char* const ostrelReply = "F0 7E 0F 06 02 00 01 55 12 00 03 00 30 31 34 34 F7";

HxDeviceConnection makeRecord(const char* reply, int in, const QString& inName, int out,
                              const QString& outName)
{
    HxDeviceConnection con;
    con.setInPort(in, inName);
    con.setOutPort(out, outName);
    con.setIdentityFromReply(HxMidiData(reply));
    return con;
}

quint32 hashOf(const QString& text)
{
    // The seed is fixed at 0, so the expected sums do not depend on Qt's random seed per process.
    return static_cast<quint32>(qHash(text, 0));
}

TEST(HxDeviceConnection, DefaultRecordHasNoPortsAndNoSerialNumber)
{
    const HxDeviceConnection con;
    EXPECT_EQ(con.esnString(true), QStringLiteral("Invalid ESN"));
    EXPECT_EQ(con.esnString(false), QStringLiteral("Invalid ESN"));
    EXPECT_FALSE(con.isEsnValid());
    for (const HxDevicePort& port : {con.inPort(), con.outPort()}) {
        EXPECT_EQ(port.index, -1);
        EXPECT_TRUE(port.name.isEmpty());
        EXPECT_FALSE(port.valid);
    }
    EXPECT_FALSE(con.isSharedBus());
    EXPECT_EQ(con.deviceName(), QStringLiteral("Unknown"));
}

TEST(HxDeviceConnection, SerialNumberText)
{
    struct Case
    {
        quint64 esn;
        const char* hex;
        const char* dec;
    };
    // All 64 bits set marks a missing serial number. The value one below is still a real one, and
    // so is 0. Hex digits are upper case without leading zeros.
    const Case cases[] = {
        {0, "0", "0"},
        {128, "80", "128"},
        {0xABCDEF012345ULL, "ABCDEF012345", "188900966474565"},
        {~quint64(0) - 1, "FFFFFFFFFFFFFFFE", "18446744073709551614"},
        {~quint64(0), "Invalid ESN", "Invalid ESN"},
    };
    for (const Case& c : cases) {
        HxDeviceConnection con;
        con.setEsn(c.esn);
        EXPECT_EQ(con.esnString(true), QLatin1String(c.hex)) << c.hex;
        EXPECT_EQ(con.esnString(false), QLatin1String(c.dec)) << c.dec;
    }
}

TEST(HxDeviceConnection, ScanFillsPortsAndIdentity)
{
    const HxDeviceConnection con = makeRecord(ostrelReply, 2, "pedal in", 3, "pedal out");
    EXPECT_EQ(con.inPortIndex(), 2);
    EXPECT_EQ(con.outPortIndex(), 3);
    EXPECT_EQ(con.inPortName(), QStringLiteral("pedal in"));
    EXPECT_TRUE(con.inPort().valid);
    EXPECT_TRUE(con.outPort().valid);
    EXPECT_EQ(con.deviceName(), QStringLiteral("Ostrel"));
    EXPECT_EQ(con.identity().midiIdentity.channel(), 0x0F);
    EXPECT_EQ(con.identity().description.productName, QStringLiteral("Ostrel"));
    // The preset count is not part of the reply; it comes with the description of the product
    // found there.
    EXPECT_EQ(con.identity().description.presetCount, 300);
}

TEST(HxDeviceConnection, ChangeThroughOneCopyIsNotSeenThroughAnother)
{
    HxDeviceConnection original = makeRecord(drevonReply, 1, "in", 1, "out");
    original.setEsn(0x1234);
    original.setSharedBus(true);

    HxDeviceConnection copy = original;
    HxDeviceConnection assigned;
    assigned = original;
    // One copy was constructed and the other assigned, and each changes a different field, so both
    // ways of copying have to detach before writing.
    copy.setEsn(0x5678);
    assigned.setOutPort(7, "elsewhere");

    EXPECT_EQ(original.esn(), 0x1234u);
    EXPECT_EQ(copy.esn(), 0x5678u);
    EXPECT_EQ(assigned.esn(), 0x1234u);
    EXPECT_EQ(original.outPortIndex(), 1);
    EXPECT_EQ(assigned.outPortIndex(), 7);
    // The detached block carries every field over, the flag and identity included.
    EXPECT_TRUE(copy.isSharedBus());
    EXPECT_TRUE(assigned.isSharedBus());
    EXPECT_EQ(copy.outPortIndex(), 1);
    EXPECT_EQ(copy.inPortName(), QStringLiteral("in"));
    EXPECT_EQ(copy.identity().midiIdentity.reply(), original.identity().midiIdentity.reply());
    EXPECT_EQ(copy.deviceName(), QStringLiteral("Drevon"));
}

TEST(HxDeviceConnection, IdAndPairKeyAreWrappingSums)
{
    const QString inName = QStringLiteral("Interface MIDI 1");
    const QString outName = QStringLiteral("Interface MIDI 1 out");
    const HxDeviceConnection drevon = makeRecord(drevonReply, 4, inName, 5, outName);
    const HxDeviceConnection ostrel = makeRecord(ostrelReply, 4, inName, 5, outName);

    // The sum of both port indices and both name hashes, modulo 2^32. The pedal is not part of it,
    // hence two pedals on the same pair of ports share the key.
    const quint32 key = 5u + 4u + hashOf(outName) + hashOf(inName);
    EXPECT_EQ(drevon.pairKey(), key);
    EXPECT_EQ(ostrel.pairKey(), key);
    EXPECT_EQ(drevon.id(), key + hashOf(QStringLiteral("Drevon")) + 0u);
    // The id adds the hash of the device name and the MIDI channel, here 0x0F, which tells apart
    // the pedals on one port pair.
    EXPECT_EQ(ostrel.id(), key + hashOf(QStringLiteral("Ostrel")) + 0x0Fu);
    EXPECT_NE(drevon.id(), ostrel.id());

    // Indices of -1 and large hashes overflow; the sum wraps instead.
    const HxDeviceConnection none;
    // An index of -1 counts as 0xFFFFFFFF, so the two together add 0xFFFFFFFE, which is -2 modulo
    // 2^32.
    const quint32 noneKey = 0xFFFFFFFFu + 0xFFFFFFFFu + 2 * hashOf(QString());
    EXPECT_EQ(none.pairKey(), noneKey);
    EXPECT_EQ(none.id(), noneKey + hashOf(QStringLiteral("Unknown")));
}

TEST(HxDeviceConnection, PresetLocationName)
{
    struct Case
    {
        int product;
        int number;
        bool truncated;
        const char* name;
    };
    // Product 1 has two presets to a bank and product 3 has three. So 5 is 2 × 2 + 1, or 2-B, and
    // 299 is 99 × 3 + 2, or 99-C. For 0xFFFF, 65535 / 2 gives 32767 with rest 1, and 65535 / 3
    // gives 21845 with rest 0.
    const Case cases[] = {
        {1, 0, false, "0-A"},
        {1, 5, false, "2-B"},
        {3, 299, false, "99-C"},
        // Too short for the number: the name of 0xFFFF.
        {1, 5, true, "32767-B"},
        {3, 5, true, "21845-A"},
    };
    for (const Case& c : cases) {
        const HxPresetDescription desc(c.product, 0x12);
        HxMidiData preset = desc.withPresetNumber(desc.defaultPreset(), c.number);
        if (c.truncated) {
            // Keeps the first byte of the number and cuts off the second, the closest miss there
            // is.
            preset = HxMidiData(preset.mid(0, static_cast<int>(desc.numberOffset) + 1));
        }
        EXPECT_EQ(presetLocationName(preset, desc), QLatin1String(c.name)) << c.name;
    }
}

TEST(HxDeviceConnection, ListIsRegisteredForQueuedSignals)
{
    registerDeviceConnectionMetaTypes();
    // Qt looks up the argument types of queued signals by name, and 0 means that the name is
    // unknown.
    EXPECT_NE(QMetaType::type("HxDeviceConnectionList_t"), 0);
    EXPECT_NE(QMetaType::type("HxDeviceConnection"), 0);

    HxDeviceConnection con;
    con.setEsn(42);
    const QVariant v = QVariant::fromValue(HxDeviceConnectionList_t{con});
    const HxDeviceConnectionList_t back = v.value<HxDeviceConnectionList_t>();
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back.first().esn(), 42u);
}

} // namespace
