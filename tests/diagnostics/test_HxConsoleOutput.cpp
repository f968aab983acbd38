/*
 * Follows text from print or a command to the entries the console keeps and on to the view, and
 * checks the input line that starts commands. Completed entries arrive in printed through the
 * fixture's signal, while outputLines holds a limited number of them. The view is brought up to
 * date by refreshTextOutput when the console is visible, or by showing it, so tests that read the
 * view do one of these first.
 */
#include "tests/diagnostics/ConsoleFixture.h"

#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QTextEdit>

using HxConsoleOutput = ConsoleFixture;

namespace {

// Types a line into the console's input and presses Return; the commands run
// queued, as they do for a user.
void enter(HxConsoleForm& console, const QString& line)
{
    console.inputLine()->setText(line);
    // Emits the line edit's signal by name, without a key event. The processEvents call then runs
    // the queued commands, so a caller can check their output straight away.
    QMetaObject::invokeMethod(console.inputLine(), "returnPressed");
    QCoreApplication::processEvents();
}

void pressKey(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers before it returns and doesn't take ownership, so the event may live on
    // the stack.
    QCoreApplication::sendEvent(w, &press);
}

} // namespace

// Text without a line break is held back, and the next print completes it into a single entry.
TEST_F(HxConsoleOutput, OnlyWholeLinesBecomeEntries)
{
    console.print("abc");
    EXPECT_TRUE(printed.isEmpty());
    console.print("\n");
    EXPECT_EQ(printed, QStringLiteral("abc\n"));
}

// "waiting " is still held when F8 or FE completes the line, and it is dropped along with it. The
// last message comes out alone, which shows that nothing was left behind.
TEST_F(HxConsoleOutput, ClockAndActiveSensingLinesAreDropped)
{
    for (const char* line : {"F8\n", "FE\n"}) {
        console.print("waiting ");
        console.print(line);
    }
    console.print("F0 7E 7F 06 01 F7\n");
    EXPECT_EQ(printed, QStringLiteral("F0 7E 7F 06 01 F7\n"));
}

TEST_F(HxConsoleOutput, HtmlModeColoursMidiLines)
{
    run(QStringLiteral("con.html on"));
    // Removes the answer to con.html so that just the three lines below are compared. The OUT: and
    // IN: marks choose the colour and are cut off; a line with neither passes through without its
    // line break.
    printed.clear();
    console.print("OUT: F0 7E F7\n");
    console.print("IN: B0 07 64\n");
    console.print("<b>bold</b>\n");
    EXPECT_EQ(printed, QStringLiteral("<font color = \"#FFB100\">F0 7E F7<br></font>"
                                      "<font color = \"#9506E4\">B0 07 64<br></font>"
                                      "<b>bold</b>"));
    console.show();
    console.refreshTextOutput();
    const QString shown = console.outputView()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("F0 7E F7")));
    EXPECT_FALSE(shown.contains(QStringLiteral("OUT:")));
    // toHtml writes colours in lower case, unlike the entry.
    EXPECT_TRUE(console.outputView()->toHtml().contains(QStringLiteral("#ffb100")));
}

TEST_F(HxConsoleOutput, ConHtmlReadsYesWords)
{
    const struct
    {
        const char* statement;
        bool html;
        const char* answer;
    } cases[] = {
        {"con.html yes", true, "Console is using HTML<br>"},
        {"con.html no", false, "Console is using plain text\n"},
        {"con.html On", true, "Console is using HTML<br>"},
        {"con.html whatever", false, "Console is using plain text\n"},
        {"con.html 1", true, "Console is using HTML<br>"},
    };
    // The mode carries over from row to row, and the answer is already in the new mode: it ends in
    // <br> for HTML and a line break for plain text.
    for (const auto& c : cases) {
        run(QString::fromLatin1(c.statement));
        EXPECT_EQ(console.htmlMode(), c.html) << c.statement;
        // The answer is the last entry, after the blank refill.
        EXPECT_EQ(console.outputLines().last(), QString::fromLatin1(c.answer)) << c.statement;
    }
    // The last row left HTML on. Without a word, con.html reports the mode and doesn't change it.
    EXPECT_EQ(run(QStringLiteral("con.html")), QStringLiteral("con.html is on<br>"));
}

TEST_F(HxConsoleOutput, KeepsDepthEntriesOrTheRowsTheViewShows)
{
    console.resize(400, 300);
    console.show();
    // The number of text rows that fit in the view. The console keeps the larger of this and
    // depth, so the assertion makes sure that the default depth of 500 decides the first check.
    const int rows = console.outputView()->maximumViewportSize().height() /
                     console.outputView()->fontMetrics().lineSpacing();
    ASSERT_LT(rows, 500);
    for (int i = 0; i < 600; ++i) {
        console.print(QStringLiteral("line %1\n").arg(i));
    }
    EXPECT_EQ(console.outputLines().size(), 500);
    EXPECT_EQ(console.outputLines().first(), QStringLiteral("line 100\n"));

    EXPECT_EQ(run(QStringLiteral("depth 3")), QStringLiteral("depth=3 lines\n"));
    EXPECT_EQ(console.depth(), 3);
    for (int i = 0; i < 600; ++i) {
        console.print(QStringLiteral("again %1\n").arg(i));
    }
    EXPECT_EQ(console.outputLines().size(), qMax(3, rows));
    console.refreshTextOutput();
    EXPECT_TRUE(console.outputView()->toPlainText().endsWith(QStringLiteral("again 599")));
    EXPECT_TRUE(run(QStringLiteral("depth")).startsWith(QStringLiteral("depth is 3 lines\n")));
}

// The view is refilled with depth lines, so depth is clamped, and says so.
TEST_F(HxConsoleOutput, DepthIsClampedWithAnError)
{
    // 99999999999999 doesn't fit an int but must still be clamped to 10000, not treated like
    // "lots", which isn't a number and gives 0. A value exactly at the limit brings no error.
    const struct
    {
        const char* statement;
        int depth;
        const char* printed;
    } cases[] = {
        {"depth 30000000", HxConsoleForm::maxDepth,
         "depth is limited to 0 to 10000 lines\ndepth=10000 lines\n"},
        {"depth 99999999999999", HxConsoleForm::maxDepth,
         "depth is limited to 0 to 10000 lines\ndepth=10000 lines\n"},
        {"depth -5", 0, "depth is limited to 0 to 10000 lines\ndepth=0 lines\n"},
        {"depth 10000", 10000, "depth=10000 lines\n"},
        {"depth lots", 0, "depth=0 lines\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(run(QLatin1String(c.statement)), QLatin1String(c.printed));
        EXPECT_EQ(console.depth(), c.depth);
        EXPECT_LE(console.outputLines().size(), HxConsoleForm::maxDepth + 100);
    }
}

// Refreshing a hidden console leaves the view empty, and show fills it without another refresh.
TEST_F(HxConsoleOutput, HiddenConsoleShowsItsEntriesWhenShown)
{
    console.print("while hidden\n");
    console.refreshTextOutput();
    EXPECT_TRUE(console.outputView()->toPlainText().isEmpty());
    console.show();
    EXPECT_EQ(console.outputView()->toPlainText(), QStringLiteral("while hidden"));
}

TEST_F(HxConsoleOutput, InputLineRunsEachStatementAndKeepsTheLineOnce)
{
    enter(console, QStringLiteral("echo a;echo b;;echo z"));
    // The empty statement answers at once; the commands run queued after it.
    EXPECT_EQ(printed, QStringLiteral("\na\nb\nz\n"));
    // History keeps the typed line as a whole, not one item per statement, and an empty line adds
    // nothing.
    EXPECT_EQ(console.history(), QStringList{"echo a;echo b;;echo z"});
    EXPECT_TRUE(console.inputLine()->text().isEmpty());
    enter(console, QString());
    EXPECT_EQ(console.history().size(), 1);

    enter(console, QStringLiteral("echo second"));
    pressKey(console.inputLine(), Qt::Key_Up);
    EXPECT_EQ(console.inputLine()->text(), QStringLiteral("echo second"));
    pressKey(console.inputLine(), Qt::Key_Up);
    EXPECT_EQ(console.inputLine()->text(), QStringLiteral("echo a;echo b;;echo z"));
    // The first Down returns to "echo second"; the next goes past the newest line and empties the
    // input.
    pressKey(console.inputLine(), Qt::Key_Down);
    pressKey(console.inputLine(), Qt::Key_Down);
    EXPECT_TRUE(console.inputLine()->text().isEmpty());

    printed.clear();
    run(QStringLiteral("history"));
    EXPECT_EQ(printed, QStringLiteral("echo a;echo b;;echo z\necho second\n"));
}

TEST_F(HxConsoleOutput, ZumRunsAsAStatementThenInstallsACompleter)
{
    enter(console, QStringLiteral("zum"));
    EXPECT_EQ(printed, QStringLiteral("huh?\n"));
    EXPECT_EQ(console.history(), QStringList{"zum"});
    // A QPointer turns null when its object is destroyed, which lets the test see the old
    // completer go.
    QPointer<QCompleter> first = console.completer();
    ASSERT_TRUE(first);
    EXPECT_EQ(console.inputLine()->completer(), first.data());
    // match stops at its first hit by default, so a size of 1 means that defLoad was found.
    EXPECT_TRUE(first->model()
                    ->match(first->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("defLoad"))
                    .size() == 1);
    enter(console, QStringLiteral("zum"));
    // processEvents can leave deferred deletes pending, so they are sent explicitly before the old
    // completer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_TRUE(console.completer());
}

// The size and the number of blank entries both equal outputLimit, so no other entry is left after
// clear.
TEST_F(HxConsoleOutput, ClearRefillsWithBlankLinesAndEmptiesTheStatus)
{
    console.statusLabel()->setText(QStringLiteral("busy"));
    console.print("old\n");
    run(QStringLiteral("clear"));
    EXPECT_TRUE(console.statusLabel()->text().isEmpty());
    EXPECT_EQ(console.outputLines().size(), console.outputLimit());
    EXPECT_FALSE(console.outputLines().contains(QStringLiteral("old\n")));
    EXPECT_EQ(console.outputLines().count(QStringLiteral("\n")), console.outputLimit());
}

TEST_F(HxConsoleOutput, EchoAndVer)
{
    // The version belongs to the whole process, so it stays set for tests that run later.
    QCoreApplication::setApplicationVersion(QStringLiteral("1.2.3"));
    // Blanks between arguments shrink to one, while those inside quotes are kept.
    EXPECT_EQ(run(QStringLiteral("echo  one \"two  words\"  three")),
              QStringLiteral("one two  words three\n"));
    EXPECT_EQ(run(QStringLiteral("ver")), QStringLiteral("1.2.3\n"));
}

TEST_F(HxConsoleOutput, ExitClosesTheWindows)
{
    // Shown first, because a console that was never visible would pass the last check without exit
    // doing anything.
    console.show();
    run(QStringLiteral("exit"));
    EXPECT_TRUE(console.isExiting());
    EXPECT_FALSE(console.isVisible());
}
