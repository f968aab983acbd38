#include "connection/HxBackupSegments.h"
#include "connection/HxCrc32.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace {

quint32 crcOf(const QByteArray& data, quint32 seed = 0)
{
    return crc32Update(reinterpret_cast<const quint8*>(data.constData()), data.size(), seed);
}

} // namespace

TEST(HxCrc32, StandardCheckValueAndTable)
{
    EXPECT_EQ(crcOf("123456789"), 0xCBF43926u);
    EXPECT_EQ(crcOf(QByteArray()), 0u);
    EXPECT_EQ(crc32Update(nullptr, 5, 0), 0u);
    EXPECT_EQ(crcOf("The quick brown fox jumps over the lazy dog"), 0x414FA339u);

    const HxCrc32Table table = crc32BuildTable();
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[128], 0xEDB88320u);
    EXPECT_EQ(table[255], 0x2D02EF8Du);
}

TEST(HxCrc32, ANonZeroSeedIsTheStartingRegisterItself)
{
    // The standard CRC of a + b continues from the inverted CRC of a; the
    // pedal's chain feeds the CRC of a in as it is, and so differs.
    const QByteArray a("12345");
    const QByteArray b("6789");
    const quint32 first = crcOf(a);
    EXPECT_EQ(crcOf(b, ~first), 0xCBF43926u);
    EXPECT_NE(crcOf(b, first), 0xCBF43926u);
    EXPECT_EQ(crcOf(b, 0xFFFFFFFFu), crcOf(b, 0)) << "seed 0 stands for the all-ones register";
}

TEST(HxCrc32, AgreesWithTheStandInPedalsOwnChecksum)
{
    QRandomGenerator random(12345);
    for (int round = 0; round < 50; ++round) {
        QByteArray data(static_cast<int>(random.bounded(1, 700)), '\0');
        for (char& c : data) {
            c = static_cast<char>(random.bounded(256));
        }
        const quint32 seed = round % 5 == 0 ? 0 : random.generate();
        ASSERT_EQ(crcOf(data, seed), HxPedalSim::crc32(data, seed)) << round;
    }

    // And a whole chained segment, as the pedal answers a checksum request.
    for (int product : {1, 3}) {
        HxPedalSimConfig config;
        config.product = product;
        HxPedalSim pedal(config);
        pedal.generatePresets();
        const HxMidiDataList_t presets = pedal.presets();
        for (int first : {0, 40, presets.size() - 20}) {
            EXPECT_EQ(segmentChecksum(presets.mid(first, 20)), pedal.segmentChecksum(first, 20))
                << product << " from " << first;
        }
    }
}
