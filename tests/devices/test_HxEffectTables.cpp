/*
 * Keeps a second, independent statement of the pedals' effect tables and compares the program's
 * tables with it. The parameters a type has for itself come from documentedTypes() and the closing
 * entries shared by a pedal's types from documentedTail(); joined in that order they must match
 * the full list. The text functions work out each expected list of value texts by arithmetic, so a
 * slip in a table is not repeated here. In the type list product 1 is the Drevon, 2 the Kelvane
 * and 3 the Ostrel. Whoever changes a table has to change its statement here as well.
 */
#include <gtest/gtest.h>

#include "devices/HxEffectTables.h"
#include "tests/devices/PedalBuffers.h"
#include "tests/support/LogCapture.h"

#include <vector>

namespace {

// One expected descriptor. The padding blanks in the name take part in the comparison, and max is
// the highest value, not the number of values.
struct Param
{
    const char* name;
    unsigned max;
    unsigned controller;
};

// Expected state of one effect type. last is the index of the last parameter and counts the shared
// tail, while params holds only the type's own entries in front of it. initial has pairs of place
// and value, and places not named in it must be 0.
struct TypeCase
{
    int product;
    int type;
    int last;
    std::vector<Param> params;
    std::vector<std::pair<int, int>> initial;
};

// The pedals' effect types as documented: own parameters and initial values.
const std::vector<TypeCase>& documentedTypes()
{
    // Own entries plus tail must come to last + 1: Ostrel type 0 has 3 of its own and a tail of 7,
    // which makes 10, so last is 9. The 30 in the Drevon rows belongs to BOOST. In type 1 five own
    // entries and TAPDIV put BOOST at place 6, hence {6, 30}, which reads 0.0dB. A parameter added
    // in front of the tail moves that place and every later one.
    static const std::vector<TypeCase> types = {
        {3, 0, 9, {{"LO END", 20, 31}, {"LENGTH", 17, 32}, {" FDBK ", 17, 30}}, {{0, 10}}},
        {3, 1, 8, {{"LO END", 20, 38}, {"DIFUSN", 20, 37}}, {{0, 8}, {2, 8}, {3, 8}}},
        {3, 2, 8, {{"VOWEL ", 6, 33}, {" RESO ", 2, 34}}, {{1, 1}}},
        {3,
         3,
         11,
         {{"SHIFT1", 27, 25},
          {"SHIFT2", 28, 26},
          {"AMOUNT", 18, 27},
          {" MODE ", 2, 28},
          {"LO END", 20, 24}},
         {{0, 25}, {2, 12}, {4, 10}}},
        {3,
         4,
         10,
         {{"LO END", 20, 55}, {"DIFUSN", 20, 56}, {"HEADS ", 2, 57}, {"SPACNG", 1, 54}},
         {{0, 10}}},
        {3,
         5,
         12,
         {{"LO END", 20, 44},
          {"SHAPE ", 5, 46},
          {"DIFUSN", 20, 45},
          {"L8 DCY", 17, 47},
          {"L8 LVL", 18, 48},
          {"MODSPD", 17, 43}},
         {{0, 10}, {1, 1}, {2, 10}, {3, 10}}},
        {3,
         6,
         10,
         {{"LO END", 20, 52}, {"LOC Y ", 6, 50}, {"LOC X ", 6, 49}, {"SHAPE ", 2, 51}},
         {{0, 11}, {1, 3}, {2, 3}}},
        {3, 7, 9, {{"LO END", 20, 61}, {" SIZE ", 1, 59}, {"DIFUSN", 20, 58}}, {{0, 10}}},
        {3, 8, 9, {{"LO END", 20, 39}, {" MID  ", 20, 42}, {" SIZE ", 1, 40}}, {{0, 10}, {1, 10}}},
        {3, 9, 8, {{"LO END", 20, 69}, {" SIZE ", 1, 68}}, {{0, 10}, {1, 1}}},
        {3,
         10,
         9,
         {{"LO END", 20, 64}, {"DWELL ", 3, 63}, {"NUMSPR", 2, 62}},
         {{0, 10}, {1, 1}, {2, 1}}},
        {3, 11, 9, {{"LO END", 20, 65}, {" RISE ", 22, 66}, {" MODE ", 1, 67}}, {{0, 10}, {1, 13}}},
        {2,
         0,
         11,
         {{"MODE  ", 2, 48},
          {"WAVSHP", 7, 49},
          {" F MID", 20, 52},
          {"RESNCE", 18, 50},
          {"DRYLVL", 18, 51},
          {"SPREAD", 4, 69}},
         {}},
        {2, 1, 9, {{"VOWEL1", 5, 65}, {"VOWEL2", 5, 66}, {"WAVSHP", 6, 67}, {"SPREAD", 4, 69}}, {}},
        {2, 2, 7, {{"MODE  ", 2, 31}, {" PAN  ", 2, 32}}, {}},
        {2,
         3,
         15,
         {{"WAVSHP", 6, 113},
          {"BEAT 1", 17, 105},
          {"BEAT 2", 18, 106},
          {"BEAT 3", 18, 107},
          {"BEAT 4", 18, 108},
          {"BEAT 5", 18, 109},
          {"BEAT 6", 18, 110},
          {"BEAT 7", 18, 111},
          {"BEAT 8", 18, 112},
          {" PAN  ", 1, 114}},
         {}},
        {2, 4, 7, {{"RISE  ", 22, 57}, {"SHAPE ", 3, 58}}, {}},
        {2,
         5,
         10,
         {{"BITS  ", 20, 59},
          {"SAMPLE", 20, 61},
          {"FILTER", 8, 62},
          {"VINYL ", 18, 63},
          {"MIX   ", 20, 64}},
         {{0, 4}, {1, 4}, {4, 20}, {5, 2}}},
        {2,
         6,
         9,
         {{" MODE ", 3, 53}, {"SHIFT ", 29, 54}, {"WAVSHP", 6, 56}, {" MIX  ", 20, 55}},
         {}},
        {2, 7, 8, {{"MODE  ", 4, 28}, {" MIX  ", 17, 29}, {" TONE ", 20, 30}}, {}},
        {2,
         8,
         8,
         {{"MODE  ", 5, 24}, {"REGEN ", 17, 25}, {"MANUAL", 17, 26}},
         {{1, 14}, {2, 14}, {3, 14}, {9, 14}, {10, 14}, {11, 14}}},
        {2,
         9,
         10,
         {{"HRNLVL", 17, 34},
          {"PREDRV", 17, 35},
          {"SLOSPD", 17, 36},
          {"ACCEL ", 17, 37},
          {"TAP SW", 1, 39}},
         {{0, 8}, {2, 8}, {3, 8}}},
        {2,
         10,
         9,
         {{"WAVSHP", 17, 40}, {"LO END", 20, 41}, {" HDRM ", 17, 42}, {"MODE  ", 1, 43}},
         {{3, 1}}},
        {2,
         11,
         10,
         {{"MODE  ", 6, 44},
          {"REGEN ", 17, 45},
          {"WAVSHP", 4, 46},
          {" HDRM ", 17, 68},
          {"SPREAD", 4, 47}},
         {{3, 17}}},
        {1, 0, 9, {{"SMEAR ", 18, 38}, {"HIPASS", 20, 47}}, {{3, 30}}},
        {1,
         1,
         12,
         {{"INTRVL", 29, 30},
          {"SLICE ", 2, 46},
          {"BLEND ", 20, 25},
          {"SMEAR ", 18, 38},
          {"HIPASS", 20, 47}},
         {{0, 22}, {1, 1}, {2, 8}, {6, 30}}},
        {1,
         2,
         11,
         {{"SENS  ", 17, 37}, {"RELEAS", 20, 55}, {"FEEDBK", 1, 54}, {"HIPASS", 20, 47}},
         {{0, 16}, {1, 16}, {5, 30}}},
        {1,
         3,
         10,
         {{"RISE  ", 27, 44}, {"SMEAR ", 18, 38}, {"HIPASS", 20, 47}},
         {{0, 8}, {1, 13}, {4, 30}}},
        {1,
         4,
         11,
         {{"LFO   ", 4, 29}, {"SPEED ", 34, 61}, {"DEPTH ", 18, 57}, {"HIPASS", 20, 47}},
         {{0, 1}, {1, 19}, {2, 15}, {5, 30}}},
        {1,
         5,
         13,
         {{"LFO   ", 10, 28},
          {"SPEED ", 34, 42},
          {"DEPTH ", 18, 41},
          {"FILT:Q", 11, 40},
          {"LOC   ", 1, 43},
          {"HIPASS", 20, 47}},
         {{1, 13}, {2, 11}, {3, 3}, {7, 30}}},
        {1,
         6,
         12,
         {{"SAMPLE", 20, 49},
          {"BITS  ", 20, 50},
          {"MIX   ", 20, 51},
          {"VINYL ", 18, 52},
          {"FILTER", 8, 53}},
         {{0, 5}, {1, 10}, {2, 15}, {4, 2}, {6, 30}}},
        {1, 7, 9, {{"TP SPD", 1, 58}, {"LO END", 20, 59}}, {{1, 10}, {3, 30}}},
        {1, 8, 8, {{"RANGE ", 1, 45}}, {{0, 1}, {2, 30}}},
        {1, 9, 10, {{"SMEAR ", 18, 38}, {"HIPASS", 20, 47}, {"RPTDYN", 1, 56}}, {{4, 30}}},
        {1,
         10,
         12,
         {{"TIME 2", 26, 32},
          {"RPTS 2", 18, 34},
          {"MIX  2", 18, 33},
          {"HIPASS", 20, 47},
          {"CONFIG", 1, 36}},
         {{0, 9}, {6, 30}}},
        {1,
         11,
         10,
         {{"PATTRN", 15, 39}, {"SMEAR ", 18, 38}, {"HIPASS", 20, 47}},
         {{0, 5}, {4, 30}}},
    };
    return types;
}

std::vector<Param> documentedTail(int product)
{
    // The tail is the same for all types of a pedal but differs between pedals in length, order
    // and controllers. MIDICL is 71 on the Ostrel, 70 on the Kelvane and 63 on the Drevon. The
    // default branch serves the Drevon.
    switch (product) {
    case ostrel:
        // The name entry has 0xFF as its controller, which lies above the MIDI range of 0 to 127
        // and so cannot clash with a real one.
        return {{"BOOST ", 60, 23}, {"PRSIST", 1, 22},  {" HOLD ", 1, 70}, {" NAME ", 1, 0xFF},
                {"EP    ", 1, 60},  {"EP SET", 1, 126}, {"MIDICL", 1, 71}};
    case kelvane:
        return {{"TAPDIV", 6, 21}, {"PR/PST", 1, 22},  {" NAME ", 1, 0xFF},
                {"EP    ", 1, 60}, {"EP SET", 1, 126}, {"MIDICL", 1, 70}};
    default:
        return {{"TAPDIV", 4, 21}, {"BOOST ", 60, 23}, {"PRSIST", 1, 22}, {" NAME ", 1, 0xFF},
                {"EP    ", 1, 60}, {"EP SET", 1, 126}, {"TAP   ", 1, 62}, {"MIDICL", 1, 63}};
    }
}

void expectDescriptor(const ParamDesc* d, const Param& p)
{
    // A fatal assertion leaves only this helper, and the calling test runs on. It is needed here
    // because the lines below use the pointer.
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->displayName(), QString::fromLatin1(p.name));
    EXPECT_EQ(d->max, p.max) << p.name;
    EXPECT_EQ(d->controller, p.controller) << p.name;
    // There is one text for each value from 0 to max, so BOOST with max 60 needs 61.
    EXPECT_EQ(d->valueTextList().size(), int(p.max) + 1) << p.name;
    EXPECT_EQ(d->callback, &noParamCallback);
    // Names fill six characters, and the two bytes after them must be zero, so that the name ends
    // there when read as a C string.
    EXPECT_EQ(d->name[6], '\0');
    EXPECT_EQ(d->name[7], '\0');
}

// The text rules, written out independently of the tables.
QString bar(int thirds)
{
    QString s;
    for (int i = 0; i < 6; ++i) {
        // Each of the six cells takes up to three thirds. For 5 the first cell sees 5 and is full,
        // the second sees 2 and gets the two-thirds glyph, and the third sees -1 and stays blank.
        // At 18 all six are full.
        const int left = thirds - 3 * i;
        s += left >= 3 ? '}' : left == 2 ? '{' : left == 1 ? '[' : ' ';
    }
    return s;
}

QStringList barTexts()
{
    QStringList t;
    for (int v = 0; v <= 17; ++v) {
        // Value 0 already shows one third, so there are 18 texts and no empty bar. Value 4 gives
        // bar(5), the same text that TextRuleExamples spells out.
        t << bar(v + 1);
    }
    return t;
}

QStringList barAfter(const char* first)
{
    // The word given takes value 0, and from 1 on the value is the number of thirds. That makes 19
    // texts, one more than barTexts() has.
    QStringList t{QString::fromLatin1(first)};
    for (int v = 1; v <= 18; ++v) {
        t << bar(v);
    }
    return t;
}

QStringList balance(char first, char last)
{
    QStringList t;
    // Five glyphs in each of four cells give twenty positions, and the centre, which spans two
    // cells, makes the twenty-first. The order of the glyphs is the order in which the mark moves
    // through a cell.
    const QString glyphs = QStringLiteral("[>|<]");
    for (int v = 0; v <= 20; ++v) {
        QString cells(4, ' ');
        if (v == 10) {
            cells = QStringLiteral(" ][ ");
        } else if (v < 10) {
            // Value 7, for example, puts glyph 2, the upright bar, in cell 1.
            cells[v / 5] = glyphs[v % 5];
        } else {
            // Taking off 11 skips the centre and starts again at the first glyph, in cell 2. Value
            // 20 gives 9, which is cell 3 and glyph 4, the closing bracket at the far right.
            cells[2 + (v - 11) / 5] = glyphs[(v - 11) % 5];
        }
        t << QChar(first) + cells + QChar(last);
    }
    return t;
}

QStringList position(char first, char last)
{
    QStringList t;
    // Seven positions for a highest value of 6, with the middle one, value 3, drawn as the same
    // pair of brackets that marks the centre of a balance.
    for (const char* cells : {"[   ", "]   ", " [  ", " ][ ", "  ] ", "   [", "   ]"}) {
        t << QChar(first) + QString::fromLatin1(cells) + QChar(last);
    }
    return t;
}

QStringList fifths()
{
    QStringList t;
    for (int v = 0; v <= 29; ++v) {
        QString s;
        for (int i = 0; i < 6; ++i) {
            // The same idea as in bar(), but with five steps to a cell, so six cells give 30
            // texts. Value 7 is step 8: the first cell is full and the second has 3 left, which
            // picks the third glyph.
            const int left = v + 1 - 5 * i;
            s += left >= 5 ? QChar('\'') : left > 0 ? QChar("#$%&"[left - 1]) : QChar(' ');
        }
        t << s;
    }
    return t;
}

QStringList levels()
{
    QStringList t;
    for (int v = 0; v <= 60; ++v) {
        // Value 30 is 0 dB, and each step is a tenth, so the ends 0 and 60 are -3.0 and 3.0.
        const int tenths = v - 30;
        // The sign is worked out apart from the digits. At value 25 the level is -5 tenths, and -5
        // / 10 is 0 in integer arithmetic, so a sign taken from the quotient would be lost for
        // -0.1 to -0.9.
        t << QStringLiteral("%1%2.%3dB ")
                 .arg(tenths < 0 ? '-' : ' ')
                 .arg(qAbs(tenths) / 10)
                 .arg(qAbs(tenths) % 10);
    }
    return t;
}

// The descriptor of a type by name, searched in the type's whole list.
const ParamDesc* find(HxIEffectDataBuffer& buffer, int type, const char* name)
{
    const EffectTypeRecord* r = buffer.effectRecord(type);
    // Reads the entries directly, so a name entry is found as itself and is not passed over as in
    // paramDesc(). The type must exist, since the record is used without a check. The first match
    // wins, and the result is nullptr if there is none.
    for (int i = 0; i <= r->lastParamIndex; ++i) {
        if (r->params[i]->displayName() == QLatin1String(name)) {
            return r->params[i];
        }
    }
    return nullptr;
}

} // namespace

TEST(HxEffectTables, EveryTypeMatchesTheDocumentedTables)
{
    for (const TypeCase& c : documentedTypes()) {
        SCOPED_TRACE(QStringLiteral("product %1 type %2").arg(c.product).arg(c.type).toStdString());
        auto buffer = makeEffectBuffer(c.product);
        const EffectTypeRecord* r = buffer->effectRecord(c.type);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->lastParamIndex, c.last);
        EXPECT_EQ(buffer->lastParamIndex(c.type), c.last);

        std::vector<Param> list = c.params;
        const std::vector<Param> tail = documentedTail(c.product);
        list.insert(list.end(), tail.begin(), tail.end());
        // Fatal, because the loop below indexes the joined list up to last and would run past its
        // end if the two disagreed.
        ASSERT_EQ(int(list.size()), c.last + 1);
        for (int i = 0; i <= c.last; ++i) {
            SCOPED_TRACE(i);
            expectDescriptor(r->params[i], list[i]);
        }
        // Places behind the last parameter are not null but point to the blank descriptor, so code
        // that walks all sixteen places always has something to read.
        for (int i = c.last + 1; i < HxMaxEffectParams; ++i) {
            EXPECT_EQ(r->params[i], &hxBlankParam);
        }

        // The braces set all sixteen places to 0 before the listed ones are filled in. The loop
        // below indexes this array up to HxMaxEffectParams, so its size has to keep up with that
        // constant.
        std::array<int, 16> initial{};
        for (const auto& iv : c.initial) {
            initial[iv.first] = iv.second;
        }
        EXPECT_EQ(r->values, initial);
        for (int i = 0; i < HxMaxEffectParams; ++i) {
            EXPECT_EQ(buffer->value(c.type, i), initial[i]);
        }
    }
}

TEST(HxEffectTables, PedalConstants)
{
    struct Case
    {
        int product;
        int fixedTail;
        int sharedTail;
        int pots;
        std::array<int, 2> potControllers;
        std::array<int, 2> potKnobs;
    };
    // The shared tail equals the length of documentedTail(), and the fixed tail is that plus the
    // number of pots: 7 + 2, 6 + 2 and 8 + 0. The Drevon has no assignable pots, so its
    // controllers read 0 and its knob places 255.
    const Case cases[] = {
        {ostrel, 9, 7, 2, {9, 16}, {4, 6}},
        {kelvane, 8, 6, 2, {9, 16}, {4, 6}},
        {drevon, 8, 8, 0, {0, 0}, {255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        auto buffer = makeEffectBuffer(c.product);
        EXPECT_EQ(buffer->fixedTailCount(), c.fixedTail);
        EXPECT_EQ(buffer->sharedTailOffset(), c.sharedTail);
        EXPECT_EQ(buffer->assignablePotCount(), c.pots);
        EXPECT_EQ(buffer->knobCount(), 8);
        for (int pot : {0, 1}) {
            EXPECT_EQ(buffer->potController(pot), c.potControllers[pot]);
            EXPECT_EQ(buffer->potKnobIndex(pot), c.potKnobs[pot]);
        }
    }
}

TEST(HxEffectTables, RecordExtras)
{
    using Floats = std::array<float, 6>;
    const Floats kelCommon{10000, 100, 600, 6, 10, 0.1f};
    const Floats drevCommon{1, 1000, 24, 2500, 60, 1};
    const std::array<std::array<float, 2>, 12> ostrelTimes{{{20000, 500},
                                                            {50000, 1000},
                                                            {20000, 500},
                                                            {20000, 500},
                                                            {1500, 200},
                                                            {2000, 50},
                                                            {400, 133},
                                                            {20000, 200},
                                                            {20000, 500},
                                                            {20000, 500},
                                                            {10000, 800},
                                                            {20000, 500}}};
    // Each row follows from its last two numbers: x gives 1000 / x and 60 * x. In the common row
    // 0.1 gives 10000 and 6, in places 0 and 3, and 10 gives 100 and 600, in places 1 and 2. A
    // changed pair needs all of its numbers changed together.
    const std::array<Floats, 12> kelTimes{
        kelCommon,
        kelCommon,
        Floats{666.6667f, 100, 600, 90, 10, 1.5f},
        kelCommon,
        kelCommon,
        Floats{1801.8018f, 766.2835f, 78.3f, 33.3f, 1.305f, 0.555f},
        kelCommon,
        kelCommon,
        kelCommon,
        Floats{1000, 117.6471f, 510, 60, 8.5f, 1},
        kelCommon,
        kelCommon};
    // In these rows places 1 and 4, and places 3 and 2, are paired through 60000. In the common
    // row 60000 / 1000 is 60 and 60000 / 2500 is 24; in the row for type 6, 60000 / 30000 is 2.
    const std::array<Floats, 12> drevTimes{drevCommon,
                                           drevCommon,
                                           drevCommon,
                                           drevCommon,
                                           drevCommon,
                                           Floats{1, 1000, 24, 2500, 60, 0.5f},
                                           Floats{1, 30000, 24, 2500, 2, 1},
                                           Floats{1, 2000, 48, 1250, 30, 1},
                                           Floats{1, 1500, 150, 400, 40, 1},
                                           drevCommon,
                                           drevCommon,
                                           drevCommon};

    // The concrete buffers are built here because pedalRecord() gives each pedal's own record
    // type. The Ostrel keeps two floats for a type where the other two pedals keep six, and only
    // the records of the pedals with pots are checked for pot defaults.
    HxEffectDataBuffer<ostrel_delay_data_full, OstrelDevConfigTag> ost;
    HxEffectDataBuffer<kel_delay_data_full, KelvaneDevConfigTag> kel;
    HxEffectDataBuffer<delay_data_full, DrevonDevConfigTag> drev;
    for (int type = 0; type < 12; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(ost.pedalRecord(type)->potDefaults, (std::array<int, 2>{0, 1}));
        // The arrays are compared exactly, without a tolerance, so the numbers above must round to
        // the same float as those in the tables.
        EXPECT_EQ(ost.pedalRecord(type)->floats, ostrelTimes[type]);
        EXPECT_EQ(kel.pedalRecord(type)->potDefaults, (std::array<int, 2>{0, 1}));
        EXPECT_EQ(kel.pedalRecord(type)->floats, kelTimes[type]);
        EXPECT_EQ(drev.pedalRecord(type)->floats, drevTimes[type]);
    }
    EXPECT_EQ(ost.pedalRecord(12), nullptr);
}

TEST(HxEffectTables, SharedDescriptors)
{
    // The blank descriptor is a complete one, with four texts and a controller. The test of the
    // value texts relies on this when it goes through unused places.
    expectDescriptor(&hxBlankParam, {"      ", 3, 127});
    expectDescriptor(&hxEpSetParam, {"EP SET", 1, 126});
    expectDescriptor(&hxEpParam, {"EP    ", 1, 60});
    expectDescriptor(&hxNameParam, {" NAME ", 1, 0xFF});
    expectDescriptor(&hxPersistParam, {"PRSIST", 1, 22});
    expectDescriptor(&hxBoostParam, {"BOOST ", 60, 23});
    EXPECT_EQ(hxNameParam.valueTextList(), (QStringList{"NANUL1", "NANUL2"}));
    EXPECT_EQ(hxEpSetParam.valueTextList(), (QStringList{"NULEP1", "NULEP2"}));
    EXPECT_EQ(hxEpParam.valueTextList(), (QStringList{"  OFF ", "  ON  "}));
}

TEST(HxEffectTables, TextRuleExamples)
{
    // Worked examples written as plain text. They hold the tables to fixed strings, apart from the
    // functions above, which could share a wrong idea of a rule with the tables.
    EXPECT_EQ(QString::fromLatin1(hxBarTexts.text[0]), QStringLiteral("[     "));
    EXPECT_EQ(QString::fromLatin1(hxBarTexts.text[17]), QStringLiteral("}}}}}}"));
    EXPECT_EQ(QString::fromLatin1(hxBarTexts.text[4]), QStringLiteral("}{    "));
    EXPECT_EQ(QString::fromLatin1(hxBalanceMinusPlus.text[0]), QStringLiteral("-[   +"));
    EXPECT_EQ(QString::fromLatin1(hxBalanceMinusPlus.text[10]), QStringLiteral("- ][ +"));
    EXPECT_EQ(QString::fromLatin1(hxBalanceMinusPlus.text[20]), QStringLiteral("-   ]+"));
    EXPECT_EQ(QString::fromLatin1(hxLevelTexts.text[30]), QStringLiteral(" 0.0dB "));
    EXPECT_EQ(QString::fromLatin1(hxLevelTexts.text[0]), QStringLiteral("-3.0dB "));
    EXPECT_EQ(QString::fromLatin1(hxLevelTexts.text[60]), QStringLiteral(" 3.0dB "));
    EXPECT_EQ(hxBoostParam.valueText(30), QStringLiteral(" 0.0dB "));
    EXPECT_EQ(hxBoostParam.valueText(0), QStringLiteral("-3.0dB "));
    EXPECT_EQ(QString::fromLatin1(hxFifthsTexts.text[0]), QStringLiteral("#     "));
    EXPECT_EQ(QString::fromLatin1(hxFifthsTexts.text[29]), QStringLiteral("''''''"));
}

TEST(HxEffectTables, DescriptorsFollowTheirTextRules)
{
    struct Case
    {
        int product;
        int type;
        const char* name;
        QStringList texts;
    };
    const QStringList thirds = barTexts();
    // Small differences between lists count. The word for value 0 is padded differently, ' OFF  '
    // on the Ostrel and '  OFF ' elsewhere, and the low-end balance of Kelvane type 10 and Drevon
    // type 7 runs from plus to minus, the reverse of the Ostrel's. Merging two lists that look
    // alike would change what the display shows.
    const std::vector<Case> cases = {
        {ostrel, 0, " FDBK ", thirds},
        {ostrel, 0, "LENGTH", thirds},
        {ostrel, 5, "L8 DCY", thirds},
        {ostrel, 5, "MODSPD", thirds},
        {kelvane, 7, " MIX  ", thirds},
        {kelvane, 8, "REGEN ", thirds},
        {kelvane, 8, "MANUAL", thirds},
        {kelvane, 9, "HRNLVL", thirds},
        {kelvane, 9, "PREDRV", thirds},
        {kelvane, 9, "SLOSPD", thirds},
        {kelvane, 9, "ACCEL ", thirds},
        {kelvane, 10, "WAVSHP", thirds},
        {kelvane, 10, " HDRM ", thirds},
        {kelvane, 11, "REGEN ", thirds},
        {kelvane, 11, " HDRM ", thirds},
        {drevon, 2, "SENS  ", thirds},
        {ostrel, 3, "AMOUNT", barAfter(" OFF  ")},
        {ostrel, 5, "L8 LVL", barAfter(" OFF  ")},
        {drevon, 4, "DEPTH ", barAfter("  OFF ")},
        {drevon, 5, "DEPTH ", barAfter("  OFF ")},
        {kelvane, 0, "DRYLVL", barAfter("  OFF ")},
        {kelvane, 0, "RESNCE", barAfter("  OFF ")},
        {drevon, 0, "SMEAR ", barAfter("  OFF ")},
        {kelvane, 5, "VINYL ", barAfter("  OFF ")},
        {drevon, 10, "MIX  2", barAfter(" TRACK")},
        {drevon, 10, "RPTS 2", barAfter(" TRACK")},
        {ostrel, 8, " MID  ", balance('-', '+')},
        {kelvane, 7, " TONE ", balance('-', '+')},
        {ostrel, 1, "DIFUSN", balance('-', '+')},
        {ostrel, 4, "DIFUSN", balance('-', '+')},
        {ostrel, 5, "DIFUSN", balance('-', '+')},
        {ostrel, 7, "DIFUSN", balance('-', '+')},
        {kelvane, 0, " F MID", balance('L', 'H')},
        {kelvane, 5, "MIX   ", balance('D', 'L')},
        {drevon, 6, "MIX   ", balance('D', 'L')},
        {kelvane, 6, " MIX  ", balance('D', 'S')},
        {kelvane, 10, "LO END", balance('+', '-')},
        {drevon, 7, "LO END", balance('+', '-')},
        {drevon, 1, "BLEND ", balance('D', 'I')},
        {ostrel, 6, "LOC Y ", position('F', 'B')},
        {ostrel, 6, "LOC X ", position('L', 'R')},
        {kelvane, 6, "SHIFT ", fifths()},
        {ostrel, 0, "BOOST ", levels()},
        {drevon, 0, "BOOST ", levels()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("product %1 type %2 %3")
                         .arg(c.product)
                         .arg(c.type)
                         .arg(c.name)
                         .toStdString());
        auto buffer = makeEffectBuffer(c.product);
        const ParamDesc* d = find(*buffer, c.type, c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->valueTextList(), c.texts);
    }
    // Every Ostrel type but 2 has a low-end balance.
    auto ost = makeEffectBuffer(ostrel);
    // Type 2 is passed over because its own parameters are only VOWEL and RESO, and find() would
    // return nullptr for it.
    for (int type : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(type);
        const ParamDesc* d = find(*ost, type, "LO END");
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->valueTextList(), balance('-', '+'));
    }
}

TEST(HxEffectTables, ListedTextsSpotChecks)
{
    struct Case
    {
        int product;
        int type;
        const char* name;
        int value;
        const char* text;
    };
    // Lists without a rule are sampled, many of them at their last value, where a missing or
    // doubled entry shows at once. The same name need not mean the same list: BEAT 1 ends at 17,
    // while BEAT 8 has ' ---- ' as value 0 and ends at 18.
    const Case cases[] = {
        {ostrel, 3, "SHIFT1", 26, "OCT.5Th"},  {ostrel, 3, "SHIFT2", 0, " OFF  "},
        {ostrel, 3, " MODE ", 2, "IN+REG"},    {ostrel, 0, " HOLD ", 1, "INFNTE"},
        {ostrel, 11, " RISE ", 22, "  4.00 "}, {kelvane, 4, "RISE  ", 0, "  0.08 "},
        {kelvane, 0, "TAPDIV", 3, "doTTEd"},   {kelvane, 3, "BEAT 1", 17, " ZERO "},
        {kelvane, 3, "BEAT 8", 0, " ---- "},   {kelvane, 5, "SAMPLE", 2, "1.5 KHZ"},
        {kelvane, 11, "MODE  ", 6, "BARBER"},  {drevon, 5, "FILT:Q", 11, "  10.0  "},
        {drevon, 4, "SPEED ", 34, "  32/1"},   {drevon, 6, "VINYL ", 18, " S }}}"},
        {drevon, 1, "INTRVL", 13, "-25CEN"},   {drevon, 2, "RELEAS", 20, " 1.00  "},
        {drevon, 0, "TAPDIV", 0, " QRTR "},    {drevon, 0, "TAP   ", 1, "GLOBAL"},
        {drevon, 9, "RPTDYN", 1, "  ON  "},    {drevon, 10, "TIME 2", 26, "  8/1 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = makeEffectBuffer(c.product);
        const ParamDesc* d = find(*buffer, c.type, c.name);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->valueText(c.value), QString::fromLatin1(c.text));
    }
}

TEST(HxEffectTables, ValueTextsAtAndPastTheirBounds)
{
    for (int product : {drevon, kelvane, ostrel}) {
        auto buffer = makeEffectBuffer(product);
        for (int type = 0; type < 12; ++type) {
            const EffectTypeRecord* r = buffer->effectRecord(type);
            // Goes through all sixteen places, past the last parameter too, so the blank
            // descriptor is held to the same rules as the real ones.
            for (int i = 0; i < HxMaxEffectParams; ++i) {
                const ParamDesc* d = r->params[i];
                const QStringList texts = d->valueTextList();
                ASSERT_EQ(texts.size(), int(d->max) + 1);
                for (const QString& text : texts) {
                    EXPECT_FALSE(text.isEmpty()) << d->name;
                }
                EXPECT_EQ(d->valueText(int(d->max)), texts.last());
                // Made anew for each descriptor and only after the lookups that succeed, so the
                // three lines counted below belong to the three refused values. The highest max in
                // the tables is 60, which leaves 255 out of range everywhere.
                LogCapture log(LogCapture::HxlibOn);
                EXPECT_TRUE(d->valueText(int(d->max) + 1).isEmpty());
                EXPECT_TRUE(d->valueText(-1).isEmpty());
                EXPECT_TRUE(d->valueText(255).isEmpty());
                EXPECT_EQ(log.lines().size(), 3);
            }
        }
    }
}

TEST(HxEffectTables, DocumentedEdgeCases)
{
    auto ost = makeEffectBuffer(ostrel);
    EXPECT_EQ(ost->lastParamIndex(3), 11);
    auto kel = makeEffectBuffer(kelvane);
    // The fullest list: ten own parameters and a tail of six take all sixteen places, so one more
    // entry in the Kelvane tail would not fit.
    EXPECT_EQ(kel->lastParamIndex(3), 15);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NE(kel->effectRecord(3)->params[i], &hxBlankParam);
    }
    auto drev = makeEffectBuffer(drevon);
    for (int type = 0; type < 12; ++type) {
        const EffectTypeRecord* r = drev->effectRecord(type);
        // On the Drevon TAP stands between EP SET and MIDICL, so MIDICL remains the last entry on
        // all three pedals, each with its own controller.
        EXPECT_EQ(r->params[r->lastParamIndex - 1]->displayName(), QStringLiteral("TAP   "));
        EXPECT_EQ(r->params[r->lastParamIndex - 1]->controller, 62u);
        EXPECT_EQ(r->params[r->lastParamIndex]->controller, 63u);
        EXPECT_EQ(ost->effectRecord(type)->params[ost->lastParamIndex(type)]->controller, 71u);
        EXPECT_EQ(kel->effectRecord(type)->params[kel->lastParamIndex(type)]->controller, 70u);
    }
    // Places 9 to 11 lie behind the last parameter of this type, which is 8, and still start at
    // 14. Clearing the values of unused places would break this.
    for (int i : {1, 2, 3, 9, 10, 11}) {
        EXPECT_EQ(kel->value(8, i), 14);
    }
}
