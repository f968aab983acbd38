#pragma once

#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QObject>

#include <cstdint>

/// The last valid global-settings dump of one pedal: its time mode, and single
/// settings changed in the cache and on the pedal.
class HxFam12GlobalParams : public QObject
{
    Q_OBJECT

public:
    HxFam12GlobalParams(const HxPresetDescription& description, QObject* parent = nullptr);

    /// Takes a dump. An invalid one replaces the cache but gives false; one
    /// whose length byte or checksum does not fit empties the cache.
    bool setGlobalsDump(const HxMidiData& msg);
    bool isDumpValid() const;
    /// The pedal's time-mode setting; 0 without a dump that holds it.
    int timeMode() const;
    /// Only data bytes of a valid dump, and only 7-bit values, are taken.
    bool setCachedGlobal(int index, int value);
    bool setGlobal(int value, int index);
    void setTimeMode(int mode, bool notify);

    const HxMidiData& dump() const { return m_dump; }
    HxFidPid_t key() const { return m_key; }

signals:
    void sendMsg(HxMidiData msg);
    void changed(HxFidPid_t fidpid, int offset, int value);
    void timeModeChanged(uint32_t fidpid, int mode);
    void nameDispModeChanged(HxFidPid_t fidpid, int mode);

private:
    // The setting that holds the time mode; -1 for a product without one.
    int timeModeIndex() const;
    void clearDump();

    int m_timeMode = -1;
    HxMidiData m_dump;
    HxPresetDescription m_description;
    quint8 m_length = 0;
    quint8 m_byte8 = 0;
    HxFidPid_t m_key = 0;
};
