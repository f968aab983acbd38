/*
 * Checks how presets and their table positions travel as bytes in MIME data and come back as a
 * selection. HxPresetStream cuts the payload into pairs of preset and point and enforces the size
 * limits; HxPresetSelection decodes those pairs against the description of the target table and
 * derives table indexes from the points. Both stages are all or nothing: one bad pair leaves no
 * presets behind. Refusals are recognised by an error string or a captured log line.
 */
#include <gtest/gtest.h>

#include "PresetPayloads.h"
#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxPresetSelection.h"
#include "tests/support/LogCapture.h"

#include <QtEndian>

namespace {

// Names the family 0x12 without tying the target to one product. A Kelvane payload decodes against
// it, and the selection then takes its description from the payload.
const HxPresetDescription familyWide(0x7F, 0x12);

} // namespace

TEST(HxPresetStream, WritesTheDocumentedPairsAndReadsThemBack)
{
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiData a = makePreset(drevon, 0);
    const HxMidiData b = makePreset(drevon, 1);
    const QByteArray bytes = presetStream({{a, QPoint(0, 1)}, {b, QPoint(3, 1)}});

    // A pair is a big-endian 32-bit length, the preset bytes, then x and y as 32-bit values. 0x28A
    // is 650, so one pair takes 4 + 650 + 8 = 662 bytes. Spelling this out catches a format change
    // that a round trip alone would hide.
    QByteArray expected =
        QByteArray::fromHex("0000028A") + a.bytes() + QByteArray::fromHex("0000000000000001");
    expected +=
        QByteArray::fromHex("0000028A") + b.bytes() + QByteArray::fromHex("0000000300000001");
    EXPECT_EQ(bytes, expected);

    QList<HxPresetStreamItem> items;
    ASSERT_TRUE(HxPresetStream::read(bytes, 300, items));
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0).preset, a);
    EXPECT_EQ(items.at(0).position, QPoint(0, 1));
    EXPECT_EQ(items.at(1).preset, b);
    EXPECT_EQ(items.at(1).position, QPoint(3, 1));
}

TEST(HxPresetStream, RefusesDamagedAndOversizedPayloads)
{
    const HxPresetDescription drevon = descriptionOf(1);
    const QByteArray one = presetStream({{makePreset(drevon, 0), QPoint(0, 0)}});
    QByteArray forgedLength = one;
    // The length is the first field, so only that is overwritten. data() detaches the shared
    // QByteArray, which keeps `one` intact for the other cases.
    qToBigEndian<quint32>(0x7FFFFFF0u, forgedLength.data());
    QByteArray record651 = presetStream({{HxMidiData(QByteArray(651, '\x01')), QPoint(0, 0)}});

    struct Case
    {
        const char* what;
        QByteArray bytes;
        int maxItems;
        const char* error;
    };
    // Pair numbers in the messages count from 1. In the second-pair case the 10 extra bytes are a
    // whole length and 6 preset bytes. The forged length must be reported as a bad size and not as
    // truncation, so it has to be judged before the remaining bytes are counted.
    const Case cases[] = {
        {"cut in the length", one.left(3), 300, "pair 1 is truncated"},
        {"cut in the preset", one.left(300), 300, "pair 1 is truncated"},
        {"cut in the point", one.left(one.size() - 1), 300, "pair 1 is truncated"},
        {"second pair cut", one + one.left(10), 300, "pair 2 is truncated"},
        {"forged length", forgedLength, 300, "pair 1 holds 2147483632 bytes"},
        {"651-byte record", record651, 300, "pair 1 holds 651 bytes"},
        {"one too many", one + one + one, 2, "more than 2 presets"},
    };
    for (const Case& c : cases) {
        QList<HxPresetStreamItem> items;
        QString error;
        EXPECT_FALSE(HxPresetStream::read(c.bytes, c.maxItems, items, &error)) << c.what;
        // This holds even where the first pair was complete and only the second was cut.
        EXPECT_TRUE(items.isEmpty()) << c.what;
        EXPECT_TRUE(error.startsWith(QString::fromLatin1(c.error)))
            << c.what << ": " << error.toStdString();
    }
    QList<HxPresetStreamItem> items;
    EXPECT_TRUE(HxPresetStream::read(QByteArray(), 300, items));
    EXPECT_TRUE(items.isEmpty());
}

TEST(HxPresetSelection, DecodesAgainstTheTarget)
{
    const HxPresetDescription kelvane = descriptionOf(2);
    const HxMidiData k1 = makePreset(kelvane, 7);
    const HxMidiData k2 = makePreset(kelvane, 4);
    const auto kelvanePair =
        mimeWith(HxPresetStream::mimeType, presetStream({{k1, QPoint(3, 1)}, {k2, QPoint(2, 0)}}));

    // On a Kelvane table: both, in payload order, lowest index 2 * 2 + 0.
    const HxPresetSelection onKelvane = HxPresetSelection::fromMimeData(kelvanePair.get(), kelvane);
    EXPECT_EQ(onKelvane.presets(), HxMidiDataList_t({k1, k2}));
    EXPECT_EQ(onKelvane.positions(), QList<QPoint>({QPoint(3, 1), QPoint(2, 0)}));
    EXPECT_EQ(onKelvane.lowestIndex(), 4);
    // A Kelvane bank has two slots, so the point (3, 1) gives 3 * 2 + 1 = 7.
    EXPECT_EQ(onKelvane.sourceIndex(0), 7);
    EXPECT_EQ(onKelvane.sourceIndex(1), 4);

    // On an Ostrel table: nothing, with the Ostrel description.
    LogCapture log;
    const HxPresetDescription ostrel = descriptionOf(3);
    const HxPresetSelection onOstrel = HxPresetSelection::fromMimeData(kelvanePair.get(), ostrel);
    EXPECT_TRUE(onOstrel.isEmpty());
    EXPECT_EQ(onOstrel.lowestIndex(), HxPresetSelection::noIndex);
    EXPECT_EQ(onOstrel.description().productId, 3);
    EXPECT_TRUE(log.has(QStringLiteral("Preset payload refused: not a Ostrel preset")));

    // On the family-wide description: both, and the Kelvane's description.
    const HxPresetSelection onFamily =
        HxPresetSelection::fromMimeData(kelvanePair.get(), familyWide);
    EXPECT_EQ(onFamily.count(), 2);
    EXPECT_EQ(onFamily.description().productId, 2);
    EXPECT_EQ(onFamily.description().familyId, 0x12);
}

TEST(HxPresetSelection, OneBadPresetEmptiesTheSelection)
{
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiData good = makePreset(drevon, 0);
    HxMidiData badChecksum = good;
    // The byte is changed without updating the checksum. The mask keeps it a legal 7-bit MIDI data
    // byte, so the framing stays intact.
    badChecksum[100] = static_cast<quint8>((good.at(100) + 1) & 0x7F);
    // Still closed by F7, but 649 bytes long instead of 650.
    const HxMidiData short649(good.bytes().left(648) + QByteArray(1, '\xF7'));

    const QList<HxMidiData> bad = {short649, badChecksum, makePreset(descriptionOf(2), 1),
                                   HxMidiData()};
    for (const HxMidiData& b : bad) {
        LogCapture log;
        // The good preset goes first, to show that it is dropped along with the bad one behind it.
        const auto mime = mimeWith(HxPresetStream::mimeType,
                                   presetStream({{good, QPoint(0, 0)}, {b, QPoint(0, 1)}}));
        const HxPresetSelection s = HxPresetSelection::fromMimeData(mime.get(), drevon);
        EXPECT_TRUE(s.isEmpty()) << b.size();
        EXPECT_EQ(s.lowestIndex(), HxPresetSelection::noIndex);
    }

    // More presets than one table holds is refused, the table's count is not.
    HxMidiDataList_t many = makePresets(drevon);
    QList<QPair<HxMidiData, QPoint>> pairs;
    for (int i = 0; i < many.size(); ++i) {
        pairs.append({many.at(i), QPoint(i / 2, i % 2)});
    }
    // The temporary from mimeWith lives until the end of the full expression, so the raw pointer
    // stays valid during the call.
    EXPECT_EQ(HxPresetSelection::fromMimeData(
                  mimeWith(HxPresetStream::mimeType, presetStream(pairs)).get(), drevon)
                  .count(),
              200);
    // The 201st pair repeats a valid preset, so the count is what gets refused, not the content.
    pairs.append(pairs.first());
    LogCapture log;
    EXPECT_TRUE(HxPresetSelection::fromMimeData(
                    mimeWith(HxPresetStream::mimeType, presetStream(pairs)).get(), drevon)
                    .isEmpty());
    EXPECT_TRUE(log.has(QStringLiteral("more than 200 presets")));

    // An empty payload, or none at all, is an empty selection of the target.
    EXPECT_TRUE(
        HxPresetSelection::fromMimeData(mimeWith(HxPresetStream::mimeType, {}).get(), drevon)
            .isEmpty());
    EXPECT_TRUE(HxPresetSelection::fromMimeData(nullptr, drevon).isEmpty());
}

TEST(HxPresetSelection, SourceIndexOutsideTheTableIsNone)
{
    HxPresetSelection s(descriptionOf(3));
    // add() takes presets and points as they are, so even these two-byte messages and points
    // outside the table get in.
    s.add(HxMidiData("F0 F7"), QPoint(1, 2));
    s.add(HxMidiData("F0 F7"), QPoint(1, 3));
    s.add(HxMidiData("F0 F7"), QPoint(-1, 0));
    // With three slots per bank, (1, 2) gives 1 * 3 + 2 = 5. The point (1, 3) would give 6, a real
    // slot of the next bank, so the column needs its own range check. Entry 3 does not exist, as
    // only three were added.
    EXPECT_EQ(s.sourceIndex(0), 5);
    EXPECT_EQ(s.sourceIndex(1), -1);
    EXPECT_EQ(s.sourceIndex(2), -1);
    EXPECT_EQ(s.sourceIndex(3), -1);
    // The range check does not apply here: the result is the minimum of 5, 6 and -1 * 3 + 0 = -3,
    // so callers can get a negative index.
    EXPECT_EQ(s.lowestIndex(), -3);
}
