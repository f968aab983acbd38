/*
 * Describes one pedal as compile-time constants: value texts feed parameter descriptors, these
 * fill a table of twelve effect types, and the table goes into the pedal record beside the knob,
 * controller, preset and firmware data. Other code reaches the record through the accessor at the
 * end, as everything else here has internal linkage. Much of the data is matched by position
 * alone: defaults to parameters, types to names, knobs to controllers. An entry added or moved in
 * one list therefore has to be followed in its partners.
 */
#include "devices/HxDevConfigTags.h"
#include "devices/HxEffectTables.h"
#include "devices/HxFam12Layout.h"
#include "devices/HxPedalRecord.h"

namespace {

// A value is a position in its text array; the steps are uneven, so 10 is 200HZ but 11 is 230HZ.
// Inserting a text shifts the meaning of the values after it, defaults in the table below
// included. The row size is fixed: a text that does not fit with its closing zero does not
// compile.
constexpr char highPassTexts[][HxValueTextSize] = {
    "  OFF ", "  20HZ", "  40HZ", "  60HZ", "  80HZ", " 100HZ", " 120HZ",
    " 140HZ", " 160HZ", " 180HZ", " 200HZ", " 230HZ", " 260HZ", " 300HZ",
    " 350HZ", " 400HZ", " 500HZ", " 600HZ", " 700HZ", " 800HZ", " 900HZ"};
constexpr char intervalTexts[][HxValueTextSize] = {
    " -OCT ", " -M7  ", " -m7  ", " -M6  ", " -m6  ",  " -P5  ", " -TRI ", " -P4  ",
    " -M3  ", " -m3  ", " -M2  ", " -m2  ", "-50CEN",  "-25CEN", "+25CEN", "+50CEN",
    " +m2  ", " +M2  ", " +m3  ", " +M3  ", " +P4  ",  " +TRI ", " +P5  ", " +m6  ",
    " +M6  ", " +m7  ", " +M7  ", " +OCT ", "OCT.5Th", "+2 OCT"};
constexpr char sliceTexts[][HxValueTextSize] = {" SHORT", " MED  ", " LONG "};
// From 1 up, a value is that many steps of 0.05, so the default 16 reads 0.80; value 0 reads 0.01.
constexpr char releaseTexts[][HxValueTextSize] = {
    "  0.01 ", "  0.05 ", "  0.10 ", "  0.15 ", "  0.20 ", "  0.25 ", "  0.30 ",
    "  0.35 ", "  0.40 ", "  0.45 ", "  0.50 ", "  0.55 ", "  0.60 ", "  0.65 ",
    "  0.70 ", "  0.75 ", "  0.80 ", "  0.85 ", "  0.90 ", "  0.95 ", " 1.00  "};
constexpr char feedbackTexts[][HxValueTextSize] = {"  NORM", "  GATE"};
// The step widens after 0.30, 2.00 and 3.00, so the time cannot be computed from the value; the
// default 8 reads 0.70.
constexpr char riseTexts[][HxValueTextSize] = {
    "  0.10 ", "  0.15 ", "  0.20 ", "  0.25 ", "  0.30 ", "  0.40 ", "  0.50 ",
    "  0.60 ", "  0.70 ", "  0.80 ", "  0.90 ", "  1.00 ", "  1.10 ", "  1.20 ",
    "  1.30 ", "  1.40 ", "  1.50 ", "  1.60 ", "  1.70 ", "  1.80 ", "  1.90 ",
    "  2.00 ", "  2.20 ", "  2.40 ", "  2.60 ", "  2.80 ", "  3.00 ", "  4.00 "};
constexpr char chorusWaveTexts[][HxValueTextSize] = {"  TRI ", "  SQR ", " SINE ", " RAMP ",
                                                     "  SAW "};
// Two effect types share this list through separate SPEED descriptors, so a change here reaches
// both: the default 19 reads 2/1 in one, 13 reads 1/2 in the other.
constexpr char speedTexts[][HxValueTextSize] = {
    "  1/32", "  1/24", "  1/18", "  1/16", "  1/12", "  1/10", "  1/9 ", "  1/8 ", "  1/7 ",
    "  1/6 ", "  1/5 ", "  1/4 ", "  1/3 ", "   1/2", "   2/3", "  3/4 ", "  1/1 ", "  4/3 ",
    "  3/2 ", "  2/1 ", "  5/2 ", "  3/1 ", "  7/2 ", "   4/1", "  5/1 ", "  6/1 ", "  7/1 ",
    "  8/1 ", "  9/1 ", "  10/1", "  12/1", "  16/1", "  18/1", "  24/1", "  32/1"};
// Not interchangeable with the other LFO list: value 1 is SQR there and -TRI here.
constexpr char filterWaveTexts[][HxValueTextSize] = {" +TRI ", " -TRI ", " -SQR ", " +SQR ",
                                                     "+SINE ", "-SINE ", " RAMP ", "  SAW ",
                                                     " RNDM ", " DOWN ", "  UP  "};
constexpr char filterQTexts[][HxValueTextSize] = {"  0.5  ", "  0.7  ", "  1.0  ", "  1.2  ",
                                                  "  1.5  ", "  2.0  ", "  2.5  ", "  3.0  ",
                                                  "  4.0  ", "  5.0  ", "  7.0  ", "  10.0  "};
constexpr char locationTexts[][HxValueTextSize] = {"  PRE ", "  POST"};
// After OFF the same nine marks come with D at 1 to 9 and with S at 10 to 18, so values 4 and 13
// differ only in the letter.
constexpr char vinylTexts[][HxValueTextSize] = {"  OFF ", " D [  ", " D {  ", " D }  ", " D }[ ",
                                                " D }{ ", " D }} ", " D }}[", " D }}{", " D }}}",
                                                " S [  ", " S {  ", " S }  ", " S }[ ", " S }{ ",
                                                " S }} ", " S }}[", " S }}{", " S }}}"};
constexpr char tapeSpeedTexts[][HxValueTextSize] = {" FAST ", "NORMAL"};
constexpr char rangeTexts[][HxValueTextSize] = {"SINGLE", "DOUBLE"};
// These ratios have positions of their own: 3/4 is 9 here, the default of TIME 2, but 15 in the
// SPEED list.
constexpr char secondTimeTexts[][HxValueTextSize] = {
    "  1/8 ", "  1/7 ", "  1/6 ", "  1/5 ", "  1/4 ", "  1/3 ", "  2/5 ", "  1/2 ", "  2/3 ",
    "  3/4 ", "  4/5 ", "  5/6 ", "  7/8 ", "  1/1 ", "  5/4 ", "  4/3 ", "  3/2 ", "  5/3 ",
    "  2/1 ", "  5/2 ", "  3/1 ", "  7/2 ", "  4/1 ", "  5/1 ", "  6/1 ", "  7/1 ", "  8/1 "};
constexpr char configTexts[][HxValueTextSize] = {"SERIES", " PARA "};
// The texts count from one, the values from zero: the default 5 reads 6.
constexpr char patternTexts[][HxValueTextSize] = {
    "   1  ", "   2  ", "   3  ", "   4  ", "   5  ", "   6  ", "   7  ", "   8  ",
    "   9  ", "  10  ", "  11  ", "  12  ", "  13  ", "  14  ", "  15  ", "  16  "};
constexpr char tapDivisionTexts[][HxValueTextSize] = {" QRTR ", "doTTEd", "  8Th ", "TRPLET",
                                                      " 16Th "};
constexpr char tapTexts[][HxValueTextSize] = {"PRESET", "GLOBAL"};

// Several types share one smear and one high-pass descriptor.
constexpr ParamDesc smear = makeParam("SMEAR ", hxOffBarTexts2.text, 38);
// Its place varies, second in the first type but fifth in the next, while its number 47 stays the
// same.
constexpr ParamDesc highPass = makeParam("HIPASS", highPassTexts, 47);

// The common parameters need static storage, because the compile-time table below keeps their
// addresses.
constexpr ParamDesc tapDivisionParam = makeParam("TAPDIV", tapDivisionTexts, 21);
constexpr ParamDesc tapParam = makeParam("TAP   ", tapTexts, 62);
constexpr ParamDesc midiClockParam = makeParam("MIDICL", hxOffOnTexts.text, 63);

// Times of most types: two in milliseconds and the same two as beats per minute.
constexpr std::array<float, HxMaxTypeFloats> commonTimes{1, 1000, 24, 2500, 60, 1};

// The rows follow the order of effectTypeNames in the record. Each has two more defaults than
// parameters of its own; by position these fall on the first two entries of the common tail,
// TAPDIV with 0 and boost with 30. The longest row has six parameters, which with the tail's eight
// makes 14 of the 16 that HxMaxEffectParams allows. In the times, counted from zero, entries 1 and
// 4 multiply to 60000, and so do 2 and 3: 1500 ms goes with 40 beats per minute, 150 ms with 400.
constexpr HxPedalEffectTable drevonTable{
    {{
        {{smear, highPass}, {0, 0, 0, 30}, commonTimes},
        {{makeParam("INTRVL", intervalTexts, 30), makeParam("SLICE ", sliceTexts, 46),
          makeParam("BLEND ", hxBalanceDryInterval.text, 25), smear, highPass},
         {22, 1, 8, 0, 0, 0, 30},
         commonTimes},
        {{makeParam("SENS  ", hxBarTexts.text, 37), makeParam("RELEAS", releaseTexts, 55),
          makeParam("FEEDBK", feedbackTexts, 54), highPass},
         {16, 16, 0, 0, 0, 30},
         commonTimes},
        {{makeParam("RISE  ", riseTexts, 44), smear, highPass}, {8, 13, 0, 0, 30}, commonTimes},
        {{makeParam("LFO   ", chorusWaveTexts, 29), makeParam("SPEED ", speedTexts, 61),
          makeParam("DEPTH ", hxOffBarTexts2.text, 57), highPass},
         {1, 19, 15, 0, 0, 30},
         commonTimes},
        {{makeParam("LFO   ", filterWaveTexts, 28), makeParam("SPEED ", speedTexts, 42),
          makeParam("DEPTH ", hxOffBarTexts2.text, 41), makeParam("FILT:Q", filterQTexts, 40),
          makeParam("LOC   ", locationTexts, 43), highPass},
         {0, 13, 11, 3, 0, 0, 0, 30},
         {1, 1000, 24, 2500, 60, 0.5f}},
        {{makeParam("SAMPLE", hxSampleTexts.text, 49), makeParam("BITS  ", hxBitsTexts.text, 50),
          makeParam("MIX   ", hxBalanceDryLevel.text, 51), makeParam("VINYL ", vinylTexts, 52),
          makeParam("FILTER", hxFilterTexts.text, 53)},
         {5, 10, 15, 0, 2, 0, 30},
         {1, 30000, 24, 2500, 2, 1}},
        {{makeParam("TP SPD", tapeSpeedTexts, 58),
          makeParam("LO END", hxBalancePlusMinus.text, 59)},
         {0, 10, 0, 30},
         {1, 2000, 48, 1250, 30, 1}},
        {{makeParam("RANGE ", rangeTexts, 45)}, {1, 0, 30}, {1, 1500, 150, 400, 40, 1}},
        {{smear, highPass, makeParam("RPTDYN", hxOffOnTexts.text, 56)},
         {0, 0, 0, 0, 30},
         commonTimes},
        {{makeParam("TIME 2", secondTimeTexts, 32), makeParam("RPTS 2", hxTrackBarTexts.text, 34),
          makeParam("MIX  2", hxTrackBarTexts.text, 33), highPass,
          makeParam("CONFIG", configTexts, 36)},
         {9, 0, 0, 0, 0, 0, 30},
         commonTimes},
        {{makeParam("PATTRN", patternTexts, 39), smear, highPass}, {5, 0, 0, 0, 30}, commonTimes},
    }},
    {&tapDivisionParam, &hxBoostParam, &hxPersistParam, &hxNameParam, &hxEpParam, &hxEpSetParam,
     &tapParam, &midiClockParam},
    /* fixedTailCount */ 8,
    /* assignablePotCount */ 0,
    /* potControllers */ {0, 0},
    /* potKnobIndexes */ {255, 255},
    /* potDefaults */ {0, 0},
    /* knobCount */ 8,
};

// What each incoming controller does on the Drevon.
constexpr HxCcRow drevonCcRows[] = {hxBankRow,           hxKnobRow(3, 0),     hxKnobRow(9, 2),
                                    hxKnobRow(14, 1),    hxKnobRow(15, 3),    hxKnobRow(16, 4),
                                    hxKnobRow(17, 6),    hxKnobRow(18, 7),    hxEncoderRow,
                                    hxFootswitchRow(80), hxFootswitchRow(81), hxFootswitchRow(82),
                                    hxFootswitchRow(83), hxFootswitchRow(84), hxKnobRow(100, 5)};

// Both sides are 0 here; giving the pedal an assignable pot means changing the record type's first
// template argument too, or the build stops.
static_assert(delay_data_full::potDefaultCount == drevonTable.assignablePotCount,
              "the effect record keeps a default for every assignable pot");

// knobControllers and drevonCcRows are inverses and have to change together: knob 5 has controller
// 100, and the row for 100 leads back to knob 5. knobCount stands both here and in the effect
// table, and the knob names and controllers have that many entries. The parameter numbers written
// in this table lie within altCcFirst and altCcLast, with TAPDIV and MIDICL at the two ends.
constexpr HxPedalRecord drevon{
    {/* productId */ 1,
     /* productName */ "Drevon",
     /* deviceIdHex */ "0001551201",
     /* presetCount */ 200,
     /* presetsPerBank */ 2,
     /* presetFloatTimeOffset */ HxFam12Layout::bodyAt + PRESET::floatTimeOffset,
     /* smallImage */ ":/images/res/drevon_100.png",
     /* largeImage */ ":/res/drevon_large.png",
     /* effectTypeNames */
     {"Clean", "Warm", "Worn", "Echo", "Twin", "Rhythm", "Bloom", "Rewind", "Sweep", "Crush",
      "Halo", "Pulse"},
     /* knobCount */ 8,
     /* knobNames */ {"TIME", "MIX", "REPEATS", "FILTER", "GRIT", "EXPRESSION", "SPEED", "DEPTH"},
     /* defaultPresetHead */
     "f0 00 01 55 12 01 62 00 05 00 3d 38 67 14 0d 00 22 21 60 69 0b 0c 0d 0e 0f 10 00 00 00 1e "
     "00 01 01 00 00 01 01 01 01 01 01 01 00 03 6a 01 3f 3f 00 5a 3f 3f 3f 3f 3f 3f 3f 3f 3f 3f "
     "3f 3f 12 13 14 15 16 17 18 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13 14 15 "
     "16 17 18 19 1a 1b 1c 1d 1e 1f 20 21 22 23 24 25 26 27 28 29 2a 2b 2c 2d 2e 2f 30 31 32 33"},
    {/* key */ makeFidPid(0x12, 1),
     /* knobControllers */ {3, 14, 9, 15, 16, 100, 17, 18},
     /* altCcFirst */ 21,
     /* altCcLast */ 63,
     /* bankMax */ 2,
     /* clampsEncoder */ false,
     /* ccRows */ drevonCcRows,
     /* hiddenKnobs */ {},
     /* featureBounds */ {163, 163, 169, 173, 182},
     /* encoderHoldoffMs */ 400,
     /* fetchHoldoffMs */ 400,
     /* defersEffectType */ true,
     /* fetchesAtOnceAfterType */ true,
     /* tempoTimeMode */ 1},
    drevonTable,
    {/* requiredFirmware */ 184,
     /* testFirmwareWord */ "Quenna",
     /* updateImage */ ":/images/res/drevon_100.png",
     /* shortcutLetter */ "D",
     /* offlineIcon */ ":/images/res/drevon_offline.png",
     /* offlineSerialPrefix */ "11220144"},
    {/* builtInBank */ ":/res/presets/drevon_up_1v43.syx",
     /* timeUnitText */ "MS",
     /* globalTimeModeIndex */ 14,
     /* secondsTimeMode */ 0,
     /* setsSharedBpmFlag */ false},
};

} // namespace

// The constant is built at compile time and lives as long as the program, so the reference may be
// kept and is valid even during static initialisation.
const HxPedalRecord& DrevonDevConfigTag::record()
{
    return drevon;
}
