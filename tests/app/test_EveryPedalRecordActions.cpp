// Every pedal record through the main window's per-pedal actions: a pedal
// added to the records gets its "New … Collection" and "Offline …" actions,
// their shortcuts, icon and offline editor from its record alone.
#include "app/HxMdiEditor.h"
#include "app/HxOfflineDevice.h"
#include "app/MdiMainWindow.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "devices/HxPedalRecord.h"
#include "resources/KavriResources.h"

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

namespace {

// The comma expression calls initKavriResources and then yields true, so initialising this
// constant makes the call during static initialisation, before any test body here builds its
// window.
const bool builtInImagesRegistered = (initKavriResources(), true);

// Searches the window's descendants at any depth, so it also reaches actions that stand in no
// menu. The text must match exactly, an ampersand included, and the first match wins. Null means
// that no action has the text, so callers check the result before using it.
QAction* actionNamed(const QWidget& window, const QString& text)
{
    for (QAction* action : window.findChildren<QAction*>()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// Looks two levels deep: the menus of the menu bar, then the entries of each. An entry counts only
// if it opens a submenu itself, so a plain action with the same text is passed over.
QMenu* offlineSubmenu(const MdiMainWindow& window)
{
    for (const QAction* menu : window.menuBar()->actions()) {
        // An action in a menu bar need not open a menu; its menu() is then null, and the inner
        // loop would dereference it.
        if (!menu->menu()) {
            continue;
        }
        for (const QAction* entry : menu->menu()->actions()) {
            if (entry->menu() && entry->text() == QLatin1String("New &Offline Device")) {
                return entry->menu();
            }
        }
    }
    return nullptr;
}

struct EveryPedalRecordActions : ::testing::Test
{
    // As fixture members, these two are built in this order before the test body runs and
    // destroyed after it, so they outlive the window that a body creates as a local.
    AppTestFolders folders;
    WorkingFolder working{true};
};

} // namespace

TEST_F(EveryPedalRecordActions, EachPedalHasItsNewCollectionAction)
{
    MdiMainWindow window;
    HxProjTreeModel* model = window.collectionModel();
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const QString name = QLatin1String(pedal->product.productName);
        QAction* action = actionNamed(window, name + QStringLiteral(" Collection"));
        ASSERT_NE(action, nullptr) << pedal->product.productName;
        // This is a chord of two steps: a letter D would give "Ctrl+N, D", pressed as Ctrl+N and
        // then D, while the offline action takes Ctrl+D in one step.
        EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+N, ") +
                                                   QLatin1String(pedal->shell.shortcutLetter)))
            << pedal->product.productName;
        EXPECT_EQ(action->statusTip(), QStringLiteral("Create a new preset bundle"));
        // In no menu: the window holds it so that its chord answers.
        EXPECT_TRUE(window.actions().contains(action)) << pedal->product.productName;

        // One window serves all the pedals, so the count is taken again for each. The new
        // collection must come last: with 2 rows before, it is row 2 and the count becomes 3.
        const int before = model->rowCount();
        action->trigger();
        ASSERT_EQ(model->rowCount(), before + 1) << pedal->product.productName;
        const HxMidiDataList_t presets =
            model->collectionPresets(model->nodeAt(model->index(before, 0)));
        ASSERT_EQ(presets.size(), 1);
        // Byte 5, counting the opening F0 as byte 0, must hold the product id, which ties the
        // single preset to this pedal.
        EXPECT_EQ(presets.first()[5], pedal->product.productId) << pedal->product.productName;
    }
}

TEST_F(EveryPedalRecordActions, EachPedalHasItsOfflineActionInRecordOrder)
{
    MdiMainWindow window;
    showStarted(window);
    QMenu* submenu = offlineSubmenu(window);
    ASSERT_NE(submenu, nullptr);
    const auto& pedals = pedalRecords();
    // Equal sizes rule out surplus entries and keep at(index) in range below, so a mismatch ends
    // the test here.
    ASSERT_EQ(submenu->actions().size(), int(pedals.size()));
    for (int index = 0; index < int(pedals.size()); ++index) {
        const HxPedalRecord* pedal = pedals[index];
        const QString name = QLatin1String(pedal->product.productName);
        QAction* action = submenu->actions().at(index);
        EXPECT_EQ(action->text(), QStringLiteral("Offline ") + name);
        EXPECT_EQ(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+") +
                                                   QLatin1String(pedal->shell.shortcutLetter)))
            << pedal->product.productName;
        EXPECT_EQ(action->statusTip(), QStringLiteral("Create offline %1 editor").arg(name));
        EXPECT_TRUE(QFile::exists(QLatin1String(pedal->shell.offlineIcon)))
            << pedal->shell.offlineIcon;
        EXPECT_FALSE(action->icon().isNull()) << pedal->product.productName;

        // Its editor is the pedal's, keyed by the pedal's offline serial text.
        const QStringList keysBefore = window.editors().keys();
        action->trigger();
        // The loop closes no editor, and the map is sorted by key, so a new editor can land
        // anywhere in it. Comparing the keys from before and after the trigger finds it.
        QStringList added;
        for (const QString& key : window.editors().keys()) {
            if (!keysBefore.contains(key)) {
                added << key;
            }
        }
        ASSERT_EQ(added.size(), 1) << pedal->product.productName;
        // The count is kept per pedal: the second pedal's first editor also gets 0000, not 0001.
        // Only the start is compared, so the key may go on after the count.
        EXPECT_TRUE(added.first().startsWith(QLatin1String(pedal->shell.offlineSerialPrefix) +
                                             QStringLiteral("0000")))
            << added.first().toStdString();
        EXPECT_EQ(window.editors().value(added.first())->deviceName(), name);
    }
    window.close();
}

// A letter a new pedal takes from another action would leave both keys dead.
TEST_F(EveryPedalRecordActions, NoTwoActionsShareAShortcut)
{
    MdiMainWindow window;
    QMap<QString, QString> holders;
    for (const QAction* action : window.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts()) {
            const QString text = key.toString(QKeySequence::PortableText);
            // Whole sequences are compared, so chords that share Ctrl+N and differ in the last
            // letter do not clash.
            EXPECT_FALSE(holders.contains(text))
                << text.toStdString() << " held by " << holders.value(text).toStdString() << " and "
                << action->text().toStdString();
            holders.insert(text, action->text());
        }
    }
}

TEST(EveryPedalRecordOffline, EachPedalCountsItsOwnSerialTexts)
{
    HxOfflineDevice offline;
    QSet<QString> prefixes;
    for (const HxPedalRecord* pedal : pedalRecords()) {
        const HxDeviceConnection con =
            HxOfflineDevice::buildIdentityReply(quint8(pedal->product.productId), 0, 0x12, "0999");
        const QString prefix = QLatin1String(pedal->shell.offlineSerialPrefix);
        // One HxOfflineDevice serves the whole loop, so 0000 for a later pedal shows that earlier
        // pedals' calls did not advance its count.
        EXPECT_EQ(offline.nextSerialText(con), prefix + QStringLiteral("0000"));
        EXPECT_EQ(offline.nextSerialText(con), prefix + QStringLiteral("0001"));
        prefixes.insert(prefix);
    }
    // Two pedals with one prefix would give their offline editors one key.
    EXPECT_EQ(prefixes.size(), int(pedalRecords().size()));
}
