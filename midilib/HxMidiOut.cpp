/*
 * Sends MIDI messages whole or in pieces, with the pauses made either by sleeping or by a timer.
 * The dataOut slots and dataOutThrottled lead to dataOutSplit, which sends at once or hands the
 * pieces to queue; sendDuePieces then empties m_queue as far as the pause allows and has
 * m_paceTimer call it again. Both ways end in dataOutNoSplit, the one place that calls RtMidi.
 * Queue, timer and m_pauseEndsUs are used without a lock, so paced sending belongs on the port's
 * thread.
 */
#include "midilib/HxMidiOut.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <RtMidi.h>

#include <vector>

HxMidiOut::HxMidiOut(QObject* parent) : HxMidi(parent), m_paceTimer(this)
{
    m_paceTimer.setSingleShot(true);
    m_paceTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_paceTimer, &QTimer::timeout, this, &HxMidiOut::sendDuePieces);
    m_clock.start();
}

HxMidiOut::~HxMidiOut()
{
    destroyRtMidi();
}

RtMidi* HxMidiOut::rtMidi() const
{
    return m_rtMidiOut.get();
}

bool HxMidiOut::createRtMidi()
{
    return createBackend("RtMidiOut", [this](int api) {
        m_rtMidiOut = std::make_unique<RtMidiOut>(static_cast<RtMidi::Api>(api), clientName);
    });
}

void HxMidiOut::destroyRtMidi()
{
    if (!m_rtMidiOut) {
        return;
    }
    if (isOrphaned()) {
        close();
        HxJackGraph::abandon(std::move(m_rtMidiOut));
        forgetServer();
        return;
    }
    // Read before close(), since the wait for JACK's callbacks is made only for a port that was
    // open.
    const bool wasOpen = isOpen();
    close();
    if (wasOpen) {
        letJackCallbacksFinish();
    }
    changePorts([this] { m_rtMidiOut.reset(); });
}

void HxMidiOut::setThrottle(bool on)
{
    // With -1 neither splitting nor pausing applies: dataOutSplit needs a size above 0 and a delay
    // of at least 320.
    m_splitSize = on ? throttleSize() : -1;
    m_splitDelay = on ? throttleDelay() : -1;
}

void HxMidiOut::dataOut(HxMidiData data)
{
    dataOutSplit(data, m_splitSize, m_splitDelay);
}

void HxMidiOut::dataOut(QString hexStr)
{
    dataOut(HxMidiData(hexStr));
}

void HxMidiOut::dataOut(const char* hexStr)
{
    dataOut(HxMidiData(hexStr));
}

void HxMidiOut::dataOutThrottled(HxMidiData data)
{
    dataOutSplit(data, m_splitSize, m_splitDelay);
}

void HxMidiOut::dataOutSplit(HxMidiData data, int maxMsg, int delayPerMsg)
{
    // With a delay outside this range the pieces follow one another directly.
    const bool pause = delayPerMsg >= 320 && delayPerMsg <= 9999999;
    const bool split = maxMsg > 0 && data.size() > maxMsg;
    // Behind pieces still waiting (or the pause after them), even a message
    // sent whole waits its turn.
    if (m_pacedByTimer && (pendingMs() > 0 || (split && pause))) {
        queue(split ? data.split(maxMsg) : HxMidiDataList_t{data},
              split && pause ? delayPerMsg : 0);
        return;
    }
    if (!split) {
        dataOutNoSplit(data);
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    // 100 bytes at size 32 and 20000 us become 32 + 32 + 32 + 4 and block this thread for at least
    // 80 ms.
    const HxMidiDataList_t pieces = data.split(maxMsg);
    for (const HxMidiData& piece : pieces) {
        if (!dataOutNoSplit(piece)) {
            break;
        }
        if (pause) {
            QThread::usleep(static_cast<unsigned long>(delayPerMsg));
        }
    }
    if (debugLevel() == 2) {
        qDebug().noquote() << QStringLiteral("Sent %1 bytes in %2us")
                                  .arg(data.size())
                                  .arg(elapsed.nsecsElapsed() / 1000);
    }
}

void HxMidiOut::queue(const HxMidiDataList_t& pieces, int pauseUs)
{
    // The number ties the pieces of one message together, so that sendDuePieces can drop the rest
    // when one fails.
    const quint64 message = ++m_messages;
    for (const HxMidiData& piece : pieces) {
        m_queue.push_back(Piece{piece, message, pauseUs});
    }
    // A running timer means a pause is still on; its timeout will reach the new pieces.
    if (!m_paceTimer.isActive()) {
        sendDuePieces();
    }
}

void HxMidiOut::sendDuePieces()
{
    while (!m_queue.empty()) {
        const qint64 waitUs = m_pauseEndsUs - m_clock.nsecsElapsed() / 1000;
        if (waitUs > 0) {
            // Rounded up to whole milliseconds so as not to wake early: 19500 us starts 20 ms.
            m_paceTimer.start(int((waitUs + 999) / 1000));
            return;
        }
        // Copied and removed before sending, because a slot on dataOutMonitor may change the
        // queue.
        const Piece piece = m_queue.front();
        m_queue.pop_front();
        if (!dataOutNoSplit(piece.bytes)) {
            // As when sent at once: the rest of a message whose piece failed stays unsent.
            while (!m_queue.empty() && m_queue.front().message == piece.message) {
                m_queue.pop_front();
            }
            // A failed piece starts no pause, so the next message is tried at once.
            continue;
        }
        if (piece.pauseUs > 0) {
            m_pauseEndsUs = m_clock.nsecsElapsed() / 1000 + piece.pauseUs;
        }
    }
}

int HxMidiOut::pendingMs() const
{
    const qint64 nowUs = m_clock.nsecsElapsed() / 1000;
    qint64 us = qMax<qint64>(0, m_pauseEndsUs - nowUs);
    for (const Piece& piece : m_queue) {
        // Straight after the first of four pieces at 20000 us, 20 ms of its own pause and 3 x 20
        // ms from the queue make 80.
        us += piece.pauseUs;
    }
    // A message sent whole behind the last pause still waits for the timer.
    return qMax(m_queue.empty() ? 0 : 1, int((us + 999) / 1000));
}

void HxMidiOut::aboutToClose()
{
    // What waits is for the port now closing.
    m_queue.clear();
    m_paceTimer.stop();
    // With 0 the first piece after reopening is due at once.
    m_pauseEndsUs = 0;
}

bool HxMidiOut::dataOutNoSplit(HxMidiData data)
{
    if (!m_rtMidiOut) {
        return false;
    }
    // RtMidi's JACK output would wait for ever for its dead client to take the bytes.
    if (isOrphaned()) {
        // Said once: the watchdog keeps asking a pedal that is gone.
        const QString gone = QStringLiteral("the JACK server has gone away");
        if (!errorText().endsWith(gone)) {
            addError(QStringLiteral("RtMidiOut::dataOut "), gone);
        }
        return false;
    }
    std::vector<unsigned char> bytes;
    data.toStdVector(bytes);
    try {
        m_rtMidiOut->sendMessage(&bytes);
    } catch (const RtMidiError& e) {
        const QString what = QString::fromStdString(e.getMessage());
        if (debugLevel() != 0) {
            qDebug().noquote() << QStringLiteral("tx-error:") + data.toHexString();
        }
        qDebug().noquote() << QStringLiteral("tx-error-message: ") + what;
        addError(QStringLiteral("RtMidiOut::dataOut "), what);
        return false;
    }
    // Reached only after a send without error; a split message passes here once per piece.
    setLastData(data);
    emit dataOutMonitor(data);
    if (debugLevel() != 0) {
        qDebug().noquote() << QStringLiteral("tx:") + data.toHexString();
    }
    return true;
}
