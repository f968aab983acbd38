/*
 * Checks the effect buffer that gives each pedal's effect types one interface: descriptor lookups,
 * current values, assignable pots, and text and JSON dumps. Values flow from a preset buffer into
 * the effect buffer, and corrections flow back, because a clamped value or a replaced pot
 * parameter is written to the preset as well. Requests outside the tables get a fixed answer such
 * as nullptr, -1, 0 or 255, and the tests read the logged errors through LogCapture. A name entry
 * in a parameter list stands for no parameter of its own, so lookups step on to the entry after
 * it.
 */
#include <gtest/gtest.h>

#include "devices/HxEffectTables.h"
#include "tests/devices/PedalBuffers.h"
#include "tests/support/LogCapture.h"

#include <QJsonArray>

namespace {

// Builds the expected name from the preset description, a second source beside the effect tables.
// The type must be from 0 to 11, because at() does not accept an index outside the list.
QString shortName(int product, int type)
{
    return HxPresetDescription(product, 0x12).effectTypeNames.at(type).toUpper();
}

} // namespace

TEST(HxEffectDataBuffer, NameEntryShowsTheDescriptorAfterIt)
{
    auto buffer = makeEffectBuffer(ostrel);
    EXPECT_EQ(buffer->effectRecord(0)->params[6], &hxNameParam);
    // Place 6 holds the name entry and place 7 the EP entry, so both lookups end at the same
    // descriptor. Code that needs the entry itself has to read params directly, as the line above
    // does.
    EXPECT_EQ(buffer->paramDesc(0, 6), &hxEpParam);
    EXPECT_EQ(buffer->paramDesc(0, 7), &hxEpParam);
    // The count is the highest value plus one: EP ends at 1 and so has two values.
    EXPECT_EQ(buffer->valueCount(0, 6), 2);
    LogCapture log(LogCapture::HxlibOn);
    EXPECT_EQ(buffer->paramDesc(0, 10), nullptr);
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("paramIdx is too large: 10 > 9")));
    EXPECT_EQ(buffer->valueCount(0, 10), 0);
}

TEST(HxEffectDataBuffer, LookupsAtAndPastTheirBounds)
{
    struct Case
    {
        int type;
        int index;
        bool found;
    };
    // Ostrel type 0 ends at 9.
    const Case cases[] = {
        {0, 0, true},   {0, 9, true},    {0, 10, false},  {0, 15, false},
        {0, 16, false}, {0, 255, false}, {0, -1, false},  {11, 9, true},
        {12, 0, false}, {-1, 0, false},  {255, 0, false}, {static_cast<int>(0xA5A5A5A5u), 0, false},
    };
    auto buffer = makeEffectBuffer(ostrel);
    // Index 15 lies inside the sixteen places but past the last parameter of type 0, so it counts
    // as not found, just like 16. The value 0xA5A5A5A5 turns into -1515870811 as an int, which a
    // check of the upper bound alone would let through.
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 index %2").arg(c.type).arg(c.index).toStdString());
        LogCapture log(LogCapture::HxlibOn);
        EXPECT_EQ(buffer->paramDesc(c.type, c.index) != nullptr, c.found);
        EXPECT_EQ(buffer->valueCount(c.type, c.index) > 0, c.found);
        // No result is compared here. The call only has to return for every row, including those
        // with no record or no descriptor to call.
        buffer->paramCallback(c.type, c.index);
        if (!c.found) {
            EXPECT_FALSE(log.lines().isEmpty());
        }
    }
    LogCapture log(LogCapture::HxlibOn);
    for (int type : {12, -1, 255}) {
        EXPECT_EQ(buffer->lastParamIndex(type), -1);
        EXPECT_EQ(buffer->effectRecord(type), nullptr);
        EXPECT_EQ(buffer->value(type, 0), -1);
        // A write to an unknown type must be dropped quietly, as there is no record to hold it.
        buffer->setValue(type, 0, 3);
        EXPECT_TRUE(buffer->dumpText(type, true).isEmpty());
        EXPECT_TRUE(buffer->dumpJson(type, false).isEmpty());
    }
    // Values exist for all sixteen places, past the last parameter too.
    EXPECT_EQ(buffer->value(0, 15), 0);
    // Values are bounded by the sixteen places and descriptors by the last parameter, so index 15
    // can be written and read although paramDesc() gives nullptr for it.
    for (int index : {16, -1, 255}) {
        EXPECT_EQ(buffer->value(0, index), -1);
        buffer->setValue(0, index, 3);
    }
    buffer->setValue(0, 15, 3);
    EXPECT_EQ(buffer->value(0, 15), 3);
    // The Ostrel has pots 0 and 1, so 2 is the first number past them. For a pot the answer 255
    // means none, while a missing parameter index is -1.
    for (int pot : {2, -1, 255}) {
        EXPECT_EQ(buffer->altParamInfo(pot).paramIndex, -1);
        EXPECT_EQ(buffer->altParamController(pot), 255);
        EXPECT_EQ(buffer->altParamMax(pot), 255);
        EXPECT_EQ(buffer->potController(pot), 255);
        EXPECT_EQ(buffer->potKnobIndex(pot), 255);
    }
}

TEST(HxEffectDataBuffer, NameEntryInTheLastPlaceHasNoDescriptorAfterIt)
{
    auto buffer = makeEffectBuffer(kelvane);
    EffectTypeRecord* r = buffer->effectRecord(3);
    ASSERT_EQ(r->lastParamIndex, 15);
    // Type 3 fills all sixteen places, so a step on from a name entry at 15 would read place 16,
    // outside the list. The assertion above makes sure that 15 really is the last place.
    r->params[15] = &hxNameParam;
    LogCapture log(LogCapture::HxlibOn);
    // Each way to the descriptor has to stop here: the lookup, the value count and the pot record.
    // The text dump leaves out this place only and prints 3 head lines and 4 for each of the other
    // 15, or 63.
    EXPECT_EQ(buffer->paramDesc(3, 15), nullptr);
    EXPECT_EQ(buffer->valueCount(3, 15), 0);
    EXPECT_EQ(buffer->makeAltParamInfo(3, 15, 9).paramIndex, -1);
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Name entry in the last place")));
    // The dumps skip the place rather than read past the list.
    EXPECT_EQ(buffer->dumpText(3, true).size(), 3 + 15 * 4);
}

TEST(HxEffectDataBuffer, LoadFromPresetClampsToEachMaximum)
{
    auto preset = makePresetBuffer(ostrel);
    ASSERT_TRUE(preset->loadPreset(factoryPreset(ostrel)));
    ASSERT_EQ(preset->effectType(), 0);
    // Parameter 0 ends at 20 and parameter 1 at 17, so 25 has to be cut to 20 while 12 passes
    // unchanged.
    preset->setEffectParam(0, 25);
    preset->setEffectParam(1, 12);
    auto buffer = makeEffectBuffer(ostrel);
    LogCapture log(LogCapture::HxlibOn);
    buffer->loadFromPreset(*preset);
    EXPECT_TRUE(log.has("hxlib_verbose", QStringLiteral("pm error_trap( 9 )")));
    EXPECT_EQ(buffer->value(0, 0), 20);
    // The preset is corrected together with the buffer. If only the buffer were clamped, the two
    // would disagree about the sound being edited.
    EXPECT_EQ(preset->effectParam(0), 20);
    EXPECT_EQ(buffer->value(0, 1), 12);
    for (int i = 2; i <= 9; ++i) {
        EXPECT_EQ(buffer->value(0, i), preset->effectParam(i));
    }
}

TEST(HxEffectDataBuffer, PresetWithAnUnknownEffectTypeIsIgnored)
{
    auto preset = makePresetBuffer(kelvane);
    ASSERT_TRUE(preset->loadPreset(factoryPreset(kelvane)));
    for (int type : {12, 127}) {
        SCOPED_TRACE(type);
        preset->setEffectType(type);
        // Taken after the type is changed, so the comparison below shows only what loading and
        // updating the knobs do to the preset.
        const HxMidiData before = preset->presetSysex();
        auto buffer = makeEffectBuffer(kelvane);
        LogCapture log(LogCapture::HxlibOn);
        buffer->loadFromPreset(*preset);
        EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("Preset parameters not loaded")));
        // The count returned is that of the pedal's pots, not of records filled. Both records stay
        // empty here, with index -1, and the result is still 2.
        EXPECT_EQ(buffer->updateKnobs(*preset, false), 2);
        for (int pot : {0, 1}) {
            EXPECT_EQ(buffer->altParamInfo(pot).paramIndex, -1);
        }
        EXPECT_EQ(preset->presetSysex(), before);
        // The starting value 14 of type 8 shows that the failed load left the values of other
        // types alone.
        EXPECT_EQ(buffer->value(8, 1), 14);
    }
}

TEST(HxEffectDataBuffer, UpdateKnobsFillsThePotRecords)
{
    auto preset = makePresetBuffer(kelvane);
    ASSERT_TRUE(preset->loadPreset(factoryPreset(kelvane)));
    // The default assigns parameters 2 and 3 of type 0; give pot 1 one the type lacks.
    ASSERT_EQ(preset->potParam(0), 2);
    // Type 0 ends at 11, so 14 lies within the sixteen places but names no parameter of this type.
    preset->setPotParam(1, 14);
    auto buffer = makeEffectBuffer(kelvane);
    EXPECT_EQ(buffer->updateKnobs(*preset, false), 2);

    const HxAltParamInfo pot0 = buffer->altParamInfo(0);
    EXPECT_EQ(pot0.paramIndex, 2);
    EXPECT_EQ(pot0.name, QStringLiteral(" F MID"));
    EXPECT_EQ(pot0.paramController, 52);
    EXPECT_EQ(pot0.potController, 9);
    // The record holds the highest value and a text for each value from 0 up, hence 20 and 21
    // texts.
    EXPECT_EQ(pot0.maxValue, 20);
    EXPECT_EQ(pot0.valueTexts.size(), 21);
    EXPECT_EQ(pot0.effectType, 0);
    EXPECT_EQ(buffer->altParamController(0), 52);
    EXPECT_EQ(buffer->altParamMax(0), 20);

    // The missing parameter 14 is replaced by the default for pot 1, which is parameter 1, and the
    // preset is changed to match the record.
    EXPECT_EQ(preset->potParam(1), 1);
    const HxAltParamInfo pot1 = buffer->altParamInfo(1);
    EXPECT_EQ(pot1.paramIndex, 1);
    EXPECT_EQ(pot1.name, QStringLiteral("WAVSHP"));
    EXPECT_EQ(pot1.paramController, 49);
    EXPECT_EQ(pot1.potController, 16);
    EXPECT_EQ(pot1.valueTexts, buffer->paramDesc(0, 1)->valueTextList());

    // With the defaults each pot takes its own number.
    preset->setPotParam(0, 5);
    // Asking for the defaults changes the records only. The preset keeps 5 for pot 0, although the
    // record now shows parameter 0.
    buffer->updateKnobs(*preset, true);
    EXPECT_EQ(buffer->altParamInfo(0).paramIndex, 0);
    EXPECT_EQ(buffer->altParamInfo(1).paramIndex, 1);
    EXPECT_EQ(preset->potParam(0), 5);
}

TEST(HxEffectDataBuffer, PotParameterFromThePresetPastEveryTable)
{
    auto preset = makePresetBuffer(ostrel);
    ASSERT_TRUE(
        preset->loadPreset(patchedPreset(factoryPreset(ostrel), 71, QByteArray(2, '\x7F'))));
    // Loading accepts 127, the highest 7-bit value, as a pot parameter, so updateKnobs() has to
    // check the number before it is used as an index.
    ASSERT_EQ(preset->potParam(0), 127);
    auto buffer = makeEffectBuffer(ostrel);
    buffer->updateKnobs(*preset, false);
    EXPECT_EQ(preset->potParam(0), 0);
    EXPECT_EQ(preset->potParam(1), 1);
    EXPECT_EQ(buffer->altParamInfo(0).name, QStringLiteral("LO END"));
    EXPECT_EQ(buffer->altParamInfo(1).name, QStringLiteral("LENGTH"));
}

TEST(HxEffectDataBuffer, DrevonHasNoPotRecords)
{
    auto preset = makePresetBuffer(drevon);
    ASSERT_TRUE(preset->loadPreset(factoryPreset(drevon)));
    auto buffer = makeEffectBuffer(drevon);
    // With no assignable pots the call returns 0, leaves the records empty and does not write to
    // the preset, which stays equal to the factory data byte for byte.
    EXPECT_EQ(buffer->updateKnobs(*preset, false), 0);
    EXPECT_EQ(buffer->altParamInfo(0).paramIndex, -1);
    EXPECT_EQ(buffer->altParamInfo(0).paramController, 255);
    EXPECT_EQ(buffer->altParamController(1), 255);
    EXPECT_EQ(preset->presetSysex(), factoryPreset(drevon));
}

TEST(HxEffectDataBuffer, NameIndexes)
{
    auto buffer = makeEffectBuffer(kelvane);
    // A name that was never stored gives 0, the same answer as a name stored with index 0, so the
    // result cannot tell whether a name is known.
    EXPECT_EQ(buffer->indexOfName(QStringLiteral("never set")), 0);
    buffer->setNameIndex(QStringLiteral("SPREAD"), 5);
    EXPECT_EQ(buffer->indexOfName(QStringLiteral("SPREAD")), 5);
}

TEST(HxEffectDataBuffer, TextDumpOfAKnownPreset)
{
    auto preset = makePresetBuffer(ostrel);
    ASSERT_TRUE(preset->loadPreset(factoryPreset(ostrel)));
    auto buffer = makeEffectBuffer(ostrel);
    const int type = preset->effectType();
    // COUNT is the last index, 9, although ten entries follow. MAX is the number of values and so
    // one above the highest: LO END ends at 20 and prints 21. EP appears twice because the name
    // entry at place 6 shows the descriptor after it.
    const QStringList expected = {
        " TYPE: 0",         QStringLiteral(" NAME: ") + shortName(ostrel, 0),
        "COUNT: 9",         "      NAME: LO END",
        "        CC: 0X1F", "       MIN: 0",
        "       MAX: 21",   "      NAME: LENGTH",
        "        CC: 0X20", "       MIN: 0",
        "       MAX: 18",   "      NAME:  FDBK ",
        "        CC: 0X1E", "       MIN: 0",
        "       MAX: 18",   "      NAME: BOOST ",
        "        CC: 0X17", "       MIN: 0",
        "       MAX: 61",   "      NAME: PRSIST",
        "        CC: 0X16", "       MIN: 0",
        "       MAX: 2",    "      NAME:  HOLD ",
        "        CC: 0X46", "       MIN: 0",
        "       MAX: 2",    "      NAME: EP    ",
        "        CC: 0X3C", "       MIN: 0",
        "       MAX: 2",    "      NAME: EP    ",
        "        CC: 0X3C", "       MIN: 0",
        "       MAX: 2",    "      NAME: EP SET",
        "        CC: 0X7E", "       MIN: 0",
        "       MAX: 2",    "      NAME: MIDICL",
        "        CC: 0X47", "       MIN: 0",
        "       MAX: 2",
    };
    EXPECT_EQ(buffer->dumpText(type, true), expected);

    const QStringList full = buffer->dumpText(type, false);
    ASSERT_EQ(full.size(), 3 + 10 * 5);
    EXPECT_EQ(full.at(3 + 3 * 5 + 4),
              QStringLiteral("        ") + hxBoostParam.valueTextList().join(','));
    EXPECT_EQ(full.at(3 + 8 * 5 + 4), QStringLiteral("        NULEP1,NULEP2"));
}

TEST(HxEffectDataBuffer, JsonDumpOfAKnownPreset)
{
    auto preset = makePresetBuffer(ostrel);
    ASSERT_TRUE(preset->loadPreset(factoryPreset(ostrel)));
    auto buffer = makeEffectBuffer(ostrel);
    const QJsonObject dump = buffer->dumpJson(preset->effectType(), true);
    // QJsonObject returns its keys in sorted order, so this list follows the alphabet and not the
    // order in which the dump adds them.
    EXPECT_EQ(dump.keys(),
              (QStringList{"effect.name", "effect.type", "param.count", "parameters"}));
    // The default of -1 matters, because toInt() would give 0 for a missing key and 0 is the
    // expected type.
    EXPECT_EQ(dump.value("effect.type").toInt(-1), 0);
    EXPECT_EQ(dump.value("effect.name").toString(), shortName(ostrel, 0));
    EXPECT_EQ(dump.value("param.count").toInt(), 7);

    const QJsonArray params = dump.value("parameters").toArray();
    ASSERT_EQ(params.size(), 9);
    QList<int> indexes;
    for (const QJsonValue& p : params) {
        indexes << p.toObject().value("idx").toInt();
    }
    // Place 8, EP SET, is left out, while the entry at place 6 stays and shows EP. From there on a
    // position in the array is no longer the parameter index: position 8 holds index 9.
    EXPECT_EQ(indexes, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(params.at(6).toObject().value("name").toString(), QStringLiteral("EP    "));
    EXPECT_EQ(params.at(7).toObject().value("name").toString(), QStringLiteral("EP    "));

    const QJsonObject boost = params.at(3).toObject();
    EXPECT_EQ(boost.keys(), (QStringList{"CC", "CCx", "idx", "max", "min", "name", "param.text",
                                         "preset.offset_to"}));
    EXPECT_EQ(boost.value("name").toString(), QStringLiteral("BOOST "));
    EXPECT_EQ(boost.value("idx").toInt(), 3);
    EXPECT_EQ(boost.value("preset.offset_to").toInt(), 29);
    EXPECT_EQ(boost.value("CC").toInt(), 23);
    EXPECT_EQ(boost.value("CCx").toString(), QStringLiteral("0x17"));
    EXPECT_EQ(boost.value("min").toInt(-1), 0);
    // Here max is the highest value itself, 60, where the text dump prints the count, 61.
    EXPECT_EQ(boost.value("max").toInt(), 60);
    const QJsonArray texts = boost.value("param.text").toArray();
    ASSERT_EQ(texts.size(), 61);
    EXPECT_EQ(texts.at(30).toString(), QStringLiteral(" 0.0dB "));
    EXPECT_EQ(params.at(8).toObject().value("CCx").toString(), QStringLiteral("0x47"));
}

TEST(HxEffectDataBuffer, SingleDigitControllersArePaddedWithABlank)
{
    static const char texts[][HxValueTextSize] = {"  A   ", "  B   "};
    // Static, because the record keeps only the address of the descriptor.
    static const ParamDesc lowController = makeParam("LOW CC", texts, 9);
    auto buffer = makeEffectBuffer(drevon);
    buffer->effectRecord(8)->params[0] = &lowController;
    const QStringList lines = buffer->dumpText(8, true);
    EXPECT_EQ(lines.at(4), QStringLiteral("        CC: 0X 9"));
    const QJsonObject first =
        buffer->dumpJson(8, false).value("parameters").toArray().at(0).toObject();
    EXPECT_EQ(first.value("CCx").toString(), QStringLiteral("0x 9"));
    EXPECT_EQ(first.value("CC").toInt(), 9);
}

TEST(HxEffectDataBuffer, ShortNamesAreTheUpperCaseEffectTypeNames)
{
    for (int product : {drevon, kelvane, ostrel}) {
        for (int type = 0; type < 12; ++type) {
            const QString name = machineShortName(product, type);
            EXPECT_EQ(name, shortName(product, type));
            EXPECT_FALSE(name.isEmpty());
            EXPECT_EQ(name, name.toUpper());
        }
    }
    LogCapture log(LogCapture::HxlibOn);
    // Products 0, 4, 9 and -1 do not exist, and types 12 and -1 lie just outside the range of a
    // valid product. Each pair gives an empty name.
    for (auto pt : {std::pair<int, int>{0, 0}, {4, 0}, {9, 0}, {1, 12}, {1, -1}, {-1, -1}}) {
        EXPECT_TRUE(machineShortName(pt.first, pt.second).isEmpty());
    }
    EXPECT_TRUE(log.has("hxlib_errors", QStringLiteral("No short name")));
    // Each pedal's dump names its own product's type.
    EXPECT_EQ(makeEffectBuffer(kelvane)->dumpText(5, true).at(1),
              QStringLiteral(" NAME: ") + shortName(kelvane, 5));
    EXPECT_EQ(makeEffectBuffer(drevon)->dumpJson(11, false).value("effect.name").toString(),
              shortName(drevon, 11));
}
