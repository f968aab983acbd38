#include "midilib/HxMidiOut.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QThread>

#include <RtMidi.h>

#include <vector>

HxMidiOut::HxMidiOut(QObject* parent) : HxMidi(parent) {}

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
    if (!m_rtMidiOut)
        return;
    if (isOrphaned()) {
        close();
        HxJackGraph::abandon(std::move(m_rtMidiOut));
        forgetServer();
        return;
    }
    const bool wasOpen = isOpen();
    close();
    if (wasOpen)
        letJackCallbacksFinish();
    changePorts([this] { m_rtMidiOut.reset(); });
}

void HxMidiOut::setThrottle(bool on)
{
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
    if (maxMsg <= 0 || data.size() <= maxMsg) {
        dataOutNoSplit(data);
        return;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    const bool pause = delayPerMsg >= 320 && delayPerMsg <= 9999999;
    const HxMidiDataList_t pieces = data.split(maxMsg);
    for (const HxMidiData& piece : pieces) {
        if (!dataOutNoSplit(piece))
            break;
        if (pause)
            QThread::usleep(static_cast<unsigned long>(delayPerMsg));
    }
    if (debugLevel() == 2)
        qDebug().noquote() << QStringLiteral("Sent %1 bytes in %2us")
                                  .arg(data.size())
                                  .arg(elapsed.nsecsElapsed() / 1000);
}

bool HxMidiOut::dataOutNoSplit(HxMidiData data)
{
    if (!m_rtMidiOut)
        return false;
    // RtMidi's JACK output would wait for ever for its dead client to take the bytes.
    if (isOrphaned()) {
        addError(QStringLiteral("RtMidiOut::dataOut "),
                 QStringLiteral("the JACK server has gone away"));
        return false;
    }
    std::vector<unsigned char> bytes;
    data.toStdVector(bytes);
    try {
        m_rtMidiOut->sendMessage(&bytes);
    } catch (const RtMidiError& e) {
        const QString what = QString::fromStdString(e.getMessage());
        if (debugLevel() != 0)
            qDebug().noquote() << QStringLiteral("tx-error:") + data.toHexString();
        qDebug().noquote() << QStringLiteral("tx-error-message: ") + what;
        addError(QStringLiteral("RtMidiOut::dataOut "), what);
        return false;
    }
    setLastData(data);
    emit dataOutMonitor(data);
    if (debugLevel() != 0)
        qDebug().noquote() << QStringLiteral("tx:") + data.toHexString();
    return true;
}
