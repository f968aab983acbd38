/*
 * Checks the preset table editor without a pedal attached, for three products. EditorUnderTest
 * wraps an editor and records what it gives out: sent holds the MIDI messages, and actions the
 * requests handed to the surrounding program. A test selects cells, runs an operation and then
 * compares preset names, the undo stack, the device model or these records. Presets are counted
 * row by row, so with two to a row cell (3, 1) is preset 7.
 */
#include "app/HxLed.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxDeviceBase.h"
#include "devices/HxFam12GlobalParams.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QUndoStack>
#include <QVector>

#include <string>
#include <vector>

namespace {

struct ProductCase
{
    int product;
    const char* name;
    int count;
    const char* bank;
};

const ProductCase products[] = {
    {1, "Drevon", 200, ":/res/presets/drevon_up_1v43.syx"},
    {2, "Kelvane", 200, ":/res/presets/kel_up_1v08.syx"},
    {3, "Ostrel", 300, ":/res/presets/ostrel_up_1v11.syx"},
};

// Reads the bank on its own, apart from the editor, so that the table is compared with the file.
// If nothing is read the list stays empty, which the caller checks.
HxMidiDataList_t builtInBank(const HxPresetDescription& desc, const char* path)
{
    HxMidiDataList_t presets;
    HxPresetFiles(desc).read(QString::fromLatin1(path), presets);
    return presets;
}

// The presets of the table as their names, for before-and-after comparisons.
std::vector<std::string> names(const EditorUnderTest& t)
{
    std::vector<std::string> out;
    for (int i = 0; i < t.model()->allPresets().size(); ++i) {
        out.push_back(t.nameAt(i).toStdString());
    }
    return out;
}

} // namespace

TEST(HxMdiEditorOffline, EveryProductShowsItsBuiltInBankAndLoadsTheFirstCell)
{
    for (const ProductCase& c : products) {
        SCOPED_TRACE(c.name);
        EditorUnderTest t(editorConnection(c.product, false));
        const HxMidiDataList_t bank = builtInBank(t.desc(), c.bank);
        // Also guards the remainder by bank.size() below, which would divide by zero for an empty
        // bank.
        ASSERT_FALSE(bank.isEmpty());

        const HxMidiDataList_t shown = t.model()->allPresets();
        ASSERT_EQ(shown.size(), c.count);
        const int perRow = t.desc().presetsPerBank;
        // The cell of preset i is row i / perRow, column i % perRow. Where the bank is shorter
        // than the table the index wraps: with 100 presets, cell 250 shows number 50.
        for (int i = 0; i < c.count; ++i) {
            const QModelIndex cell = t.model()->index(i / perRow, i % perRow);
            // The 100-preset Ostrel bank fills its 300 cells three times over.
            const HxMidiData& expected = bank.at(i % bank.size());
            ASSERT_EQ(t.model()->data(cell).toString(), t.desc().presetName(expected)) << i;
            ASSERT_EQ(t.numberAt(i), i);
            ASSERT_FALSE(t.model()->data(cell, Qt::DecorationRole).value<QPixmap>().isNull());
        }
        EXPECT_EQ(t.model()->headerData(1, Qt::Vertical).toString(), QStringLiteral(" 01"));
        EXPECT_EQ(t.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("B"));

        EXPECT_EQ(t.editor->saveAction()->text(), QStringLiteral("SAVE"));
        EXPECT_FALSE(t.editor->saveAction()->isEnabled());
        EXPECT_FALSE(t.editor->readAction()->isVisible());
        // Building the editor is enough to select, focus and load the first cell; the test selects
        // nothing itself.
        EXPECT_EQ(t.view()->currentIndex(), t.model()->index(0, 0));
        EXPECT_EQ(t.model()->focusedIndex(), t.model()->index(0, 0));
        ASSERT_NE(t.editor->deviceModel(), nullptr);
        EXPECT_EQ(t.editor->deviceModel()->presetNumber(), 0);
    }
}

TEST(HxMdiEditorOffline, SidePanelShowsAnOfflinePedal)
{
    EditorUnderTest t(editorConnection(2, false));
    QStringList texts;
    for (const QLabel* label : t.editor->sidePanel()->findChildren<QLabel*>()) {
        texts << label->text();
    }
    EXPECT_EQ(texts.filter(QStringLiteral("OFFLINE")).size(), 1);

    t.editor->sidePanel()->resize(400, 700);
    QImage image(t.editor->sidePanel()->size(), QImage::Format_ARGB32);
    // A new QImage has undefined content, so it is filled first; a pixel that is not black can
    // then only come from render.
    image.fill(Qt::black);
    t.editor->sidePanel()->render(&image);
    // Something of the table was drawn over the black.
    bool drawn = false;
    // Samples column 200 on every fifth line from 300 down and stops at the first pixel that is
    // not black, so the check depends little on exact layout or fonts.
    for (int y = 300; y < image.height() && !drawn; y += 5) {
        drawn = image.pixelColor(200, y) != QColor(Qt::black);
    }
    EXPECT_TRUE(drawn);
}

TEST(HxMdiEditorOffline, SelectionAndFocusLoadThePresetIntoTheDeviceModel)
{
    EditorUnderTest t(editorConnection(1, false));
    t.select(3, 1);
    EXPECT_EQ(t.model()->focusedIndex(), t.model()->index(3, 1));
    EXPECT_EQ(t.editor->deviceModel()->presetNumber(), 7);
    // The selection also asks the pedal for that preset: bank 0, program 7.
    ASSERT_GE(t.sent.size(), 2);
    // Bank select goes ahead of the program change, as MIDI applies the bank with the next program
    // change. These are the last two messages sent.
    EXPECT_EQ(t.sent.at(t.sent.size() - 2).toHexString(' '), QStringLiteral("B0 00 00"));
    EXPECT_EQ(t.sent.last().toHexString(' '), QStringLiteral("C0 07"));

    // A programmatic selection of a row sends no program change.
    t.sent.clear();
    // Row 65 starts at preset 130, which is loaded into the device model as after a selection by
    // hand, but without a message to the pedal.
    t.editor->selectPresetRow(t.model()->index(65, 0));
    EXPECT_EQ(t.editor->deviceModel()->presetNumber(), 130);
    EXPECT_TRUE(t.sent.isEmpty());
    EXPECT_TRUE(t.editor->isProgramChangeGateOpen());
}

TEST(HxMdiEditorOffline, ContainerOperationsChangeExactlyTheirCells)
{
    struct Case
    {
        const char* name;
        // Cells are given as row and column, unlike expected, which counts presets through the
        // whole table.
        QList<QPair<int, int>> copyFrom;
        QList<QPair<int, int>> pasteAt;
        bool insert;
        // Preset indexes after the operation, each naming the preset it now holds.
        QList<QPair<int, int>> expected;
    };
    // In the second case presets 0 and 1 go to cell (3, 0), which is index 6, and fill 6 and 7
    // while 8 stays. In the insert case preset 1 goes in at 4, the old 4 moves to 5 and so on; 199
    // then holds the old 198, and the old 199 drops out.
    const Case cases[] = {
        {"replace one", {{0, 1}}, {{2, 0}}, false, {{4, 1}, {5, 5}, {3, 3}}},
        {"replace two at one", {{0, 0}, {0, 1}}, {{3, 0}}, false, {{6, 0}, {7, 1}, {8, 8}}},
        {"paste at each selected cell",
         {{0, 1}},
         {{2, 0}, {4, 1}},
         false,
         {{4, 1}, {9, 1}, {5, 5}}},
        {"insert shifts the rest", {{0, 1}}, {{2, 0}}, true, {{4, 1}, {5, 4}, {199, 198}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorUnderTest t(editorConnection(1, false));
        const std::vector<std::string> before = names(t);
        t.selectCells(c.copyFrom);
        t.editor->copy();
        t.selectCells(c.pasteAt);
        if (c.insert) {
            t.editor->pasteInsert();
        } else {
            t.editor->paste();
        }
        const std::vector<std::string> after = names(t);
        for (const auto& e : c.expected) {
            EXPECT_EQ(after.at(e.first), before.at(e.second)) << e.first;
        }
        // Numbers follow the cells, whatever moved into them.
        for (int i = 0; i < int(after.size()); ++i) {
            ASSERT_EQ(t.numberAt(i), i);
        }
        EXPECT_TRUE(t.model()->isDirty());
        EXPECT_TRUE(t.editor->saveAction()->isEnabled());
        // Undoing to index 0 must bring back every preset, including the one an insert pushed off
        // the end.
        t.editor->undoStack()->setIndex(0);
        EXPECT_EQ(names(t), before);
    }
}

TEST(HxMdiEditorOffline, PasteNeedsASelectionAndPresetData)
{
    EditorUnderTest t(editorConnection(3, false));
    const std::vector<std::string> before = names(t);

    QApplication::clipboard()->clear();
    EXPECT_FALSE(t.editor->acceptsMimeData(nullptr));
    EXPECT_FALSE(t.editor->acceptsMimeData(QApplication::clipboard()->mimeData()));
    auto* text = new QMimeData;
    text->setText(QStringLiteral("not a preset"));
    QApplication::clipboard()->setMimeData(text);
    EXPECT_FALSE(t.editor->acceptsMimeData(QApplication::clipboard()->mimeData()));
    t.selectCells({{1, 0}});
    t.editor->paste();
    EXPECT_EQ(names(t), before);

    t.selectCells({{0, 1}});
    t.editor->copy();
    EXPECT_TRUE(t.editor->acceptsMimeData(QApplication::clipboard()->mimeData()));
    // The clipboard now holds a preset, so the missing selection alone is what makes both pastes
    // do nothing.
    t.view()->clearSelection();
    EXPECT_FALSE(t.editor->hasSelection());
    t.editor->paste();
    t.editor->pasteInsert();
    EXPECT_EQ(names(t), before);
    // A refused paste, whether for its data or for the selection, must not leave an empty entry on
    // the undo stack.
    EXPECT_EQ(t.editor->undoStack()->count(), 0);

    // Cut is no operation of a pedal's table.
    t.selectCells({{0, 1}});
    EXPECT_FALSE(t.editor->canCut());
    t.editor->cut();
    EXPECT_EQ(names(t), before);
}

TEST(HxMdiEditorOffline, SelectAllAndChangePresets)
{
    EditorUnderTest t(editorConnection(2, false));
    t.editor->selectAll();
    EXPECT_EQ(t.view()->selectedIndexes().size(), 200);
    EXPECT_EQ(t.editor->presets(), t.model()->allPresets());
    EXPECT_EQ(t.editor->presetDescription().presetCount, 200);
    EXPECT_TRUE(t.editor->isDeviceEditor());
    EXPECT_EQ(t.editor->containerKind(), 0);

    // Focuses preset 3, one of the two changed below, so that the device model has to be
    // refreshed.
    t.select(1, 1);
    // indexes and presets run in parallel: the preset at position n goes to the cell at position
    // n, so both lists are filled in the same order.
    HxPresetDataLocations where;
    where.indexes = {t.model()->index(1, 1), t.model()->index(2, 0)};
    for (const QModelIndex& cell : where.indexes) {
        where.presets << t.desc().renamePreset(t.model()->presetAtIndex(cell),
                                               QStringLiteral("RENAMED"));
    }
    t.editor->changePresets(where);
    EXPECT_EQ(t.nameAt(3), QStringLiteral("RENAMED"));
    EXPECT_EQ(t.nameAt(4), QStringLiteral("RENAMED"));
    EXPECT_EQ(t.editor->undoStack()->text(0), QStringLiteral("Change 2 Presets"));
    // The focused preset goes to the device model as it now is.
    EXPECT_EQ(t.desc().presetName(t.editor->deviceModel()->editBuffer()),
              QStringLiteral("RENAMED"));
}

TEST(HxMdiEditorOffline, SaveNamesACollectionAfterTheTimeAndMarksTheTableClean)
{
    EditorUnderTest t(editorConnection(1, false));
    QStringList saved;
    QObject::connect(t.editor, &HxMdiEditor::savePresets,
                     [&saved](const QString& name) { saved << name; });
    t.selectCells({{0, 1}});
    t.editor->copy();
    t.selectCells({{5, 0}});
    t.editor->paste();
    ASSERT_TRUE(t.editor->saveAction()->isEnabled());

    // The second may turn over while the action runs, so the names for the time before and after
    // it are both accepted.
    const QDateTime before = QDateTime::currentDateTime();
    t.editor->saveAction()->trigger();
    const QDateTime after = QDateTime::currentDateTime();
    ASSERT_EQ(saved.size(), 1);
    const auto nameAt = [](const QDateTime& when) {
        // In Qt's format dd is the day and mm the minute, so the 7th at 05 minutes and 09 seconds
        // gives sv_070509, nine characters.
        return QStringLiteral("sv_") + when.toString(QStringLiteral("ddmmss"));
    };
    EXPECT_TRUE(saved.first() == nameAt(before) || saved.first() == nameAt(after))
        << saved.first().toStdString();
    EXPECT_EQ(saved.first().size(), 9);
    EXPECT_FALSE(t.model()->isDirty());
    EXPECT_FALSE(t.editor->saveAction()->isEnabled());
    EXPECT_TRUE(t.editor->undoStack()->isClean());
}

TEST(HxMdiEditorOffline, ClosingHandsOverOnlyATableWithChanges)
{
    EditorUnderTest t(editorConnection(1, false));
    t.editor->saveChangedPresets();
    EXPECT_TRUE(t.actions.isEmpty());

    t.selectCells({{0, 1}});
    t.editor->copy();
    t.selectCells({{5, 0}});
    t.editor->paste();
    t.editor->saveChangedPresets();
    ASSERT_EQ(t.actions.size(), 1);
    EXPECT_EQ(t.actions.first().first, HxMdiEditorAction::SaveChangedPresets);
    EXPECT_EQ(t.actions.first().second.presets, t.model()->allPresets());
    // Once a table is changed it is handed over whole, all 200 cells, not just the one pasted
    // into.
    EXPECT_EQ(t.actions.first().second.indexes.size(), 200);

    EXPECT_TRUE(t.closeAndWait());
}

TEST(HxMdiEditorOffline, DisplayModesFollowTheProduct)
{
    // The Ostrel has no BPM display: mode 1 only tells the current preset.
    EditorUnderTest ostrel(editorConnection(3, false));
    auto* device = ostrel.editor->deviceModel();
    ostrel.sent.clear();
    ostrel.editor->changeDisplayMode(1);
    EXPECT_TRUE(ostrel.sent.isEmpty());
    EXPECT_EQ(ostrel.editor->statPanel()->statusLabel()->text(),
              QStringLiteral("Current preset number is  0"));
    ostrel.editor->on_timeModeChanged(makeFidPid(0x12, 3), 0);
    EXPECT_FALSE(ostrel.editor->statPanel()->bpmMode());
    ASSERT_NE(device, nullptr);

    EditorUnderTest kelvane(editorConnection(2, false));
    // The same time mode number means different things: on product 2, mode 0 turns the BPM display
    // on and 1 turns it off, whereas on product 1 mode 1 turns it on.
    kelvane.editor->on_timeModeChanged(makeFidPid(0x12, 2), 0);
    EXPECT_TRUE(kelvane.editor->statPanel()->bpmMode());
    // bpmDisplay is static, so it belongs to no single editor; here it follows the last report.
    EXPECT_TRUE(HxMdiEditor::bpmDisplay());
    kelvane.editor->on_timeModeChanged(makeFidPid(0x12, 2), 1);
    EXPECT_FALSE(kelvane.editor->statPanel()->bpmMode());
    EXPECT_FALSE(HxMdiEditor::bpmDisplay());

    EditorUnderTest drevon(editorConnection(1, false));
    drevon.editor->on_timeModeChanged(makeFidPid(0x12, 1), 1);
    EXPECT_TRUE(drevon.editor->statPanel()->bpmMode());
}

// Each display-mode choice toggles the pedal's global time mode so that the
// pedal announces it, ending on the mode that choice needs; the time mode
// sits at its own index in each pedal's global settings.
TEST(HxMdiEditorOffline, DisplayModesToggleEachProductsTimeModeAtItsIndex)
{
    struct Case
    {
        int product;
        int mode;
        int index;
        // Values in the order they are sent. The last is the mode wanted: for BPM that is 1 on
        // product 1 and 0 on product 2. Three values make the setting change on the way even if it
        // already has the wanted value; an empty list means none is sent.
        QVector<int> timeModes;
    } cases[] = {
        {1, 1, 14, {1, 0, 1}}, {1, 2, 14, {0, 1, 0}}, {1, 3, 14, {}},
        {2, 1, 9, {0, 1, 0}},  {2, 2, 9, {1, 0, 1}},  {2, 3, 9, {}},
        {3, 1, 9, {}},         {3, 2, 9, {1, 0, 1}},  {3, 3, 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "product " << c.product << " mode " << c.mode);
        EditorUnderTest t(editorConnection(c.product, false));
        // Nine header bytes, twenty data bytes at 9 to 28, the checksum at 29 and F7 at 30. The
        // product goes into byte 5.
        QByteArray dump = QByteArray::fromHex("F000015512006B1405");
        dump[5] = static_cast<char>(c.product);
        dump += QByteArray(20, '\0');
        dump += QByteArray::fromHex("00F7");
        HxMidiData globals(dump);
        // The checksum covers the twenty data bytes, so it is worked out once they are in place
        // and before the dump is handed over.
        globals[29] = globals.checksum(9, 20);
        ASSERT_TRUE(t.editor->globalParams()->setGlobalsDump(globals));
        t.sent.clear();
        t.editor->changeDisplayMode(c.mode);
        QVector<int> timeModes;
        for (const HxMidiData& md : t.sent) {
            // Picks the messages that set one global value: 12 bytes long with 6A at byte 6, the
            // index at byte 8 and the new value at byte 9. Others sent along are passed over.
            if (md.size() == 12 && md.at(6) == 0x6A) {
                EXPECT_EQ(md.at(8), c.index);
                timeModes << md.at(9);
            }
        }
        EXPECT_EQ(timeModes, c.timeModes);
    }
}

TEST(HxMdiEditorOffline, LampsLightForTheirTimeAndGoOut)
{
    EditorUnderTest t(editorConnection(1, false));
    HxLed* out = t.editor->statPanel()->midiOutLamp();
    HxLed* in = t.editor->statPanel()->midiInLamp();
    // Starting up may have lit a lamp, so both have to be out before the test can tell what lit
    // them.
    processEventsUntil([&] { return !out->isLit() && !in->isLit(); });
    t.editor->sendCC(0x10, 0x40);
    EXPECT_TRUE(out->isLit());
    t.editor->midiIn(HxMidiData(QByteArray::fromHex("B01040")));
    EXPECT_TRUE(in->isLit());
    EXPECT_TRUE(processEventsUntil([&] { return !out->isLit() && !in->isLit(); }));
}

TEST(HxMdiEditorOffline, MouseReleaseClearsTheSelectionState)
{
    EditorUnderTest t(editorConnection(1, false));
    QList<bool> updates;
    QObject::connect(t.editor, &HxMdiEditor::selectionUpdate,
                     [&updates](bool has) { updates << has; });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(1, 1), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(t.editor, &release);
    EXPECT_EQ(updates, QList<bool>{false});
}

TEST(HxMdiEditorOffline, ContextMenuNamesItsItemsAndHandsOverTheSelection)
{
    struct Case
    {
        QList<QPair<int, int>> cells;
        bool copied;
        const char* chosen;
        const char* exportText;
        HxMdiEditorAction action;
    };
    const Case cases[] = {
        {{{0, 0}, {1, 0}, {2, 1}},
         false,
         "Export 3 Images and Presets",
         "Export 3 Images and Presets",
         HxMdiEditorAction::ExportPresets},
        {{{4, 1}},
         true,
         "Paste - Insert",
         "Export 1 Image and Preset",
         HxMdiEditorAction::PasteInsert},
        {{{4, 1}},
         false,
         "Create Collection",
         "Export 1 Image and Preset",
         HxMdiEditorAction::CreateCollection},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        EditorUnderTest t(editorConnection(1, false));
        // A preset left on the clipboard by an earlier case would enable the paste entries.
        QApplication::clipboard()->clear();
        t.selectCells(c.cells);
        if (c.copied) {
            t.editor->copy();
        }
        QStringList texts;
        QList<bool> pasteEnabled;
        // The menu runs modally: look at it, and choose, from inside its loop.
        QTimer::singleShot(0, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // Entries of submenus are added one level down, as the chosen one may sit there.
            QList<QAction*> all = menu->actions();
            for (QAction* action : menu->actions()) {
                if (action->menu()) {
                    all << action->menu()->actions();
                }
            }
            QAction* chosen = nullptr;
            for (QAction* action : all) {
                texts << action->text();
                if (action->text().startsWith(QLatin1String("Paste"))) {
                    pasteEnabled << action->isEnabled();
                }
                if (action->text() == QLatin1String(c.chosen)) {
                    chosen = action;
                }
            }
            ASSERT_NE(chosen, nullptr);
            // Return triggers the active entry and closes the menu, which lets ShowContextMenu
            // return.
            menu->setActiveAction(chosen);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(menu, &enter);
        });
        t.editor->ShowContextMenu(QPoint(5, 5));
        EXPECT_TRUE(texts.contains(QLatin1String(c.exportText)));
        // Exactly two entries begin with Paste, and both are enabled only if a preset was copied.
        EXPECT_EQ(pasteEnabled, (QList<bool>{c.copied, c.copied}));
        ASSERT_EQ(t.actions.size(), 1);
        EXPECT_EQ(t.actions.first().first, c.action);
        EXPECT_EQ(t.actions.first().second.indexes.size(), c.cells.size());
        EXPECT_EQ(t.actions.first().second.presets.size(), c.cells.size());
    }
}
