/*
 * Holds the constant data of product 2 of family 0x12 and hands it out as one record. Value texts
 * are bound to a label and a number by makeParam, the resulting parameters are grouped by effect
 * type in kelvaneTable, and that table joins the product row, controller map and firmware data in
 * the kelvane record. Everything but record() sits in an unnamed namespace, so other code reaches
 * the data only through that function. Most entries are identified by position alone, so order
 * matters as much as content.
 */
#include "devices/HxDevConfigTags.h"
#include "devices/HxEffectTables.h"
#include "devices/HxFam12Layout.h"
#include "devices/HxPedalRecord.h"

namespace {

// The texts are padded to six characters, so a shown value keeps its width. A literal that does
// not fit HxValueTextSize with its terminator fails to compile.
constexpr char filterModeTexts[][HxValueTextSize] = {"  LP  ", "  WAH ", "  HP  "};
// The waveform lists cannot be merged, because each has its own order: value 1 is TRI here but SQR
// in vowelWaveTexts and phaserWaveTexts.
constexpr char filterWaveTexts[][HxValueTextSize] = {" SINE ", "  TRI ", "  SQR ", "  SAW ",
                                                     " RAMP ", " RNDM ", " ENV +", " ENV -"};
// Used by three effect types; two of them share parameter number 69, while the third uses 47.
constexpr char spreadTexts[][HxValueTextSize] = {" OFF  ", " 1/4  ", " 1/2  ", " 3/4  ", " FULL "};
constexpr char vowelTexts[][HxValueTextSize] = {"  AA  ", "  EE  ", "  EYE ",
                                                "  OH  ", "  OOH ", " RNDM "};
constexpr char vowelWaveTexts[][HxValueTextSize] = {" SINE ", "  SQR ", " RAMP ", "  SAW ",
                                                    " RAND ", "  ENV ", " EXPR "};
constexpr char tremoloModeTexts[][HxValueTextSize] = {" TUBE ", " HARM ", " PHOTO"};
constexpr char tremoloPanTexts[][HxValueTextSize] = {" OFF  ", " HALF ", " FULL "};
constexpr char patternWaveTexts[][HxValueTextSize] = {" SINE ", "  TRI ", "  SQR ", " RECT ",
                                                      "PULSE ", " RAMP ", "  SAW "};
// The first beat has no " ---- " row, so value 0 is already 1 and FULL is value 16.
constexpr char firstBeatTexts[][HxValueTextSize] = {
    "   1  ", "   2  ", "   3  ", "   4  ", "   5  ", "   6  ", "   7  ", "   8  ", "   9  ",
    "  10  ", "  11  ", "  12  ", "  13  ", "  14  ", "  15  ", "  16  ", " FULL ", " ZERO "};
// The leading " ---- " shifts everything by one against firstBeatTexts: here value 1 reads 1 and
// FULL is value 17. A value must not be carried from one list to the other unadjusted.
constexpr char beatTexts[][HxValueTextSize] = {" ---- ", "   1  ", "   2  ", "   3  ", "   4  ",
                                               "   5  ", "   6  ", "   7  ", "   8  ", "   9  ",
                                               "  10  ", "  11  ", "  12  ", "  13  ", "  14  ",
                                               "  15  ", "  16  ", " FULL ", " ZERO "};
constexpr char patternPanTexts[][HxValueTextSize] = {" OFF  ", " ON   "};
constexpr char swellShapeTexts[][HxValueTextSize] = {"  EXP ", " QUAD ", " RAMP ", "  LOG "};
constexpr char ringModeTexts[][HxValueTextSize] = {"  AM  ", "  FM  ", "F+SHFT", "F-SHFT"};
constexpr char ringWaveTexts[][HxValueTextSize] = {" SINE ", "  TRI ", "  SQR ", "  SAW ",
                                                   " RAMP ", " RAND ", "  ENV "};
constexpr char chorusModeTexts[][HxValueTextSize] = {"dBCKET", " MULTI", "VIBRTO", "DETUNE",
                                                     "DIGITL"};
constexpr char flangerModeTexts[][HxValueTextSize] = {"SILVER", " GREY ", "BLACK+",
                                                      "BLACK-", " ZERO+", " ZERO-"};
constexpr char tapSwitchTexts[][HxValueTextSize] = {" TAP  ", " SPD  "};
constexpr char vibeModeTexts[][HxValueTextSize] = {"VIBRTO", "CHORUS"};
// The row is not the stage count: value 3 is 8 stages, value 4 is 12 and value 6 is BARBER.
constexpr char phaserModeTexts[][HxValueTextSize] = {" 2 STG", " 4 STG", " 6 STG", " 8 STG",
                                                     "12 STG", "16 STG", "BARBER"};
constexpr char phaserWaveTexts[][HxValueTextSize] = {" SINE ", "  SQR ", " RAMP ", " SAW  ",
                                                     "  TRI "};
constexpr char tapDivisionTexts[][HxValueTextSize] = {" WHOLE", " HALF ", " QRTR ", "doTTEd",
                                                      "  8Th ", "TRPLET", " 16Th "};
constexpr char prePostTexts[][HxValueTextSize] = {" PRE  ", " POST "};

constexpr ParamDesc tapDivisionParam = makeParam("TAPDIV", tapDivisionTexts, 21);
constexpr ParamDesc prePostParam = makeParam("PR/PST", prePostTexts, 22);
// Number 70 is this pedal's own choice; on the Ostrel 70 is HOLD and the MIDI clock switch is 71,
// so the two definitions cannot be shared.
constexpr ParamDesc midiClockParam = makeParam("MIDICL", hxOffOnTexts.text, 70);

// auto& binds to the array itself and keeps its row count in the type; plain auto would decay to a
// pointer and lose it.
constexpr auto& bar = hxBarTexts.text;
// This list has OFF in row 0 and then 1 to 18 thirds, so the same value shows one third less than
// in bar.
constexpr auto& offBar = hxOffBarTexts2.text;

// Times of most types: two in milliseconds, as beats per minute and in hertz.
constexpr std::array<float, HxMaxTypeFloats> commonTimes{10000, 100, 600, 6, 10, 0.1f};

// A row holds an effect type's parameters, a list of small numbers and its times; nothing in it
// names the type, so its position does. The milliseconds run longest first, the other two pairs
// fastest first, so the second number belongs with the third and fifth. In the third row 60000 /
// 100 = 600 and 60000 / 666.6667 = 90 beats per minute, or 10 and 1.5 Hz. In the sixth, 60000 /
// 33.3 gives 1801.8018 ms and 33.3 / 60 gives 0.555 Hz. Change all three forms of a time together.
constexpr HxPedalEffectTable kelvaneTable{
    {{
        {{makeParam("MODE  ", filterModeTexts, 48), makeParam("WAVSHP", filterWaveTexts, 49),
          makeParam(" F MID", hxBalanceLowHigh.text, 52), makeParam("RESNCE", offBar, 50),
          makeParam("DRYLVL", offBar, 51), makeParam("SPREAD", spreadTexts, 69)},
         {},
         commonTimes},
        {{makeParam("VOWEL1", vowelTexts, 65), makeParam("VOWEL2", vowelTexts, 66),
          makeParam("WAVSHP", vowelWaveTexts, 67), makeParam("SPREAD", spreadTexts, 69)},
         {},
         commonTimes},
        {{makeParam("MODE  ", tremoloModeTexts, 31), makeParam(" PAN  ", tremoloPanTexts, 32)},
         {},
         {666.6667f, 100, 600, 90, 10, 1.5f}},
        {{makeParam("WAVSHP", patternWaveTexts, 113), makeParam("BEAT 1", firstBeatTexts, 105),
          makeParam("BEAT 2", beatTexts, 106), makeParam("BEAT 3", beatTexts, 107),
          makeParam("BEAT 4", beatTexts, 108), makeParam("BEAT 5", beatTexts, 109),
          makeParam("BEAT 6", beatTexts, 110), makeParam("BEAT 7", beatTexts, 111),
          makeParam("BEAT 8", beatTexts, 112), makeParam(" PAN  ", patternPanTexts, 114)},
         {},
         commonTimes},
        {{makeParam("RISE  ", hxRiseTexts.text, 57), makeParam("SHAPE ", swellShapeTexts, 58)},
         {},
         commonTimes},
        {{makeParam("BITS  ", hxBitsTexts.text, 59), makeParam("SAMPLE", hxSampleTexts.text, 61),
          makeParam("FILTER", hxFilterTexts.text, 62), makeParam("VINYL ", offBar, 63),
          makeParam("MIX   ", hxBalanceDryLevel.text, 64)},
         {4, 4, 0, 0, 20, 2},
         {1801.8018f, 766.2835f, 78.3f, 33.3f, 1.305f, 0.555f}},
        {{makeParam(" MODE ", ringModeTexts, 53), makeParam("SHIFT ", hxFifthsTexts.text, 54),
          makeParam("WAVSHP", ringWaveTexts, 56), makeParam(" MIX  ", hxBalanceDrySpread.text, 55)},
         {},
         commonTimes},
        {{makeParam("MODE  ", chorusModeTexts, 28), makeParam(" MIX  ", bar, 29),
          makeParam(" TONE ", hxBalanceMinusPlus.text, 30)},
         {},
         commonTimes},
        {{makeParam("MODE  ", flangerModeTexts, 24), makeParam("REGEN ", bar, 25),
          makeParam("MANUAL", bar, 26)},
         {0, 14, 14, 14, 0, 0, 0, 0, 0, 14, 14, 14},
         commonTimes},
        {{makeParam("HRNLVL", bar, 34), makeParam("PREDRV", bar, 35), makeParam("SLOSPD", bar, 36),
          makeParam("ACCEL ", bar, 37), makeParam("TAP SW", tapSwitchTexts, 39)},
         {8, 0, 8, 8},
         {1000, 117.6471f, 510, 60, 8.5f, 1}},
        {{makeParam("WAVSHP", bar, 40), makeParam("LO END", hxBalancePlusMinus.text, 41),
          makeParam(" HDRM ", bar, 42), makeParam("MODE  ", vibeModeTexts, 43)},
         {0, 0, 0, 1},
         commonTimes},
        {{makeParam("MODE  ", phaserModeTexts, 44), makeParam("REGEN ", bar, 45),
          makeParam("WAVSHP", phaserWaveTexts, 46), makeParam(" HDRM ", bar, 68),
          makeParam("SPREAD", spreadTexts, 47)},
         {0, 0, 0, 17},
         commonTimes},
    }},
    {&tapDivisionParam, &prePostParam, &hxNameParam, &hxEpParam, &hxEpSetParam, &midiClockParam},
    /* fixedTailCount */ 8,
    /* assignablePotCount */ 2,
    /* potControllers */ {9, 16},
    /* potKnobIndexes */ {4, 6},
    /* potDefaults */ {0, 1},
    /* knobCount */ 8,
};

// Its parameter range 21..119 takes controllers 80..84 and 100 before the
// controller table would, so the table has no rows for them.
constexpr HxCcRow kelvaneCcRows[] = {hxBankRow,        hxKnobRow(9, 4),  hxKnobRow(15, 1),
                                     hxKnobRow(16, 6), hxKnobRow(17, 0), hxKnobRow(18, 2),
                                     hxEncoderRow};

// Stops the build when the table's pot count and the effect record's defaults drift apart. It
// compares the counts alone: the controllers, knob indexes and defaults listed for the pots, two
// of each, have to be kept in step by hand.
static_assert(kel_delay_data_full::potDefaultCount == kelvaneTable.assignablePotCount,
              "the effect record keeps a default for every assignable pot");

// The product number appears in productId, the end of deviceIdHex and the key, which is 0x120002.
// knobControllers is indexed by knob and mirrors the controller rows: knob 4 is controller 9 and
// knob 6 is 16, as in the table's pot lists. Knobs 3 and 7 are flagged hidden and have no row;
// knob 5 has none because its controller 100 lies within 21..119. The 200 presets need banks 0 and
// 1 of 128 programs each: preset 199 is bank 1, program 71. The float time offset is computed from
// the preset layout, so it follows a change there.
constexpr HxPedalRecord kelvane{
    {/* productId */ 2,
     /* productName */ "Kelvane",
     /* deviceIdHex */ "0001551202",
     /* presetCount */ 200,
     /* presetsPerBank */ 2,
     /* presetFloatTimeOffset */ HxFam12Layout::bodyAt + KelPRESET::floatTimeOffset,
     /* smallImage */ ":/images/res/kelvane_100.png",
     /* largeImage */ ":/res/kelvane_large.png",
     /* effectTypeNames */
     {"Swirl", "Jet", "Phase", "Wave", "Throb", "Spin", "Wobble", "Ripple", "Shift", "Warble",
      "Drift", "Quiver"},
     /* knobCount */ 7,
     /* knobNames */ {"SPEED", "LEVEL", "DEPTH", "", "PARAM_1", "EXPRESSION", "PARAM_2"},
     /* defaultPresetHead */
     "f0 00 01 55 12 02 62 00 05 00 5f 1e 65 01 21 2c 52 4e 56 29 0b 0c 0d 0e 0f 10 00 06 05 0c "
     "06 02 02 00 00 01 02 01 01 01 01 01 00 02 3f 01 00 7f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f "
     "3f 3f 12 13 14 15 16 17 18 01 02 02 03 01 00 04 1c 7e 1b 4b 0c 0d 0e 0f 10 11 12 13 14 15 "
     "16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33"},
    {/* key */ makeFidPid(0x12, 2),
     /* knobControllers */ {17, 15, 18, 14, 9, 100, 16, 0},
     /* altCcFirst */ 21,
     /* altCcLast */ 119,
     /* bankMax */ 1,
     /* clampsEncoder */ true,
     /* ccRows */ kelvaneCcRows,
     /* hiddenKnobs */ {false, false, false, true, false, false, false, true},
     /* featureBounds */ {118, 118, 123, 126, 132},
     /* encoderHoldoffMs */ 0,
     /* fetchHoldoffMs */ 200,
     /* defersEffectType */ false,
     /* fetchesAtOnceAfterType */ false,
     /* tempoTimeMode */ 0},
    kelvaneTable,
    {/* requiredFirmware */ 134,
     /* testFirmwareWord */ "KELVANE",
     /* updateImage */ ":/images/res/kelvane_100.png",
     /* shortcutLetter */ "K",
     /* offlineIcon */ ":/images/res/kelvane_offline.png",
     /* offlineSerialPrefix */ "11220244"},
    {/* builtInBank */ ":/res/presets/kel_up_1v08.syx",
     /* timeUnitText */ "Hz",
     /* globalTimeModeIndex */ 9,
     /* secondsTimeMode */ 1,
     /* setsSharedBpmFlag */ true},
};

} // namespace

// Returns a reference to a constant with static storage, so callers may keep pointers into it, as
// findProductRow does with a record's product row. The record is constexpr and therefore ready
// before any dynamic initialisation runs.
const HxPedalRecord& KelvaneDevConfigTag::record()
{
    return kelvane;
}
