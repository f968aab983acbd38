// The device worker's preset fetch: a read that is not forced compares the
// pedal's segment checksums with its newest backup and reads only the
// segments that changed; anything in the way falls back to reading every
// asked-for preset one by one.

#include "connection/HxDeviceMgrWorker.h"

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "connection/HxBackupSegments.h"
#include "connection/HxBatch.h"
#include "connection/HxConStatus.h"
#include "midilib/HxLogCategories.h"

#include <QDebug>
#include <QTimer>

namespace {

QString hex32(quint32 value)
{
    return QString::number(value, 16).toUpper();
}

} // namespace

// The checks run before the state changes, so a refused read leaves the connection as it was and
// only answers the caller. With FUA set, the checksum comparison is skipped; checksumReplyMissed
// calls back in with it set, so a failed comparison cannot start another one.
void HxDeviceMgrWorker::fetch(HxConStatus* stat, int offset, int count, HxBatchOps progressMsg,
                              HxBatchOps finishedMsg, bool FUA)
{
    if (stat->isBatchBusy()) {
        qCWarning(hxlib_errors) << "BATCH NACK";
        emit batchResponce({makeBatchMsg(HxBatchOps::BatchBusy)}, connectionId(stat));
        return;
    }
    // Nothing to read would start no transfer and leave the connection busy for good.
    if (count <= 0) {
        emit batchResponce({makeBatchStatusMsg(finishedMsg, HxBatchStatus::NothingToDo)},
                           connectionId(stat));
        return;
    }
    // The edit buffer is read as the number after the last preset. Anything
    // beyond would queue requests the pedal cannot answer (or, near the top
    // of the range, billions of them while the caller waits), so it is refused.
    const int presets = stat->description().presetCount;
    // With 128 presets, offset 128 and count 1 pass (129 is not above 129) and read the edit
    // buffer, while offset 127 and count 3 give 130 and are refused. The sum is done in qint64
    // because offset plus count could overflow an int.
    if (offset < 0 || offset > presets || qint64(offset) + count > qint64(presets) + 1) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Fetch of %1 preset(s) from number %2 refused: the %3 has presets 0 "
                              "to %4 and the edit buffer %5")
                   .arg(count)
                   .arg(offset)
                   .arg(stat->productName())
                   .arg(presets - 1)
                   .arg(presets);
        emit batchResponce({makeBatchStatusMsg(finishedMsg, HxBatchStatus::Failed)},
                           connectionId(stat));
        return;
    }
    if (!isAttributable(stat, finishedMsg)) {
        return;
    }
    // routMIDIInput picks the receiver of a reply by this state alone, so it has to be set before
    // any read request goes out.
    stat->setState(HxConStatus::FetchBusy);
    if (!FUA) {
        // Saved before the first checksum request, because checksumReplyMissed needs the same
        // range and message codes to start the full read if the pedal does not answer.
        stat->setPendingFetch(offset, count, static_cast<quint8>(progressMsg),
                              static_cast<quint8>(finishedMsg));
        // True means the checksum exchange now owns the connection and the replies carry it on. A
        // false from either call drops through to the plain read below.
        if (loadBackupSegments(stat) && requestSegmentChecksums(stat)) {
            return;
        }
    }
    stat->readWorker()->reset(false);
    appendReadPresetCommand(stat, offset, count);
    programXferWorkerAndStart(stat, progressMsg, finishedMsg);
}

// Finds the newest backup of this very pedal, by product and serial number, and keeps its segments
// on the connection. False means there is nothing to compare with.
bool HxDeviceMgrWorker::loadBackupSegments(HxConStatus* stat)
{
    if (m_appDataFolder.isEmpty()) {
        return false;
    }
    const QString product = stat->productName();
    const QString folder = backupFolder(m_appDataFolder, product, recordOf(stat).esnString());
    HxPresetMidiDataList_t segments;
    if (!loadBackupSegmentsFrom(folder, product, stat->description(), stat->deviceLabel(),
                                &segments)) {
        return false;
    }
    // Reached only after a successful load, so a failed one does not replace the segments already
    // held.
    stat->setBackupSegments(segments);
    return true;
}

// Queues one request per backup segment but sends only the first. Each reply then sends the next
// through askNextChecksumOrFinish, so one request at most is outstanding. The false returns come
// before anything is queued.
bool HxDeviceMgrWorker::requestSegmentChecksums(HxConStatus* stat)
{
    if (isClosing(stat)) {
        return false;
    }
    // Nothing to ask would leave the connection waiting for a reply that never comes.
    const HxPresetMidiDataList_t& segments = stat->backupSegments();
    if (segments.isEmpty()) {
        return false;
    }
    // This budget covers the whole run, not each segment: a good reply does not restore it.
    // Starting from 2, the first miss resends the request and the second gives up in favour of a
    // full read.
    stat->setRetries(2);
    stat->clearCommands();
    const int product = stat->identity().midiIdentity.memberCode() & 0xFF;
    // The running sum turns segment sizes into preset numbers: sizes 32, 32 and 16 give requests
    // that start at 0, 32 and 64.
    int first = 0;
    for (const HxPresetMidiData& segment : segments) {
        stat->queueCommand(segmentChecksumRequest(product, first, segment.presets.size()),
                           HxConStatus::Fetch_WaitingForPresetChecksum, m_checksumReplyTimeoutMs);
        first += segment.presets.size();
    }
    stat->setState(HxConStatus::Fetch_WaitingForPresetChecksum);
    stat->segmentReplies().reset();
    // sendNext makes the request the current command, and watchChecksumReply reads its time-out
    // from there, so the watch has to come second.
    if (sendNext(stat)) {
        stat->segmentReplies().requestSent();
        watchChecksumReply(stat);
    }
    reportChecksumProgress(stat);
    return true;
}

// Sends the segments finished so far and their total, so with three of eight answered the last two
// values are 3 and 8.
void HxDeviceMgrWorker::reportChecksumProgress(HxConStatus* stat)
{
    emit batchResponce({makeBatchMsg(HxBatchOps::ChangedPresetsProgress),
                        makeBatchTextMsg(QStringLiteral("Looking for preset changes")),
                        makeBatchValueMsg(static_cast<quint32>(stat->segmentCursor())),
                        makeBatchValueMsg(static_cast<quint32>(stat->backupSegments().size()))},
                       connectionId(stat));
}

void HxDeviceMgrWorker::handleRcvdPresetChecksum(HxConStatus* stat, HxMidiData md)
{
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("handleRcvdPresetChecksum ") +
                                        stat->deviceLabel();
    // In this state every routed message lands here, so one of another form counts as a missed
    // reply and uses up a retry.
    if (!isSegmentChecksumReply(md)) {
        checksumReplyMissed(stat);
        return;
    }

    HxPresetMidiDataList_t& segments = stat->backupSegments();
    const HxConCommand current = stat->currentCommand();
    const int cursor = stat->segmentCursor();
    // The reply carries no range, so one that comes while no request is
    // outstanding (a repeat) belongs to no segment.
    if (current.timeoutMs == -1 || cursor < 0 || cursor >= segments.size()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Segment checksum reply without a request ignored for ") +
                   stat->deviceLabel() + QStringLiteral(": ") + md.toHexString(' ');
        return;
    }
    const quint32 value = segmentChecksumReplyValue(md);
    // The cursor and the running timer are left alone here. If the segment's own reply follows, it
    // is handled as usual; if not, the timer ends in heldReplyUnanswered.
    if (stat->segmentReplies().takeReply(value) == HxSegmentReplyTracker::MayBeRepeat) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Segment checksum reply of %1 may repeat the one before; "
                              "waiting for segment %2's own")
                   .arg(stat->deviceLabel())
                   .arg(cursor);
        return;
    }
    // Without its entry, the timer still running for this request finds no matching number and
    // does nothing.
    m_checksumWaits.remove(stat->handle());
    completeChecksumRequest(stat);
    qCDebug(hxlib_verbose).noquote()
        << md.toHexString() + QStringLiteral("->") + stat->deviceLabel();

    // completeChecksumRequest has already moved the connection's cursor on, so the local copy
    // taken earlier is what still names the answered segment.
    HxPresetMidiData& segment = segments[cursor];
    if (value != segment.checksum) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("DIFF ") + stat->deviceLabel() +
                                            QStringLiteral(" ") + hex32(value) +
                                            QStringLiteral(" != ") + hex32(segment.checksum);
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("stat->completeCmdCount() ") << cursor;
        if (hxlib_verbose().isDebugEnabled()) {
            for (const HxMidiData& preset : qAsConst(segment.presets)) {
                qCDebug(hxlib_verbose).noquote() << preset.toHexString();
            }
        }
        // Zero marks the segment as stale. askNextChecksumOrFinish reads such segments from the
        // pedal, and the others keep their backup presets.
        segment.checksum = 0;
    } else {
        qCDebug(hxlib_verbose).noquote()
            << QStringLiteral("CRC MATCH") << stat->deviceLabel() << hex32(value);
    }
    askNextChecksumOrFinish(stat);
}

// Marks the current request as answered and moves the cursor to the next segment. Both go
// together, since a reply is matched to its segment by the cursor alone.
void HxDeviceMgrWorker::completeChecksumRequest(HxConStatus* stat)
{
    HxConCommand current = stat->currentCommand();
    current.message.clear();
    current.timeoutMs = -1;
    current.awaitedState = HxConStatus::Ready;
    stat->setCurrentCommand(current);
    stat->setSegmentCursor(stat->segmentCursor() + 1);
}

void HxDeviceMgrWorker::askNextChecksumOrFinish(HxConStatus* stat)
{
    if (sendNext(stat)) {
        stat->segmentReplies().requestSent();
        watchChecksumReply(stat);
        reportChecksumProgress(stat);
        return;
    }
    // sendNext also returns false for a closing connection, so an empty queue cannot be assumed
    // until this has been ruled out.
    if (isClosing(stat)) {
        return;
    }
    reportChecksumProgress(stat);
    const HxPresetMidiDataList_t& segments = stat->backupSegments();
    // With no stale segment the backup already equals the pedal's content, so its presets are the
    // answer and no preset is read. The value 0 tells this case from the 1 that
    // changedPresetsResult sends after a re-read.
    if (!stat->hasStaleSegments()) {
        stat->setState(HxConStatus::Ready);
        emit batchResponce(HxMidiDataList_t{makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone,
                                                                    HxBatchStatus::Done, 0)} +
                               stat->backupPresets(),
                           connectionId(stat));
        return;
    }
    stat->readWorker()->reset(false);
    const QList<int> firsts = segmentFirstPresets(segments);
    // Only stale segments are queued. With three segments of 32 presets and the second marked, the
    // single read starts at 32 and asks for 32.
    for (int i = 0; i < segments.size(); ++i) {
        if (segments.at(i).checksum == 0) {
            appendReadPresetCommand(stat, firsts.at(i), segments.at(i).presets.size());
        }
    }
    programXferWorkerAndStart(stat, HxBatchOps::ChangedPresetsProgress,
                              HxBatchOps::ChangedPresetsDone);
}

// Gives up on one segment only: it is marked stale and the run goes on with the next, without
// spending a retry. The caller must have checked the cursor, which is used as an index here.
void HxDeviceMgrWorker::heldReplyUnanswered(HxConStatus* stat)
{
    // The reply held as a repeat was this segment's own answer, or its
    // answer was lost: either way its checksum is not to be trusted.
    const int cursor = stat->segmentCursor();
    qCWarning(hxlib_errors).noquote()
        << QStringLiteral("Segment checksum reply of %1 cannot be told from a repeated one; "
                          "segment %2 will be read from the pedal")
               .arg(stat->deviceLabel())
               .arg(cursor);
    stat->backupSegments()[cursor].checksum = 0;
    completeChecksumRequest(stat);
    askNextChecksumOrFinish(stat);
}

// While retries remain, the same request is sent again with the cursor unmoved. After that the
// comparison is abandoned and the saved range is read in full.
void HxDeviceMgrWorker::checksumReplyMissed(HxConStatus* stat)
{
    stat->setRetries(stat->retries() - 1);
    if (stat->retries() > 0) {
        if (resendCurrentCommand(stat)) {
            stat->segmentReplies().requestResent();
            watchChecksumReply(stat);
        }
        return;
    }
    m_checksumWaits.remove(stat->handle());
    // fetch refuses a busy connection, so the state has to leave the checksum wait before it is
    // called.
    stat->setState(HxConStatus::Ready);
    const HxPendingFetch pending = stat->pendingFetch();
    fetch(stat, pending.offset, pending.count, static_cast<HxBatchOps>(pending.progressOp),
          static_cast<HxBatchOps>(pending.finishedOp), true);
}

void HxDeviceMgrWorker::watchChecksumReply(HxConStatus* stat)
{
    // Nothing else acts on an unanswered request in this state (the
    // watchdog leaves batch states alone), so its own time-out does.
    const int timeoutMs = stat->currentCommand().timeoutMs;
    if (timeoutMs < 0) {
        return;
    }
    const quint32 handle = stat->handle();
    // Each wait gets a new number and only the latest one per connection counts. If a request
    // waits as 7 and its resend as 8, the timer of 7 finds 8 stored and returns.
    const quint64 wait = ++m_checksumWaitCount;
    m_checksumWaits.insert(handle, wait);
    // The timer keeps the handle instead of the pointer, because the connection may be gone when
    // it fires; the registry lookup then finds none. With the worker as context object, Qt drops
    // the call if the worker is destroyed first.
    QTimer::singleShot(timeoutMs, this, [this, handle, wait, timeoutMs] {
        if (m_checksumWaits.value(handle) != wait) {
            return;
        }
        m_checksumWaits.remove(handle);
        HxConStatus* stat = m_registry.find(handle);
        if (!stat || stat->state() != HxConStatus::Fetch_WaitingForPresetChecksum) {
            return;
        }
        const int cursor = stat->segmentCursor();
        if (stat->segmentReplies().isHoldingRepeat() && cursor >= 0 &&
            cursor < stat->backupSegments().size()) {
            heldReplyUnanswered(stat);
            return;
        }
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("No segment checksum reply from %1 within %2 ms")
                   .arg(stat->deviceLabel())
                   .arg(timeoutMs);
        checksumReplyMissed(stat);
    });
}

// Builds the final answer after a partial re-read: fresh presets from the read worker are combined
// with the backup's segments. One missing preset is enough to fail the whole result, and no
// presets are sent with it.
HxMidiDataList_t HxDeviceMgrWorker::changedPresetsResult(HxConStatus* stat)
{
    QList<int> missing;
    const HxMidiDataList_t merged =
        mergePresets(stat->readWorker()->receivedPresets(), stat->backupSegments(),
                     stat->description(), &missing);
    // A stand-in preset is no preset of the pedal: the read failed.
    if (!missing.isEmpty()) {
        QStringList numbers;
        for (int n : qAsConst(missing)) {
            numbers << QString::number(n);
        }
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Re-read of changed presets from %1 lacks presets %2")
                   .arg(stat->deviceLabel(), numbers.join(QLatin1Char(' ')));
        return {makeBatchStatusMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Failed)};
    }
    return HxMidiDataList_t{
               makeBatchStatusValueMsg(HxBatchOps::ChangedPresetsDone, HxBatchStatus::Done, 1)} +
           merged;
}
