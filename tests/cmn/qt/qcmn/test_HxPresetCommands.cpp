/*
 * Drives the preset table through renames, parameter changes, inserts, replacements and swaps, and
 * checks the undo step each one leaves. The model turns a request into a command, and the stack of
 * the table fixture runs it and keeps it for undo and redo. Tests look at the number and text of
 * the steps, at which of them merge, and at the table after running, undoing and redoing. Requests
 * with unfit presets or cells must leave the table as it was, though some still put an empty step
 * on the stack.
 */
#include <gtest/gtest.h>

#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/ChangePresetCommand.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxUndoItem.h"
#include "tests/support/LogCapture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMetaType>
#include <QSignalSpy>

namespace {

// Offsets of two parameter bytes within a preset. They return as the parameter numbers in step
// texts and in the merge message, such as DECAY 10 and MIX 11.
constexpr int knob1 = 10;
constexpr int knob2 = 11;

// The cell's preset with one byte changed far enough to count as an edit.
HxMidiData edit(const TableWithStack& t, int preset, int offset, int step = 1)
{
    const HxMidiData md = t.at(preset);
    // The mask keeps the byte within 7 bits: 110 + 30 gives 140, which wraps to 12. The change
    // starts from the table's current value, so two edits of the same byte in a row move it by 60
    // and not by 30.
    return withByte(t.desc, md, offset, (md.at(offset) + 30 * step) & 0x7F);
}

// With the defaults the entry stands for a preset from outside the table. A drag inside the table
// needs both a source index and the table's own model as the source object.
HxPresetEntry entryFor(const HxMidiData& preset, int destination, int source = -1,
                       const QObject* from = nullptr, int copy = 1)
{
    HxPresetEntry e;
    e.presets = {preset};
    e.preset = preset;
    e.destinationIndex = destination;
    e.sourceIndex = source;
    e.sourceObject = from;
    e.copy = copy;
    return e;
}

const QString errors = QStringLiteral("hxlib_errors");

} // namespace

// Rename: one step per series of renames of one cell, for a table of two and
// of three presets per bank.
class RenameCommand : public ::testing::TestWithParam<std::pair<int, const char*>>
{};

// The merged step takes its text from the last rename, but undoing it returns to the name from
// before the first one.
TEST_P(RenameCommand, RenamesOfOneCellMerge)
{
    TableWithStack t(GetParam().first);
    const QString location = QString::fromLatin1(GetParam().second);
    const QModelIndex cell = t.cell(8);
    QSignalSpy dirty(t.model.get(), &HxPresetDataModel::dirty);

    ASSERT_TRUE(t.model->setData(cell, QStringLiteral("first"), Qt::EditRole));
    ASSERT_TRUE(t.model->setData(cell, QStringLiteral("second"), Qt::EditRole));
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("Rename %1 to SECOND").arg(location));
    EXPECT_EQ(t.model->data(cell).toString(), QStringLiteral("SECOND"));
    EXPECT_TRUE(t.model->isPresetModified(8));
    EXPECT_TRUE(t.desc.presetName(t.at(8)) == QStringLiteral("SECOND"));
    // Just a lower bound, as the number of announcements is not fixed here; the value of the last
    // one is.
    EXPECT_TRUE(dirty.count() >= 2);
    EXPECT_TRUE(dirty.last().at(0).toBool());

    t.stack.undo();
    // The name is neither FIRST nor SECOND: the merged step kept the preset from before the
    // series.
    EXPECT_EQ(t.model->data(cell).toString(), QStringLiteral("PRESET 8"));
    EXPECT_FALSE(dirty.last().at(0).toBool());
    t.stack.redo();
    EXPECT_EQ(t.model->data(cell).toString(), QStringLiteral("SECOND"));

    // Another cell starts a step of its own.
    t.model->setData(t.cell(9), QStringLiteral("third"), Qt::EditRole);
    EXPECT_EQ(t.stack.count(), 2);
    EXPECT_TRUE(t.undoneToClean());
}

// Cell 8 lies in bank 4 with two presets per bank (8 = 4 * 2 + 0, so 4-A) and in bank 2 with three
// (8 = 2 * 3 + 2, so 2-C).
INSTANTIATE_TEST_SUITE_P(Tables, RenameCommand,
                         ::testing::Values(std::make_pair(2, "4-A"), std::make_pair(3, "2-C")));

TEST(RenamePresetCommand, RefusedNameLeavesTheCell)
{
    TableWithStack t(3);
    LogCapture log;
    // Upper-cased but not 7-bit: the preset record refuses it.
    ASSERT_TRUE(t.model->setData(t.cell(4), QStringLiteral("caf\u00e9"), Qt::EditRole));
    // The true from setData means that a command was made, not that the name was taken. The step
    // stays on the stack although it changed nothing.
    EXPECT_EQ(t.stack.count(), 1);
    EXPECT_TRUE(log.hasStart(QStringLiteral("hxlib_dbg"), QStringLiteral("Invalid Name")));
    EXPECT_EQ(t.at(4), t.original.at(4));
    EXPECT_TRUE(t.undoneToClean());
}

TEST(ChangePresetCommand, ChangesOfOneParameterMerge)
{
    TableWithStack t(3);
    // changeFocusedPreset has no cell argument, so the focus decides which preset it changes.
    t.model->setFocusedIndex(t.cell(8));

    t.model->changeFocusedPreset(edit(t, 8, knob1));
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("Preset Change (2-C) DECAY 10"));
    // Another move of the same knob, starting from the value the first one left. It joins the
    // existing step.
    t.model->changeFocusedPreset(edit(t, 8, knob1));
    EXPECT_EQ(t.stack.count(), 1);
    // Kept to check below that undoing the knob-2 step stops here and does not also take back the
    // merged knob-1 changes.
    const HxMidiData twice = t.at(8);

    {
        LogCapture log;
        t.model->changeFocusedPreset(edit(t, 8, knob2));
        EXPECT_EQ(t.stack.count(), 2);
        EXPECT_TRUE(
            log.lines().contains(QStringLiteral("hxlib_dbg:Will not merge change: 11 != 10")))
            << log.lines().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(t.stack.text(1), QStringLiteral("Preset Change (2-C) MIX 11"));
    }

    // With the knob-2 change undone, the knob-1 step takes the next knob-2
    // change and no longer a knob-1 change.
    t.stack.undo();
    EXPECT_EQ(t.at(8), twice);
    // The stack drops the undone step before it takes a new one. The new change then merges into
    // the knob-1 step, so the count falls from 2 to 1.
    t.model->changeFocusedPreset(edit(t, 8, knob2));
    EXPECT_EQ(t.stack.count(), 1);
    t.model->changeFocusedPreset(edit(t, 8, knob1));
    EXPECT_EQ(t.stack.count(), 2);
    const HxMidiData last = t.at(8);

    // Two undos cover all the changes, the merged ones included, and two redos must bring back
    // exactly the last state.
    t.stack.undo();
    t.stack.undo();
    EXPECT_EQ(t.at(8), t.original.at(8));
    t.stack.redo();
    t.stack.redo();
    EXPECT_EQ(t.at(8), last);
    EXPECT_TRUE(t.undoneToClean());
}

TEST(ChangePresetCommand, FocusedPresetIsAnnouncedOnUndoAndRedoOnly)
{
    TableWithStack t(3);
    t.model->setFocusedIndex(t.cell(20));
    QSignalSpy focused(t.model.get(), &HxPresetDataModel::focusedItemChanged);
    const HxMidiData changed = edit(t, 20, 30);

    t.model->changeFocusedPreset(changed);
    // The table already holds the change, but the signal for the focused preset stays silent on
    // the first run of the command.
    EXPECT_EQ(focused.count(), 0);
    EXPECT_EQ(t.at(20), changed);
    EXPECT_TRUE(t.model->isDirty());

    t.stack.undo();
    ASSERT_EQ(focused.count(), 1);
    // The signal carries the preset the table holds after the undo, so a listener need not ask the
    // model for it.
    EXPECT_EQ(focused.at(0).at(0).value<HxMidiData>(), t.original.at(20));
    EXPECT_TRUE(focused.at(0).at(1).toBool());
    EXPECT_FALSE(t.model->isDirty());

    t.stack.redo();
    ASSERT_EQ(focused.count(), 2);
    EXPECT_EQ(focused.at(1).at(0).value<HxMidiData>(), changed);
    EXPECT_TRUE(focused.at(1).at(1).toBool());
    EXPECT_TRUE(t.undoneToClean());
}

// Sending the preset the cell already holds still makes a step. No byte differs, so there is no
// parameter to name: the text stays at Modified and the id at unknownParameter.
TEST(ChangePresetCommand, UnchangedPresetKeepsModified)
{
    TableWithStack t(3);
    t.model->setFocusedIndex(t.cell(2));
    t.model->changeFocusedPreset(t.at(2));
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("Modified"));
    // The cast holds because the one command on the stack came from changeFocusedPreset.
    const auto* cmd = static_cast<const ChangePresetCommand*>(t.stack.command(0));
    EXPECT_EQ(cmd->parameterId(), ChangePresetCommand::unknownParameter);
    EXPECT_FALSE(t.model->isDirty());
}

// The edit buffer never puts an empty or foreign preset into the table.
TEST(ChangePresetCommand, UnfitPresetsMakeNoCommand)
{
    TableWithStack t(3);
    const HxPresetDescription drevon = descriptionOf(1);
    HxMidiData badSum = edit(t, 5, knob1);
    // Alters byte 648 alone, so the checksum no longer fits the rest. The mask keeps the byte
    // within 7 bits, which leaves the sum as the one fault.
    badSum[648] = static_cast<quint8>((badSum.at(648) + 1) & 0x7F);
    HxMidiData cut = edit(t, 5, knob1);
    // One byte short of a whole preset of 650 bytes.
    cut.setBytes(cut.bytes().left(649));
    const HxMidiData unfit[] = {HxMidiData(), makePreset(drevon, 5), badSum, cut};

    t.model->changeFocusedPreset(edit(t, 5, knob1)); // no focused cell yet
    EXPECT_EQ(t.stack.count(), 0);
    t.model->setFocusedIndex(t.cell(5));
    // Each refusal has to leave an error in the log, as changeFocusedPreset returns nothing that a
    // caller could check.
    for (const HxMidiData& md : unfit) {
        LogCapture log;
        t.model->changeFocusedPreset(md);
        EXPECT_TRUE(log.hasStart(errors, QString())) << md.size();
    }
    EXPECT_EQ(t.stack.count(), 0);
    EXPECT_EQ(t.model->allPresets(), t.original);
}

TEST(ChangePresetsCommand, ManyPresetsInOneStep)
{
    TableWithStack t(3);
    HxPresetDataLocations locations;
    // The first, a middle and the last preset of the table, changed at offsets 26, 32 and 37. The
    // indexes rise, so the list can be compared directly with changedPresets.
    for (const int i : {0, 150, 299}) {
        locations.presets << edit(t, i, 26 + i % 16);
        locations.indexes << t.cell(i);
    }
    t.model->changePresets(locations);
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("Change 3 Presets"));
    EXPECT_EQ(t.model->changedPresets(), locations.presets);

    // Steps of several presets never merge.
    t.model->changePresets(locations);
    EXPECT_EQ(t.stack.count(), 2);
    t.stack.undo();
    t.stack.undo();
    EXPECT_EQ(t.model->allPresets(), t.original);
    // One redo is enough to show the changes, because both steps write the same presets.
    t.stack.redo();
    EXPECT_EQ(t.model->changedPresets(), locations.presets);
    EXPECT_TRUE(t.undoneToClean());

    // Without locations no step is made, not even an empty one.
    t.model->changePresets(HxPresetDataLocations());
    EXPECT_EQ(t.stack.count(), 2);
}

TEST(ChangePresetsCommand, UnfitLocationsAreSkipped)
{
    TableWithStack t(3);
    HxPresetDataLocations locations;
    // Five presets meet four indexes. The first pair is sound; the second preset is empty, the
    // third is of another product, the fourth has an invalid index and the fifth has no index at
    // all. One child command remains.
    locations.presets << edit(t, 1, 30) << HxMidiData() << makePreset(descriptionOf(2), 2)
                      << edit(t, 3, 30) << edit(t, 4, 30);
    locations.indexes << t.cell(1) << t.cell(2) << t.cell(2) << QModelIndex();
    t.model->changePresets(locations);
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.command(0)->childCount(), 1);
    EXPECT_EQ(t.model->changedPresets(), HxMidiDataList_t{locations.presets.at(0)});

    // When nothing usable is left the stack gets no step, unlike a drop, which leaves an empty
    // one.
    HxPresetDataLocations none;
    none.presets << HxMidiData();
    none.indexes << t.cell(1);
    t.model->changePresets(none);
    EXPECT_EQ(t.stack.count(), 1);
    EXPECT_TRUE(t.undoneToClean());
}

TEST(InsertCommand, InsertShiftsTheRestAndUndoBringsTheLastBack)
{
    struct Case
    {
        int product;
        int at;
    };
    // Inserts in the middle of tables with two and three presets per bank, then at the first and
    // the last cell. At 299 nothing is left to shift, and the new preset takes the place of the
    // last one.
    for (const Case c : {Case{2, 10}, Case{3, 10}, Case{3, 0}, Case{3, 299}}) {
        TableWithStack t(c.product);
        const int count = t.original.size();
        // Numbered 77 on purpose: the insert has to renumber it to the cell it lands in.
        const HxMidiData incoming = makePreset(t.desc, 77, QStringLiteral("INCOMING"));
        QSignalSpy dirty(t.model.get(), &HxPresetDataModel::dirty);

        ASSERT_TRUE(t.model->makeDropCommand({entryFor(incoming, c.at)}, true, QString()));
        ASSERT_EQ(t.stack.count(), 1);
        EXPECT_EQ(t.stack.text(0), QStringLiteral("Insert Presets"));
        EXPECT_EQ(t.at(c.at), t.desc.withPresetNumber(incoming, c.at));
        // Each later cell holds its former neighbour with the number raised by one. With an insert
        // at 10, cell 11 has the old preset 10, numbered 11, and the old last preset has left the
        // table.
        for (int i = c.at + 1; i < count; ++i) {
            ASSERT_EQ(t.at(i), t.desc.withPresetNumber(t.original.at(i - 1), i)) << i;
        }
        for (int i = 0; i < c.at; ++i) {
            ASSERT_EQ(t.at(i), t.original.at(i)) << i;
        }
        // One announcement for the whole insert, however many presets it moved.
        ASSERT_EQ(dirty.count(), 1);
        EXPECT_TRUE(dirty.last().at(0).toBool());

        t.stack.undo();
        // The preset pushed off the end has to be back as well, so the step must keep it.
        EXPECT_EQ(t.model->allPresets(), t.original);
        ASSERT_EQ(dirty.count(), 2);
        EXPECT_FALSE(dirty.last().at(0).toBool());
        t.stack.redo();
        EXPECT_EQ(t.at(c.at), t.desc.withPresetNumber(incoming, c.at));

        // Drops are steps of their own.
        t.model->makeDropCommand({entryFor(incoming, c.at)}, true, QString());
        EXPECT_EQ(t.stack.count(), 2);
        EXPECT_TRUE(t.undoneToClean()) << c.product << " " << c.at;
    }
}

TEST(ReplaceCommand, ReplaceExchangesWithTheTable)
{
    TableWithStack t(3);
    const HxMidiData incoming = makePreset(t.desc, 3, QStringLiteral("INCOMING"));
    // The focus is on the target cell, so the exchange must also announce the new focused preset.
    t.model->setFocusedIndex(t.cell(120));
    QSignalSpy focused(t.model.get(), &HxPresetDataModel::focusedItemChanged);

    ASSERT_TRUE(t.model->makeDropCommand({entryFor(incoming, 120)}, false, QString()));
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("Replace Preset"));
    EXPECT_EQ(t.at(120), t.desc.withPresetNumber(incoming, 120));
    EXPECT_EQ(t.model->changedPresets().size(), 1);
    // Unlike a change through changeFocusedPreset, a replacement is announced on its first run
    // too.
    ASSERT_EQ(focused.count(), 1);
    EXPECT_EQ(focused.last().at(0).value<HxMidiData>(), t.at(120));

    t.stack.undo();
    EXPECT_EQ(t.at(120), t.original.at(120));
    EXPECT_EQ(focused.last().at(0).value<HxMidiData>(), t.original.at(120));
    t.stack.redo();
    EXPECT_EQ(t.at(120), t.desc.withPresetNumber(incoming, 120));

    // A text that is passed in takes the place of the default one. Cell 121 is 40-B, as 121 = 40 *
    // 3 + 1.
    t.model->makeReplaceCommand(entryFor(incoming, 121), QStringLiteral("Saved 40-B"));
    ASSERT_EQ(t.stack.count(), 2);
    EXPECT_EQ(t.stack.text(1), QStringLiteral("Saved 40-B"));
    EXPECT_EQ(t.at(121), t.desc.withPresetNumber(incoming, 121));
    t.model->makeDropCommand({entryFor(incoming, 122)}, false, QStringLiteral("Restore x.syx"));
    EXPECT_EQ(t.stack.text(2), QStringLiteral("Restore x.syx"));
    EXPECT_TRUE(t.undoneToClean());
}

// Dropping a preset onto its own cell makes a step, but running, undoing and redoing it must not
// make the views repaint.
TEST(ReplaceCommand, IdenticalPresetChangesNothing)
{
    TableWithStack t(3);
    QSignalSpy changed(t.model.get(), &HxPresetDataModel::dataChanged);
    t.model->makeDropCommand({entryFor(t.at(42), 42)}, false, QString());
    ASSERT_EQ(t.stack.count(), 1);
    t.stack.undo();
    t.stack.redo();
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(t.model->allPresets(), t.original);
}

// Replacements and inserts take only whole presets of the table's product,
// at a preset of the table.
TEST(ReplaceCommand, UnfitEntriesAreRefused)
{
    TableWithStack t(3);
    const HxMidiData good = makePreset(t.desc, 0, QStringLiteral("GOOD"));
    HxMidiData badSum = good;
    badSum[100] = 0x01;
    // The first three entries have an unfit preset and a good cell, the last three a good preset
    // and no such cell. 300 is the first index past this table.
    const HxPresetEntry unfit[] = {
        entryFor(HxMidiData(), 5), entryFor(makePreset(descriptionOf(1), 5), 5),
        entryFor(badSum, 5),       entryFor(good, 300),
        entryFor(good, -1),        entryFor(good, 1000),
    };
    for (const HxPresetEntry& e : unfit) {
        // The two ways in refuse differently: makeReplaceCommand returns false, while
        // makeDropCommand returns true and leaves a step without children.
        EXPECT_FALSE(t.model->makeReplaceCommand(e, QStringLiteral("Saved"))) << e.destinationIndex;
        for (const bool insert : {false, true}) {
            ASSERT_TRUE(t.model->makeDropCommand({e}, insert, QString()));
            EXPECT_EQ(t.stack.command(t.stack.count() - 1)->childCount(), 0);
        }
    }
    EXPECT_EQ(t.model->allPresets(), t.original);
    EXPECT_FALSE(t.model->isDirty());

    // Direct runs of the operations are refused the same way.
    bool inserted = true;
    EXPECT_TRUE(t.model->insertEntry(entryFor(badSum, 5), &inserted).isEmpty());
    EXPECT_FALSE(inserted);
    EXPECT_TRUE(t.model->exchangeEntry(entryFor(HxMidiData(), 5)).isEmpty());
    EXPECT_TRUE(t.model->replacePresetAt(t.cell(5), HxMidiData(), true).isEmpty());
    EXPECT_EQ(t.model->allPresets(), t.original);
}

TEST(SwapCommand, DragInsideTheTableSwaps)
{
    TableWithStack t(2);
    t.model->setFocusedIndex(t.cell(3));
    QSignalSpy focused(t.model.get(), &HxPresetDataModel::focusedItemChanged);
    // The source object is the table's own model, which makes this drop a swap and not a
    // replacement.
    const HxPresetEntry drag = entryFor(t.at(3), 7, 3, t.model.get());

    ASSERT_TRUE(t.model->makeDropCommand({drag}, false, QString()));
    ASSERT_EQ(t.stack.count(), 1);
    // With two presets per bank, 3 is 1-B and 7 is 3-B.
    EXPECT_EQ(t.stack.text(0), QStringLiteral("SWAP 1-B with 3-B"));
    // Both presets take the number of the cell they move to, so neither is a plain copy of the
    // original.
    EXPECT_EQ(t.at(7), t.desc.withPresetNumber(t.original.at(3), 7));
    EXPECT_EQ(t.at(3), t.desc.withPresetNumber(t.original.at(7), 3));
    // The focus follows the dragged preset.
    EXPECT_EQ(t.model->focusedIndex(), t.cell(7));
    ASSERT_EQ(focused.count(), 1);
    EXPECT_EQ(focused.last().at(0).value<HxMidiData>(), t.at(7));

    t.stack.undo();
    EXPECT_EQ(t.model->allPresets(), t.original);
    t.stack.redo();
    EXPECT_EQ(t.at(7), t.desc.withPresetNumber(t.original.at(3), 7));
    EXPECT_TRUE(t.undoneToClean());
}

TEST(SwapCommand, OnTheOstrelTable)
{
    TableWithStack t(3);
    // A drag inside the table swaps; a move from elsewhere replaces, as its
    // source index names a preset of another table.
    const HxPresetEntry own = entryFor(t.at(0), 299, 0, t.model.get());
    const HxMidiData foreign = makePreset(t.desc, 10, QStringLiteral("FOREIGN"));
    // Source index 10 without the table as source object: cell 10 of this table must stay as it
    // is.
    const HxPresetEntry moved = entryFor(foreign, 20, 10, nullptr, 0);
    ASSERT_TRUE(t.model->makeDropCommand({moved, own}, false, QString()));
    ASSERT_EQ(t.stack.count(), 1);
    // One drop, one step: both entries run as children and are undone together.
    EXPECT_EQ(t.stack.command(0)->childCount(), 2);
    EXPECT_EQ(t.stack.text(0), QStringLiteral("SWAP 0-A with 99-C"));
    EXPECT_EQ(t.at(299), t.desc.withPresetNumber(t.original.at(0), 299));
    EXPECT_EQ(t.at(20), t.desc.withPresetNumber(foreign, 20));
    EXPECT_EQ(t.at(10), t.original.at(10));
    // The swap changes cells 0 and 299, the replacement changes cell 20.
    EXPECT_EQ(t.model->changedPresets().size(), 3);

    t.stack.undo();
    EXPECT_EQ(t.model->allPresets(), t.original);
    t.stack.redo();
    // Shift held over its own table still swaps.
    t.model->makeDropCommand({own}, true, QString());
    EXPECT_EQ(t.stack.count(), 2);
    EXPECT_EQ(t.stack.text(1), QStringLiteral("SWAP 0-A with 99-C"));
    // Swapping the same two cells a second time puts both presets back where they began.
    EXPECT_EQ(t.at(0), t.original.at(0));
    EXPECT_TRUE(t.undoneToClean());

    // A swap with a source outside the table is skipped.
    t.model->makeDropCommand(
        {entryFor(t.at(0), 5, 300, t.model.get()), entryFor(t.at(0), 5, -1, t.model.get())}, false,
        QString());
    // 300 lies just past the table and -1 before it. Both entries are skipped, which leaves a step
    // without children.
    EXPECT_EQ(t.stack.command(t.stack.count() - 1)->childCount(), 0);
    EXPECT_EQ(t.model->allPresets(), t.original);
}

TEST(DropCommand, EntryListsAndTexts)
{
    TableWithStack t(3);
    // An empty list is refused outright, with false and no step. A list whose entries all turn out
    // unusable is accepted and gives an empty step.
    EXPECT_FALSE(t.model->makeDropCommand({}, false, QString()));
    EXPECT_EQ(t.stack.count(), 0);

    // Entries that all point outside give an empty step.
    const HxMidiData p = makePreset(t.desc, 1, QStringLiteral("P"));
    EXPECT_TRUE(t.model->makeDropCommand({entryFor(p, -1), entryFor(p, 300)}, false, QString()));
    ASSERT_EQ(t.stack.count(), 1);
    EXPECT_EQ(t.stack.command(0)->childCount(), 0);
    EXPECT_EQ(t.stack.text(0), QString());

    // The step shows the text of its last usable entry.
    t.model->makeDropCommand(
        {entryFor(t.at(1), 2, 1, t.model.get()), entryFor(p, 3), entryFor(p, 300)}, false,
        QString());
    EXPECT_EQ(t.stack.count(), 2);
    EXPECT_EQ(t.stack.text(1), QStringLiteral("Replace Preset"));
    // The swap and the replacement count, the entry for cell 300 does not. The replacement is the
    // last one that counts, so the step has its text.
    EXPECT_EQ(t.stack.command(1)->childCount(), 2);
    EXPECT_TRUE(t.undoneToClean());
}

TEST(HxUndoItem, DefaultsAndMetaTypes)
{
    // Times taken before and after the construction enclose the default time, which shows that it
    // is set when the item is made.
    const QDateTime before = QDateTime::currentDateTime();
    const HxUndoItem item;
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(item.name, QStringLiteral("FOO"));
    EXPECT_TRUE(item.presets.isEmpty());
    EXPECT_TRUE(item.text.isEmpty());
    EXPECT_EQ(item.number, 0);
    EXPECT_FALSE(item.value.isValid());
    EXPECT_GE(item.time, before);
    EXPECT_LE(item.time, after);

    // A queued connection copies its arguments, which needs their types to be known to the meta
    // type system at run time.
    HxUndoItem::registerMetaTypes();
    EXPECT_EQ(QMetaType::type("HxUndoItem"), qMetaTypeId<HxUndoItem>());
    EXPECT_EQ(QMetaType::type("HxUndoItemList_t"), qMetaTypeId<HxUndoItemList_t>());

    // The declared signal carries the list across a queued connection.
    HxPresetDataModel model;
    HxUndoItemList_t received;
    QObject::connect(
        &model, &HxPresetDataModel::updateUndo, &model,
        [&](const HxUndoItemList_t& list) { received = list; }, Qt::QueuedConnection);
    HxUndoItem sent;
    sent.text = QStringLiteral("t");
    emit model.updateUndo({sent});
    // The queued call waits in the event queue, so the list arrives no sooner than here.
    QCoreApplication::processEvents();
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received.first().text, QStringLiteral("t"));
}
