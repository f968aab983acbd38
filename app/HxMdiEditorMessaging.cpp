// The editor's half of the traffic with its pedal: single messages out
// through dataOut, batch requests through invokeBatch, the pedal's messages
// in through midiIn and the worker's batch replies through batchResponce.

#include "app/HxMdiEditor.h"

#include "app/HxBatchReply.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "connection/HxBatch.h"
#include "devices/HxDeviceBase.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxMultiDev.h"

#include <QAction>
#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QThread>
#include <QUndoStack>

namespace {

constexpr int statusMs = 2000;
// A failure stays long enough to be read whole.
constexpr int failureStatusMs = 12000;
constexpr quint8 editBufferOpcode = 0x62;

const HxMidiData batchHeader(QByteArray::fromHex("0001551401"));

bool shiftHeld()
{
    // Asks the window system for the keys held now. Batch replies come without a key event, so the
    // modifiers of the last event Qt handled could be out of date.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// F0 00 01 55 12 pp, then the data bytes, each cut to seven bits, then F7.
HxMidiData pedalSysex(quint8 product, const QByteArray& data)
{
    QByteArray bytes = QByteArray::fromHex("F000015512");
    bytes.append(static_cast<char>(product & 0x7F));
    for (char c : data) {
        // Inside a SysEx message a byte with the top bit set would be read as a status byte, so
        // the bit is dropped: 0xC8 goes out as 0x48.
        bytes.append(static_cast<char>(c & 0x7F));
    }
    bytes.append(static_cast<char>(0xF7));
    return HxMidiData(bytes);
}

// What the pedal's character display has glyphs for.
QByteArray displayBytes(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // The test runs per UTF-16 unit, so a character outside the basic plane becomes two
        // blanks. Without it the seven-bit cut in pedalSysex would turn é (0xE9) into an i (0x69).
        bytes.append(u >= 0x20 && u < 0x7F ? static_cast<char>(u) : ' ');
    }
    return bytes;
}

} // namespace

quint8 HxMdiEditor::panelProduct() const
{
    // m_gui becomes null by itself when the front panel is deleted; the product is then 0.
    return m_gui ? static_cast<quint8>(m_gui->fidPid() & 0xFF) : 0;
}

HxMidiData HxMdiEditor::displayRestoreMessage() const
{
    // Counterpart of the 0x24 text message: it goes out after a complete write, when the restore
    // timer's handler runs and at the end of idPanelAndHardware.
    return pedalSysex(m_description.productId, QByteArray(1, 0x26));
}

void HxMdiEditor::hardware_sendMIDI(HxMidiData chgMsg)
{
    m_statPanel.flashMidiOut();
    emit dataOut(m_connection.id(), chgMsg);
}

// Batch counterpart of hardware_sendMIDI. The connection id goes along with the list, and the
// answers come back later through batchResponce.
void HxMdiEditor::sendBatch(const HxMidiDataList_t& list)
{
    m_statPanel.flashMidiOut();
    emit invokeBatch(list, m_connection.id());
}

// Incoming.

void HxMdiEditor::midiIn(const HxMidiData& md)
{
    m_statPanel.flashMidiIn();
    // A message carrying the batch header is not pedal traffic for this path: it reaches neither
    // the device model nor the listeners of activeDataIn.
    if (md.size() > 7 && md.contains(batchHeader)) {
        return;
    }
    if (m_device) {
        // The throttle request goes out first; the message is then still passed to the device
        // model like any other.
        if (md.matchesAnchored("F0 00 01 55 12 .. .. .. 46 F7")) {
            setSafeMode();
        }
        m_device->midiIn(md);
    }
    // F0 7E opens a universal non-real-time SysEx message, such as an identity reply. The device
    // model has seen it by now, but activeDataIn does not report it.
    if (!md.contains(HxMidiData(QByteArray::fromHex("F07E")))) {
        emit activeDataIn(md);
    }
}

void HxMdiEditor::setSafeMode()
{
    qCDebug(hxlib_dbg) << "Setting port to safe mode";
    sendBatch({makeBatchMsg(HxBatchOps::SetThrottle), makeBatchValueMsg(m_connection.id())});
}

QString HxMdiEditor::batchText(const HxMidiData& md, const QString& def)
{
    return HxBatchReply::text(md, def);
}

void HxMdiEditor::batchResponce(const HxMidiDataList_t& mdlst)
{
    if (m_closing) {
        qCDebug(hxlib_verbose) << "Batch response ignored, closing";
        return;
    }
    // Checked before the reply is built, because the code below relies on a first message being
    // there.
    if (mdlst.isEmpty()) {
        return;
    }
    const HxBatchReply reply(mdlst);
    const HxMidiData& first = reply.first();
    if (!reply.isWellFormed()) {
        qCWarning(hxlib_errors).noquote()
            << "ERROR: batch response cmd rejected, too small: " << first.toHexString(' ');
        return;
    }
    m_statPanel.flashMidiIn();
    if (shiftHeld()) {
        m_statPanel.showStatus(first.toHexString(' ').toUpper(), statusMs);
    }
    // A read ends with ChangedPresetsDone or FetchDone, a write with WriteResult. The progress
    // replies in between leave the editor busy, and the replies to a single fetch do not touch the
    // busy state at all.
    switch (reply.op()) {
    case HxBatchOps::BatchBusy:
        qCDebug(hxlib_verbose).noquote() << deviceName() << "Batch busy - NACK";
        // The request was never taken, so nothing will end the busy state.
        makeReady();
        break;
    case HxBatchOps::FetchProgress:
        handleBatchResponce_appendPreset(reply);
        break;
    case HxBatchOps::ChangedPresetsProgress:
        handleBatchProgressText(reply);
        break;
    case HxBatchOps::ChangedPresetsDone:
        handleBatchPresetsFetched(reply);
        break;
    case HxBatchOps::FetchOneDone:
        // This reply carries only the outcome; the preset itself arrives as FetchOneData.
        if (!reply.hasStatus(HxBatchStatus::Done)) {
            qCWarning(hxlib_errors) << "FetchOne failed";
        }
        break;
    case HxBatchOps::FetchOneData:
        handleBatchResponce_fetchOneData(reply);
        break;
    case HxBatchOps::FetchDone:
        handleBatchResponce_fetchDone(reply);
        break;
    case HxBatchOps::FirmwareDone:
        qCDebug(hxlib_dbg) << "FW Resp.";
        break;
    case HxBatchOps::WriteResult:
        handleBatchResponce_writePresets(reply);
        break;
    case HxBatchOps::IllegalOp:
        qCDebug(hxlib_dbg).noquote() << "ERROR: Illegal batch op: " << first.toHexString(' ');
        break;
    default:
        qCWarning(hxlib_errors).noquote()
            << "WARN: Unsupported batch response: " << first.toHexString(' ');
        break;
    }
}

void HxMdiEditor::handleBatchResponce_appendPreset(const HxBatchReply& reply)
{
    const HxMidiDataList_t& rest = reply.rest();
    // The old table is dropped only when the first progress reply arrives, so a read that fails
    // before that leaves it in place. The flag is cleared at once, or each further preset would
    // wipe the ones before it.
    if (m_readingAll) {
        m_readingAll = false;
        m_model->setPresets({});
    }
    if (!rest.isEmpty()) {
        if (m_gui) {
            m_gui->setReadingShadeHidden(false);
        }
        m_model->appendPresets({rest.first()});
        // The preset may be followed by two values, shown as position and total; without both
        // there is no progress text.
        if (rest.size() > 2) {
            m_statPanel.showStatus(QStringLiteral("%1 %2/%3")
                                       .arg(tr("Receiving preset"))
                                       .arg(reply.restValue(1, 0))
                                       .arg(reply.restValue(2, 0)),
                                   statusMs);
        }
    }
    // Once, when the second preset is in, pending events are handled and a first cell is selected
    // while the rest still arrives. The gate is closed meanwhile, so that the selection cannot
    // send a program change to a pedal in the middle of its dump.
    if (m_model->allPresets().size() == 2) {
        const bool gate = m_programChangeGate;
        m_programChangeGate = false;
        const QPointer<HxMdiEditor> self(this);
        QCoreApplication::processEvents();
        // The pedal may have gone, and its editor with it, while events ran.
        if (!self || m_closing) {
            qCWarning(hxlib_errors).noquote()
                << "Preset read stopped: the editor closed while it ran";
            return;
        }
        selectPresetTableItem(m_model->index(0, 1));
        m_programChangeGate = gate;
    }
    m_tableView->fitColumns();
}

void HxMdiEditor::handleBatchProgressText(const HxBatchReply& reply)
{
    // Text, position and total are all needed, so a shorter reply shows nothing.
    if (reply.rest().size() <= 2) {
        return;
    }
    m_statPanel.showStatus(QStringLiteral("%1 %2/%3")
                               .arg(reply.restText(0, QStringLiteral("NULL MESSAGE")))
                               .arg(reply.restValue(1, 0))
                               .arg(reply.restValue(2, 0)),
                           statusMs);
}

void HxMdiEditor::handleBatchPresetsFetched(const HxBatchReply& reply)
{
    const HxMidiDataList_t& rest = reply.rest();
    if (!reply.hasStatus(HxBatchStatus::Done) || rest.isEmpty()) {
        // A failed read leaves the table as it was, and usable.
        m_statPanel.showStatus(tr("Sadness, problems reading presets"), statusMs);
        emit userNotice(tr("%1: problems reading presets").arg(deviceName()));
        makeReady();
        reselect();
        return;
    }
    // The gate's earlier value is saved and put back instead of simply setting true, so a caller
    // that had already closed it finds it still closed.
    const bool gate = m_programChangeGate;
    m_programChangeGate = false;
    // With no undo history or no unsaved change the table is simply replaced. Otherwise the
    // fetched presets go in as one undo step, so the user's edits can still be brought back.
    if (m_undoStack->count() == 0 || !m_model->isDirty()) {
        m_model->setPresets(rest);
    } else {
        // The editor is still busy here and the table takes no edit, so the flag marks this
        // command as the read's own result.
        m_takingTransfer = true;
        applyPresetList(rest, tr("Fetch Presets"));
        m_takingTransfer = false;
        // What was just fetched is what the pedal holds, so the table counts as clean although a
        // command has changed it.
        setPresetTableClean();
    }
    m_programChangeGate = gate;
    m_tableView->fitColumns();
    if (reply.value() == 1) {
        // The empty folder means the one set earlier. This runs before makeReady, so the backup
        // holds the presets as they were read.
        backupPresets(QString(), true);
    }
    makeReady();
    reselect();
}

void HxMdiEditor::handleBatchResponce_fetchDone(const HxBatchReply& reply)
{
    // Done whatever the status, so a failed read does not leave the panel in its reading state.
    if (m_gui) {
        m_gui->setReadingShadeHidden(true);
    }
    m_statPanel.showStatus(tr("FETCH DONE"), statusMs);
    if (reply.hasStatus(HxBatchStatus::Done)) {
        // Only a read that ended well is backed up; the backup's own status text then takes the
        // place of the one above.
        backupPresets(QString(), true);
    } else {
        m_statPanel.showStatus(tr("Sadness, problems reading presets"), statusMs);
        emit userNotice(tr("%1: problems reading presets").arg(deviceName()));
    }
    makeReady();
    reselect();
}

void HxMdiEditor::handleBatchResponce_fetchOneData(const HxBatchReply& reply)
{
    if (!reply.rest().isEmpty() && m_device) {
        // A single fetched preset goes to the device model; this handler does not put it into the
        // table.
        m_device->loadPreset(reply.rest().first());
    }
}

void HxMdiEditor::handleBatchResponce_writePresets(const HxBatchReply& reply)
{
    const int subop = reply.status();
    switch (static_cast<HxBatchStatus>(subop)) {
    case HxBatchStatus::Done:
        qCDebug(hxlib_verbose) << "Write Presets Complete";
        // finishWrite comes first because it settles whether every preset was acknowledged; only
        // then is the table backed up. The completion text is shown last, over the backup's
        // message.
        if (finishWrite(subop)) {
            backupPresets(QString(), true);
            makeReady();
            m_statPanel.showStatus(tr("Preset write complete"), statusMs);
        } else {
            makeReady();
        }
        break;
    case HxBatchStatus::NothingToDo:
    case HxBatchStatus::Cancelled:
        finishWrite(subop);
        setPresetTableEnabled(true);
        break;
    case HxBatchStatus::InProgress:
        // The reply's value is the number of the preset just written; the two values after it are
        // only for the progress text.
        markWrittenClean(reply.value());
        m_statPanel.showStatus(
            tr("Writing preset %1 of %2").arg(reply.restValue(0, -1)).arg(reply.restValue(1, 0)),
            statusMs);
        break;
    case HxBatchStatus::TimedOut:
        finishWrite(subop);
        makeReady();
        break;
    default:
        qCDebug(hxlib_dbg) << "WritePresetsResponce: Unknown Response: " << subop;
        finishWrite(subop);
        makeReady();
        break;
    }
}

void HxMdiEditor::markWrittenClean(int number)
{
    // The acknowledgement names the number only: the preset is clean when
    // what went out for that number is still what the table holds.
    const HxMidiDataList_t table = m_model->allPresets();
    // The loop does not stop at the first match, so all entries sharing a number are acknowledged
    // together.
    for (WrittenPreset& written : m_written) {
        if (written.number != number) {
            continue;
        }
        written.acknowledged = true;
        // A preset changed since it was sent counts as written but stays modified, so the next
        // write sends it again.
        if (table.value(written.index) == written.bytes) {
            m_model->setPresetClean(written.index);
        }
    }
}

// The outcome rests on the acknowledgements gathered by markWrittenClean; status only words the
// failure text. With nothing recorded the missing list is empty and the result is true.
bool HxMdiEditor::finishWrite(int status)
{
    QStringList done;
    QStringList missing;
    for (const WrittenPreset& written : qAsConst(m_written)) {
        (written.acknowledged ? done : missing) << m_description.locationName(written.number);
    }
    m_written.clear();
    m_model->updateDirty();
    if (missing.isEmpty()) {
        // Presets edited while the write ran may still be dirty, and the undo stack must not then
        // claim a clean state.
        if (!m_model->isDirty()) {
            m_undoStack->setClean();
        }
        hardware_sendMIDI(displayRestoreMessage());
        return true;
    }
    // Long lists name their first few; the count says the rest.
    const auto names = [](const QStringList& list) {
        // With 11 names the text lists the first 8 and ends in "and 3 more".
        constexpr int shown = 8;
        if (list.size() <= shown) {
            return list.join(QStringLiteral(", "));
        }
        return QStringLiteral("%1 and %2 more")
            .arg(list.mid(0, shown).join(QStringLiteral(", ")))
            .arg(list.size() - shown);
    };
    QString text = tr("%1: preset write failed, %2.").arg(deviceName(), writeFailureText(status));
    text += QLatin1Char('\n') +
            (done.isEmpty() ? tr("Nothing was written.") : tr("Written: %1.").arg(names(done)));
    text += QLatin1Char('\n') + tr("Not written: %1.").arg(names(missing));
    qCWarning(hxlib_errors).noquote() << text;
    m_statPanel.showStatus(text, failureStatusMs);
    emit userNotice(text);
    return false;
}

QString HxMdiEditor::writeFailureText(int status) const
{
    switch (static_cast<HxBatchStatus>(status)) {
    case HxBatchStatus::TimedOut:
        return tr("the pedal stopped answering");
    case HxBatchStatus::NotReady:
        return tr("the pedal was busy with another transfer");
    case HxBatchStatus::Cancelled:
        return tr("the write was cancelled");
    case HxBatchStatus::Failed:
        return tr("the pedal refused it");
    default:
        return tr("the pedal's answer was not understood");
    }
}

// Requests.

void HxMdiEditor::readAllPresets()
{
    if (m_closing) {
        return;
    }
    // What the read brings replaces the table: edits go to the collection tree first.
    saveChangedPresets();
    makeBusy(Transfer::Read);
    HxMidiDataList_t request{makeBatchMsg(HxBatchOps::FetchPresets), makeBatchValueMsg(0),
                             makeBatchValueMsg(static_cast<quint32>(m_description.presetCount))};
    // Tells handleBatchResponce_appendPreset to empty the table when the first preset arrives.
    // With Shift held the table is emptied right here instead, and the request gets one more
    // value.
    m_readingAll = true;
    if (shiftHeld()) {
        m_statPanel.showStatus(tr("Reading all presets"), statusMs);
        request << makeBatchValueMsg(0);
        m_model->setPresets({});
    }
    // Taken before the request goes out, since the replies will replace the rows.
    m_savedFocus = m_model->focusedIndex();
    sendBatch(request);
}

void HxMdiEditor::fetchPreset(int number)
{
    if (number == -1) {
        // The number one past the last preset slot stands for the edit buffer: with a presetCount
        // of 128, -1 becomes 128. sendEditBuffer addresses it the same way.
        number = m_description.presetCount;
    }
    sendBatch({makeBatchMsg(HxBatchOps::FetchOnePreset),
               makeBatchValueMsg(static_cast<quint32>(number)), makeBatchValueMsg(1)});
}

void HxMdiEditor::writePresets()
{
    // m_written belongs to the running write; starting another would discard the records its
    // acknowledgements are matched against.
    if (isBusy()) {
        return;
    }
    HxMidiDataList_t request{makeBatchMsg(HxBatchOps::WritePresets)};
    m_written.clear();
    const HxMidiDataList_t table = m_model->allPresets();
    for (int i = 0; i < table.size(); ++i) {
        if (m_model->isPresetModified(i)) {
            const HxMidiData& preset = table.at(i);
            // The row, the number and the bytes as sent are kept, so that markWrittenClean can
            // find the preset by number and see whether it changed meanwhile.
            m_written << WrittenPreset{
                i, preset.get14(static_cast<int>(m_description.numberOffset)), preset, false};
            request << preset;
        }
    }
    // The busy state is set before sending, so that a reply, however fast, finds it in place and
    // can end it.
    makeBusy(Transfer::Write);
    emit devStatusChanged();
    sendBatch(request);
}

void HxMdiEditor::initDeviceLink()
{
    if (m_device && m_device->hasFeature(1)) {
        sendBatch({makeBatchMsg(HxBatchOps::SetWrapMode), makeBatchValueMsg(1)});
    }
    if (m_gui) {
        hardware_sendMIDI(pedalSysex(panelProduct(), QByteArray::fromHex("6B7F00")));
    }
}

// Edit buffer and program changes.

void HxMdiEditor::sendEditBuffer(HxMidiData preset)
{
    // Renumbered so that the pedal takes it as its edit buffer and not as a stored preset; the
    // caller's copy keeps its own number.
    HxMidiData buffer = m_description.withPresetNumber(preset, m_description.presetCount);
    const int opcodeAt = m_description.opcodePosition;
    if (opcodeAt < buffer.size() && buffer.at(opcodeAt) != editBufferOpcode) {
        qCDebug(hxlib_dbg) << "EDITO BUFFER WRITE OF OPCODE 65, fixing";
        buffer[opcodeAt] = editBufferOpcode;
    }
    hardware_sendMIDI(buffer);
    if (m_device && !m_device->hasFeature(4)) {
        // The wait grows with each write: from 600 ms to 1200, then 1800, counted anew every time.
        // The display is thus restored only after a burst of edits has ended, and
        // restoreHWDisplayTimeout sets the interval back to 600.
        const int interval = m_restoreTimer.interval() + restoreIntervalMs;
        m_restoreTimer.stop();
        m_restoreTimer.setInterval(interval);
        m_restoreTimer.start();
    }
}

void HxMdiEditor::on_sendEditBuffer()
{
    if (m_device) {
        sendEditBuffer(m_device->editBuffer());
    }
}

void HxMdiEditor::on_editBufferChanged(bool isDirty)
{
    if (!m_model->hasDescription()) {
        qCDebug(hxlib_dbg) << "Preset table is invalid";
        return;
    }
    if (!m_device) {
        return;
    }
    // Only a change to the table is refused during a transfer; the report of a clean buffer still
    // gets through.
    if (isDirty && refuseEditWhileBusy()) {
        return;
    }
    const HxMidiData buffer = m_device->editBuffer();
    if (isDirty) {
        m_model->changeFocusedPreset(buffer);
    } else {
        m_model->setPresetClean(buffer.get14(static_cast<int>(m_description.numberOffset)));
    }
}

void HxMdiEditor::on_savePresetInTable(QString undoStr, HxMidiData pdata)
{
    if (refuseEditWhileBusy()) {
        return;
    }
    const HxPresetEntry entry = entryAtOwnNumber(pdata);
    m_model->makeReplaceCommand(entry, undoStr);
    // Has to follow the replacement, so that the clean mark applies to the new content.
    m_model->setPresetClean(entry.destinationIndex);
}

void HxMdiEditor::sendProgramChange(HxMidiData preset)
{
    // The gate is closed while code selects cells itself, so only other selections reach the
    // pedal.
    if (!m_programChangeGate) {
        return;
    }
    const int n = preset.get14(static_cast<int>(m_description.numberOffset), -1);
    if (n < 0) {
        return;
    }
    const quint8 channel = m_connection.midiIdentity().channel() & 0x0F;
    // Controller 0 selects the bank and must go first, because it takes effect with the next
    // program change. Preset 300 gives bank 2 and program 44, as 2 * 128 + 44 = 300.
    QByteArray bank;
    bank.append(static_cast<char>(0xB0 | channel)).append('\0').append(static_cast<char>(n >> 7));
    hardware_sendMIDI(HxMidiData(bank));
    QByteArray program;
    program.append(static_cast<char>(0xC0 | channel)).append(static_cast<char>(n & 0x7F));
    hardware_sendMIDI(HxMidiData(program));
}

void HxMdiEditor::on_programChangeFromDevice(int row, int col, int)
{
    if (!m_model->hasDescription()) {
        return;
    }
    const bool gate = m_programChangeGate;
    // The pedal has already switched; with the gate open the new selection would send the same
    // change back to it.
    m_programChangeGate = false;
    m_tableView->selectionModel()->setCurrentIndex(m_model->index(row, col),
                                                   QItemSelectionModel::ClearAndSelect);
    m_programChangeGate = gate;
}

void HxMdiEditor::uiMsg(int idx, int val)
{
    if (idx == 1 && val == 1) {
        fetchPreset(-1);
    }
}

// The pedal's display and raw senders.

void HxMdiEditor::restoreHWDisplayTimeout()
{
    // Stopped here because the timer may be a repeating one, and one restore message is enough
    // until the next edit.
    m_restoreTimer.stop();
    m_restoreTimer.setInterval(restoreIntervalMs);
    hardware_sendMIDI(displayRestoreMessage());
}

void HxMdiEditor::writeLEDDisplay(const QString& msg, uint32_t)
{
    hardware_sendMIDI(pedalSysex(m_description.productId, QByteArray(1, 0x24) + displayBytes(msg)));
}

void HxMdiEditor::idPanelAndHardware(int)
{
    m_statPanel.showStatus(tr("Find The Pedal"), statusMs);
    if (!m_gui) {
        return;
    }
    m_gui->saveDisplay();
    // Events run between the frames, and the editor or its panel may close in them.
    const QPointer<HxMdiEditor> self(this);
    // Each frame goes to the panel and the pedal alike, then stays for 100 ms. The sleep blocks
    // this thread, so the five frames hold up the window for at least half a second, with events
    // handled only in between.
    const char* frames[] = {"*    *", " *  * ", "  **  ", " *  * ", "*    *"};
    for (const char* frame : frames) {
        m_gui->setDisp(frame);
        hardware_sendMIDI(
            pedalSysex(m_description.productId, QByteArray(1, 0x24) + QByteArray(frame)));
        QCoreApplication::processEvents();
        QThread::msleep(100);
        if (!self || m_closing || !m_gui) {
            qCWarning(hxlib_errors).noquote()
                << "Find the pedal stopped: its editor or front panel closed";
            return;
        }
    }
    m_gui->restoreDisplay();
    hardware_sendMIDI(displayRestoreMessage());
}

void HxMdiEditor::sendCC(uint8_t buttonCCNum, uint8_t value)
{
    // A channel message has four bits for the channel, in the low half of its status byte: channel
    // 2 gives 0xB2.
    const quint8 channel = m_connection.midiIdentity().channel() & 0x0F;
    QByteArray bytes;
    bytes.append(static_cast<char>(0xB0 | channel))
        .append(static_cast<char>(buttonCCNum & 0x7F))
        .append(static_cast<char>(value & 0x7F));
    hardware_sendMIDI(HxMidiData(bytes));
}

void HxMdiEditor::toggleCC(uint8_t buttonCCNum)
{
    const quint8 channel = m_connection.midiIdentity().channel() & 0x0F;
    // Two messages go out, first 0 and then 127, so the controller ends at its highest value.
    for (const quint8 value : {quint8(0), quint8(0x7F)}) {
        QByteArray bytes;
        bytes.append(static_cast<char>(0xB0 | channel))
            .append(static_cast<char>(buttonCCNum & 0x7F))
            .append(static_cast<char>(value));
        const HxMidiData md(bytes);
        qCDebug(hxlib_dbg).noquote()
            << (value == 0 ? "BTN DOWN: " : "BTN UP: ") << md.toHexString(' ');
        hardware_sendMIDI(md);
    }
}

void HxMdiEditor::sendSysex(uint8_t opcode, uint8_t p0, uint8_t p1, uint8_t p2)
{
    if (!m_gui) {
        return;
    }
    QByteArray data(1, static_cast<char>(opcode));
    for (const uint8_t p : {p0, p1, p2}) {
        // 255 marks an unused parameter and ends the list, so with p0 = 5, p1 = 255 and p2 = 7
        // only the 5 is sent.
        if (p == 255) {
            break;
        }
        data.append(static_cast<char>(p));
    }
    hardware_sendMIDI(pedalSysex(panelProduct(), data));
}
