/*
 * Checks a small evaluator of parenthesised expressions, first through the console's "ts" command
 * and then by calling it directly. Variables and unclosed parentheses survive from one call to the
 * next, so the order of statements matters within a test. An error closes the open frames, so the
 * next call starts afresh. The later tests push nesting, ranges and variable length past their
 * limits.
 */
#include "diagnostics/HxTsEvaluator.h"
#include "tests/diagnostics/ConsoleFixture.h"

using HxTsCommand = ConsoleFixture;

TEST_F(HxTsCommand, Vectors)
{
    const struct
    {
        const char* statement;
        const char* printed;
    } cases[] = {
        {"ts (+ 1 (* 2 3))", "\n7\n"},
        {"ts (- 10 3 2)", "\n5\n"},
        {"ts (/ 7 2)", "\n3\n"},
        // No negative literals: "-7" reads as the operator - and 7.
        {"ts (+ -7 2)", "\n9\n"},
        {"ts (+ 1.5 2)", "\n2\n"},
        {"ts (- 5)", "\n5\n"},
        {"ts (+)", "\n"},
        {"ts (range 4)", "\n0 1 2 3\n"},
        {"ts (range 0)", "\n0\n"},
        {"ts (range)", "\n"},
        {"ts (def x 1 2 3)", "\n"},
        {"ts (x)", "\n1 2 3\n"},
        {"ts (nothing)", "\n"},
        {"ts (prt \"hello world\")", "hello world\n"},
        {"ts (+ 1 2) (+ 3 4)", "\n3\n"},
        {"ts 5", "\n\n"},
        // Every "ts" goes, not only the command word: this defines "coun".
        {"ts (def counts 3)", "\n"},
        {"ts (coun)", "\n3\n"},
        // Overflow wraps around.
        {"ts (+ 2147483647 1)", "\n-2147483648\n"},
        {"ts (- 0 2147483647 2)", "\n2147483647\n"},
        {"ts (* 65536 65536)", "\n0\n"},
    };
    // The rows share one evaluator: "(x)" and "(coun)" read what the rows above them defined.
    // Numbers are 32-bit integers, so 7 / 2 gives 3, 1.5 counts as 0, and 65536 * 65536 is 2^32,
    // which wraps to 0.
    for (const auto& c : cases) {
        EXPECT_EQ(run(QString::fromLatin1(c.statement)), QString::fromLatin1(c.printed))
            << c.statement;
    }
}

TEST_F(HxTsCommand, UnbalancedFramesCarryOverToTheNextRun)
{
    // One frame stays open holding + and 1. The next run adds 2 and closes it, giving 3.
    EXPECT_EQ(run(QStringLiteral("ts (+ 1")), QStringLiteral("\n\n"));
    EXPECT_EQ(run(QStringLiteral("ts 2)")), QStringLiteral("\n3\n"));
}

TEST_F(HxTsCommand, DivisionByZeroIsAnErrorAndLeavesNoFramesOpen)
{
    EXPECT_EQ(run(QStringLiteral("ts (+ 1 (/ 4 0))")), QStringLiteral("error, division by zero\n"));
    // A frame left open by the error would take in this expression, and 2 would not be printed.
    EXPECT_EQ(run(QStringLiteral("ts (+ 1 1)")), QStringLiteral("\n2\n"));
}

TEST_F(HxTsCommand, HtmlModeBreaksLines)
{
    run(QStringLiteral("con.html on"));
    EXPECT_EQ(run(QStringLiteral("ts (+ 1 2)")), QStringLiteral("<br>3<br>"));
}

TEST(HxTsEvaluator, FrameTableIsBounded)
{
    HxTsEvaluator ts;
    // Exactly the maximum is accepted; the single parenthesis that follows is one too many and
    // closes all of them.
    const QByteArray deep = QByteArray(HxTsEvaluator::maxFrames, '(');
    EXPECT_EQ(ts.evaluate(deep), QStringLiteral("\n"));
    EXPECT_EQ(ts.openFrames(), HxTsEvaluator::maxFrames);
    EXPECT_EQ(ts.evaluate("("), QStringLiteral("error, more than 100 open parentheses"));
    EXPECT_EQ(ts.openFrames(), 0);
    EXPECT_EQ(ts.evaluate(QByteArray(5000, '(') + "+ 1 2" + QByteArray(5000, ')')),
              QStringLiteral("error, more than 100 open parentheses"));
    EXPECT_EQ(ts.evaluate("(* 6 7)"), QStringLiteral("\n42"));
}

TEST(HxTsEvaluator, RangeIsBounded)
{
    HxTsEvaluator ts;
    // The count is refused as a whole, with no partial list returned.
    EXPECT_EQ(ts.evaluate("(range 2000000000)"), QStringLiteral("error, range above 100000"));
    EXPECT_EQ(ts.openFrames(), 0);
}

namespace {

// A variable defined as itself twice over doubles with every run.
TEST(HxTsEvaluator, AVariableCannotGrowPastItsCap)
{
    HxTsEvaluator ts;
    ts.evaluate("(def x 1)");
    QString last;
    // The length at least doubles with each run, so 24 runs would need 2^24 characters or more,
    // well above the cap of 2^20. The cap is therefore reached before the loop ends, and the
    // remaining runs fail alike.
    for (int i = 0; i < 24; ++i) {
        last = ts.evaluate("(def x (x) (x))");
    }
    EXPECT_EQ(last, QStringLiteral("error, variable x would hold more than 1048576 characters"));
    EXPECT_LE(ts.variable(QStringLiteral("x")).size(), HxTsEvaluator::maxVariableLength);
    // As a run roughly doubles the value, the last one that fitted is near half the cap or above;
    // a quarter leaves room for separators.
    EXPECT_GT(ts.variable(QStringLiteral("x")).size(), HxTsEvaluator::maxVariableLength / 4)
        << "the last value that fitted is kept";
    EXPECT_EQ(ts.openFrames(), 0);
}

} // namespace
