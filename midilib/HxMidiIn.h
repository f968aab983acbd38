#pragma once

#include "midilib/HxMidi.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QReadWriteLock>

#include <atomic>
#include <memory>
#include <vector>

class HxTriggerChannel;
class RtMidiIn;

/// A MIDI input port. Messages arrive on the MIDI system's callback thread,
/// are stamped with the time of receipt and the port's tag, pushed to every
/// registered trigger channel whose pattern matches and emitted by dataIn.
class HxMidiIn : public HxMidi
{
    Q_OBJECT
public:
    explicit HxMidiIn(QObject* parent = nullptr);
    ~HxMidiIn() override;

    void portOpened(void* context) override;
    RtMidi* rtMidi() const override;
    bool createRtMidi() override;
    void destroyRtMidi() override;

    /// The channel stays owned by the caller, who removes it before deleting it.
    void addTriggerChannel(HxTriggerChannel* channel);
    void removeTriggerChannel(HxTriggerChannel* channel);

    /// Copied into every message received; set by the owner right after opening.
    quint32 tag() const { return m_tag.load(std::memory_order_relaxed); }
    void setTag(quint32 tag) { m_tag.store(tag, std::memory_order_relaxed); }

signals:
    void dataIn(HxMidiData data);

private:
    static void rtMidiCallback(double deltaTime, std::vector<unsigned char>* message,
                               void* userData);
    void handleInput(const std::vector<unsigned char>& bytes);

    std::unique_ptr<RtMidiIn> m_rtMidiIn;
    // RtMidi keeps the callback across reopening and warns when it is set twice.
    bool m_callbackSet = false;
    // Lets destroyRtMidi wait until no callback runs in our code: the back end
    // may end its thread abruptly when the RtMidi object goes.
    std::atomic<bool> m_accepting{false};
    std::atomic<int> m_inCallback{0};
    QReadWriteLock m_triggerLock;
    QList<HxTriggerChannel*> m_triggerChannels;
    std::atomic<quint32> m_tag{0};
};
