/*
 * Checks HxPresetDescription, which turns a product id and a family id into the layout, names,
 * message templates and reply patterns of one pedal. Expected values sit in tables of literals, so
 * a change to the product data fails here by name. Descriptions are built through init() or the
 * two-argument constructor, then read through their public fields. Later tests follow the object's
 * life: a refused init(), reset(), copying, moving and storage in a QVariant. Family 0x12 is the
 * one that init() accepts in these tests.
 */
#include <gtest/gtest.h>

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"
#include "tests/support/LogCapture.h"

#include <QStringList>
#include <QVariant>

#include <utility>

namespace {

// One row of expected values for a product. headerHex ends in the product byte, while idBytesHex
// stops after the family byte for the two rows that stand for no specific pedal.
struct ProductCase
{
    int product;
    const char* name;
    const char* headerHex;
    const char* idBytesHex;
    int presetCount;
    int perBank;
    int segments;
    int pots;
    int knobs;
    const char* firstKnob;
    const char* smallImage;
    const char* largeImage;
};

// The segment counts agree with presetCount divided by 30 and rounded down: 200 gives 6 and 300
// gives 10. The last two rows have no knobs, so their firstKnob is null.
const ProductCase productCases[] = {
    {1, "Drevon", "0001551201", "0001551201", 200, 2, 6, 0, 8, "TIME",
     ":/images/res/drevon_100.png", ":/res/drevon_large.png"},
    {2, "Kelvane", "0001551202", "0001551202", 200, 2, 6, 2, 7, "SPEED",
     ":/images/res/kelvane_100.png", ":/res/kelvane_large.png"},
    {3, "Ostrel", "0001551203", "0001551203", 300, 3, 10, 2, 8, "DECAY",
     ":/images/res/ostrel_100.png", ":/res/ostrel_large.png"},
    {9, "Test Device", "0001551209", "00015512", 200, 2, 6, 0, 0, nullptr,
     ":/images/res/test_device_100", ""},
    {0x7F, "Velmari Family 12", "000155127F", "00015512", 200, 2, 6, 0, 0, nullptr,
     ":/images/res/test_device_100", ""},
};

} // namespace

TEST(HxPresetDescription, FieldsPerProduct)
{
    for (const ProductCase& c : productCases) {
        SCOPED_TRACE(c.name);
        HxPresetDescription d;
        // A failed init() ends the whole test here, because the field checks below would then only
        // repeat the same failure.
        ASSERT_TRUE(d.init(c.product, 0x12));
        EXPECT_EQ(d.productName, QString::fromLatin1(c.name));
        EXPECT_EQ(d.deviceHeader.toHexString(), QString::fromLatin1(c.headerHex));
        // Both dump headers are the device header plus one opcode byte, 62 for a preset and 65 for
        // a factory preset. For the Drevon that gives 000155120162 and 000155120165.
        EXPECT_EQ(d.presetDumpHeader.toHexString(), QString::fromLatin1(c.headerHex) + "62");
        EXPECT_EQ(d.factoryDumpHeader.toHexString(), QString::fromLatin1(c.headerHex) + "65");
        EXPECT_EQ(d.deviceIdBytes.toHexString(), QString::fromLatin1(c.idBytesHex));
        EXPECT_EQ(d.familyId, 0x12);
        EXPECT_EQ(d.productId, c.product);
        EXPECT_EQ(d.presetCount, c.presetCount);
        EXPECT_EQ(d.presetsPerBank, c.perBank);
        EXPECT_EQ(d.presetsPerSegment, 30);
        EXPECT_EQ(d.segmentCount, c.segments);
        EXPECT_EQ(d.assignablePotCount, c.pots);
        // Products with assignable pots use the first two slots and leave the third at 0. Without
        // pots all three stay 0, so a zero offset means an unused slot.
        EXPECT_EQ(d.potParamOffsets[0], c.pots ? 71 : 0);
        EXPECT_EQ(d.potParamOffsets[1], c.pots ? 72 : 0);
        EXPECT_EQ(d.potParamOffsets[2], 0);
        EXPECT_EQ(d.knobNames.size(), c.knobs);
        EXPECT_EQ(d.knobControllers.size(), c.knobs);
        // The guard is needed because first() must not be called on an empty list, which is what
        // the products without knobs have.
        if (c.firstKnob) {
            EXPECT_EQ(d.knobNames.first(), QString::fromLatin1(c.firstKnob));
        }
        EXPECT_EQ(d.effectTypeNames.size(), 12);
        EXPECT_EQ(d.smallImage, QString::fromLatin1(c.smallImage));
        EXPECT_EQ(d.largeImage, QString::fromLatin1(c.largeImage));

        // Layout shared by every product of the family.
        EXPECT_EQ(d.presetSize, 650);
        EXPECT_EQ(d.checksumStart, 9u);
        EXPECT_EQ(d.checksumLength, 639);
        EXPECT_EQ(d.checksumPosition, 648);
        // The summed range ends exactly where the checksum is stored: 9 + 639 = 648. The closing
        // F7 follows at 649, which makes the size 650. Moving one of these fields means moving the
        // others with it.
        EXPECT_EQ(int(d.checksumStart) + d.checksumLength, d.checksumPosition);
        EXPECT_EQ(d.checksumPosition + 2, d.presetSize);
        EXPECT_EQ(d.opcodePosition, 6);
        EXPECT_EQ(d.numberOffset, 7u);
        EXPECT_EQ(d.effectTypeOffset, 9);
        EXPECT_EQ(d.nameOffset, 632u);
        EXPECT_EQ(d.nameLength, 16);
        EXPECT_EQ(d.replyNameOffset, 100);
        EXPECT_EQ(d.productOffset, 5u);
        EXPECT_EQ(d.presetTimeOffset, 43);
        EXPECT_EQ(d.replyTimeOffset, 46);
        EXPECT_EQ(d.replyFloatTimeOffset, 81);
        // The float time is the one layout offset here that depends on the product. Code that
        // reads it has to go through the description and not assume 75.
        EXPECT_EQ(d.presetFloatTimeOffset, c.product == 1 ? 71 : 75);
        EXPECT_EQ(d.timeOpcode, 0x69);
        EXPECT_EQ(d.expBlockOffset, 45);
        EXPECT_EQ(d.expBlockLength, 24);
        EXPECT_EQ(d.reservedA, 1);
        EXPECT_EQ(d.reservedB, 5);
        const std::array<quint8, 4> opcodes{0x67, 0x63, 0x62, 0x65};
        EXPECT_EQ(d.messageOpcodes, opcodes);
        // Each pair is a start offset and a length. The first joins replyNameOffset with
        // nameLength, and the fourth covers the five float bytes at replyFloatTimeOffset.
        const std::array<QPair<int, int>, 5> ranges{
            {{100, 16}, {53, 16}, {46, 16}, {81, 5}, {75, 5}}};
        EXPECT_EQ(d.diffRanges, ranges);
        EXPECT_EQ(d.isFamilyWide(), c.product == 0x7F);
    }
}

TEST(HxPresetDescription, KnobTablesAndEffectNames)
{
    const HxPresetDescription drevon(1, 0x12);
    EXPECT_EQ(drevon.knobNames, (QStringList{"TIME", "MIX", "REPEATS", "FILTER", "GRIT",
                                             "EXPRESSION", "SPEED", "DEPTH"}));
    // Names and controllers are parallel lists, so the order matters: TIME belongs to controller 3
    // and MIX to 14.
    EXPECT_EQ(drevon.knobControllers, (QList<char>{3, 14, 9, 15, 16, 100, 17, 18}));
    const HxPresetDescription kelvane(2, 0x12);
    EXPECT_EQ(kelvane.knobNames,
              (QStringList{"SPEED", "LEVEL", "DEPTH", "", "PARAM_1", "EXPRESSION", "PARAM_2"}));
    // The unnamed fourth knob still holds a place, with controller 0, so that the entries after it
    // keep their index in both lists.
    EXPECT_EQ(kelvane.knobControllers, (QList<char>{17, 15, 18, 0, 9, 100, 16}));
    const HxPresetDescription ostrel(3, 0x12);
    EXPECT_EQ(ostrel.knobNames, (QStringList{"DECAY", "MIX", "PRE-DELAY", "TONE", "PARAM_1",
                                             "EXPRESSION", "PARAM_2", "MOD"}));
    EXPECT_EQ(ostrel.knobControllers, (QList<char>{17, 15, 18, 3, 9, 100, 16, 14}));

    const HxPresetDescription test(9, 0x12);
    EXPECT_EQ(test.effectTypeNames.first(), "e0");
    EXPECT_EQ(test.effectTypeNames.last(), "e11");

    // The family-wide list: "ALL", "PRESETS", "ALL", then nine reverb names of
    // which exactly two are spelled differently from the Ostrel's own.
    const HxPresetDescription family(0x7F, 0x12);
    EXPECT_EQ(family.effectTypeNames.mid(0, 3), (QStringList{"ALL", "PRESETS", "ALL"}));
    int differing = 0;
    // The count starts at 3 to skip the three general entries, which are not reverb names and
    // would otherwise be counted as differences.
    for (int i = 3; i < 12; ++i) {
        if (!ostrel.effectTypeNames.contains(family.effectTypeNames[i])) {
            ++differing;
        }
    }
    EXPECT_EQ(differing, 2);

    // The family-wide list is left out on purpose: it holds "ALL" twice and in capitals, so it
    // would fail both the case check and the duplicate check.
    for (const HxPresetDescription* d : {&drevon, &kelvane, &ostrel}) {
        SCOPED_TRACE(d->productName.toStdString());
        for (const QString& name : d->effectTypeNames) {
            EXPECT_FALSE(name.isEmpty());
            EXPECT_NE(name, name.toUpper()) << "effect names are mixed case";
        }
        // removeDuplicates() edits the list it is called on and returns how many entries it
        // dropped, hence the copy and the comparison with 0.
        QStringList unique = d->effectTypeNames;
        EXPECT_EQ(unique.removeDuplicates(), 0);
    }
}

TEST(HxPresetDescription, TemplatesBuildTheRequests)
{
    const HxPresetDescription drevon(1, 0x12);
    // p14 stands for a number that is written as two seven-bit bytes, high part first. format()
    // fills it in when a request is built.
    EXPECT_EQ(drevon.readRequestTemplate, QByteArray("F0 00 01 55 12 01 67 p14 F7"));
    EXPECT_EQ(drevon.opcode63Template, QByteArray("00 01 55 12 01 63 p14 F7"));

    HxMidiData request;
    // 299 is 2 * 128 + 43, so p14 becomes 02 2B. A number above 127 is used because it shows the
    // order of the two bytes.
    request.format(QString::fromLatin1(HxPresetDescription(3, 0x12).readRequestTemplate), 299);
    EXPECT_EQ(request.toHexString(' '), "F0 00 01 55 12 03 67 02 2B F7");

    EXPECT_EQ(drevon.channelMessageTemplates[0], "F0 00 01 55 12 01 30 vv vv F7");
    EXPECT_EQ(drevon.channelMessageTemplates[1], "F0 00 01 55 12 01 31 vv vv F7");
    EXPECT_EQ(drevon.channelMessageTemplates[2], "F0 00 01 55 12 01 32 vv vv F7");
    EXPECT_EQ(drevon.channelMessageTemplates[3], "F0 00 01 55 12 01 33 vv F7");
    HxMidiData cc;
    // Each vv takes one argument in turn as a single byte: 14 becomes 0E and 127 becomes 7F. The
    // fourth template has one vv and so takes one value.
    cc.format(drevon.channelMessageTemplates[0], 14, 127);
    EXPECT_EQ(cc.toHexString(' '), "F0 00 01 55 12 01 30 0E 7F F7");
    EXPECT_TRUE(drevon.channelMessagePattern.match(cc.toHexString(' ')).hasMatch());
    // The same message carries product byte 01, so the Kelvane's pattern must turn it down. This
    // keeps two pedals on one connection apart.
    EXPECT_FALSE(
        HxPresetDescription(2, 0x12).channelMessagePattern.match(cc.toHexString(' ')).hasMatch());

    EXPECT_EQ(toHexText(drevon.deviceHeader, ' '), QByteArray("00 01 55 12 01"));
    EXPECT_EQ(toHexText(drevon.deviceHeader, ','), QByteArray("00,01,55,12,01"));
}

TEST(HxPresetDescription, PatternsRecogniseTheReplies)
{
    const HxPresetDescription drevon(1, 0x12);
    // A refusal is either 47 directly after the header, or 62 with two more bytes before the 47.
    // The four dots stand for two bytes because the text has two hex digits per byte.
    EXPECT_EQ(drevon.refusalPattern.pattern(), "0001551201(62....47|47)F7");
    EXPECT_EQ(drevon.refusalPattern2.pattern(), drevon.refusalPattern.pattern());
    EXPECT_EQ(drevon.presetOpcodePattern.pattern(), "(F0 00 01 55 62)|(F0 00 01 55 65)");
    EXPECT_EQ(drevon.timeMessagePattern.pattern(), "F00001551201"
                                                   "69..........F7");
    EXPECT_EQ(drevon.displayModePattern.pattern(), "F00001551201"
                                                   "7c..F7");

    struct Case
    {
        const char* message;
        // A pointer to member lets a row name the pattern it tests. It is applied to the Drevon
        // description in the loop below.
        const QRegularExpression HxPresetDescription::*pattern;
        // When set, the pattern has to match from the start of the message. The last row shows the
        // effect: one 00 ahead of the F0 is enough to reject it.
        bool anchored;
        bool expected;
    };
    using D = HxPresetDescription;
    const Case cases[] = {
        {"F0 00 01 55 12 01 00 05 45 F7", &D::writeAckPattern, false, true},
        {"F0 00 01 55 12 01 00 05 45 F7", &D::writeNakPattern, false, false},
        {"F0 00 01 55 12 01 00 05 46 F7", &D::writeNakPattern, false, true},
        {"F0 00 01 55 12 02 00 05 45 F7", &D::writeAckPattern, false, false},
        {"F0 00 01 55 12 01 47 F7", &D::readNakPattern, false, true},
        {"F0 00 01 55 12 01 67 00 05 47 F7", &D::readNakPattern, false, true},
        {"F0 00 01 55 12 01 62 00 05 47 F7", &D::refusalPattern, false, true},
        {"F0 00 01 55 12 01 67 00 05 10 F7", &D::readReplyPattern, false, true},
        {"F0 00 01 55 12 01 62 00 05 10 F7", &D::readReplyPattern, false, false},
        {"F0 00 01 55 12 01 62 00 05 10 F7", &D::presetDumpPattern, false, true},
        {"F0 00 01 55 12 01 69 04 1C 7E 1B 4B F7", &D::timeMessagePattern, true, true},
        {"F0 00 01 55 12 01 69 04 1C 7E 1B F7", &D::timeMessagePattern, true, false},
        {"F0 00 01 55 12 01 7C 05 F7", &D::displayModePattern, true, true},
        {"00 F0 00 01 55 12 01 7C 05 F7", &D::displayModePattern, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // The ten dots of timeMessagePattern demand five data bytes, so the row with four fails.
        // The 7C row passes although its pattern is written with 7c, so matches() finds it
        // whatever the letter case.
        EXPECT_EQ(HxMidiData(c.message).matches(drevon.*c.pattern, c.anchored), c.expected);
    }

    // The display-mode opcode is held in lower case: only a case-blind match finds it.
    const QString display = HxMidiData("F0 00 01 55 12 01 7C 05 F7").toHexString();
    EXPECT_FALSE(drevon.displayModePattern.match(display).hasMatch());
    QRegularExpression blind = drevon.displayModePattern;
    blind.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    EXPECT_TRUE(blind.match(display).hasMatch());
}

TEST(HxPresetDescription, UnsupportedProductAndFamily)
{
    {
        LogCapture log;
        HxPresetDescription d;
        // The family is known and the product is not. init() returns false and logs one warning,
        // but reservedA and reservedB are filled in all the same, so a caller must test the result
        // and not look for untouched fields.
        EXPECT_FALSE(d.init(4, 0x12));
        EXPECT_EQ(d.presetCount, 0);
        EXPECT_TRUE(d.deviceHeader.isEmpty());
        EXPECT_EQ(d.presetSize, 0);
        ASSERT_EQ(log.lines(QtWarningMsg).size(), 1);
        EXPECT_EQ(log.lines(QtWarningMsg).first(), "hxlib_errors:Product ID: 4 Not supported");
        EXPECT_EQ(d.reservedA, 1);
        EXPECT_EQ(d.reservedB, 5);
        EXPECT_TRUE(d.defaultPreset().isEmpty());
    }
    {
        // Re-initialising an existing description with a product we do not know
        // leaves no header behind.
        HxPresetDescription d(1, 0x12);
        LogCapture log;
        EXPECT_FALSE(d.init(200, 0x12));
        EXPECT_TRUE(d.deviceHeader.isEmpty());
        EXPECT_EQ(d.presetCount, 0);
    }
    {
        HxPresetDescription d;
        // With an unknown family nothing is filled in, not even reservedA, unlike the unknown
        // product above.
        EXPECT_FALSE(d.init(1, 0x13));
        EXPECT_EQ(d.productId, 0);
        EXPECT_EQ(d.presetCount, 0);
        EXPECT_EQ(d.reservedA, 0);
        EXPECT_TRUE(d.productName.isEmpty());
        EXPECT_TRUE(d.deviceHeader.isEmpty());

        HxPresetDescription kept(2, 0x12);
        // An unknown family also leaves an existing description as it was. An unknown product
        // clears the header and the preset count instead, so the two failures need different
        // handling.
        EXPECT_FALSE(kept.init(1, 0x13));
        EXPECT_EQ(kept.productName, "Kelvane");
        EXPECT_EQ(kept.presetCount, 200);
    }
}

TEST(HxPresetDescription, DefaultAndReset)
{
    // A default-constructed description has zero sizes and empty patterns. Other methods treat
    // this state as "no device", for example defaultPreset() returns an empty message.
    const HxPresetDescription empty;
    EXPECT_TRUE(empty.productName.isEmpty());
    EXPECT_TRUE(empty.deviceHeader.isEmpty());
    EXPECT_TRUE(empty.effectTypeNames.isEmpty());
    EXPECT_TRUE(empty.readReplyPattern.pattern().isEmpty());
    EXPECT_EQ(empty.presetCount, 0);
    EXPECT_EQ(empty.presetSize, 0);
    EXPECT_EQ(empty.productId, 0);
    EXPECT_FALSE(empty.isFamilyWide());

    HxPresetDescription d(3, 0x12);
    // reset() clears the header, the layout and the templates. An empty deviceHeader, not an empty
    // productName, is therefore the sign of a description that has been reset.
    d.reset();
    EXPECT_TRUE(d.deviceHeader.isEmpty());
    EXPECT_EQ(d.presetSize, 0);
    EXPECT_EQ(d.numberOffset, 0u);
    EXPECT_EQ(d.checksumStart, 0u);
    EXPECT_EQ(d.checksumPosition, 0);
    EXPECT_EQ(d.checksumLength, 0);
    EXPECT_EQ(d.nameLength, 0);
    EXPECT_EQ(d.nameOffset, 0u);
    EXPECT_TRUE(d.readRequestTemplate.isEmpty());
    EXPECT_TRUE(d.opcode63Template.isEmpty());
    EXPECT_EQ(d.potParamOffsets[0], 0);
    // What reset leaves alone.
    EXPECT_EQ(d.productName, "Ostrel");
    EXPECT_EQ(d.presetCount, 300);

    // A description can be used again after reset(), even for another product: init() restores the
    // layout and replaces the name that was left behind.
    EXPECT_TRUE(d.init(1, 0x12));
    EXPECT_EQ(d.productName, "Drevon");
    EXPECT_EQ(d.presetSize, 650);
}

TEST(HxPresetDescription, CopyAndMove)
{
    const HxPresetDescription original(2, 0x12);

    HxPresetDescription copy = original;
    EXPECT_EQ(copy.knobNames, original.knobNames);
    EXPECT_EQ(copy.readReplyPattern, original.readReplyPattern);
    EXPECT_EQ(copy.deviceHeader, original.deviceHeader);

    HxPresetDescription source = original;
    HxPresetDescription moved(std::move(source));
    EXPECT_EQ(moved.effectTypeNames, original.effectTypeNames);
    EXPECT_EQ(moved.knobNames, original.knobNames);
    EXPECT_EQ(moved.knobControllers, original.knobControllers);
    // Reading a moved-from object is deliberate here. The move hands over the three lists and
    // copies the rest, so the source keeps its header and patterns but has lost its knob and
    // effect names.
    EXPECT_TRUE(source.effectTypeNames.isEmpty());
    EXPECT_TRUE(source.knobNames.isEmpty());
    EXPECT_TRUE(source.knobControllers.isEmpty());
    // Everything else stays with the moved-from description.
    EXPECT_EQ(source.productName, "Kelvane");
    EXPECT_EQ(source.deviceHeader, original.deviceHeader);
    EXPECT_EQ(source.presetCount, 200);
    EXPECT_EQ(source.readReplyPattern, original.readReplyPattern);
    EXPECT_EQ(source.readRequestTemplate, original.readRequestTemplate);

    HxPresetDescription target(3, 0x12);
    HxPresetDescription source2 = original;
    // Move assignment follows the same rule as the move constructor and replaces what the target
    // held, here the Ostrel's data.
    target = std::move(source2);
    EXPECT_EQ(target.productName, "Kelvane");
    EXPECT_EQ(target.knobNames, original.knobNames);
    EXPECT_TRUE(source2.knobNames.isEmpty());
    EXPECT_EQ(source2.presetSize, 650);

    // Travels through queued signals as a QVariant.
    const QVariant v = QVariant::fromValue(original);
    // value() returns a default-constructed object when the variant holds another type, so an
    // empty name here would mean that the round trip failed.
    EXPECT_EQ(v.value<HxPresetDescription>().productName, "Kelvane");
}

TEST(HxPresetDescription, FidPidKeys)
{
    // The family id fills the upper 16 bits and the product id the lower: 0x12 shifted by 16, plus
    // 1, is 0x120001.
    EXPECT_EQ(makeFidPid(0x12, 1), 0x120001u);
    EXPECT_EQ(makeFidPid(0x12, 2), 0x120002u);
    EXPECT_EQ(makeFidPid(0x12, 3), 0x120003u);
    static_assert(sizeof(HxFidPid_t) == 4, "the key is 32 bits");
}
