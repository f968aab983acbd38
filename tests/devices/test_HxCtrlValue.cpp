/*
 * Pins down how a control value is filled from a control name with a fraction, or from a parameter
 * with its range, and how the raw step is won back from the fraction. Further tests cover when two
 * values count as equal, which fields survive a second filling, and how the kinds of control are
 * told apart.
 */
#include <gtest/gtest.h>

#include "devices/HxCtrlValue.h"

// The name splits into prefix and index, then a panel after a second underscore or a sub-control
// after a dot. The raw value is cut off, not rounded: 0.5 × 127 is 63.5 and gives 63. An index
// that is no number reads as 0 and makes the value invalid, as does an empty range.
TEST(HxCtrlValue, FromName)
{
    struct Case
    {
        const char* name;
        double fraction;
        quint32 min, max;
        const char* prefix;
        int index;
        int panel;
        const char* subControl;
        bool valid;
        int raw;
    };
    const Case cases[] = {
        {"enc_0.btn", 1.0, 0, 11, "enc", 0, -1, "btn", true, 11},
        {"pot_3", 0.5, 0, 127, "pot", 3, -1, "", true, 63},
        {"pot_x", 0.5, 0, 127, "pot", 0, -1, "", false, 63},
        {"pot_2", 0.5, 0, 0, "pot", 2, -1, "", false, 0},
        {"alt_5_2", 0.25, 0, 8, "alt", 5, 2, "", true, 2},
        {"cmn_14_3", 0.5, 0, 24, "cmn", 14, 3, "", true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HxCtrlValue v;
        v.setFromName(QString::fromLatin1(c.name), c.fraction, c.min, c.max);
        EXPECT_EQ(v.prefix, QString::fromLatin1(c.prefix));
        EXPECT_EQ(v.index, c.index);
        EXPECT_EQ(v.panel, c.panel);
        EXPECT_EQ(v.subControl, QString::fromLatin1(c.subControl));
        EXPECT_EQ(v.isValid(), c.valid);
        EXPECT_EQ(v.rawValue(), c.raw);
        EXPECT_EQ(v.cc, 255);
        EXPECT_EQ(v.potIndex, -1);
    }
}

TEST(HxCtrlValue, RefilledNameKeepsSubControlAndRangeAtOneIsInvalid)
{
    HxCtrlValue v;
    v.setFromName(QStringLiteral("enc_0.btn"), 0.0, 0, 11);
    v.setFromName(QStringLiteral("enc_0"), 0.0, 0, 11);
    // A name without a dot does not reset the sub-control, so a reused object still has the old
    // one.
    EXPECT_EQ(v.subControl, QStringLiteral("btn"));

    HxCtrlValue top;
    top.setFromName(QStringLiteral("sw_1"), 1.0, 0, 1);
    EXPECT_FALSE(top.isValid());
}

TEST(HxCtrlValue, FromParam)
{
    HxCtrlValue cmn;
    // The fraction is 3 / 24 = 0.125, and panel 7 becomes the third part of the name.
    cmn.setFromParam(QStringLiteral("cmn"), 14, 3, 0, 24, 7);
    EXPECT_EQ(cmn.ctrlName, QStringLiteral("cmn_14_7"));
    EXPECT_EQ(cmn.panel, 7);
    EXPECT_DOUBLE_EQ(cmn.value, 0.125);

    HxCtrlValue pot;
    // Set beforehand to show that a panel of -1 leaves this field alone and stays out of the name.
    pot.panel = 9;
    pot.setFromParam(QStringLiteral("pot"), 4, 100, 0, 127, -1);
    EXPECT_EQ(pot.ctrlName, QStringLiteral("pot_4"));
    EXPECT_EQ(pot.panel, 9);
    EXPECT_EQ(pot.rawValue(), 100);
}

TEST(HxCtrlValue, EveryValueSurvivesTheRoundTripThroughAFraction)
{
    // v / max × max lands a hair below v for many pairs; no step may be lost.
    for (quint32 max = 1; max <= 255; ++max) {
        for (int v = 0; v < static_cast<int>(max); ++v) {
            // For 1 of 49 the double product is 0.9999999999999999, which plain truncation would
            // turn into 0. Rounding to the nearest step is no way out, as 63.5 has to stay 63.
            HxCtrlValue c;
            c.setFromParam(QStringLiteral("alt"), 0, v, 0, max, -1);
            ASSERT_EQ(c.rawValue(), v) << v << "/" << max;
        }
    }
}

TEST(HxCtrlValue, EqualityIgnoresNameAndFlagsButNeverMatchesALamp)
{
    HxCtrlValue a;
    a.setFromName(QStringLiteral("pot_2"), 0.500, 0, 127);
    HxCtrlValue b;
    // 0.501 × 127 is 63.6, the same step 63 as for 0.500, whereas 0.9 further down lands on 114.
    b.setFromName(QStringLiteral("pot_2"), 0.501, 0, 127);
    b.cc = 9;
    b.isP2 = true;
    EXPECT_EQ(a, b);
    HxCtrlValue other = b;
    other.setFromName(QStringLiteral("pot_2"), 0.9, 0, 127);
    EXPECT_NE(a, other);

    b.isLed = true;
    EXPECT_NE(a, b);
    // A lamp is unequal even to itself, so searching a list for an equal value cannot find one.
    EXPECT_NE(b, b);
}

TEST(HxCtrlValue, DebugTextAndKinds)
{
    HxCtrlValue v;
    v.setFromName(QStringLiteral("enc_0.btn"), 1.0, 0, 11);
    const QString text = v.toDebugString();
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("enc slot  0 panel -1| max 11 |11|  1 | SubControl: btn")))
        << text.toStdString();
    EXPECT_FALSE(v.isDeepEdit());

    HxCtrlValue alt;
    alt.setFromName(QStringLiteral("alt_5_2"), 0.0, 0, 8);
    EXPECT_TRUE(alt.isDeepEdit());
    HxCtrlValue pot;
    pot.setFromName(QStringLiteral("pot_4"), 0.0, 0, 127);
    // The name alone does not make a pot assignable; one of the flags for the two assignable pots
    // has to be set.
    EXPECT_FALSE(pot.isAssignablePot());
    pot.isP1 = true;
    EXPECT_TRUE(pot.isAssignablePot());
}
