/*
 * Runs the log dialog against a log file in a temporary folder and checks what it keeps, what it
 * displays and what it stores in the settings. The dialog notices file changes through the event
 * loop, so a typical test appends lines, pumps events until a line turns up, and then compares.
 * Kept lines and displayed text are read separately, because pausing and clearing affect the
 * display while the kept lines go on. The fixture's logger has to exist before the dialog that
 * reads from it and has to outlive it. Settings, environment and logging rules are shared by the
 * whole process, so the fixture resets them around its tests.
 */
#include "diagnostics/HxLogDialog.h"
#include "midilib/HxLog.h"
#include "midilib/HxLogCategories.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>

#include <functional>
#include <memory>

namespace {

// The condition is tested before the deadline, so one that already holds returns true without
// processing an event. A timeout returns false instead of failing the test, which is why callers
// wrap the call in ASSERT_TRUE.
bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        // The 5 ms limit ends a pass even while events keep coming, so the condition and the
        // deadline are looked at again soon.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Lets pending refreshes run, for checks that nothing changed.
void settle()
{
    // The time is fixed, so a check made afterwards shows that nothing arrived within 150 ms, not
    // that nothing would arrive later.
    QDeadlineTimer deadline(150);
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

class HxLogDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Stored settings outlive a test; rules or window state left by an earlier one would
        // change how the dialog starts.
        QSettings().remove(QStringLiteral("Logging"));
        QSettings().remove(QStringLiteral("logdialog"));
        logPath = dir.filePath(QStringLiteral("Kavri.log"));
        // The window title is built from these two variables. With the second one unset, its own
        // name appears in the title, as the first test expects.
        qputenv("USERNAME", "tester");
        qunsetenv("COMPUTERNAME");
    }
    void TearDown() override
    {
        // The dialog holds a plain pointer to the log, so it has to go first.
        dialog.reset();
        log.reset();
        // Filter rules apply to the whole process. Putting them back lets the next dialog start
        // with debug off and errors on, which the category test relies on.
        QLoggingCategory::setFilterRules(QStringLiteral("hxlib_dbg=false\nhxlib_errors=true"));
    }

    void append(const QString& text)
    {
        // The file closes when the function returns, so the text has reached it before the caller
        // starts pumping events.
        QFile f(logPath);
        // A failed assertion leaves just this helper; the calling test runs on and fails at its
        // next wait.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text));
        f.write(text.toUtf8());
    }

    // Lines appended before this call are existing content for the dialog, lines appended after it
    // are growth. Tests choose the order to get one or the other.
    void open()
    {
        log = std::make_unique<HxLog>(logPath);
        dialog = std::make_unique<HxLogDialog>(nullptr, log.get());
        dialog->show();
    }

    // Waits on the kept lines, not on the display, so it also works while the dialog is paused.
    // The whole line has to match, not a part of it.
    bool kept(const QString& line)
    {
        return pumpUntil([&] { return dialog->keptLines().contains(line); });
    }

    // The kept lines the test wrote itself, without what Qt logs meanwhile.
    QStringList ownLines() const
    {
        QStringList own;
        for (const QString& l : dialog->keptLines()) {
            // A line written by a test with a leading bracket would be dropped too, so tests that
            // compare this list use plain words.
            if (!l.startsWith(QLatin1Char('['))) {
                own << l;
            }
        }
        return own;
    }
    // Returns the text after markup has been interpreted, so a tag that took effect is absent and
    // one shown literally is present.
    QString shown() const { return view()->toPlainText(); }
    QTextBrowser* view() const
    {
        return dialog->findChild<QTextBrowser*>(QStringLiteral("textEdit"));
    }
    QPushButton* refreshButton() const
    {
        return dialog->findChild<QPushButton*>(QStringLiteral("pushButton_3"));
    }
    QCheckBox* box(const char* name) const
    {
        return dialog->findChild<QCheckBox*>(QLatin1String(name));
    }
    void note(const QString& text)
    {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"));
        edit->setText(text);
        // Emits the signal by name, as the Enter key would, but without needing keyboard focus.
        // Caller and edit share a thread, so the call is made at once and tests can read the
        // outcome on the next line.
        QMetaObject::invokeMethod(edit, "returnPressed");
    }
    QString noteText() const
    {
        return dialog->findChild<QLineEdit*>(QStringLiteral("lineEdit"))->text();
    }

    QTemporaryDir dir;
    QString logPath;
    // Declared before the dialog, so it is destroyed after it even without TearDown.
    std::unique_ptr<HxLog> log;
    std::unique_ptr<HxLogDialog> dialog;
};

} // namespace

TEST_F(HxLogDialogTest, FollowsTheLogAndSetsErrorsInBold)
{
    append(QStringLiteral("[1:00:00.000 D] before\n"));
    open();
    ASSERT_TRUE(kept(QStringLiteral("[1:00:00.000 D] before")));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("tester_COMPUTERNAMEuk"));

    append(QStringLiteral("[1:00:01.000 W] ERROR: pedal <Lead> gone\n[1:00:02.000 D] after\n"));
    ASSERT_TRUE(kept(QStringLiteral("[1:00:02.000 D] after")));
    const QString error = QStringLiteral("[1:00:01.000 W] ERROR: pedal <Lead> gone");
    // An error line is kept with its markup around the raw text, so waiting for the bare error
    // line with kept() would time out. That is why the wait above uses the line after it.
    EXPECT_TRUE(dialog->keptLines().contains(QStringLiteral("<br><b>") + error + "</b>"));
    // The line's own text shows as text, in bold, after an empty line.
    EXPECT_TRUE(shown().contains(QStringLiteral("\n\n") + error + "\n[1:00:02.000 D] after"));
    // Positions in the plain text match positions in the document, so the index found in one
    // locates the block in the other.
    const QTextBlock block = view()->document()->findBlock(shown().indexOf(error));
    bool bold = false;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        if (it.fragment().text().contains(QStringLiteral("ERROR"))) {
            // If no fragment holds the word, the flag stays false and the test fails rather than
            // passing unnoticed.
            bold = it.fragment().charFormat().fontWeight() > QFont::Normal;
        }
    }
    EXPECT_TRUE(bold);

    // Takes the full route: Qt's logging, the logger, the file, and back into the display.
    qCWarning(hxlib_errors) << "through the logger";
    ASSERT_TRUE(
        pumpUntil([&] { return shown().contains(QStringLiteral("W] through the logger")); }));
    // A count of 1 shows that later refreshes added new lines without reading the old ones in
    // again.
    EXPECT_EQ(shown().count(QStringLiteral("before")), 1);
}

TEST_F(HxLogDialogTest, LinesShowTheirOwnCharactersNeverMarkup)
{
    open();
    settle();
    // Lines with what markup would swallow or turn into entities.
    const QStringList lines = {
        QStringLiteral("I (2) F0 00  01 > 55 < 12 & F7"),
        QStringLiteral("<b>not bold</b> &amp; &lt;"),
        QStringLiteral("ERROR: <Lead>  &  \"Rhythm\" gone"),
    };
    append(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    // Lines are displayed in file order, so once the last one is there the others can be checked
    // without waiting.
    ASSERT_TRUE(pumpUntil([&] { return shown().contains(lines.last()); })) << shown().toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(shown().contains(line)) << line.toStdString();
    }
    // Escaping twice would show "&gt;" for the ">" in the first line. The other two entities are
    // no use for this check, because the second line contains them literally.
    EXPECT_FALSE(shown().contains(QStringLiteral("&gt;")));
    const QTextBlock plain = view()->document()->findBlock(shown().indexOf(lines.at(1)));
    EXPECT_EQ(plain.text(), lines.at(1));
    EXPECT_EQ(plain.begin().fragment().charFormat().fontWeight(), QFont::Normal);
}

TEST_F(HxLogDialogTest, ALineEqualToTheLastSeenOneIsNotShownAgain)
{
    open();
    settle();
    append(QStringLiteral("alpha\nbeta\n"));
    ASSERT_TRUE(kept(QStringLiteral("beta")));
    // The first "beta" here is dropped although "gamma" stands before it: it is compared with the
    // line that ended the previous refresh, not with its neighbour. "beta and more" stays, since
    // whole lines are compared.
    append(QStringLiteral("gamma\nbeta\nbeta and more\ndelta\n"));
    ASSERT_TRUE(kept(QStringLiteral("delta")));
    EXPECT_EQ(ownLines(), (QStringList{"alpha", "beta", "gamma", "beta and more", "delta"}));
}

TEST_F(HxLogDialogTest, ManualRefreshLetsTwoRefreshesThroughThenPauses)
{
    append(QStringLiteral("start\n"));
    open();
    ASSERT_TRUE(kept(QStringLiteral("start")));
    // The box is checked while the display follows the log, so this click unchecks it and pauses.
    box("checkBox")->click();
    EXPECT_TRUE(dialog->isPaused());
    EXPECT_TRUE(refreshButton()->isEnabled());
    EXPECT_EQ(refreshButton()->text(), QStringLiteral("Refresh (0)"));

    append(QStringLiteral("while paused\n"));
    ASSERT_TRUE(kept(QStringLiteral("while paused")));
    EXPECT_FALSE(shown().contains(QStringLiteral("while paused")));

    // The click draws nothing by itself. It grants two refreshes, which the next two appends use
    // up: 2, then 1 after "one", then 0 after "two", so "three" is kept but not displayed.
    refreshButton()->click();
    EXPECT_EQ(refreshButton()->text(), QStringLiteral("Refresh (2)"));
    append(QStringLiteral("one\n"));
    ASSERT_TRUE(kept(QStringLiteral("one")));
    EXPECT_TRUE(shown().contains(QStringLiteral("one")));
    EXPECT_EQ(refreshButton()->text(), QStringLiteral("Refresh (1)"));
    append(QStringLiteral("two\n"));
    ASSERT_TRUE(kept(QStringLiteral("two")));
    EXPECT_TRUE(shown().contains(QStringLiteral("two")));
    EXPECT_EQ(refreshButton()->text(), QStringLiteral("Refresh (0)"));
    EXPECT_TRUE(dialog->isPaused());
    append(QStringLiteral("three\n"));
    ASSERT_TRUE(kept(QStringLiteral("three")));
    EXPECT_FALSE(shown().contains(QStringLiteral("three")));
    // What was missed during the pause is not made up for by the later refreshes.
    EXPECT_FALSE(shown().contains(QStringLiteral("while paused")));

    // Typed as a note, this word ends the pause, and the box and the button follow the new state.
    note(QStringLiteral("updates"));
    EXPECT_FALSE(dialog->isPaused());
    EXPECT_TRUE(box("checkBox")->isChecked());
    EXPECT_FALSE(refreshButton()->isEnabled());
    append(QStringLiteral("four\n"));
    ASSERT_TRUE(pumpUntil([&] { return shown().contains(QStringLiteral("four")); }));
}

TEST_F(HxLogDialogTest, KeepsTheLast300Lines)
{
    append(QStringLiteral("first\n"));
    open();
    ASSERT_TRUE(kept(QStringLiteral("first")));
    QString lines;
    for (int i = 1; i <= 300; ++i) {
        lines += QStringLiteral("line %1\n").arg(i);
    }
    append(lines);
    ASSERT_TRUE(kept(QStringLiteral("line 300")));
    EXPECT_EQ(dialog->keptLines().size(), HxLogDialog::keptLineLimit);
    EXPECT_EQ(dialog->keptLines().first(), QStringLiteral("line 1"));

    dialog->findChild<QPushButton*>(QStringLiteral("pushButton"))->click();
    // The copy button takes the kept lines, not the displayed text.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), dialog->keptLines().join(QLatin1Char('\n')));
}

TEST_F(HxLogDialogTest, ShortLogIsToppedUpFromThePreviousFile)
{
    QString previous;
    // At 16 characters a line this grows to at least twice the tail size, so the old file alone
    // could fill the tail and the limit checked below is really put to use.
    for (int i = 0; previous.size() < 2 * HxLogDialog::tailBytes; ++i) {
        previous += QStringLiteral("old line %1\n").arg(i, 6, 10, QLatin1Char('0'));
    }
    {
        QFile f(HxLog::numberedFileName(logPath, 0));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(previous.toUtf8());
    }
    // Trimming removes the final newline; without that the last piece of the split would be empty.
    const QString lastOld = previous.trimmed().split('\n').last();
    append(QStringLiteral("new line\n"));
    open();
    ASSERT_TRUE(kept(QStringLiteral("new line")));
    // The two files' lines stay apart where they meet.
    EXPECT_TRUE(dialog->keptLines().contains(lastOld));
    // The text is plain ASCII, so its length in characters equals its length in bytes.
    const int keptBytes = dialog->keptLines().join('\n').size();
    EXPECT_LE(keptBytes, HxLogDialog::tailBytes);
}

TEST_F(HxLogDialogTest, ShowingAgainAppendsTheWholeTailAgain)
{
    append(QStringLiteral("once\n"));
    open();
    ASSERT_TRUE(kept(QStringLiteral("once")));
    dialog->hide();
    // A hidden dialog does not read the log, so this line has to be absent until the dialog is
    // shown again.
    append(QStringLiteral("while hidden\n"));
    settle();
    EXPECT_FALSE(dialog->keptLines().contains(QStringLiteral("while hidden")));
    dialog->show();
    append(QStringLiteral("after\n"));
    ASSERT_TRUE(kept(QStringLiteral("after")));
    // Showing reads the tail from the file again and adds it below the text still on display,
    // hence two copies.
    EXPECT_EQ(shown().count(QStringLiteral("once")), 2);
}

TEST_F(HxLogDialogTest, WatchesALogFileThatDoesNotExistYet)
{
    open();
    settle();
    append(QStringLiteral("born\n"));
    ASSERT_TRUE(kept(QStringLiteral("born")));
    // A second append shows that the dialog goes on following the file after its first line was
    // picked up.
    append(QStringLiteral("grown\n"));
    ASSERT_TRUE(kept(QStringLiteral("grown")));
}

TEST_F(HxLogDialogTest, CategoryBoxesFollowAndSetTheFilterRules)
{
    open();
    EXPECT_FALSE(box("debug_checkBox")->isChecked());
    EXPECT_TRUE(box("errors_checkBox")->isChecked());
    EXPECT_FALSE(box("io_checkBox")->isChecked());
    EXPECT_FALSE(hxlib_dbg().isDebugEnabled());

    box("debug_checkBox")->click();
    box("io_checkBox")->click();
    // The stored list holds a rule for all five categories, including boxes that were not clicked,
    // and its order is part of the comparison.
    EXPECT_EQ(QSettings().value(QStringLiteral("Logging/filterRules")).toStringList(),
              (QStringList{"hxlib_dbg=true", "hxlib_chkpt=false", "hxlib_errors=true",
                           "hxlib_verbose=false", "hxlib_io=true"}));
    EXPECT_TRUE(hxlib_dbg().isDebugEnabled());
    EXPECT_TRUE(hxlib_io().isDebugEnabled());
}

TEST_F(HxLogDialogTest, UserMarkNamesNeitherUserNorHost)
{
    open();
    // Notes are written at debug level, so with that category off this one is lost, not held back
    // for later.
    note(QStringLiteral("  not logged while debug is off "));
    settle();
    EXPECT_FALSE(dialog->keptLines().join('\n').contains(QStringLiteral("NOTE")));

    box("debug_checkBox")->click();
    // An empty note still writes a mark, which accounts for one of the two counted below.
    note(QString());
    note(QStringLiteral("  pedal stuck "));
    ASSERT_TRUE(pumpUntil([&] {
        return dialog->keptLines().join('\n').contains(QStringLiteral("\"NOTE: pedal stuck\""));
    }));
    QFile f(logPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("\"NOTE: \"\n")));
    EXPECT_EQ(written.count(QStringLiteral("USER LOG MARK")), 2);
    // SetUp put "tester" into the environment, so a mark that named the user would be caught here.
    EXPECT_FALSE(written.contains(QStringLiteral("USERNAME")));
    EXPECT_FALSE(written.contains(QStringLiteral("HOSTNAME")));
    EXPECT_FALSE(written.contains(QStringLiteral("tester")));
    EXPECT_TRUE(noteText().isEmpty());
}

TEST_F(HxLogDialogTest, NoteCommands)
{
    open();
    // A command without its argument is not carried out and stays in the field, so the user can
    // complete it. A command that was carried out clears the field.
    note(QStringLiteral("opacity"));
    EXPECT_EQ(noteText(), QStringLiteral("opacity"));
    EXPECT_DOUBLE_EQ(dialog->windowOpacity(), 1.0);
    note(QStringLiteral("opacity 0.5"));
    EXPECT_TRUE(noteText().isEmpty());
    // Qt stores window opacity in coarse steps, so the value read back can differ slightly from
    // 0.5.
    EXPECT_NEAR(dialog->windowOpacity(), 0.5, 0.01);
    // Zero, a negative number and a word all end at the minimum, so a typed command cannot make
    // the window invisible.
    for (const char* faint : {"opacity 0", "opacity -3", "opacity none"}) {
        note(QLatin1String(faint));
        EXPECT_NEAR(dialog->windowOpacity(), HxLogDialog::minOpacity, 0.01) << faint;
    }
    note(QStringLiteral("setv"));
    EXPECT_EQ(noteText(), QStringLiteral("setv"));
    note(QStringLiteral("setv 3"));
    EXPECT_TRUE(noteText().isEmpty());

    auto* frame = dialog->findChild<QFrame*>(QStringLiteral("controlFrame"));
    EXPECT_FALSE(frame->isVisible());
    note(QStringLiteral("show"));
    EXPECT_TRUE(frame->isVisible());

    append(QStringLiteral("visible\n"));
    ASSERT_TRUE(kept(QStringLiteral("visible")));
    note(QStringLiteral("cls"));
    EXPECT_TRUE(shown().isEmpty());
    // Clearing empties the display but leaves the kept lines, which the copy button still uses.
    EXPECT_TRUE(dialog->keptLines().contains(QStringLiteral("visible")));
}

TEST_F(HxLogDialogTest, WrapAndStayOnTopAreStored)
{
    open();
    box("checkBox_2")->click();
    EXPECT_EQ(view()->lineWrapMode(), QTextEdit::NoWrap);
    box("checkBox_3")->click();
    EXPECT_TRUE(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    // This button hides the dialog, and the settings are read after it, when the window's geometry
    // has been stored as well.
    dialog->findChild<QPushButton*>(QStringLiteral("pushButton_2"))->click();
    EXPECT_FALSE(dialog->isVisible());
    QSettings settings;
    EXPECT_FALSE(settings.value(QStringLiteral("logdialog/wrapCheckBox")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("logdialog/stayOnTop")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("logdialog/geometry")).toByteArray().isEmpty());

    // A second dialog takes over the stored states on construction, without being shown.
    HxLogDialog again(nullptr, log.get());
    EXPECT_FALSE(again.findChild<QCheckBox*>(QStringLiteral("checkBox_2"))->isChecked());
    EXPECT_TRUE(again.windowFlags() & Qt::WindowStaysOnTopHint);
}

// Uses no fixture, since no file or logger is involved. The boxes keep the states set in the form:
// debug is checked here, while with a log it follows the category and starts unchecked.
TEST(HxLogDialogWithoutLog, KeepsTheFormStatesAndDoesNothing)
{
    HxLogDialog dialog(nullptr, nullptr);
    dialog.show();
    settle();
    EXPECT_TRUE(dialog.findChild<QCheckBox*>(QStringLiteral("debug_checkBox"))->isChecked());
    EXPECT_FALSE(dialog.findChild<QCheckBox*>(QStringLiteral("io_checkBox"))->isChecked());
    dialog.findChild<QCheckBox*>(QStringLiteral("io_checkBox"))->click();
    EXPECT_TRUE(dialog.keptLines().isEmpty());
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Dialog"));
}
