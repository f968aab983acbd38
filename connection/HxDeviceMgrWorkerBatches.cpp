// The device worker's batch side: the dispatcher of the editors' batch
// commands, the preset reads and writes it runs through the connection's
// transfer workers with their reports, and edit-buffer tracking.

#include "connection/HxDeviceMgrWorker.h"

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxBatch.h"
#include "connection/HxConStatus.h"
#include "connection/HxEditBuffer.h"
#include "connection/HxMidiPortPair.h"
#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetChecks.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiOut.h"

#include <QDebug>

namespace {

// How long a write waits for its connection to come out of another job.
constexpr int writeReadyWaitMs = 1000;

// The description the transfer workers go by: the pedal's product in the
// device family, whatever family its identity names.
HxPresetDescription transferDescription(const HxConStatus* stat)
{
    // The mask keeps the low byte of the member id, so 0x0163 gives product 0x63; the family is
    // fixed at 0x12.
    return HxPresetDescription(stat->identity().midiIdentity.memberId() & 0xFF, 0x12);
}

// Null when the connection has no pair, or its pair holds no output. The pair keeps ownership, so
// the pointer must not outlive it.
HxMidiOut* outputOf(const HxConStatus* stat)
{
    return stat->pair() ? stat->pair()->output.get() : nullptr;
}

// Each job starts with exactly one pair of reporters on its transfer worker.
void detachReporters(HxPresetXferWorker* xfer)
{
    // With null for receiver and slot, Qt drops every connection of that signal, whoever made it.
    // A listener attached elsewhere to one of these three signals is lost when the next job starts
    // or ends.
    QObject::disconnect(xfer, &HxPresetXferWorker::progressUpdate, nullptr, nullptr);
    QObject::disconnect(xfer, &HxPresetXferWorker::xferComplete, nullptr, nullptr);
    QObject::disconnect(xfer, &HxPresetXferWorker::deviceACK, nullptr, nullptr);
}

// Each reason other than the three named becomes Failed. reportReadComplete relies on that to
// notice a reason it does not know.
HxBatchStatus completionStatus(HxXferCompleteReason reason)
{
    switch (reason) {
    case XferCompleted:
        return HxBatchStatus::Done;
    case XferCancelled:
        return HxBatchStatus::Cancelled;
    case XferTimedOut:
        return HxBatchStatus::TimedOut;
    default:
        return HxBatchStatus::Failed;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Dispatcher

void HxDeviceMgrWorker::queueBatchCmds(HxMidiDataList_t mdlst, quint32 conid)
{
    HxConStatus* stat = status(conid);
    if (!stat) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("The ID ") << conid << QStringLiteral(" was not found");
        return;
    }
    // value(0) yields an empty message for an empty list, so the size test below also rejects a
    // call without any command.
    const HxMidiData cmd = mdlst.value(0);
    if (cmd.size() < 8) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("ERROR: batch cmd rejected: ") + cmd.toHexString();
        return;
    }
    const HxMidiDataList_t args = mdlst.mid(1);

    // Stays empty for operations that answer through batchResponce or not at all; the end of the
    // method sends it only when a case has filled it.
    HxMidiData reply;
    switch (batchOp(cmd)) {
    case HxBatchOps::SetBatchBusy:
        // The state is set whatever it was before. Until SetReady or another step puts it back to
        // Ready, a WritePresets command has to wait and may end as NotReady.
        stat->setState(HxConStatus::BatchProcessingBusy);
        reply = makeBatchTextMsg(QStringLiteral("State set to BatchProcessingBusy"));
        break;
    case HxBatchOps::SetReady:
        stat->setState(HxConStatus::Ready);
        reply = makeBatchTextMsg(QStringLiteral("State set to Ready"));
        break;
    case HxBatchOps::FetchPresets:
        // A missing offset counts as 0 and a missing count as 30. Only the presence of a third
        // argument matters, not its value: arguments 10 and 5 give offset 10, count 5 and FUA
        // false, and any third one makes FUA true.
        fetch(stat, batchArgValue(args.value(0), 0), batchArgValue(args.value(1), 30),
              HxBatchOps::FetchProgress, HxBatchOps::FetchDone, args.size() >= 3);
        break;
    case HxBatchOps::FetchOnePreset:
        fetch(stat, batchArgValue(args.value(0), 0), 1, HxBatchOps::FetchOneData,
              HxBatchOps::FetchOneDone, true);
        break;
    case HxBatchOps::WritePresets:
        // An empty write is finished at once, without waiting for Ready or touching the write
        // worker.
        if (args.isEmpty()) {
            emit batchResponce({makeBatchStatusMsg(HxBatchOps::WriteResult, HxBatchStatus::Done)},
                               conid);
        } else if (stat->state() == HxConStatus::Ready ||
                   waitForState(stat, HxConStatus::Ready, writeReadyWaitMs, StateEqual)) {
            // A connection that is already Ready gets here without a wait. Otherwise waitForState
            // holds this call, and with it the blocked caller, for up to 1000 ms.
            writePresets(stat, args);
        } else {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("Timeout while waiting for device to become ready, state is ") +
                       stat->stateName();
            emit batchResponce(
                {makeBatchStatusMsg(HxBatchOps::WriteResult, HxBatchStatus::NotReady)}, conid);
        }
        break;
    case HxBatchOps::DownloadFirmware:
        if (args.isEmpty()) {
            emit batchResponce(
                {makeBatchStatusMsg(HxBatchOps::FirmwareDone, HxBatchStatus::NothingToDo)}, conid);
        } else {
            qCDebug(hxlib_dbg) << "DL FIRMWARE";
        }
        break;
    case HxBatchOps::LogState:
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("stat (state ") + stat->stateName() + QStringLiteral(")");
        break;
    case HxBatchOps::IllegalOp:
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("ERROR: Illegal batch op: ") + cmd.toHexString();
        break;
    case HxBatchOps::SetThrottle:
        // The output belongs to the pair, so the throttle affects every pedal that shares those
        // ports. Without an output the command has no effect, and no answer is sent in either
        // case.
        if (HxMidiOut* out = outputOf(stat)) {
            out->setThrottle(true);
        }
        break;
    case HxBatchOps::SetWrapMode:
        // Without its value the switch has no meaning; the flag stays as it is.
        if (args.isEmpty() || !hasBatchArgValue(args.first())) {
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("SetWrapMode without its value, refused for ") +
                       stat->deviceLabel();
            break;
        }
        // 0 switches the flag off and any other value switches it on.
        stat->setWrapChannelMessages(batchArgValue(args.first(), 0) != 0);
        break;
    default:
        qCWarning(hxlib_errors) << "Unknown batch cmd";
        // An operation without a case of its own is answered, so the sender learns of it;
        // IllegalOp is only logged.
        reply = makeBatchUnknownMsg();
        break;
    }
    if (!reply.isEmpty()) {
        // These answers travel as dataIn, the signal that also carries edit-buffer changes,
        // whereas job results use batchResponce.
        emit dataIn(connectionId(stat), reply);
    }
}

// ---------------------------------------------------------------------------
// Which pedal answers

bool HxDeviceMgrWorker::isAttributable(HxConStatus* stat, HxBatchOps finishedMsg)
{
    // Preset requests and replies name the product but no device id: with two
    // pedals of one product on a pair both would answer, and both store a write.
    if (!hasSameProductSibling(stat)) {
        return true;
    }
    qCWarning(hxlib_errors).noquote()
        << QStringLiteral("Batch refused for %1: another %2 shares the ports %3")
               .arg(stat->deviceLabel(), stat->productName(), stat->inPortName());
    // The failure goes out under the job's own finishing operation, so the requester sees its job
    // end. The caller only has to return, and must not answer again.
    emit batchResponce({makeBatchStatusMsg(finishedMsg, HxBatchStatus::Failed)},
                       connectionId(stat));
    return false;
}

// ---------------------------------------------------------------------------
// Reads

void HxDeviceMgrWorker::appendReadPresetCommand(HxConStatus* stat, int offset, int count)
{
    // The template takes the preset number as its single argument, so one template serves all
    // requests of a product.
    const QString fmt = QString::fromLatin1(stat->description().readRequestTemplate);
    // The range is half open: offset 5 and count 3 request presets 5, 6 and 7, and a count of 0 or
    // less queues nothing.
    for (int n = offset; n < offset + count; ++n) {
        HxMidiData request;
        request.format(fmt, n);
        // This only queues the request; programXferWorkerAndStart hands the worker its output and
        // starts it. The queue is not reset here, so requests of successive calls add up.
        stat->readWorker()->append(request, -1);
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("APPEND COMMAND: ") + request.toHexString(' ', 10);
    }
}

// Expects the read requests to be on the read worker already. The two operations passed in decide
// how progress and completion are labelled, which lets different kinds of read share this path.
void HxDeviceMgrWorker::programXferWorkerAndStart(HxConStatus* stat, HxBatchOps progressMsg,
                                                  HxBatchOps finishedMsg)
{
    stat->setState(HxConStatus::FetchBusy);
    HxPresetXferWorker* xfer = stat->readWorker();
    // Must come before the connects below. Otherwise the reporters of an earlier job would fire
    // too and send its operations for this one.
    detachReporters(xfer);
    connect(xfer, &HxPresetXferWorker::progressUpdate, this,
            [this, stat, progressMsg](HxConStatus*, int current, int total, HxMidiData last) {
                reportReadProgress(stat, progressMsg, current, total, last);
            });
    connect(xfer, &HxPresetXferWorker::xferComplete, this,
            [this, finishedMsg](HxConStatus* context, HxXferCompleteReason reason) {
                reportReadComplete(context, finishedMsg, reason);
            });
    // Started last, so that no progress or completion can be emitted before the reporters are
    // attached.
    xfer->go(transferDescription(stat), outputOf(stat));
}

void HxDeviceMgrWorker::reportReadProgress(HxConStatus* stat, HxBatchOps progressMsg, int current,
                                           int total, const HxMidiData& lastPreset)
{
    // An empty preset costs only its progress report; the transfer is not ended here.
    if (lastPreset.isEmpty()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Received response with empty data:") << current
            << QStringLiteral("/") << total << stat->deviceLabel();
        return;
    }
    HxMidiDataList_t list;
    // Both forms put two messages in front of the counters, so current and total sit at positions
    // 2 and 3 of the list either way. This form passes the preset itself on, the other only its
    // number and a readable text.
    if (progressMsg == HxBatchOps::FetchProgress || progressMsg == HxBatchOps::FetchOneData) {
        list << makeBatchMsg(progressMsg) << lastPreset;
    } else {
        const HxPresetDescription& desc = stat->description();
        // The fallback 0xFFFF lies above 16383, the largest 14-bit value, so it cannot be mistaken
        // for a real preset number.
        const int number = lastPreset.get14(static_cast<int>(desc.numberOffset), 0xFFFF);
        list << makeBatchStatusValueMsg(progressMsg, HxBatchStatus::InProgress,
                                        static_cast<quint32>(number))
             << makeBatchTextMsg(
                    QStringLiteral("Reading %1 preset %2")
                        .arg(stat->productName(), presetLocationName(lastPreset, desc)));
    }
    list << makeBatchValueMsg(static_cast<quint32>(current))
         << makeBatchValueMsg(static_cast<quint32>(total));
    emit batchResponce(list, connectionId(stat));
}

void HxDeviceMgrWorker::reportReadComplete(HxConStatus* stat, HxBatchOps finishedMsg,
                                           HxXferCompleteReason reason)
{
    if (!stat) {
        return;
    }
    const HxBatchStatus status = completionStatus(reason);
    if (status == HxBatchStatus::Failed) {
        qCDebug(hxlib_dbg) << "Unknown Transfer Complete: " << int(reason);
    }
    HxMidiDataList_t list;
    // Only a completed re-read is merged, and changedPresetsResult may still turn it into a
    // failure. A cancelled or timed-out one takes the last branch and reports its status alone.
    if (status == HxBatchStatus::Done && finishedMsg == HxBatchOps::ChangedPresetsDone) {
        list = changedPresetsResult(stat);
    } else if (status == HxBatchStatus::Done) {
        list << makeBatchStatusValueMsg(finishedMsg, HxBatchStatus::Done, 1);
    } else {
        list << makeBatchStatusMsg(finishedMsg, status);
    }
    // State and reporters are cleared before the signal goes out. A receiver that starts the next
    // job from within it finds the connection Ready, and the new job's reporters are not detached
    // afterwards.
    stat->setState(HxConStatus::Ready);
    detachReporters(stat->readWorker());
    emit batchResponce(list, connectionId(stat));
}

// ---------------------------------------------------------------------------
// Writes

void HxDeviceMgrWorker::writePresets(HxConStatus* stat, HxMidiDataList_t rest)
{
    const HxPresetDescription desc = transferDescription(stat);
    // Only whole, intact presets of this very product, numbered for one of
    // its places, reach the pedal; one bad entry refuses the whole list, so
    // nothing is half written.
    QString why;
    // The index of the first unfit entry, negative when all fit; why then holds the reason for the
    // log.
    const int bad = firstUnfitPreset(desc, rest, &why);
    if (bad >= 0) {
        qCWarning(hxlib_errors).noquote() << QStringLiteral("Write refused: entry %1 of %2 %3: %4")
                                                 .arg(bad)
                                                 .arg(rest.size())
                                                 .arg(why, rest.at(bad).toHexString(' ', 16));
        emit batchResponce({makeBatchStatusMsg(HxBatchOps::WriteResult, HxBatchStatus::Failed)},
                           connectionId(stat));
        return;
    }
    // Still ahead of the state change, so a refused write leaves the connection as it was. The
    // failure has already been sent by isAttributable.
    if (!isAttributable(stat, HxBatchOps::WriteResult)) {
        return;
    }

    stat->setState(HxConStatus::WritePresetBusy);
    HxPresetXferWorker* xfer = stat->writeWorker();
    // The reset has to precede the appends, as the worker is reused from job to job and this list
    // must be queued after it.
    xfer->reset(true);
    for (const HxMidiData& preset : qAsConst(rest)) {
        xfer->append(preset, -1);
    }
    detachReporters(xfer);
    connect(xfer, &HxPresetXferWorker::progressUpdate, this,
            [this](HxConStatus* context, int current, int total, HxMidiData last) {
                reportWriteProgress(context, current, total, last);
            });
    connect(xfer, &HxPresetXferWorker::xferComplete, this,
            [this](HxConStatus* context, HxXferCompleteReason reason) {
                reportWriteComplete(context, reason);
            });
    xfer->go(desc, outputOf(stat));
}

void HxDeviceMgrWorker::reportWriteProgress(HxConStatus* stat, int current, int total,
                                            const HxMidiData& lastPreset)
{
    if (!stat) {
        return;
    }
    qCDebug(hxlib_verbose).noquote() << stat->productName() +
                                            QStringLiteral(" write preset progress: ") +
                                            QStringLiteral("%1/%2").arg(current).arg(total);
    if (lastPreset.isEmpty()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Received write response with empty data:") << current
            << QStringLiteral("/") << total;
        return;
    }
    // The acknowledgement F0 00 01 55 12 pp nh nl 45 F7 carries the number
    // where a preset dump has its opcode.
    const int number = lastPreset.get14(static_cast<int>(stat->description().numberOffset) - 1, -1);
    // In that layout nh is byte 6, one before the dump's number offset. With nh 01 and nl 05 the
    // number is 1 * 128 + 5 = 133.
    emit batchResponce({makeBatchStatusValuesMsg(HxBatchOps::WriteResult, HxBatchStatus::InProgress,
                                                 static_cast<quint32>(number), 1),
                        makeBatchValueMsg(static_cast<quint32>(current)),
                        makeBatchValueMsg(static_cast<quint32>(total))},
                       connectionId(stat));
}

void HxDeviceMgrWorker::reportWriteComplete(HxConStatus* stat, HxXferCompleteReason reason)
{
    if (!stat) {
        return;
    }
    // This switch only picks the log entry; the status sent comes from completionStatus, which
    // turns an unknown reason into Failed.
    switch (reason) {
    case XferCancelled:
        qCDebug(hxlib_dbg) << "CANCELLED";
        break;
    case XferCompleted:
        qCDebug(hxlib_verbose).noquote() << QStringLiteral("WRITE COMPLETE:") << stat->productName()
                                         << QStringLiteral("INPORT:") << stat->inPortName();
        break;
    case XferTimedOut:
        qCWarning(hxlib_errors) << "TIMEOUT";
        break;
    default:
        qCWarning(hxlib_errors) << "UNKOWN RESPONSE: Transfer Complete:" << int(reason);
        break;
    }
    // Progress and end share the WriteResult operation. A receiver tells them apart by the status,
    // which is InProgress until this message.
    emit batchResponce({makeBatchStatusMsg(HxBatchOps::WriteResult, completionStatus(reason))},
                       connectionId(stat));
    stat->setState(HxConStatus::Ready);
    detachReporters(stat->writeWorker());
}

// ---------------------------------------------------------------------------
// Edit buffer

bool HxDeviceMgrWorker::isEditBufferDump(const HxPresetDescription& desc, const HxMidiData& md)
{
    // The leading :: selects the free function. Without it the name would resolve to this member,
    // which would call itself without end.
    return ::isEditBufferDump(desc, md);
}

bool HxDeviceMgrWorker::trackEditBuffer(HxConStatus* stat, const HxMidiData& md)
{
    // A dump counts as the ping's answer only while the watchdog waits for one. In any other state
    // nothing is changed, and false tells the caller that the dump was not used.
    if (stat->state() != HxConStatus::WaitingForWatchdogIdent) {
        return false;
    }
    const HxMidiIdentity& id = stat->identity().midiIdentity;
    if (!stat->isAvailable()) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("EDIT BUFFER RECIVED BUT DEVICE NOT AVAILABLE ") +
                   id.header().toHexString()
            << QStringLiteral("INPORT:") << stat->inPortName() << QStringLiteral("DEVICE:")
            << stat->productName() << QStringLiteral("CH:") << id.channel();
        // State and stored buffer stay untouched, so the ping is still waiting for its answer.
        return false;
    }
    const quint32 conid = connectionId(stat);
    // Compares the new dump with the one stored last and yields the differences as messages on the
    // pedal's channel.
    const HxMidiDataList_t changes =
        editBufferChanges(stat->description(), stat->lastEditBuffer(), md, id.channel());
    for (const HxMidiData& change : changes) {
        // The mask removes the channel, so B0 to BF, the control changes, all match. It limits
        // only the logging; every change is emitted.
        if ((change.at(0) & 0xF0) == 0xB0) {
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("EB ") + change.toHexString(' ');
        }
        emit dataIn(conid, change);
    }
    // Stored only after the comparison, or the dump would be compared with itself and show no
    // change. It is the base for the next one.
    stat->setLastEditBuffer(md);
    // Ends the watchdog's wait: the dump has shown that the pedal is alive, just as an identity
    // reply would.
    stat->setState(HxConStatus::Ready);
    return true;
}
