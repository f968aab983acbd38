/*
 * Drives HxUpdateAvailableDialog through its setters and checks what its child widgets then show,
 * putting it on screen just where exec() is tested. Widgets are found by object name, and versions
 * are compared as exact rich text in green or orange. The setters may come in either order and
 * must lead to the same final state. The last test runs the dialog modally and checks the result
 * of its two buttons and of closing it.
 */
#include "rvk/fwupdate/HxUpdateAvailableDialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

struct Parts
{
    // findChild returns null when no child has the name, so these must match the dialog's object
    // names letter for letter. The widgets belong to the dialog, so Parts is built after it and
    // used while it lives.
    explicit Parts(HxUpdateAvailableDialog& d)
        : header(d.findChild<QLabel*>(QStringLiteral("headerLabel"))),
          latestFrame(d.findChild<QFrame*>(QStringLiteral("latestVerFrame"))),
          installedFrame(d.findChild<QFrame*>(QStringLiteral("installedVerFrame"))),
          installed(d.findChild<QLabel*>(QStringLiteral("installedVerLable"))),
          latest(d.findChild<QLabel*>(QStringLiteral("latestVerLable"))),
          notes(d.findChild<QLabel*>(QStringLiteral("releaseNotesLable"))),
          reinit(d.findChild<QCheckBox*>(QStringLiteral("reinitPresetCheckBox"))),
          install(d.findChild<QPushButton*>(QStringLiteral("installButton"))),
          back(d.findChild<QPushButton*>(QStringLiteral("pushButton")))
    {}
    QLabel* header;
    QFrame* latestFrame;
    QFrame* installedFrame;
    QLabel* installed;
    QLabel* latest;
    QLabel* notes;
    QCheckBox* reinit;
    QPushButton* install;
    QPushButton* back;
};

QString green(const char* v)
{
    return QStringLiteral("<font size= \"3\" color=\"#35DB35\"> <b>%1</b></font>").arg(v);
}
QString orange(const char* v)
{
    return QStringLiteral("<font size= \"3\" color=\"#FDB71B\"> <b>%1</b></font>").arg(v);
}

TEST(HxUpdateAvailableDialog, UpToDateShowsOnlyTheInstalledVersion)
{
    QWidget parent;
    HxUpdateAvailableDialog dialog(&parent);
    Parts p(dialog);
    dialog.setInstalledVersion(QStringLiteral("0.1.8.4"));
    EXPECT_EQ(p.header->text(), QStringLiteral("The device firmware is up to date"));
    // The dialog is not shown here, so isVisible() would be false for every child; isHidden()
    // tells whether the widget itself was hidden.
    EXPECT_FALSE(p.installedFrame->isHidden());
    EXPECT_TRUE(p.latestFrame->isHidden());
    EXPECT_EQ(p.installed->text(), green("0.1.8.4"));
    EXPECT_TRUE(p.install->isHidden());
    EXPECT_TRUE(p.notes->isHidden());
}

TEST(HxUpdateAvailableDialog, NewerVersionInEitherOrder)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("pedal.png"));
    QImage(300, 150, QImage::Format_RGB32).save(picture);
    for (const bool installedFirst : {true, false}) {
        SCOPED_TRACE(installedFirst);
        QWidget parent;
        HxUpdateAvailableDialog dialog(&parent);
        Parts p(dialog);
        if (installedFirst) {
            dialog.setInstalledVersion(QStringLiteral("0.1.8.4"));
        }
        dialog.setLatest(QStringLiteral("0.1.8.5"), picture, false);
        // Until the installed version is known its frame stays hidden, even with the latest one
        // already set.
        EXPECT_EQ(p.installedFrame->isHidden(), !installedFirst);
        if (!installedFirst) {
            dialog.setInstalledVersion(QStringLiteral("0.1.8.4"));
        }
        EXPECT_FALSE(p.installedFrame->isHidden());
        EXPECT_FALSE(p.latestFrame->isHidden());
        // The installed version turns from green to orange once a newer one is known.
        EXPECT_EQ(p.installed->text(), orange("0.1.8.4"));
        EXPECT_EQ(p.latest->text(), green("0.1.8.5"));
        EXPECT_EQ(p.header->text(), QStringLiteral("Update Available"));
        EXPECT_FALSE(p.notes->isHidden());
        EXPECT_TRUE(p.reinit->isHidden());
        EXPECT_FALSE(p.install->isHidden());
        const QPixmap icon =
            dialog.findChild<QLabel*>(QStringLiteral("iconLable"))->pixmap(Qt::ReturnByValue);
        // The 300x150 picture is scaled to 100x50, which keeps its 2:1 shape.
        EXPECT_EQ(icon.size(), QSize(100, 50));
    }
}

TEST(HxUpdateAvailableDialog, OnlyWebLinksBecomeReleaseNotes)
{
    QWidget parent;
    HxUpdateAvailableDialog dialog(&parent);
    Parts p(dialog);
    dialog.setReleaseNotesUrl(QStringLiteral("https://updates.example/p/v185_cl.html"));
    EXPECT_TRUE(p.notes->text().contains(
        QStringLiteral("<a href=\"https://updates.example/p/v185_cl.html\">")));
    EXPECT_TRUE(p.notes->text().contains(QStringLiteral("read release notes")));
    // A plain path, a file URL and a script URL each replace the link set above with the fallback
    // text.
    for (const char* other : {"/home/user/notes.html", "file:///etc/passwd", "javascript:x()"}) {
        dialog.setReleaseNotesUrl(QLatin1String(other));
        EXPECT_EQ(p.notes->text(), QStringLiteral("nothing to read")) << other;
    }
}

TEST(HxUpdateAvailableDialog, InstallAcceptsAndBackRejects)
{
    const struct
    {
        const char* button;
        int result;
    } cases[] = {{"installButton", QDialog::Accepted}, {"pushButton", QDialog::Rejected}};
    for (const auto& c : cases) {
        QWidget parent;
        HxUpdateAvailableDialog dialog(&parent);
        dialog.setInstalledVersion(QStringLiteral("0.1.8.4"));
        dialog.setLatest(QStringLiteral("0.1.8.5"), QString(), false);
        auto* button = dialog.findChild<QPushButton*>(QLatin1String(c.button));
        // exec() blocks until the dialog closes, so the click is queued first and runs from the
        // dialog's own event loop.
        QTimer::singleShot(0, button, &QPushButton::click);
        EXPECT_EQ(dialog.exec(), c.result) << c.button;
    }
    QWidget parent;
    HxUpdateAvailableDialog dialog(&parent);
    QTimer::singleShot(0, &dialog, &QDialog::close);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
}

} // namespace
