/*
 * Feeds received MIDI bytes from RtMidi's callback thread to the trigger channels and dataIn.
 * createRtMidi makes the port object, portOpened hooks up the callback and sets m_accepting, and
 * from then on rtMidiCallback passes each message to handleInput. destroyRtMidi clears m_accepting
 * and waits for running callbacks before it takes the port apart.
 */
#include "midilib/HxMidiIn.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxTriggerChannel.h"

#include <QDateTime>
#include <QDebug>
#include <QReadLocker>
#include <QThread>
#include <QWriteLocker>

#include <RtMidi.h>

HxMidiIn::HxMidiIn(QObject* parent) : HxMidi(parent) {}

HxMidiIn::~HxMidiIn()
{
    // Called here because the base destructor could no longer reach this class's override.
    destroyRtMidi();
}

void HxMidiIn::portOpened(void*)
{
    if (!m_callbackSet) {
        m_rtMidiIn->setCallback(&HxMidiIn::rtMidiCallback, this);
        m_callbackSet = true;
    }
    // RtMidi drops SysEx, timing and active sensing unless told otherwise.
    m_rtMidiIn->ignoreTypes(false, false, false);
    m_accepting = true;
}

RtMidi* HxMidiIn::rtMidi() const
{
    return m_rtMidiIn.get();
}

bool HxMidiIn::createRtMidi()
{
    return createBackend("RtMidiIn", [this](int api) {
        m_rtMidiIn = std::make_unique<RtMidiIn>(static_cast<RtMidi::Api>(api), clientName, 100);
    });
}

void HxMidiIn::destroyRtMidi()
{
    if (!m_rtMidiIn) {
        return;
    }
    m_accepting = false;
    // A callback counts itself before it looks at m_accepting, so once this reads 0 a later one
    // turns back there. A slot run directly by dataIn must not get here: its own callback would
    // keep the count above 0.
    while (m_inCallback.load() > 0) {
        QThread::yieldCurrentThread();
    }
    close();
    {
        QWriteLocker locker(&m_triggerLock);
        m_triggerChannels.clear();
    }
    if (isOrphaned()) {
        HxJackGraph::abandon(std::move(m_rtMidiIn));
        forgetServer();
    } else {
        changePorts([this] { m_rtMidiIn.reset(); });
    }
    m_callbackSet = false;
}

void HxMidiIn::addTriggerChannel(HxTriggerChannel* channel)
{
    QWriteLocker locker(&m_triggerLock);
    // Adding a channel twice still gives it one push per message.
    m_triggerChannels.removeAll(channel);
    m_triggerChannels.append(channel);
}

void HxMidiIn::removeTriggerChannel(HxTriggerChannel* channel)
{
    QWriteLocker locker(&m_triggerLock);
    m_triggerChannels.removeOne(channel);
}

void HxMidiIn::rtMidiCallback(double, std::vector<unsigned char>* message, void* userData)
{
    auto* self = static_cast<HxMidiIn*>(userData);
    if (!message || !self) {
        return;
    }
    ++self->m_inCallback;
    if (self->m_accepting.load()) {
        self->handleInput(*message);
    }
    --self->m_inCallback;
}

void HxMidiIn::handleInput(const std::vector<unsigned char>& bytes)
{
    HxMidiData message(bytes, this);
    if (isThruEcho(message)) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Ignoring MIDI Thru data: ") + message.toHexString();
        return;
    }
    message.setTimestamp(QDateTime::currentMSecsSinceEpoch());
    message.setTag(tag());
    setLastData(message);
    {
        // Held across push, so once removeTriggerChannel returns no callback uses the channel.
        QReadLocker locker(&m_triggerLock);
        for (HxTriggerChannel* channel : qAsConst(m_triggerChannels)) {
            if (message.matches(channel->pattern(), false)) {
                channel->push(message);
            }
        }
    }
    emit dataIn(message);
}
