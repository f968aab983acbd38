#pragma once

#include "midilib/HxMidiData.h"
#include "tools/pedalsim/HxPedalSimFaults.h"

#include <QList>
#include <QMutex>

#include <functional>

class QCommandLineParser;

/// How a stand-in pedal's boot code misbehaves. Packet picks count every
/// firmware packet that arrives, retries included, from the moment the faults
/// are set, so a pick of packets 5 to 6 fails one packet twice and accepts
/// its third try.
struct HxPedalSimBootFaults
{
    /// The boot entry is ignored: the pedal never leaves its normal firmware.
    bool neverEnter = false;
    /// The enable reply's status (0 running, 1 rejected, 2 failed); -1 no reply.
    int enableStatus = 0;
    /// In boot mode the boot query goes unanswered.
    bool silentBootQuery = false;
    /// The member code the device check reports; -1 the pedal's own product.
    int reportedMember = -1;
    /// Picked packets are answered with failStatus (1 bad packet, 2 write failed).
    HxPedalFaultPick failPacket;
    int failStatus = 1;
    /// Picked packets get no answer.
    HxPedalFaultPick dropPacket;
    /// Packets are answered in the short form 42 ss F7 of older boot codes.
    bool shortPacketReplies = false;
    /// The firmware version the pedal reports once it has left its boot code
    /// after a whole image (one that ended with its closing packet); -1 keeps it.
    int versionAfterUpdate = -1;

    /// The command line options of these faults, and reading them back; false
    /// (with why) for a value out of range.
    static void addOptions(QCommandLineParser& parser);
    static bool fromOptions(const QCommandLineParser& parser, HxPedalSimBootFaults* faults,
                            QString* why);
};

/// The boot code of a stand-in pedal, kept apart from the program's own
/// boot-code driver on purpose: it reads the protocol on its own.
///
/// In normal mode it takes only the boot entry of its product (switching to
/// boot mode) and stays silent to every other boot-code message. In boot mode
/// it answers the identity request with its own identity, the boot query, the enable poll, the
/// device check and every firmware packet, refuses messages without the packet opcode, ignores
/// everything else, and on the exit goes back to normal mode and sends the
/// pedal's identity reply. Every packet is recorded. Safe to use from any thread.
class HxPedalSimBootCode
{
public:
    explicit HxPedalSimBootCode(int product);

    void setFaults(const HxPedalSimBootFaults& faults);
    HxPedalSimBootFaults faults() const;

    /// Whether the message is the boot code's, in the mode the pedal is in
    /// now; when it is, the answers are appended to out. identityReply gives
    /// what the pedal sends after the exit, asked once the exit is done.
    bool handle(const HxMidiData& message, const std::function<HxMidiData()>& identityReply,
                QList<HxMidiData>& out);

    bool inBootMode() const;
    /// Every firmware packet that arrived, in order, refused ones included.
    HxMidiDataList_t packets() const;
    /// The packets the boot code accepted, in order.
    HxMidiDataList_t acceptedPackets() const;
    /// Boot-code messages refused because they carry no packet opcode.
    HxMidiDataList_t refused() const;
    /// For every exit: how many packets had been accepted by then.
    QList<int> exits() const;
    int entries() const;
    /// The firmware version a whole image has installed; -1 none.
    int installedVersion() const;
    void clearRecord();

    static bool isBootCodeMessage(const HxMidiData& message);
    static bool isIdentityRequest(const HxMidiData& message);
    /// What the boot code answers to the identity request: the maker's id,
    /// family and member 02 00 and version text "B.1.0.0".
    static HxMidiData bootIdentityReply(int deviceId);

private:
    void answerBootMode(const HxMidiData& message, bool* exited, QList<HxMidiData>& out);
    void answerPacket(const HxMidiData& message, QList<HxMidiData>& out);
    HxMidiData packetReply(int status) const;

    const int m_product;
    mutable QMutex m_lock;
    HxPedalSimBootFaults m_faults;
    bool m_bootMode = false;
    int m_packetCount = 0;
    bool m_imageClosed = false;
    int m_installedVersion = -1;
    int m_entries = 0;
    HxMidiDataList_t m_packets;
    HxMidiDataList_t m_accepted;
    HxMidiDataList_t m_refused;
    QList<int> m_exits;
};
