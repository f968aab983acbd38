#pragma once

#include "midilib/HxMidiData.h"

#include <QString>
#include <QtGlobal>

class HxDeviceDetails;
class HxMidiIdentity;
class HxMidiIn;
class HxMidiOut;

/// How long each boot-code exchange waits. The defaults are the pedal's;
/// tests shorten them.
struct HxBootTimings
{
    int bootQueryMs = 400;
    int identityMs = 3000;
    int entryPauseMs = 100;
    int enablePolls = 40;
    int pollIntervalMs = 20;
    int deviceCheckMs = 400;
    int exitMs = 4000;
};

/// Request and reply driver of a pedal's boot code: asks whether it runs,
/// enters it, checks the product, writes firmware packets one by one and
/// leaves it again. Every exchange blocks the calling thread until the reply
/// or the time limit. Owns none of the ports or the details.
class HxBootControl
{
public:
    HxBootControl(HxMidiIn* midiIn, HxMidiOut* midiOut, HxDeviceDetails* details);

    /// F0 00 01 55 42 0C, a byte 8 before the closing F7, and the F7.
    static bool isFirmwarePacket(const HxMidiData& message);
    /// F0 00 01 55 ff mm 1B F7 for the identity's family and member.
    static HxMidiData bootEntryMessage(const HxMidiIdentity& identity);

    void setTimings(const HxBootTimings& timings) { m_timings = timings; }
    const HxBootTimings& timings() const { return m_timings; }

    bool isInBootCode();
    /// Fills out (when given) from the reply; false when no reply came or it
    /// does not parse as an identity.
    bool requestIdentity(HxMidiIdentity* out);
    /// The boot entry of the stored identity; empty unless the pedal answers
    /// the identity request as the stored pedal.
    HxMidiData makeBootEntryMessage();
    bool enableBootCode();
    /// Whether the last enableBootCode put the pedal into its boot code, rather
    /// than finding it there (perhaps holding part of an earlier image).
    bool enteredBootCode() const { return m_enteredBootCode; }
    bool verifyBootDevice(quint16 memberCode);
    /// Sets byte 8 of the caller's packet to 03 and sends it; true when the
    /// pedal accepted it. A message that is not a firmware packet is not sent.
    bool writeFirmwareUpdateMsg(HxMidiData& packet, qint32 timeoutMs);
    bool exitBootCode(HxMidiIdentity* out);
    void throttleOutput();
    bool sendRaw(const HxMidiData& message);
    bool isBlindMode() const { return m_blindMode; }
    QString lastError() const { return m_errorText; }

private:
    QString replyPattern(const char* pattern) const;
    bool exchange(const char* request, const char* pattern, int timeoutMs);
    bool judgeEnableReply(const HxMidiData& reply, bool replied);
    HxMidiData blindPacketReply(const HxMidiData& reply) const;

    HxMidiIn* m_midiIn;
    HxMidiOut* m_midiOut;
    HxDeviceDetails* m_details;
    const bool m_blindMode;
    bool m_enteredBootCode = false;
    QString m_errorText;
    HxBootTimings m_timings;
};
