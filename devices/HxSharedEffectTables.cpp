/*
 * Builds the value texts and shared ParamDesc constants that the pedal tables point to, at compile
 * time. Generated lists go through makeTexts, which hands each cell and its index to a rule; the
 * helpers above the lists draw bars, sliders and position marks into the cell, and the remaining
 * lists are typed out. The row index stands for the parameter's value, so inserting or reordering
 * rows changes what a given value shows.
 */
#include "devices/HxEffectTables.h"

namespace {

using Cell = char[HxValueTextSize];

template <std::size_t N, typename Rule> constexpr HxTextCells<N> makeTexts(Rule rule)
{
    // The braces zero the cells first: a constant evaluation may not leave characters unset, and a
    // rule may write only the start of its cell.
    HxTextCells<N> t{};
    for (int v = 0; v < static_cast<int>(N); ++v) {
        rule(t.text[v], v);
    }
    return t;
}

// A text that is too long is cut at HxValueTextSize - 1 characters, so the terminator always has
// room.
constexpr void copyText(Cell& cell, const char* text)
{
    int i = 0;
    for (; text[i] != '\0' && i < HxValueTextSize - 1; ++i) {
        cell[i] = text[i];
    }
    cell[i] = '\0';
}

// Six cells, each holding up to `per` parts of `count`: full cells show
// `full`, a last partial cell shows partial[parts - 1], the rest are blank.
constexpr void fillBar(Cell& cell, int count, int per, char full, const char* partial)
{
    // With 7 thirds, cells 0 and 1 are full, cell 2 has 1 left and shows partial[0], and cells 3
    // to 5 are blank. partial needs per - 1 characters.
    for (int i = 0; i < 6; ++i) {
        const int left = count - per * i;
        cell[i] = left >= per ? full : left > 0 ? partial[left - 1] : ' ';
    }
    cell[6] = '\0';
}

constexpr void thirdsBar(Cell& cell, int thirds)
{
    fillBar(cell, thirds, 3, '}', "[{");
}

// Row 0 is the word and row v shows v thirds, so row 18 fills all six cells.
constexpr HxTextCells<19> barAfter(const char* first)
{
    return makeTexts<19>([first](Cell& cell, int v) {
        if (v == 0) {
            copyText(cell, first);
        } else {
            thirdsBar(cell, v);
        }
    });
}

// 0..9 walk a glyph through the left two cells, 10 is the centre mark and
// 11..20 walk it through the right two.
constexpr HxTextCells<21> balance(char first, char last)
{
    return makeTexts<21>([first, last](Cell& cell, int v) {
        constexpr char glyphs[] = "[>|<]";
        copyText(cell, "      ");
        cell[0] = first;
        cell[5] = last;
        if (v == 10) {
            cell[2] = ']';
            cell[3] = '[';
        } else {
            // Each half is two cells of five glyphs; subtracting 11 skips the centre row. For v =
            // 7, cell 2 gets '|'; for v = 13, step 2 puts '|' in cell 3.
            const int step = v < 10 ? v : v - 11;
            cell[1 + (v < 10 ? 0 : 2) + step / 5] = glyphs[step % 5];
        }
    });
}

constexpr HxTextCells<7> position(char first, char last)
{
    return makeTexts<7>([first, last](Cell& cell, int v) {
        // Row 3 is the centre, so value 3 of hxPositionFrontBack reads "F ][ B".
        constexpr const char* marks[] = {"[   ", "]   ", " [  ", " ][ ", "  ] ", "   [", "   ]"};
        cell[0] = first;
        for (int i = 0; i < 4; ++i) {
            cell[1 + i] = marks[v][i];
        }
        cell[5] = last;
        cell[6] = '\0';
    });
}

} // namespace

constexpr HxTextCells<2> hxOffOnTexts{{"  OFF ", "  ON  "}};

// There is no empty row: row 0 shows one third and row 17 six full cells, one third more than the
// same row of the lists from barAfter.
constexpr HxTextCells<18> hxBarTexts =
    makeTexts<18>([](Cell& cell, int v) { thirdsBar(cell, v + 1); });
constexpr HxTextCells<19> hxOffBarTexts = barAfter(" OFF  ");
constexpr HxTextCells<19> hxOffBarTexts2 = barAfter("  OFF ");
constexpr HxTextCells<19> hxTrackBarTexts = barAfter(" TRACK");

constexpr HxTextCells<21> hxBalanceMinusPlus = balance('-', '+');
constexpr HxTextCells<21> hxBalancePlusMinus = balance('+', '-');
constexpr HxTextCells<21> hxBalanceLowHigh = balance('L', 'H');
constexpr HxTextCells<21> hxBalanceDryLevel = balance('D', 'L');
constexpr HxTextCells<21> hxBalanceDrySpread = balance('D', 'S');
constexpr HxTextCells<21> hxBalanceDryInterval = balance('D', 'I');

constexpr HxTextCells<7> hxPositionFrontBack = position('F', 'B');
constexpr HxTextCells<7> hxPositionLeftRight = position('L', 'R');

constexpr HxTextCells<30> hxFifthsTexts =
    makeTexts<30>([](Cell& cell, int v) { fillBar(cell, v + 1, 5, '\'', "#$%&"); });

// Covers -3.0 to 3.0 dB in tenths: row 0 is -3.0, row 30 is 0.0 and row 35 is 0.5. The sign is
// split off first because -5 / 10 is 0 and would lose the minus.
constexpr HxTextCells<61> hxLevelTexts = makeTexts<61>([](Cell& cell, int v) {
    const int tenths = v - 30;
    const int size = tenths < 0 ? -tenths : tenths;
    const char text[] = {tenths < 0 ? '-' : ' ',
                         static_cast<char>('0' + size / 10),
                         '.',
                         static_cast<char>('0' + size % 10),
                         'd',
                         'B',
                         ' ',
                         '\0'};
    copyText(cell, text);
});

// The steps are uneven, so a row index is no bit count: row 8 is 8 bits, row 16 is 16 and row 20
// is 32.
constexpr HxTextCells<21> hxBitsTexts{
    {"4  BIT",  "4.5 BIT", "5  BIT", "5.5 BIT", "6  BIT", "6.5 BIT", "7  BIT",
     "7.5 BIT", "8  BIT",  "9  BIT", "10 BIT",  "11 BIT", "12 BIT",  "13 BIT",
     "14 BIT",  "15 BIT",  "16 BIT", "18 BIT",  "20 BIT", "24 BIT",  "32 BIT"}};
constexpr HxTextCells<21> hxSampleTexts{
    {"750 HZ", " 1 KHZ", "1.5 KHZ", " 2 KHZ", " 3 KHZ", " 4 KHZ", " 5 KHZ",
     " 6 KHZ", " 7 KHZ", " 8 KHZ",  " 9 KHZ", "10 KHZ", "11 KHZ", "12 KHZ",
     "14 KHZ", "16 KHZ", "19 KHZ",  "24 KHZ", "32 KHZ", "48 KHZ", "96 KHZ"}};
constexpr HxTextCells<9> hxFilterTexts{
    {"  OFF ", "  1   ", "  2   ", "  3   ", "  4   ", "  5   ", "  6   ", "  7   ", "  8   "}};
constexpr HxTextCells<23> hxRiseTexts{
    {"  0.08 ", "  0.10 ", "  0.12 ", "  0.14 ", "  0.17 ", "  0.20 ", "  0.25 ", "  0.30 ",
     "  0.35 ", "  0.40 ", "  0.50 ", "  0.60 ", "  0.70 ", "  0.80 ", "  0.90 ", "  1.00 ",
     "  1.20 ", "  1.40 ", "  1.70 ", "  2.00 ", "  2.50 ", "  3.00 ", "  4.00 "}};

namespace {

// The placeholder stands in every unused place of a type's list.
constexpr HxTextCells<4> blankTexts{{"      ", "      ", "      ", "      "}};
constexpr HxTextCells<2> nameTexts{{"NANUL1", "NANUL2"}};
constexpr HxTextCells<2> epSetTexts{{"NULEP1", "NULEP2"}};

} // namespace

constexpr ParamDesc hxBlankParam = makeParam("      ", blankTexts.text, 127);
constexpr ParamDesc hxEpSetParam = makeParam("EP SET", epSetTexts.text, 126);
constexpr ParamDesc hxEpParam = makeParam("EP    ", hxOffOnTexts.text, 60);
// 0xFF does not fit a 7-bit MIDI data byte, unlike the numbers of the other parameters here.
constexpr ParamDesc hxNameParam = makeParam(" NAME ", nameTexts.text, 0xFF);
constexpr ParamDesc hxPersistParam = makeParam("PRSIST", hxOffOnTexts.text, 22);
constexpr ParamDesc hxBoostParam = makeParam("BOOST ", hxLevelTexts.text, 23);
