/*
 * Drives an editor through its messages in both directions and checks the table, the panel and the
 * controls. What the editor sends is collected in t.sent for MIDI and in t.batches for batch
 * requests, while answers are fed in by hand through batchResponce and midiIn. A long operation
 * follows a fixed course: readAllPresets or writePresets makes the editor busy, progress replies
 * leave it busy, and a closing reply makes it ready again. The later tests check that edits are
 * refused in between, and that written presets lose their changed mark only under the right
 * conditions.
 */
#include "connection/HxBatch.h"
#include "devices/HxDeviceBase.h"
#include "panel/HxDispItem.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QLabel>
#include <QMimeData>
#include <QTimer>
#include <QUndoStack>

#include <functional>
#include <memory>

namespace {

// A whole table of the pedal's presets, as a full read delivers it.
HxMidiDataList_t tableOf(const EditorUnderTest& source)
{
    return source.model()->allPresets();
}

// Builds an answer as the editor receives it: the operation and status come first, and the presets
// or values that belong to them follow.
HxMidiDataList_t reply(HxBatchOps op, HxBatchStatus status, const HxMidiDataList_t& rest = {})
{
    return HxMidiDataList_t{makeBatchStatusMsg(op, status)} + rest;
}

HxMidiDataList_t replyWithValue(HxBatchOps op, HxBatchStatus status, quint32 value,
                                const HxMidiDataList_t& rest = {})
{
    return HxMidiDataList_t{makeBatchStatusValueMsg(op, status, value)} + rest;
}

bool isBusy(const EditorUnderTest& t)
{
    return !t.view()->isEnabled() && !t.editor->readAction()->isEnabled() &&
           !t.editor->saveAction()->isEnabled() && !t.editor->isProgramChangeGateOpen();
}

// The save action is left out on purpose of this check, because a ready editor may or may not have
// changes to write.
bool isReady(const EditorUnderTest& t)
{
    return t.view()->isEnabled() && t.editor->readAction()->isEnabled() &&
           t.editor->isProgramChangeGateOpen();
}

// An online Drevon editor whose table was filled by a first read.
struct OnlineDrevon
{
    // A second editor on the same kind of connection supplies the preset table that the replies
    // deliver. It also stays unchanged, so tests can compare against it.
    EditorUnderTest bank{editorConnection(1, false)};
    EditorUnderTest t{editorConnection(1, true, 2)};

    OnlineDrevon()
    {
        t.editor->batchResponce(
            replyWithValue(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0, tableOf(bank)));
        // Whatever was sent during setup and the first read is dropped, so tests can count
        // messages from zero.
        t.sent.clear();
        t.batches.clear();
    }
};

} // namespace

TEST(HxMdiEditorMessaging, RequestsCarryTheirOperationsAndValues)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    EXPECT_EQ(t.editor->saveAction()->text(), QStringLiteral("WRITE"));
    EXPECT_TRUE(t.editor->readAction()->isVisible());

    t.editor->readAllPresets();
    t.editor->fetchPreset(-1);
    t.editor->fetchPreset(17);
    t.editor->setSafeMode();
    ASSERT_EQ(t.batches.size(), 4);
    EXPECT_EQ(t.batches.at(0), (HxMidiDataList_t{makeBatchMsg(HxBatchOps::FetchPresets),
                                                 makeBatchValueMsg(0), makeBatchValueMsg(200)}));
    // Presets are numbered 0 to 199, and -1 is turned into 200, one past the last of them. This is
    // the number an edit-buffer write uses as well. The second value is the count, here 1.
    EXPECT_EQ(t.batches.at(1), (HxMidiDataList_t{makeBatchMsg(HxBatchOps::FetchOnePreset),
                                                 makeBatchValueMsg(200), makeBatchValueMsg(1)}));
    EXPECT_EQ(batchArgValue(t.batches.at(2).at(1), -1), 17);
    EXPECT_EQ(t.batches.at(3), (HxMidiDataList_t{makeBatchMsg(HxBatchOps::SetThrottle),
                                                 makeBatchValueMsg(t.editor->connection().id())}));
}

TEST(HxMdiEditorMessaging, ProgramChangeAndEditBufferBytes)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    // Preset 130 on channel 3: bank 1, program 2.
    t.select(65, 0);
    ASSERT_EQ(t.sent.size(), 2);
    EXPECT_EQ(t.sent.at(0).toHexString(' '), QStringLiteral("B2 00 01"));
    EXPECT_EQ(t.sent.at(1).toHexString(' '), QStringLiteral("C2 02"));

    // An edit-buffer write of a preset with opcode 65 goes out as 62 at number 200.
    t.sent.clear();
    HxMidiData preset = t.model()->allPresets().at(130);
    preset[6] = 0x65;
    t.editor->sendEditBuffer(preset);
    ASSERT_EQ(t.sent.size(), 1);
    // Bytes 6 to 8 are the opcode and the preset number in two 7-bit halves: 0x01 * 128 + 0x48 =
    // 128 + 72 = 200. Everything from byte 9 on must leave unchanged.
    EXPECT_EQ(t.sent.first().toHexString(' ', 6, 3), QStringLiteral("62 01 48"));
    EXPECT_EQ(t.sent.first().mid(9), preset.mid(9));
    // Each write puts the display restore further off; its firing resets it.
    EXPECT_TRUE(t.editor->isDisplayRestorePending());
    EXPECT_EQ(t.editor->displayRestoreInterval(), 800 + 600);
    t.sent.clear();
    // The timeout is called directly instead of waiting for the timer to fire.
    t.editor->restoreHWDisplayTimeout();
    EXPECT_EQ(t.editor->displayRestoreInterval(), 600);
    ASSERT_EQ(t.sent.size(), 1);
    EXPECT_EQ(t.sent.first().toHexString(' '), QStringLiteral("F0 00 01 55 12 01 26 F7"));
}

TEST(HxMdiEditorMessaging, EveryDataByteOnTheWireIsSevenBit)
{
    PanelRig rig;
    HxMultiDev* panel = rig.open(editorConnection(3, true));
    ASSERT_NE(panel, nullptr);
    EditorUnderTest t(editorConnection(3, true), panel);
    // The first and last bytes are the F0 and F7 frame, so the loop covers those in between. A set
    // high bit there would read as a MIDI status byte and break up the message.
    const auto dataBytesAre7Bit = [](const HxMidiData& md) {
        for (int i = 1; i + 1 < md.size(); ++i) {
            if (md.at(i) & 0x80) {
                return false;
            }
        }
        return md.at(0) == 0xF0 && md.at(md.size() - 1) == 0xF7;
    };

    struct Case
    {
        uint8_t op, p0, p1, p2;
        const char* expected;
    };
    // A parameter of 255 ends the list, so the ones after it are dropped even when they are valid,
    // as the 0x42 in the first row. Other values lose their high bit: 0xA4 becomes 24, 0xC1
    // becomes 41 and 0xFE becomes 7E.
    const Case cases[] = {
        {0x24, 0x41, 255, 0x42, "F0 00 01 55 12 03 24 41 F7"},
        {0x24, 255, 0x41, 0x42, "F0 00 01 55 12 03 24 F7"},
        {0x10, 0x01, 0x02, 0x03, "F0 00 01 55 12 03 10 01 02 03 F7"},
        {0xA4, 0xC1, 0xFE, 255, "F0 00 01 55 12 03 24 41 7E F7"},
    };
    for (const Case& c : cases) {
        t.sent.clear();
        t.editor->sendSysex(c.op, c.p0, c.p1, c.p2);
        ASSERT_EQ(t.sent.size(), 1);
        EXPECT_EQ(t.sent.first().toHexString(' '), QLatin1String(c.expected));
    }

    t.sent.clear();
    t.editor->writeLEDDisplay(QStringLiteral("Grüß€ ok"), 0);
    ASSERT_EQ(t.sent.size(), 1);
    EXPECT_TRUE(dataBytesAre7Bit(t.sent.first()));
    // One byte per character, a blank for what the display cannot show.
    EXPECT_EQ(t.sent.first().mid(7, 8), QByteArray("Gr    ok"));

    t.sent.clear();
    // Both data bytes are masked to seven bits, so 0x85 becomes 05. Here 0xFF is an ordinary value
    // that becomes 7F, not an end mark as in sendSysex.
    t.editor->sendCC(0x85, 0xFF);
    ASSERT_EQ(t.sent.size(), 1);
    EXPECT_EQ(t.sent.first().toHexString(' '), QStringLiteral("B0 05 7F"));
}

TEST(HxMdiEditorMessaging, FindThePedalAnimatesPanelAndDisplay)
{
    PanelRig rig;
    HxMultiDev* panel = rig.open(editorConnection(1, true));
    // The frames are drawn on a second panel first, which gives the glyph codes to expect without
    // touching the display being tested.
    HxMultiDev* reference = rig.open(editorConnection(1, true));
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(reference, nullptr);
    EditorUnderTest t(editorConnection(1, true), panel);
    const char* frames[] = {"*    *", " *  * ", "  **  ", " *  * ", "*    *"};
    QList<HxGlyphCodes> expected;
    for (const char* frame : frames) {
        reference->setDisp(frame);
        expected << reference->display()->shownCodes();
    }
    // The editor's deferred setup changes the display first.
    processEventsUntil([] { return false; }, 300);
    panel->setDisp("TAPE 1");
    const HxGlyphCodes before = panel->display()->shownCodes();

    // What the panel shows each time the animation lets events run.
    QList<HxGlyphCodes> shown;
    QTimer watch;
    // A timer with interval 0 fires whenever the event loop gets to run, so it samples the display
    // during the animation, although idPanelAndHardware does not return until the end.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const HxGlyphCodes& now = panel->display()->shownCodes();
        // Anything that is not one of the frames, such as the restored text, is left out. The
        // comparison below still checks order and repeats, since the last two frames equal the
        // first two in reverse.
        if (expected.contains(now)) {
            shown << now;
        }
    });
    watch.start();
    t.sent.clear();
    t.editor->idPanelAndHardware();
    watch.stop();
    EXPECT_EQ(shown, expected);
    // What the panel showed before comes back.
    EXPECT_EQ(panel->display()->shownCodes(), before);
    QStringList display;
    for (const HxMidiData& md : t.sent) {
        if (md.matchesAnchored("F0 00 01 55 12 01") && (md.at(6) == 0x24 || md.at(6) == 0x26)) {
            display << md.toHexString(' ');
        }
    }
    // Five frames with opcode 24 and one closing message with opcode 26 make six. The third frame
    // is two blanks, two asterisks and two blanks, hence 20 20 2A 2A 20 20.
    ASSERT_EQ(display.size(), 6);
    EXPECT_EQ(display.at(2), QStringLiteral("F0 00 01 55 12 01 24 20 20 2A 2A 20 20 F7"));
    EXPECT_EQ(display.last(), QStringLiteral("F0 00 01 55 12 01 26 F7"));
}

TEST(HxMdiEditorMessaging, DeviceLinkAsksForTheGlobalSettings)
{
    PanelRig rig;
    HxMultiDev* panel = rig.open(editorConnection(2, true));
    ASSERT_NE(panel, nullptr);
    EditorUnderTest t(editorConnection(2, true), panel);
    t.sent.clear();
    t.editor->initDeviceLink();
    // The list must not be empty before last() is called on it, so this check has to stop the
    // test.
    ASSERT_FALSE(t.sent.isEmpty());
    EXPECT_EQ(t.sent.last().toHexString(' '), QStringLiteral("F0 00 01 55 12 02 6B 7F 00 F7"));
    // The deferred setup shows the deep-edit panels.
    EXPECT_TRUE(processEventsUntil([panel] { return panel->isExpanded(); }));
}

TEST(HxMdiEditorMessaging, BusyWhileAReadOrWriteRunsAndReadyWhenItEnds)
{
    struct Case
    {
        const char* name;
        bool write;
        HxMidiDataList_t end;
    };
    // A read can end through ChangedPresetsDone, FetchDone or BatchBusy, a write through
    // WriteResult. Failures, cancellations and timeouts have to free the editor just as success
    // does, or it would stay locked.
    const Case cases[] = {
        {"read from backup", false,
         replyWithValue(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0)},
        {"read failed", false, reply(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Failed)},
        {"read nothing to do", false,
         reply(HxBatchOps::ChangedPresetsDone, HxBatchStatus::NothingToDo)},
        {"read done", false, reply(HxBatchOps::FetchDone, HxBatchStatus::Done)},
        {"read cancelled", false, reply(HxBatchOps::FetchDone, HxBatchStatus::Cancelled)},
        {"read timed out", false, reply(HxBatchOps::FetchDone, HxBatchStatus::TimedOut)},
        {"worker busy", false, {makeBatchMsg(HxBatchOps::BatchBusy)}},
        {"write done", true, reply(HxBatchOps::WriteResult, HxBatchStatus::Done)},
        {"write timed out", true, reply(HxBatchOps::WriteResult, HxBatchStatus::TimedOut)},
        {"write cancelled", true, reply(HxBatchOps::WriteResult, HxBatchStatus::Cancelled)},
        {"write not ready", true, reply(HxBatchOps::WriteResult, HxBatchStatus::NotReady)},
        {"write failed", true, reply(HxBatchOps::WriteResult, HxBatchStatus::Failed)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnlineDrevon o;
        EditorUnderTest& t = o.t;
        HxMidiDataList_t end = c.end;
        // The case table is built before any bank exists, so the presets are added here, to a copy
        // of the case. Just the ChangedPresetsDone reply whose byte 7 is 1 gets them; the failed
        // and nothing-to-do replies stay bare.
        if (end.first().at(6) == quint8(HxBatchOps::ChangedPresetsDone) && end.first().at(7) == 1) {
            end << tableOf(o.bank);
        }
        if (c.write) {
            // A write needs a changed preset to send. Copying row 0, column 1 to row 4, column 0
            // puts preset 1 at number 8.
            t.selectCells({{0, 1}});
            t.editor->copy();
            t.selectCells({{4, 0}});
            t.editor->paste();
            t.editor->writePresets();
        } else {
            t.editor->readAllPresets();
        }
        EXPECT_TRUE(isBusy(t));
        // Progress leaves it busy.
        t.editor->batchResponce({makeBatchMsg(HxBatchOps::ChangedPresetsProgress),
                                 makeBatchTextMsg(QStringLiteral("Looking")), makeBatchValueMsg(1),
                                 makeBatchValueMsg(4)});
        EXPECT_TRUE(isBusy(t));
        t.editor->batchResponce(end);
        EXPECT_TRUE(isReady(t));
        // An operation that ends without delivering any preset leaves the full table in place,
        // since the request alone does not empty it.
        EXPECT_EQ(t.model()->allPresets().size(), 200);
    }
}

TEST(HxMdiEditorMessaging, ReselectAfterAReadStaysInsideTheTable)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    // Focus on the last row, then a read brings a table one row short of it.
    t.select(99, 1);
    t.editor->readAllPresets();
    // 198 presets fill rows 0 to 98, so the focused row 99 no longer exists. The focus then goes
    // to the first cell instead of the nearest remaining row, and the device model follows it to
    // preset 0.
    const HxMidiDataList_t shorter = tableOf(o.bank).mid(0, 198);
    t.editor->batchResponce(
        replyWithValue(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0, shorter));
    ASSERT_EQ(t.model()->rowCount(), 99);
    EXPECT_EQ(t.model()->focusedIndex(), t.model()->index(0, 0));
    EXPECT_EQ(t.editor->deviceModel()->presetNumber(), 0);
    EXPECT_EQ(t.editor->deviceModel()->editBuffer().size(), t.desc().presetSize);
}

TEST(HxMdiEditorMessaging, ReadWithUnsavedEditsKeepsThemInACollection)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    t.selectCells({{0, 1}});
    t.editor->copy();
    t.selectCells({{4, 0}});
    t.editor->paste();
    const HxMidiDataList_t edited = t.model()->allPresets();
    ASSERT_TRUE(t.model()->isDirty());

    t.editor->readAllPresets();
    ASSERT_EQ(t.actions.size(), 1);
    EXPECT_EQ(t.actions.first().first, HxMdiEditorAction::SaveChangedPresets);
    // The whole table is handed over, not just the changed preset, and this happens as soon as the
    // read is requested, before any reply can overwrite the edits.
    EXPECT_EQ(t.actions.first().second.presets, edited);
    // The read goes on, and its presets replace the table as one undoable step.
    t.editor->batchResponce(
        replyWithValue(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0, tableOf(o.bank)));
    EXPECT_EQ(t.model()->allPresets(), tableOf(o.bank));
    EXPECT_FALSE(t.model()->isDirty());

    // A clean table is read without anything handed over.
    t.actions.clear();
    t.editor->readAllPresets();
    EXPECT_TRUE(t.actions.isEmpty());
}

TEST(HxMdiEditorMessaging, RepliesReadTheirPayload)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    QLabel* status = t.editor->statPanel()->statusLabel();

    // An 8-byte text message has no text.
    t.editor->batchResponce({makeBatchMsg(HxBatchOps::ChangedPresetsProgress),
                             HxMidiData(QByteArray::fromHex("F000015514010AF7")),
                             makeBatchValueMsg(3), makeBatchValueMsg(200)});
    EXPECT_EQ(status->text(), QStringLiteral(" 3/200"));
    EXPECT_EQ(HxMdiEditor::batchText(makeBatchTextMsg(QStringLiteral("Looking")), QString()),
              QStringLiteral("Looking"));
    EXPECT_EQ(HxMdiEditor::batchText(HxMidiData(QByteArray::fromHex("F07EF7")),
                                     QStringLiteral("NULL MESSAGE")),
              QStringLiteral("NULL MESSAGE"));

    // A too-short first message, and one of another family, change nothing.
    const HxMidiDataList_t before = t.model()->allPresets();
    // The first message stops after the opcode, with neither status nor F7. The second has 12 in
    // byte 4, as the pedal's own messages do, where batch messages have 14. An empty list must be
    // tolerated as well.
    t.editor->batchResponce({HxMidiData(QByteArray::fromHex("F0000155140117"))});
    t.editor->batchResponce({HxMidiData(QByteArray::fromHex("F000015512011701F7"))});
    t.editor->batchResponce({});
    EXPECT_EQ(t.model()->allPresets(), before);

    // A single preset goes to the device model only.
    t.editor->batchResponce(
        {makeBatchStatusMsg(HxBatchOps::FetchOneData, HxBatchStatus::Done), before.at(9)});
    EXPECT_EQ(t.editor->deviceModel()->presetNumber(), 9);
    EXPECT_EQ(t.model()->allPresets(), before);

    // Write progress marks the written preset clean.
    t.selectCells({{0, 1}});
    t.editor->copy();
    // One copied preset is pasted into two cells, which changes presets 8 and 10. An
    // acknowledgement for 8 must then leave the mark on 10.
    t.selectCells({{4, 0}, {5, 0}});
    t.editor->paste();
    ASSERT_TRUE(t.model()->isPresetModified(8));
    t.editor->writePresets();
    t.editor->batchResponce(
        {makeBatchStatusValueMsg(HxBatchOps::WriteResult, HxBatchStatus::InProgress, 8),
         makeBatchValueMsg(1), makeBatchValueMsg(2)});
    EXPECT_FALSE(t.model()->isPresetModified(8));
    EXPECT_TRUE(t.model()->isPresetModified(10));
    EXPECT_EQ(status->text(), QStringLiteral("Writing preset 1 of 2"));
}

TEST(HxMdiEditorMessaging, PresetsArriveOneByOneIntoAnEmptiedTable)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    t.editor->readAllPresets();
    const HxMidiDataList_t bank = tableOf(o.bank);
    for (int i = 0; i < 3; ++i) {
        // The old presets are gone once the first one arrives, so the table holds exactly what has
        // been received so far, in order. Without a FetchDone the editor stays busy.
        t.editor->batchResponce({makeBatchMsg(HxBatchOps::FetchProgress), bank.at(i),
                                 makeBatchValueMsg(i + 1), makeBatchValueMsg(200)});
        ASSERT_EQ(t.model()->allPresets(), bank.mid(0, i + 1));
    }
    EXPECT_EQ(t.editor->statPanel()->statusLabel()->text(),
              QStringLiteral("Receiving preset 3/200"));
    EXPECT_TRUE(isBusy(t));
}

TEST(HxMdiEditorMessaging, ClosingIgnoresRepliesAndStartsNoRead)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    const HxMidiDataList_t before = t.model()->allPresets();
    QCloseEvent close;
    // The close event is sent straight to the editor, which from then on starts no request. The
    // reply that follows would cut the table to two presets if it were still accepted.
    QCoreApplication::sendEvent(t.editor, &close);
    t.editor->readAllPresets();
    EXPECT_TRUE(t.batches.isEmpty());
    t.editor->batchResponce(
        replyWithValue(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0, before.mid(0, 2)));
    EXPECT_EQ(t.model()->allPresets(), before);
    EXPECT_TRUE(t.closeAndWait());
}

TEST(HxMdiEditorMessaging, IncomingMessagesReachTheDeviceModel)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    QList<HxMidiData> active;
    QObject::connect(t.editor, &HxMdiEditor::activeDataIn,
                     [&active](const HxMidiData& md) { active << md; });
    // A write the pedal refused throttles its output.
    t.editor->midiIn(HxMidiData(QByteArray::fromHex("F000015512017F0046F7")));
    ASSERT_EQ(t.batches.size(), 1);
    EXPECT_EQ(t.batches.first().first(), makeBatchMsg(HxBatchOps::SetThrottle));
    // Batch messages and universal messages raise no activity.
    t.editor->midiIn(makeBatchStatusMsg(HxBatchOps::FetchDone, HxBatchStatus::Done));
    // F0 7E marks a universal message, and 06 02 is an identity reply. It does not come from
    // normal playing, so it must not count as activity.
    t.editor->midiIn(HxMidiData(QByteArray::fromHex("F07E0006020001551200010030313035F7")));
    EXPECT_EQ(active.size(), 1);
}

TEST(HxMdiEditorMessaging, TheReadingShadeCoversThePanelUntilTheReadEnds)
{
    EditorUnderTest bank(editorConnection(1, false));
    const HxMidiDataList_t presets = tableOf(bank);
    for (HxBatchStatus end : {HxBatchStatus::Done, HxBatchStatus::TimedOut,
                              HxBatchStatus::Cancelled, HxBatchStatus::Failed}) {
        SCOPED_TRACE(int(end));
        // The rig is declared before the editor, so the editor is destroyed first and its panel
        // outlives it. Each ending gets a new pair, so no shade is left over from the previous
        // round.
        PanelRig rig;
        HxMultiDev* panel = rig.open(editorConnection(1, true));
        ASSERT_NE(panel, nullptr);
        EditorUnderTest t(editorConnection(1, true), panel);
        t.editor->readAllPresets();
        // From the request on, also while backups answer for the pedal.
        EXPECT_TRUE(panel->hasReadingShade());
        for (int n = 0; n < 3; ++n) {
            t.editor->batchResponce(
                {makeBatchStatusMsg(HxBatchOps::FetchProgress, HxBatchStatus::InProgress),
                 presets.at(n), makeBatchValueMsg(quint32(n + 1)), makeBatchValueMsg(200)});
            EXPECT_TRUE(panel->hasReadingShade());
        }
        // The shade has to go whatever the status is, or a failed or cancelled read would leave
        // the panel covered.
        t.editor->batchResponce(reply(HxBatchOps::FetchDone, end));
        EXPECT_FALSE(panel->hasReadingShade());
        EXPECT_TRUE(isReady(t));
    }
}

// Each way an edit reaches the table, tried while a read or a write runs: the
// table, its history and its marks stay as they were, and the editor says why.
// The same routes on the idle editor show that each one does reach the table.
TEST(HxMdiEditorMessaging, ABusyEditorTakesNoEditFromAnyRoute)
{
    EditorUnderTest bank(editorConnection(1, false));
    PanelRig rig;
    HxMultiDev* panel = rig.open(editorConnection(1, true, 2));
    ASSERT_NE(panel, nullptr);
    EditorUnderTest t(editorConnection(1, true, 2), panel);
    t.editor->batchResponce(
        replyWithValue(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 0, tableOf(bank)));
    QStringList notices;
    QObject::connect(t.editor, &HxMdiEditor::userNotice,
                     [&](const QString& text) { notices << text; });
    const HxMidiData other = tableOf(bank).at(7);
    // mimeData hands over a new object that the caller must delete. It is kept for the whole test
    // because the drop route uses it again in every round.
    std::unique_ptr<QMimeData> copied(t.model()->mimeData({t.model()->index(3, 1)}));
    ASSERT_TRUE(copied);

    struct Route
    {
        const char* name;
        std::function<void()> edit;
    };
    const Route routes[] = {
        {"paste", [&] { t.editor->paste(); }},
        {"paste insert", [&] { t.editor->pasteInsert(); }},
        {"drop on the table",
         [&] { t.model()->dropMimeData(copied.get(), Qt::CopyAction, 20, 0, QModelIndex()); }},
        {"rename in the table",
         [&] { t.model()->setData(t.model()->index(2, 0), QStringLiteral("RENAMED")); }},
        {"name transform",
         [&] {
             HxPresetDataLocations where;
             where.indexes = {t.model()->index(2, 1)};
             where.presets = {t.desc().renamePreset(other, QStringLiteral("SUFFIXED"))};
             t.editor->changePresets(where);
         }},
        // What a turned knob ends in: the device model's edit buffer changed.
        {"knob on the panel",
         [&] {
             HxDeviceBase* device = t.editor->deviceModel();
             // A failed assertion inside the lambda leaves just the lambda, not the test. The
             // signal is raised by hand to stand in for the turning of a knob.
             ASSERT_TRUE(device->loadPreset(t.desc().withPresetNumber(other, 0)));
             emit device->editBufferChanged(true);
         }},
        {"preset stored on the pedal",
         [&] {
             t.editor->on_savePresetInTable(QStringLiteral("Store"),
                                            t.desc().withPresetNumber(other, 30));
         }},
    };
    enum Kind
    {
        Read,
        Write,
        Idle
    };
    for (Kind kind : {Read, Write, Idle}) {
        for (const Route& route : routes) {
            SCOPED_TRACE(std::string(route.name) + (kind == Read    ? ", reading"
                                                    : kind == Write ? ", writing"
                                                                    : ", idle"));
            // An idle round really changes the table, so a full table is loaded again before each
            // route. The undo history is cleared after that, so the count of 0 checked below is
            // not upset by the load.
            t.editor->batchResponce(replyWithValue(HxBatchOps::ChangedPresetsDone,
                                                   HxBatchStatus::Done, 0, tableOf(bank)));
            t.editor->undoStack()->clear();
            // The focus goes to preset 0, the number the knob route uses, and then the selection
            // to row 10, where the paste routes put their preset.
            t.select(0, 0);
            t.selectCells({{10, 0}});
            // The clipboard takes ownership of what it is given, so every round makes a new object
            // and the copied one is not used here.
            QApplication::clipboard()->setMimeData(t.model()->mimeData({t.model()->index(3, 1)}));
            if (kind == Read) {
                t.editor->readAllPresets();
            } else if (kind == Write) {
                // One edit of its own to write.
                t.model()->replacePresetAt(t.model()->index(40, 0),
                                           t.desc().withPresetNumber(other, 80), true);
                t.editor->writePresets();
            }
            ASSERT_EQ(t.editor->isBusy(), kind != Idle);
            // The shade keeps the mouse off the panel's controls meanwhile.
            EXPECT_EQ(panel->hasReadingShade(), kind != Idle);
            // The snapshot is taken after the operation has started, so the edit made for the
            // write is already in it and just the route's effect is measured.
            const HxMidiDataList_t before = t.model()->allPresets();
            const int dirtyBefore = t.model()->changedPresets().size();
            notices.clear();
            route.edit();
            // A knob's change reaches the table from the device model's event ring.
            if (kind == Idle) {
                EXPECT_TRUE(processEventsUntil([&] { return t.model()->allPresets() != before; }));
                EXPECT_TRUE(notices.isEmpty());
                // No operation is running in an idle round, so there is nothing to cancel at the
                // end of the loop.
                continue;
            }
            // The knob route reports through the event loop, so the refusal may arrive after
            // edit() has returned.
            EXPECT_TRUE(processEventsUntil([&] { return !notices.isEmpty(); }));
            EXPECT_TRUE(t.model()->allPresets() == before);
            EXPECT_EQ(t.model()->changedPresets().size(), dirtyBefore);
            EXPECT_EQ(t.editor->undoStack()->count(), 0);
            ASSERT_EQ(notices.size(), 1);
            EXPECT_EQ(notices.first(), t.editor->statPanel()->statusLabel()->text());
            EXPECT_TRUE(notices.first().contains(kind == Write ? QLatin1String("being written")
                                                               : QLatin1String("being read")))
                << notices.first().toStdString();
            // The cancellation matches the kind of operation and frees the editor, so the next
            // round starts idle.
            t.editor->batchResponce(kind == Write
                                        ? reply(HxBatchOps::WriteResult, HxBatchStatus::Cancelled)
                                        : reply(HxBatchOps::FetchDone, HxBatchStatus::Cancelled));
            ASSERT_FALSE(t.editor->isBusy());
        }
    }
}

// However the table came to differ from what a write sent, an acknowledgement
// marks a preset clean only while the table still holds the bytes written.
TEST(HxMdiEditorMessaging, AWrittenPresetIsCleanOnlyWhileTheTableHoldsWhatWentOut)
{
    OnlineDrevon o;
    EditorUnderTest& t = o.t;
    const HxMidiDataList_t bank = tableOf(o.bank);
    // Preset 1 is renumbered to 8 and preset 3 to 10, so their content differs from what the first
    // read put there and both count as changed.
    t.model()->replacePresetAt(t.model()->index(4, 0), t.desc().withPresetNumber(bank.at(1), 8),
                               true);
    t.model()->replacePresetAt(t.model()->index(5, 0), t.desc().withPresetNumber(bank.at(3), 10),
                               true);
    t.editor->writePresets();
    ASSERT_EQ(t.batches.last().size(), 3);
    // Preset 10 changes after it went out.
    t.model()->replacePresetAt(t.model()->index(5, 0), t.desc().withPresetNumber(bank.at(5), 10),
                               true);
    // 8 still holds the bytes sent and becomes clean. 10 was replaced in the meantime and keeps
    // its mark. 30 was not part of the write, so its acknowledgement must have no effect.
    for (quint32 number : {8u, 10u, 30u}) {
        t.editor->batchResponce(
            {makeBatchStatusValueMsg(HxBatchOps::WriteResult, HxBatchStatus::InProgress, number),
             makeBatchValueMsg(1), makeBatchValueMsg(2)});
    }
    // The closing reply must not clear the marks that are left. Preset 10 stays changed, and the
    // save action stays enabled so that it can be written again.
    t.editor->batchResponce(reply(HxBatchOps::WriteResult, HxBatchStatus::Done));
    EXPECT_FALSE(t.model()->isPresetModified(8));
    EXPECT_TRUE(t.model()->isPresetModified(10));
    EXPECT_EQ(t.model()->changedPresets(), (HxMidiDataList_t{t.model()->allPresets().at(10)}));
    EXPECT_TRUE(t.editor->saveAction()->isEnabled());
}
