#pragma once

#include "midilib/HxMidiData.h"

#include <QString>
#include <QtGlobal>

#include <memory>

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
    /// After a packet's time limit, how much longer an answer still counts as
    /// that packet's, before it is sent again.
    int lateReplyGraceMs = 2000;
};

/// Request and reply driver of a pedal's boot code: asks whether it runs,
/// enters it, checks the product, writes firmware packets one by one and
/// leaves it again. Every exchange blocks the calling thread until the reply
/// or the time limit. Owns none of the ports or the details.
class HxBootControl
{
public:
    HxBootControl(HxMidiIn* midiIn, HxMidiOut* midiOut, HxDeviceDetails* details);
    ~HxBootControl();
    HxBootControl(const HxBootControl&) = delete;
    HxBootControl& operator=(const HxBootControl&) = delete;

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
    /// Whether the last enableBootCode was refused (01) or failed (02) by the
    /// boot code itself: the pedal then waits in its boot code.
    bool enableRefusedByBootCode() const { return m_enableRefused; }
    bool verifyBootDevice(quint16 memberCode);
    /// Sets byte 8 of the caller's packet to 03 and sends it; true when the
    /// pedal accepted it. A message that is not a firmware packet is not sent.
    /// An answer after the time limit still counts for this packet within the
    /// grace time; once answers cannot be told apart, nothing more is sent.
    bool writeFirmwareUpdateMsg(HxMidiData& packet, qint32 timeoutMs);
    /// Whether some packet answer cannot be matched to the packet it answers.
    bool repliesUnattributable() const { return m_repliesUnattributable; }
    /// After the last packet: true when every packet answer was matched to its
    /// packet, waiting the grace time for stray ones when a packet went unanswered.
    bool packetRepliesSettled();
    bool exitBootCode(HxMidiIdentity* out);
    void throttleOutput();
    bool sendRaw(const HxMidiData& message);
    bool isBlindMode() const { return m_blindMode; }
    QString lastError() const { return m_errorText; }

private:
    class ReplyChannel;

    QString replyPattern(const char* pattern) const;
    void endPacketPhase();
    bool awaitPacketReply(int timeoutMs, HxMidiData& reply);
    bool takeStrayReplies();
    bool judgePacketReply(HxMidiData reply);
    bool exchange(const char* request, const char* pattern, int timeoutMs);
    bool judgeEnableReply(const HxMidiData& reply, bool replied);
    HxMidiData blindPacketReply(const HxMidiData& reply) const;

    HxMidiIn* m_midiIn;
    HxMidiOut* m_midiOut;
    HxDeviceDetails* m_details;
    const bool m_blindMode;
    bool m_enteredBootCode = false;
    bool m_enableRefused = false;
    // One channel for all packet answers of an image, so that a late answer is
    // seen wherever it lands instead of vanishing with its exchange's channel.
    std::unique_ptr<ReplyChannel> m_packetReplies;
    // Packets whose answer never came in time; it may still come.
    int m_unansweredPackets = 0;
    bool m_repliesUnattributable = false;
    QString m_errorText;
    HxBootTimings m_timings;
};
