/*
 * Drives a modal progress dialog through its public calls and checks what it then shows. Each test
 * builds its own dialog on a plain parent widget. Where the inside matters, DialogParts fetches
 * the child widgets, and the test compares their text, style and visibility after each call.
 * Several tests change the state first and call reset() afterwards, because reset() has to undo
 * the cancel record, the button, the message and the badge.
 */
#include "cmn/qt/qcmn/IoProgressDialog.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QWidget>

namespace {

// The strings must equal the object names of the dialog's children, since findChild() gives null
// for a name it does not find. The dialog keeps ownership, so the pointers are good only while it
// lives.
struct DialogParts
{
    explicit DialogParts(IoProgressDialog& d)
        : bar(d.findChild<QProgressBar*>(QStringLiteral("progressBar"))),
          button(d.findChild<QPushButton*>(QStringLiteral("pushButton"))),
          message(d.findChild<QLabel*>(QStringLiteral("msgLabel"))),
          badge(d.findChild<QLabel*>(QStringLiteral("ioStatusLable")))
    {}
    QProgressBar* bar;
    QPushButton* button;
    QLabel* message;
    QLabel* badge;
};

TEST(IoProgressDialog, SitsUnderItsParentBeforeReset)
{
    QWidget parent;
    parent.setGeometry(100, 50, 1000, 600);
    IoProgressDialog dialog(&parent);
    EXPECT_EQ(dialog.size(), QSize(900, 148));
    // Centred across the parent: 100 + (1000 - 900) / 2 = 150. The top edge lies at the parent's
    // middle: 50 + 600 / 2 = 350.
    EXPECT_EQ(dialog.pos(), QPoint(150, 350));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Transfer Progress"));
    EXPECT_TRUE(dialog.isModal());
}

TEST(IoProgressDialog, CountsFromOneBelowTheStartAndStopsAtTheMaximum)
{
    QWidget parent;
    IoProgressDialog dialog(&parent);
    DialogParts parts(dialog);
    dialog.reset();
    dialog.setMax(5);
    // Seven calls against a maximum of 5: the first inc() only brings the count to 0, and the
    // seventh leaves it at 5.
    const char* expected[] = {"0/5", "1/5", "2/5", "3/5", "4/5", "5/5", "5/5"};
    for (const char* text : expected) {
        dialog.inc();
        EXPECT_EQ(parts.bar->text(), QString::fromLatin1(text));
    }
}

TEST(IoProgressDialog, CancelIsRecordedUntilResetAndOkIsNotACancel)
{
    QWidget parent;
    IoProgressDialog dialog(&parent);
    DialogParts parts(dialog);
    dialog.reset();
    dialog.show();
    parts.button->click();
    EXPECT_TRUE(dialog.cancled());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);

    // Set before reset() so that the label check below shows reset() bringing Cancel back.
    dialog.useOkButton(true);
    dialog.reset();
    EXPECT_FALSE(dialog.cancled());
    EXPECT_EQ(parts.button->text(), QStringLiteral("Cancel"));

    dialog.show();
    dialog.useOkButton(true);
    parts.button->click();
    EXPECT_FALSE(dialog.cancled());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(IoProgressDialog, BadgeAndLinesShowWhatTheyAreGiven)
{
    QWidget parent;
    IoProgressDialog dialog(&parent);
    DialogParts parts(dialog);
    EXPECT_EQ(parts.badge->text(), QString(16, QLatin1Char(' ')));
    dialog.setIoHealth(2);
    EXPECT_EQ(parts.badge->text(), QStringLiteral("  workaround mode  "));
    dialog.setIoHealth(3);
    EXPECT_EQ(parts.badge->text(), QStringLiteral("  workaround mode  "));
    dialog.setIoHealth(1);
    EXPECT_EQ(parts.badge->text(), QStringLiteral("  safe mode  "));
    EXPECT_EQ(parts.badge->styleSheet(),
              QStringLiteral("background-color: rgba(250, 84, 69, 230);border-radius: 4px;"));

    dialog.setError(QStringLiteral("went wrong"));
    EXPECT_EQ(parts.message->text(), QStringLiteral("went wrong"));
    EXPECT_EQ(parts.message->styleSheet(), QStringLiteral("color: #E0CE2929"));
    dialog.setMessage(QStringLiteral("all well"));
    EXPECT_EQ(parts.message->styleSheet(), QStringLiteral("color: rgb(190,190,190)"));

    dialog.setNoCancel(true);
    // A child of a hidden dialog is never visible, so without show() the next check would pass
    // whatever setNoCancel() did.
    dialog.show();
    EXPECT_FALSE(parts.button->isVisible());
    dialog.reset();
    EXPECT_TRUE(parts.button->isVisible());
    EXPECT_TRUE(parts.message->text().isEmpty());
    EXPECT_EQ(parts.badge->text(), QString(16, QLatin1Char(' ')));
}

} // namespace
