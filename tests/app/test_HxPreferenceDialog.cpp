/*
 * Runs the preferences dialog and its MIDI page against real ports offered by a test peer. The
 * page takes its port lists when it is built and again when its refresh button is clicked, so each
 * test arranges the ports first and then triggers one of the two. The helpers read list entries
 * and find buttons by their visible text, which ties the tests to the wording on screen.
 */
#include "app/HxPreferenceDialog.h"
#include "app/MidiConfigPage.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackMidiPeer.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>

namespace {

// The initialiser is what matters here: it registers the JACK environment during static
// initialisation, before the test runner starts and sets up its environments.
const bool jackRegistered = registerJackTestEnvironment();

QStringList itemsOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i) {
        out << list->item(i)->text();
    }
    return out;
}

// The whole text must match exactly, including case and any mnemonic ampersand. The first match
// wins, and null comes back when there is none.
QPushButton* button(QWidget* w, const QString& text)
{
    for (QPushButton* b : w->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

} // namespace

using HxPreferenceDialogTest = JackPeerTest;

TEST_F(HxPreferenceDialogTest, OneMidiPageCentredOnTheOwner)
{
    QWidget owner;
    owner.setGeometry(50, 60, 1400, 1000);
    HxPreferenceDialog dialog(&owner, &owner);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Preferences"));
    EXPECT_EQ(itemsOf(dialog.pageList()), QStringList{"MIDI"});
    EXPECT_EQ(dialog.pageList()->currentRow(), 0);
    ASSERT_EQ(dialog.pages()->count(), 1);
    EXPECT_NE(dynamic_cast<MidiConfigPage*>(dialog.pages()->currentWidget()), nullptr);
    EXPECT_EQ(dialog.geometry().size(), QSize(900, 768));
    // With integer rounding the owner's centre is (749, 559), which a 900 by 768 dialog shares
    // when its top left corner is at (300, 176).
    EXPECT_EQ(dialog.geometry().center(), owner.geometry().center());
    // A null current item must leave the shown page alone instead of being looked up in the list.
    dialog.changePage(nullptr, dialog.pageList()->item(0));
    EXPECT_EQ(dialog.pages()->currentIndex(), 0);

    // The keys are taken before the dialog is shown, so opening and closing it must neither add
    // nor remove a setting. Values are not compared.
    const QStringList keys = QSettings().allKeys();
    dialog.show();
    button(&dialog, QStringLiteral("Close"))->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(QSettings().allKeys(), keys);
}

TEST_F(HxPreferenceDialogTest, MidiPageFollowsPortsThatComeAndGo)
{
    MidiConfigPage page;
    EXPECT_TRUE(itemsOf(page.inputList()).contains(source));
    EXPECT_TRUE(itemsOf(page.outputList()).contains(sink));
    EXPECT_FALSE(itemsOf(page.inputList()).contains(sink));

    // The peer returns the name under which the port is known, and the lists are searched for that
    // name, not for the short one passed in.
    const QString lateSource = peer->addSource(QStringLiteral("late source"));
    const QString lateSink = peer->addSink(QStringLiteral("late sink"));
    // The new port already exists, but the page keeps its old list until the refresh.
    EXPECT_FALSE(itemsOf(page.inputList()).contains(lateSource));
    QPushButton* refresh = button(&page, QStringLiteral("Refresh MIDI"));
    ASSERT_TRUE(refresh);
    refresh->click();
    EXPECT_TRUE(itemsOf(page.inputList()).contains(lateSource));
    EXPECT_TRUE(itemsOf(page.outputList()).contains(lateSink));

    // A port gone while the page shows it: the page holds names only.
    ASSERT_TRUE(peer->removePort(lateSource));
    ASSERT_TRUE(peer->removePort(lateSink));
    page.show();
    refresh->click();
    EXPECT_FALSE(itemsOf(page.inputList()).contains(lateSource));
    EXPECT_FALSE(itemsOf(page.outputList()).contains(lateSink));
    EXPECT_TRUE(itemsOf(page.inputList()).contains(source));
}

// Kavri's own ports (here those of an open pair facing the peer) are no
// adapters a user could pick.
TEST_F(HxPreferenceDialogTest, MidiPageLeavesOutKavrisOwnPorts)
{
    HxMidiIn ownIn;
    HxMidiOut ownOut;
    ASSERT_TRUE(ownIn.init() && ownIn.openByName(source)) << ownIn.errorText().toStdString();
    ASSERT_TRUE(ownOut.init() && ownOut.openByName(sink)) << ownOut.errorText().toStdString();
    // Exactly one connection on each peer port means that first() below can only be the port
    // opened here, seen from the other end.
    ASSERT_EQ(peer->connections(source).size(), 1);
    ASSERT_EQ(peer->connections(sink).size(), 1);
    const QString ownInput = peer->connections(source).first();
    const QString ownOutput = peer->connections(sink).first();

    // The page must be built after the pair is open, or its first listing would not meet the ports
    // it has to leave out.
    MidiConfigPage page;
    const QStringList listed = itemsOf(page.inputList()) + itemsOf(page.outputList());
    EXPECT_TRUE(listed.contains(source));
    EXPECT_TRUE(listed.contains(sink));
    for (const QString& own : {ownInput, ownOutput}) {
        EXPECT_FALSE(listed.contains(own)) << own.toStdString();
    }
    // The prefix check also covers own ports that are not connected to the peer, which the two
    // exact names above would miss.
    for (const QString& name : listed) {
        EXPECT_FALSE(name.startsWith(QStringLiteral("Kavri"))) << name.toStdString();
        EXPECT_FALSE(name.startsWith(QStringLiteral("RtMidi"))) << name.toStdString();
    }
}
