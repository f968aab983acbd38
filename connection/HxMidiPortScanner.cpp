/*
 * Finds which output and input ports lead to a pedal by sending an identity request on one output
 * at a time and noting the input each reply arrives on. Inputs and the output under test live on
 * two threads of their own and are driven by blocking calls, while replies come back as queued
 * signals and gather in m_replies. Waiting is done in a local event loop so that those signals are
 * delivered. A reply counts only if a second request brings the same reply again.
 */
#include "connection/HxMidiPortScanner.h"

#include "connection/HxMidiInMgr.h"
#include "connection/HxMidiOutWorker.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIdentity.h"
#include "midilib/HxMidiOut.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMutexLocker>
#include <QTimer>

namespace {

// The universal identity request; its 7F addresses every device on the port.
const char kIdentityRequest[] = "F07E7F0601F7";

// Removes and returns the first reply with the same bytes from the same input.
bool takeSame(HxMidiDataList_t& list, const HxMidiData& md)
{
    for (int k = 0; k < list.size(); ++k) {
        // The tag is compared as well, since the same bytes heard on two inputs are two separate
        // results. Removing one entry per match means that two equal replies need two repeats.
        if (list.at(k) == md && list.at(k).tag() == md.tag()) {
            list.removeAt(k);
            return true;
        }
    }
    return false;
}

} // namespace

HxMidiPortScanner::HxMidiPortScanner(QObject* parent) : QObject(parent)
{
    // Made without a parent, because Qt does not move an object that has one to another thread.
    // The finished signal has it deleted as its thread ends.
    m_inMgr = new HxMidiInMgr;
    m_inMgr->moveToThread(&m_inThread);
    connect(&m_inThread, &QThread::finished, m_inMgr, &QObject::deleteLater);
    connect(m_inMgr, &HxMidiInMgr::dataIn, this, &HxMidiPortScanner::messageIn,
            Qt::QueuedConnection);
    m_inThread.start();

    m_outWorker = new HxMidiOutWorker;
    m_outWorker->moveToThread(&m_outThread);
    connect(&m_outThread, &QThread::finished, m_outWorker, &QObject::deleteLater);
    m_outThread.start();
}

HxMidiPortScanner::~HxMidiPortScanner()
{
    m_inThread.quit();
    // The wait is required: destroying a QThread that is still running ends the program.
    m_inThread.wait();
    m_outThread.quit();
    m_outThread.wait();
}

void HxMidiPortScanner::messageIn(HxMidiData md)
{
    const QString hex = md.toHexString();
    qCDebug(hxlib_verbose).noquote() << QStringLiteral("        DATA IN : Pattern Match? '") +
                                            m_replyPattern.pattern() + QStringLiteral("' to ") +
                                            hex;
    // An empty pattern would match everything, so nothing is collected before a scan has set one.
    const bool match = !m_replyPattern.pattern().isEmpty() && md.matches(m_replyPattern, false);
    if (match) {
        {
            // Released before the signal is emitted, so that a slot which takes the replies does
            // not block on the same lock.
            QMutexLocker locker(&m_replyLock);
            m_replies.append(md);
        }
        qCDebug(hxlib_verbose).noquote() << QStringLiteral("        YES");
        emit replyArrived();
    } else {
        qCDebug(hxlib_verbose).noquote() << QStringLiteral("        NO");
    }
}

void HxMidiPortScanner::listen(int ms, bool untilReply)
{
    // Delivers messages already queued. Their replyArrived() comes before the loop below is
    // connected, so the list is checked afterwards instead of waiting for a signal that has
    // passed.
    QCoreApplication::processEvents();
    if (untilReply) {
        QMutexLocker locker(&m_replyLock);
        if (!m_replies.isEmpty()) {
            return;
        }
    }
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (untilReply) {
        connect(this, &HxMidiPortScanner::replyArrived, &loop, &QEventLoop::quit);
    }
    timer.start(ms);
    loop.exec();
}

HxMidiDataList_t HxMidiPortScanner::takeReplies()
{
    QMutexLocker locker(&m_replyLock);
    HxMidiDataList_t replies = m_replies;
    m_replies.clear();
    return replies;
}

HxMidiDataList_t HxMidiPortScanner::askOutput()
{
    // Drops what arrived after the previous port's window, so that it is not credited to this one.
    takeReplies();
    const HxMidiData request(kIdentityRequest);
    QMetaObject::invokeMethod(
        m_outWorker, [w = m_outWorker, request] { w->dataOut(request); },
        Qt::BlockingQueuedConnection);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral(
        "        Broadcast Identity Request (F07E7F0601F7)");
    // Waits for the full window even after a reply, because several pedals may answer on the same
    // output.
    listen(m_timing.replyWindowMs, false);
    return takeReplies();
}

HxMidiDataList_t HxMidiPortScanner::askAgain(HxMidiDataList_t first)
{
    takeReplies();
    const HxMidiData request(kIdentityRequest);
    QMetaObject::invokeMethod(
        m_outWorker, [w = m_outWorker, request] { w->dataOut(request); },
        Qt::BlockingQueuedConnection);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral(
        "        Broadcast Identity Request (F07E7F0601F7) again");
    // A pedal may take longer the second time; a reply that is a late answer
    // to an earlier port is never repeated and costs the whole window.
    QElapsedTimer clock;
    clock.start();
    // Each repeat is moved out of first, which therefore holds only the replies still waited for.
    HxMidiDataList_t repeated;
    for (;;) {
        for (const HxMidiData& md : takeReplies()) {
            if (takeSame(first, md)) {
                repeated << md;
            }
        }
        // The window covers the whole loop, not each wait: with 300 ms allowed and 120 ms gone,
        // 180 ms are left. Once every reply has been repeated the loop ends early.
        const qint64 left = m_timing.repeatWindowMs - clock.elapsed();
        if (first.isEmpty() || left <= 0) {
            return repeated;
        }
        listen(int(left), true);
    }
}

HxDeviceConnectionList_t HxMidiPortScanner::scanPortsForDevice()
{
    HxDeviceConnectionList_t found;
    HxMidiOut enumerator;
    qCDebug(hxlib_dbg).noquote() << QStringLiteral(" **** SCANING FOR VELMARI MIDI DEVICES **** ");
    if (!enumerator.init()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("FAIL - can't initialize MIDI Output: ") + enumerator.errorText();
        return found;
    }

    HxMidiInMgr* inMgr = m_inMgr;
    const QSet<int> excludedIn = m_excludedInputs;
    const QSet<QString> excludedInNames = m_excludedInputNames;
    // Blocking calls like this one are possible because the manager lives on another thread; on
    // the caller's own thread they would deadlock.
    QMetaObject::invokeMethod(
        inMgr,
        [inMgr, excludedIn, excludedInNames] {
            inMgr->setExclusionList(excludedIn);
            inMgr->setNameExclusionList(excludedInNames);
        },
        Qt::BlockingQueuedConnection);

    // The two dots accept any device ID; the bytes after them limit the match to identity replies
    // with the manufacturer ID 00 01 55.
    m_replyPattern = QRegularExpression(QStringLiteral("F07E..0602000155"),
                                        QRegularExpression::CaseInsensitiveOption);
    takeReplies();
    HxPortNames_t inputs;
    QMetaObject::invokeMethod(
        inMgr,
        [inMgr, &inputs] {
            // Writing to the local inputs from the other thread works because this call waits
            // until the lambda has finished.
            inMgr->open();
            inputs = inMgr->openedPorts();
        },
        Qt::BlockingQueuedConnection);

    // No request has been sent yet, so a matching reply now was caused by something else. Such
    // replies would be mistaken for answers to this scan, which is why it stops with an empty
    // result.
    listen(m_timing.listenMs, true);
    if (!takeReplies().isEmpty()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("scanPortsForDevice detected Velmari MIDI and can not continue");
        qCDebug(hxlib_dbg).noquote() << QString();
        return found;
    }

    HxMidiOutWorker* out = m_outWorker;
    auto closeOutput = [out] {
        QMetaObject::invokeMethod(
            out, [out] { out->close(); }, Qt::BlockingQueuedConnection);
    };
    // Starts the loop with no output open; from here on each tested port is closed before the next
    // is opened.
    closeOutput();
    const int outputs = enumerator.portCount();
    for (int t = 0; t < outputs; ++t) {
        const QString outName = enumerator.portNameAt(t);
        // No name: merged into a later port of the same name, or gone.
        if (outName.isEmpty()) {
            continue;
        }
        if (HxMidi::isOwnPortName(outName)) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("Skipping our own port '") + outName + QStringLiteral("'");
            continue;
        }
        qCDebug(hxlib_dbg).noquote() << QString();
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Testing MIDI OUT Port '") + outName + QStringLiteral("'");
        if (m_excludedOutputs.contains(t) || m_excludedOutputNames.contains(outName)) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("Excluding '") + outName + QStringLiteral("' from the port scan");
            continue;
        }
        bool opened = false;
        QMetaObject::invokeMethod(
            out, [out, outName, &opened] { opened = out->open(outName); },
            Qt::BlockingQueuedConnection);
        if (!opened) {
            continue;
        }

        const HxMidiDataList_t replies = askOutput();
        // Asked again, only what was there for this port answers again.
        HxMidiDataList_t again = replies.isEmpty() ? HxMidiDataList_t() : askAgain(replies);
        // Both requests are done, and the replies are already in local lists, so the port is no
        // longer needed.
        closeOutput();

        if (replies.isEmpty()) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("        NO RESPONCE after %1ms").arg(m_timing.replyWindowMs);
            continue;
        }
        for (const HxMidiData& reply : replies) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("        DATA RECIVED: ") + reply.toHexString();
            const int inIndex = HxMidiInMgr::portOfMessage(reply);
            // Also drops untagged messages, whose index is -1, since port indexes start at 0.
            if (!inputs.contains(inIndex)) {
                continue;
            }
            // Takes the repeat out of the list, so it can confirm one reply only.
            if (!takeSame(again, reply)) {
                qCWarning(hxlib_errors).noquote()
                    << QStringLiteral("Identity reply not repeated on '") + outName +
                           QStringLiteral("', a late answer to an earlier port? Ignored: ") +
                           reply.toHexString();
                continue;
            }
            HxDeviceConnection con;
            con.setInPort(inIndex, inputs.value(inIndex));
            con.setOutPort(t, outName);
            // Only the bytes: the reply's port is gone with this scan.
            con.setIdentityFromReply(HxMidiData(reply.bytes()));
            // One record per confirmed reply: two pedals answering on one output give two entries
            // with the same output port.
            found.append(con);
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("        OUT PORT: ") + outName;
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("         IN PORT: ") + inputs.value(inIndex);
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("          DEVICE:  ") +
                                                con.deviceName() + QStringLiteral(" on  ch ") +
                                                QString::number(con.midiIdentity().channel());
        }
    }
    qCDebug(hxlib_dbg).noquote() << QString();
    return found;
}
