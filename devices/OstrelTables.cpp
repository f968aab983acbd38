/*
 * Supplies the constant data of product 3 of family 0x12, built from the inside out: texts, then
 * parameters, then a table of twelve effect types, then the record that record() returns. Shared
 * bars, balance marks and common parameters are referred to from the shared effect tables, while
 * texts that only this pedal shows are defined here. Parameter numbers, controller rows and the
 * range in the record depend on one another, so a change to one has to be checked against the
 * others.
 */
#include "devices/HxDevConfigTags.h"
#include "devices/HxEffectTables.h"
#include "devices/HxFam12Layout.h"
#include "devices/HxPedalRecord.h"

namespace {

// Not interchangeable with the Kelvane's list of the same name: the random choice is value 6 here
// and value 5 there.
constexpr char vowelTexts[][HxValueTextSize] = {"AAHHOO", " AAHH ", "AAHHOH", "  OH  ",
                                                "OOOHOH", " OOOO ", "RANDOM"};
constexpr char resonanceTexts[][HxValueTextSize] = {" MILD ", "MEDIUM", " HIGH "};
// There is no unison row: the list steps from -10CEN at value 12 to +10CEN at value 13.
constexpr char shift1Texts[][HxValueTextSize] = {
    " -OCT ", " -M7  ", " -m7  ", " -M6  ", " -m6  ", " -P5  ",  " -TRI ",
    " -P4  ", " -M3  ", " -m3  ", " -M2  ", " -m2  ", "-10CEN",  "+10CEN",
    " +m2  ", " +M2  ", " +m3  ", " +M3  ", " +P4  ", " +TRI ",  " +P5  ",
    " +m6  ", " +M6  ", " +m7  ", " +M7  ", " +OCT ", "OCT.5Th", "+2 OCT"};
// The same intervals as shift1Texts behind a leading OFF, so each sits one higher: +OCT is value
// 25 there and 26 here.
constexpr char shift2Texts[][HxValueTextSize] = {
    " OFF  ", " -OCT ", " -M7  ", " -m7  ",  " -M6  ", " -m6  ", " -P5  ", " -TRI ",
    " -P4  ", " -M3  ", " -m3  ", " -M2  ",  " -m2  ", "-10CEN", "+10CEN", " +m2  ",
    " +M2  ", " +m3  ", " +M3  ", " +P4  ",  " +TRI ", " +P5  ", " +m6  ", " +M6  ",
    " +m7  ", " +M7  ", " +OCT ", "OCT.5Th", "+2 OCT"};
constexpr char shiftModeTexts[][HxValueTextSize] = {"INPUT ", "REGEN ", "IN+REG"};
constexpr char headsTexts[][HxValueTextSize] = {"  3   ", "  4   ", "  6   "};
constexpr char spacingTexts[][HxValueTextSize] = {" EVEN ", "UNEVEN"};
constexpr char swellShapeTexts[][HxValueTextSize] = {"SWOOSH", "REVERS", " RAMP ",
                                                     " GATE ", "GAUSS ", "BOUNCE"};
constexpr char roomShapeTexts[][HxValueTextSize] = {"SQUARE", " RECT ", "OBLONG"};
// Three effect types have a parameter labelled SIZE, each with its own two texts and its own
// number, so value 1 reads CLUB, ARENA or LARGE depending on the type.
constexpr char studioSizeTexts[][HxValueTextSize] = {"STUDIO", " CLUB "};
constexpr char arenaSizeTexts[][HxValueTextSize] = {"CONCRT", "ARENA "};
constexpr char smallSizeTexts[][HxValueTextSize] = {"SMALL ", "LARGE "};
constexpr char dwellTexts[][HxValueTextSize] = {"CLEAN ", "COMBO ", " TUBE ", "OVRDRV"};
// The text is one more than the value: value 0 shows 1 spring and value 2 shows 3.
constexpr char springCountTexts[][HxValueTextSize] = {"  1   ", "  2   ", "  3   "};
constexpr char swirlModeTexts[][HxValueTextSize] = {"SWLWET", "SWLDRY"};
constexpr char holdTexts[][HxValueTextSize] = {"FREEZE", "INFNTE"};

constexpr ParamDesc holdParam = makeParam(" HOLD ", holdTexts, 70);
// The highest parameter number of this pedal apart from EP SET and NAME, and equal to altCcLast in
// the record. A parameter numbered above 71 would fall outside that range.
constexpr ParamDesc midiClockParam = makeParam("MIDICL", hxOffOnTexts.text, 71);

// Row 10 of the 21 is the centre mark, which is why 10 recurs in the number lists of the table
// below.
constexpr auto& minusPlus = hxBalanceMinusPlus.text;
constexpr auto& bar = hxBarTexts.text;

// The small numbers line up with a type's parameters as text rows: in the fourth type {25, 0, 12,
// 0, 10} picks +OCT, OFF, four full bar cells, INPUT and the centre mark. Entries left out become
// 0, which is the first text and not the centre of a balance, so a centred value has to be written
// out. The times give just a longest and a shortest value in milliseconds; the remaining floats
// are zero, in keeping with noTempoMode in the record.
constexpr HxPedalEffectTable ostrelTable{
    {{
        {{makeParam("LO END", minusPlus, 31), makeParam("LENGTH", bar, 32),
          makeParam(" FDBK ", bar, 30)},
         {10},
         {20000, 500}},
        {{makeParam("LO END", minusPlus, 38), makeParam("DIFUSN", minusPlus, 37)},
         {8, 0, 8, 8},
         {50000, 1000}},
        {{makeParam("VOWEL ", vowelTexts, 33), makeParam(" RESO ", resonanceTexts, 34)},
         {0, 1},
         {20000, 500}},
        {{makeParam("SHIFT1", shift1Texts, 25), makeParam("SHIFT2", shift2Texts, 26),
          makeParam("AMOUNT", hxOffBarTexts.text, 27), makeParam(" MODE ", shiftModeTexts, 28),
          makeParam("LO END", minusPlus, 24)},
         {25, 0, 12, 0, 10},
         {20000, 500}},
        {{makeParam("LO END", minusPlus, 55), makeParam("DIFUSN", minusPlus, 56),
          makeParam("HEADS ", headsTexts, 57), makeParam("SPACNG", spacingTexts, 54)},
         {10},
         {1500, 200}},
        {{makeParam("LO END", minusPlus, 44), makeParam("SHAPE ", swellShapeTexts, 46),
          makeParam("DIFUSN", minusPlus, 45), makeParam("L8 DCY", bar, 47),
          makeParam("L8 LVL", hxOffBarTexts.text, 48), makeParam("MODSPD", bar, 43)},
         {10, 1, 10, 10},
         {2000, 50}},
        {{makeParam("LO END", minusPlus, 52), makeParam("LOC Y ", hxPositionFrontBack.text, 50),
          makeParam("LOC X ", hxPositionLeftRight.text, 49),
          makeParam("SHAPE ", roomShapeTexts, 51)},
         {11, 3, 3},
         {400, 133}},
        {{makeParam("LO END", minusPlus, 61), makeParam(" SIZE ", studioSizeTexts, 59),
          makeParam("DIFUSN", minusPlus, 58)},
         {10},
         {20000, 200}},
        {{makeParam("LO END", minusPlus, 39), makeParam(" MID  ", minusPlus, 42),
          makeParam(" SIZE ", arenaSizeTexts, 40)},
         {10, 10},
         {20000, 500}},
        {{makeParam("LO END", minusPlus, 69), makeParam(" SIZE ", smallSizeTexts, 68)},
         {10, 1},
         {20000, 500}},
        {{makeParam("LO END", minusPlus, 64), makeParam("DWELL ", dwellTexts, 63),
          makeParam("NUMSPR", springCountTexts, 62)},
         {10, 1, 1},
         {10000, 800}},
        {{makeParam("LO END", minusPlus, 65), makeParam(" RISE ", hxRiseTexts.text, 66),
          makeParam(" MODE ", swirlModeTexts, 67)},
         {10, 13},
         {20000, 500}},
    }},
    {&hxBoostParam, &hxPersistParam, &holdParam, &hxNameParam, &hxEpParam, &hxEpSetParam,
     &midiClockParam},
    /* fixedTailCount */ 9,
    /* assignablePotCount */ 2,
    /* potControllers */ {9, 16},
    /* potKnobIndexes */ {4, 6},
    /* potDefaults */ {0, 1},
    /* knobCount */ 8,
};

// The parameter range in the record ends at 71, below controllers 80..84 and 100, so these need
// rows here, unlike on the Kelvane. The knob rows are the inverse of knobControllers: hxKnobRow(3,
// 3) matches entry 3 and hxKnobRow(14, 7) matches entry 7. Change both sides together.
constexpr HxCcRow ostrelCcRows[] = {hxBankRow,           hxKnobRow(3, 3),     hxKnobRow(9, 4),
                                    hxKnobRow(14, 7),    hxKnobRow(15, 1),    hxKnobRow(16, 6),
                                    hxKnobRow(17, 0),    hxKnobRow(18, 2),    hxEncoderRow,
                                    hxFootswitchRow(80), hxFootswitchRow(81), hxFootswitchRow(82),
                                    hxFootswitchRow(83), hxFootswitchRow(84), hxKnobRow(100, 5)};

// Only the number of pots is checked at compile time, not whether their controllers and knob
// indexes agree.
static_assert(ostrel_delay_data_full::potDefaultCount == ostrelTable.assignablePotCount,
              "the effect record keeps a default for every assignable pot");

// The 300 presets at 3 per bank make 100 banks on the pedal. bankMax counts MIDI banks of 128
// programs instead: preset 299 is 2 * 128 + 43, so the highest is 2. All eight knobs have a name,
// a controller and a controller row, and none is hidden. Knobs 4 and 6 are the assignable pots, so
// their controllers 9 and 16 also stand in potControllers of the table. The product number 3 has
// to agree in productId, deviceIdHex and the key.
constexpr HxPedalRecord ostrel{
    {/* productId */ 3,
     /* productName */ "Ostrel",
     /* deviceIdHex */ "0001551203",
     /* presetCount */ 300,
     /* presetsPerBank */ 3,
     /* presetFloatTimeOffset */ HxFam12Layout::bodyAt + OstrelPRESET::floatTimeOffset,
     /* smallImage */ ":/images/res/ostrel_100.png",
     /* largeImage */ ":/res/ostrel_large.png",
     /* effectTypeNames */
     {"Room", "Hall", "Plate", "Spring", "Cave", "Cloud", "Glow", "Swell", "Echo", "Sparkle",
      "Frost", "Haze"},
     /* knobCount */ 8,
     /* knobNames */
     {"DECAY", "MIX", "PRE-DELAY", "TONE", "PARAM_1", "EXPRESSION", "PARAM_2", "MOD"},
     /* defaultPresetHead */
     "f0 00 01 55 12 03 62 00 02 00 45 3f 00 63 70 2c 25 5f 56 29 0b 0c 0d 0e 0f 10 10 05 0f 1e "
     "00 00 00 00 01 01 01 01 01 01 01 01 00 01 3a 01 00 7f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f "
     "3f 3f 12 13 14 15 16 17 18 01 02 02 01 01 01 00 14 3c 35 09 0c 0d 0e 0f 10 11 12 13 14 15 "
     "16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33"},
    {/* key */ makeFidPid(0x12, 3),
     /* knobControllers */ {17, 15, 18, 3, 9, 100, 16, 14},
     /* altCcFirst */ 21,
     /* altCcLast */ 71,
     /* bankMax */ 2,
     /* clampsEncoder */ true,
     /* ccRows */ ostrelCcRows,
     /* hiddenKnobs */ {},
     /* featureBounds */ {128, 128, 132, 134, 135},
     /* encoderHoldoffMs */ 0,
     /* fetchHoldoffMs */ 200,
     /* defersEffectType */ false,
     /* fetchesAtOnceAfterType */ false,
     /* tempoTimeMode */ HxPedalModelTable::noTempoMode},
    ostrelTable,
    {/* requiredFirmware */ 144,
     /* testFirmwareWord */ "OSTREL",
     /* updateImage */ ":/res/ostrel_large.png",
     /* shortcutLetter */ "R",
     /* offlineIcon */ ":/images/res/ostrel_offline.png",
     /* offlineSerialPrefix */ "11220344"},
    {/* builtInBank */ ":/res/presets/ostrel_up_1v11.syx",
     /* timeUnitText */ "TIME",
     /* globalTimeModeIndex */ 9,
     /* secondsTimeMode */ 1,
     /* setsSharedBpmFlag */ false},
};

} // namespace

// The reference stays valid for the whole run, since the record is a constant with static storage
// and is never rebuilt.
const HxPedalRecord& OstrelDevConfigTag::record()
{
    return ostrel;
}
