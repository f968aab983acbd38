/*
 * Drives a pedal's boot code over MIDI: gets the pedal into it, sends firmware packets one at a
 * time and leaves it again. An exchange registers a ReplyChannel, sends its request and waits for
 * a matching message. The packet channel instead stays registered from the first packet until
 * endPacketPhase(), so that late answers are noticed. packetRepliesSettled() therefore has to be
 * called after the last packet and before exitBootCode(), which drops that channel. Blind mode
 * widens the reply patterns, and the methods then sort the messages themselves.
 */
#include "rvk/fwupdate/HxBootControl.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIdentity.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "midilib/HxTriggerChannel.h"
#include "rvk/fwupdate/HxDeviceDetails.h"

#include <QThread>

namespace {

const char* const kBootQuery = "F0 00 01 55 42 08 F7";
const char* const kEnablePoll = "F0 00 01 55 42 11 F7";
const char* const kDeviceCheck = "F0 00 01 55 42 0D 02 00 0F 0F 0F 0F 08 F7";
const char* const kExit = "F0 00 01 55 42 01 F7";
const char* const kIdentityReply = "F0 7E .. 06 02 00 01 55";
const char* const kPacketReply = "F0 00 01 55 42 0C .. F7";
const char* const kPacketPrefix = "F0 00 01 55 42 0C";

// Blind mode answers pass too once blindPacketReply() has translated them, since the translation
// carries this prefix.
bool isPacketReply(const HxMidiData& message)
{
    return message.matchesAnchored(kPacketPrefix);
}

// The result of parsing is not reported; callers take an empty identity as an unreadable reply.
HxMidiIdentity parsedIdentity(const HxMidiData& reply)
{
    HxMidiIdentity identity;
    identity.parse(reply);
    return identity;
}

} // namespace

// A trigger channel registered on the input for one exchange. It is in
// place before the request goes out, so a fast reply is not lost, and leaves
// the input on every way out.
class HxBootControl::ReplyChannel
{
public:
    // The input is used again in the destructor, so it must outlive the channel.
    ReplyChannel(HxMidiIn* in, const QString& pattern) : m_in(in), m_channel(pattern)
    {
        m_in->addTriggerChannel(&m_channel);
    }
    ~ReplyChannel() { m_in->removeTriggerChannel(&m_channel); }
    // The input is given the address of m_channel; a copy would never have been added, yet its
    // destructor would remove it.
    ReplyChannel(const ReplyChannel&) = delete;
    ReplyChannel& operator=(const ReplyChannel&) = delete;

    bool wait(int ms) { return m_channel.wait(ms); }
    bool take(HxMidiData& out) { return m_channel.take(out); }

private:
    HxMidiIn* m_in;
    HxTriggerChannel m_channel;
};

// The blind mode flag is copied here, so a later change in details has no effect on it. The
// identity is read through the pointer at each use, so details must stay alive as long as this
// object.
HxBootControl::HxBootControl(HxMidiIn* midiIn, HxMidiOut* midiOut, HxDeviceDetails* details)
    : m_midiIn(midiIn), m_midiOut(midiOut), m_details(details), m_blindMode(details->blindMode)
{}

// Defined here because ReplyChannel is complete only in this place, and destroying m_packetReplies
// needs the complete class.
HxBootControl::~HxBootControl() = default;

// The smallest accepted message has ten bytes, which puts the closing F7 at index 9 and keeps it
// clear of the byte that gets rewritten.
bool HxBootControl::isFirmwarePacket(const HxMidiData& message)
{
    // Byte 8 is rewritten before sending, so it must lie inside the message.
    return message.size() > 9 && message.matchesAnchored(kPacketPrefix) &&
           message.at(message.size() - 1) == 0xF7;
}

HxMidiData HxBootControl::bootEntryMessage(const HxMidiIdentity& identity)
{
    HxMidiData entry;
    entry.format("F0 00 01 55 vv vv 1B F7", identity.familyId(), identity.memberId());
    return entry;
}

// In blind mode an identity pattern loses its maker bytes and any other pattern shrinks to the
// maker prefix. The packet pattern, for example, becomes "F0 00 01 55", so messages unrelated to
// the request can match as well.
QString HxBootControl::replyPattern(const char* pattern) const
{
    if (!m_blindMode) {
        return QLatin1String(pattern);
    }
    return QLatin1String(pattern).startsWith(QLatin1String("F0 7E"))
               ? QStringLiteral("F0 7E .. 06")
               : QStringLiteral("F0 00 01 55");
}

// Only the arrival of a matching message counts; its content is not read. In blind mode the
// widened pattern accepts any message with the maker prefix.
bool HxBootControl::isInBootCode()
{
    ReplyChannel channel(m_midiIn, replyPattern("F0 00 01 55 42 0[89] .. .."));
    m_midiOut->dataOut(kBootQuery);
    return channel.wait(m_timings.bootQueryMs);
}

// With a null out this only tells whether something answered. The identity is written on success
// alone, and failures to answer or to parse add to m_errorText, which is never cleared here.
bool HxBootControl::requestIdentity(HxMidiIdentity* out)
{
    ReplyChannel channel(m_midiIn, replyPattern(kIdentityReply));
    // The universal MIDI identity request; 7F addresses every device, so the one that answers need
    // not be the pedal wanted.
    m_midiOut->dataOut(HxMidiData("F0 7E 7F 06 01 F7"));
    if (!channel.wait(m_timings.identityMs)) {
        m_errorText += QStringLiteral("Timeout waiting for identity response in BootControl");
        return false;
    }
    if (!out) {
        return true;
    }
    HxMidiData reply;
    if (!channel.take(reply)) {
        return false;
    }
    // The reply only proves that something is there; the stored identity is handed out in its
    // place.
    if (m_blindMode && !m_details->identity.isEmpty()) {
        *out = m_details->identity;
        qCDebug(hxlib_dbg).noquote() << "BootControl 'blind mode' Id Result: " + out->toString();
        return true;
    }
    const HxMidiIdentity identity = parsedIdentity(reply);
    if (identity.isEmpty()) {
        qCDebug(hxlib_dbg).noquote()
            << "BootControl Id reply unreadable: " + reply.toHexString(' ');
        m_errorText += QStringLiteral("The identity reply could not be read: ") +
                       reply.toHexString(' ') + QLatin1Char('\n');
        return false;
    }
    *out = identity;
    qCDebug(hxlib_dbg).noquote() << "BootControl Id Result: " + out->toString() + QLatin1Char('\n');
    return true;
}

// Returns an empty message when nothing answers or another product does. In blind mode the answer
// is the stored identity itself, so the comparison holds by construction, but an empty stored
// identity is still refused.
HxMidiData HxBootControl::makeBootEntryMessage()
{
    HxMidiIdentity answered;
    if (!requestIdentity(&answered)) {
        qCDebug(hxlib_dbg) << "No response from identity request";
        return HxMidiData();
    }
    const HxMidiIdentity& stored = m_details->identity;
    // Only the pedal being updated may be told to enter its boot code.
    if (stored.isEmpty() || answered.familyCode() != stored.familyCode() ||
        answered.memberCode() != stored.memberCode()) {
        qCDebug(hxlib_dbg).noquote()
            << "Identity reply is not the pedal being updated: " + answered.toString();
        m_errorText += QStringLiteral("The pedal that answered is not the one being updated: ") +
                       answered.productName() + QLatin1Char('\n');
        return HxMidiData();
    }
    return bootEntryMessage(stored);
}

// Returns true when the pedal runs its boot code, whether it was there already or was brought
// there. m_enteredBootCode is set only in the second case, and m_enableRefused only when the pedal
// itself answered with a refusal. Packet state of an earlier run is dropped first.
bool HxBootControl::enableBootCode()
{
    m_enteredBootCode = false;
    m_enableRefused = false;
    endPacketPhase();
    if (isInBootCode()) {
        return true;
    }
    const HxMidiData entry = makeBootEntryMessage();
    if (entry.isEmpty()) {
        return false;
    }
    // Registered before the entry message goes out and kept through all polls, so an answer to an
    // earlier poll still counts.
    ReplyChannel channel(m_midiIn, replyPattern("F0 00 01 55 42 11 .. F7"));
    if (m_blindMode) {
        qCDebug(hxlib_dbg) << "Attempting to enable boot code in blind mode";
    }
    qCDebug(hxlib_dbg).noquote() << "ISSUE RESET: " + entry.toHexString(' ');
    m_midiOut->dataOut(entry);
    QThread::msleep(static_cast<unsigned long>(m_timings.entryPauseMs));

    HxMidiData reply;
    bool replied = false;
    // Stops at the first usable answer. With 10 polls 200 ms apart, for instance, it gives up
    // after 2 seconds on top of the entry pause.
    for (int poll = 0; poll < m_timings.enablePolls && !replied; ++poll) {
        m_midiOut->dataOut(kEnablePoll);
        QThread::msleep(static_cast<unsigned long>(m_timings.pollIntervalMs));
        // In blind mode the channel also catches the normal firmware's messages.
        while (!replied && channel.take(reply)) {
            replied = reply.matchesAnchored("F0 00 01 55 42");
        }
    }
    // The reply may hold a message the loop passed over, so it means something only together with
    // replied.
    m_enteredBootCode = judgeEnableReply(reply, replied);
    return m_enteredBootCode;
}

// The refusals 01 and 02 are tested before blind mode, which would otherwise accept them as
// success. Status 00 is not enough by itself: the boot code must also answer a query. Where the
// outcome stays unclear, the exit command is sent in case the pedal did enter its boot code.
bool HxBootControl::judgeEnableReply(const HxMidiData& reply, bool replied)
{
    if (replied && reply.matchesAnchored("F0 00 01 55 42 11 01 F7")) {
        qCDebug(hxlib_dbg) << "The device has rejected the enable recovery command";
        m_enableRefused = true;
        return false;
    }
    if (replied && reply.matchesAnchored("F0 00 01 55 42 11 02 F7")) {
        qCDebug(hxlib_dbg) << "Device has failed the enabled recovery command";
        m_enableRefused = true;
        return false;
    }
    if (m_blindMode && replied) {
        qCDebug(hxlib_dbg) << "Device is running 'blind mode' boot code";
        return true;
    }
    if (replied && reply.matchesAnchored("F0 00 01 55 42 11 00 F7")) {
        if (isInBootCode()) {
            qCDebug(hxlib_dbg) << "Device is running boot code";
            return true;
        }
        qCDebug(hxlib_dbg) << "Failed to verify device is in boot code";
        m_midiOut->dataOut(kExit);
        return false;
    }
    m_midiOut->dataOut(kExit);
    qCDebug(hxlib_dbg) << "Timeout entering boot code";
    return false;
}

// The request is the same for every member; only the expected answer differs, so a wrong member
// shows up as a timeout. Member 0x012C is looked for as "01 2C", high byte first. The pattern does
// not go through replyPattern(), so blind mode does not widen it.
bool HxBootControl::verifyBootDevice(quint16 memberCode)
{
    const QString pattern = QStringLiteral("F0 00 01 55 42 0D 02 00 0F 0F 0F 0F 08 %1 %2 .. .. F7")
                                .arg(memberCode >> 8, 2, 16, QLatin1Char('0'))
                                .arg(memberCode & 0xFF, 2, 16, QLatin1Char('0'))
                                .toUpper();
    ReplyChannel channel(m_midiIn, pattern);
    m_midiOut->dataOut(kDeviceCheck);
    return channel.wait(m_timings.deviceCheckMs);
}

// Puts the 0C byte into the shorter status answers, so that the judging code knows one form: F0 00
// 01 55 42 01 F7 becomes F0 00 01 55 42 0C 01 F7. Anything else comes back unchanged.
HxMidiData HxBootControl::blindPacketReply(const HxMidiData& reply) const
{
    if (reply.matches("F0 00 01 55 42 00")) {
        return HxMidiData("F0 00 01 55 42 0C 00 F7");
    }
    for (const char* status : {"01", "02"}) {
        if (reply.matches(QStringLiteral("F0 00 01 55 42 ") + QLatin1String(status))) {
            qCDebug(hxlib_dbg).noquote() << "RECVD: " + reply.toHexString(' ');
            return HxMidiData(QStringLiteral("F0 00 01 55 42 0C %1 F7").arg(QLatin1String(status)));
        }
    }
    return reply;
}

// Sends one packet and returns true only when the pedal accepted it. The packet is changed in
// place, and a negative timeout leaves just the grace time for the answer.
bool HxBootControl::writeFirmwareUpdateMsg(HxMidiData& packet, qint32 timeoutMs)
{
    if (!isFirmwarePacket(packet)) {
        qCDebug(hxlib_dbg).noquote() << "Not a firmware packet: " + packet.toHexString(' ', 16);
        m_errorText += QStringLiteral("Refused to send a message that is not a firmware packet.");
        return false;
    }
    // An answer already waiting here belongs to no packet still open and would be taken for this
    // one's.
    if (!takeStrayReplies()) {
        return false;
    }
    if (!m_packetReplies) {
        m_packetReplies = std::make_unique<ReplyChannel>(m_midiIn, replyPattern(kPacketReply));
    }
    packet[8] = 0x03;
    m_midiOut->dataOut(packet);
    HxMidiData reply;
    if (!awaitPacketReply(timeoutMs, reply)) {
        // Nothing else is outstanding, so an answer within the grace time is this packet's.
        if (!awaitPacketReply(m_timings.lateReplyGraceMs, reply)) {
            // Remembered so that packetRepliesSettled() knows an answer may still come.
            ++m_unansweredPackets;
            qCDebug(hxlib_dbg).noquote() << "Timeout waiting on " + packet.toHexString(' ') + '\n';
            // At three characters a byte, this skips the five bytes of the common prefix and shows
            // the next thirteen.
            m_errorText +=
                QStringLiteral("Firmware update failure - timeout after write command.\n") +
                packet.toHexString(' ').mid(15, 38);
            return false;
        }
        qCDebug(hxlib_dbg).noquote() << "Late answer to " + packet.toHexString(' ', 16);
    }
    return judgePacketReply(reply);
}

// Needs m_packetReplies to exist. A negative timeout counts as no answer and never reaches wait().
bool HxBootControl::awaitPacketReply(int timeoutMs, HxMidiData& reply)
{
    return timeoutMs >= 0 && m_packetReplies->wait(timeoutMs) && m_packetReplies->take(reply);
}

// Returns false once an answer turned up that no packet was waiting for. That verdict sticks, and
// blocks further packets, until endPacketPhase().
bool HxBootControl::takeStrayReplies()
{
    if (m_repliesUnattributable) {
        return false;
    }
    if (!m_packetReplies) {
        return true;
    }
    HxMidiData stray;
    while (m_packetReplies->take(stray)) {
        // The widened channel also collects messages that are no packet status; they are dropped
        // without harm to the count.
        if (m_blindMode && !isPacketReply(blindPacketReply(stray))) {
            continue;
        }
        // More answers than packets waiting for one: some packet may have been
        // credited with another's answer.
        qCDebug(hxlib_dbg).noquote() << "Packet answer without a packet: " + stray.toHexString(' ');
        m_repliesUnattributable = true;
        m_errorText += QStringLiteral("The device's answers could not be matched to the firmware "
                                      "packets sent.\n");
        return false;
    }
    return true;
}

// True when no unexpected answer has come in. It waits only if some packet went unanswered, and an
// answer arriving then makes the result false, because it can no longer be matched with certainty.
bool HxBootControl::packetRepliesSettled()
{
    if (!takeStrayReplies()) {
        return false;
    }
    if (m_unansweredPackets > 0 && m_packetReplies) {
        // The answer to a packet that timed out may still be on its way.
        m_packetReplies->wait(m_timings.lateReplyGraceMs);
        return takeStrayReplies();
    }
    return true;
}

// Destroying the channel also takes it off the input, so later messages are no longer collected as
// packet answers.
void HxBootControl::endPacketPhase()
{
    m_packetReplies.reset();
    m_unansweredPackets = 0;
    m_repliesUnattributable = false;
}

// Takes a copy because blind mode replaces it. Whole messages are compared, so only the exact
// status 00 is a success and an unknown answer counts as a failure.
bool HxBootControl::judgePacketReply(HxMidiData reply)
{
    if (m_blindMode) {
        reply = blindPacketReply(reply);
    }
    if (reply == HxMidiData("F0 00 01 55 42 0C 00 F7")) {
        return true;
    }
    if (reply == HxMidiData("F0 00 01 55 42 0C 01 F7")) {
        qCDebug(hxlib_dbg) << "kFUBad";
        m_errorText += QStringLiteral("Device reject firmware command - BAD packet.");
        return false;
    }
    if (reply == HxMidiData("F0 00 01 55 42 0C 02 F7")) {
        qCDebug(hxlib_dbg) << "kFUFailed";
        m_errorText += QStringLiteral("Device failed firmware command.");
        return false;
    }
    qCDebug(hxlib_dbg).noquote() << "Unknown response: " + reply.toHexString(' ');
    m_errorText += QStringLiteral("Firmware write generated an unknown response from the device.");
    return false;
}

// The pedal is expected to identify itself after leaving, so no identity request is sent. With a
// null out any matching reply will do; otherwise it must also parse. Unlike requestIdentity(),
// blind mode does not substitute the stored identity here.
bool HxBootControl::exitBootCode(HxMidiIdentity* out)
{
    endPacketPhase();
    ReplyChannel channel(m_midiIn, replyPattern(kIdentityReply));
    m_midiOut->dataOut(kExit);
    if (!channel.wait(m_timings.exitMs)) {
        return false;
    }
    if (!out) {
        return true;
    }
    HxMidiData reply;
    if (!channel.take(reply)) {
        return false;
    }
    const HxMidiIdentity identity = parsedIdentity(reply);
    if (identity.isEmpty()) {
        return false;
    }
    *out = identity;
    return true;
}

// Switches the throttle on only; this call offers no way to lift it.
void HxBootControl::throttleOutput()
{
    m_midiOut->setThrottle(true);
}

// Neither checks the message nor waits for an answer, so true says only that it was handed to the
// output.
bool HxBootControl::sendRaw(const HxMidiData& message)
{
    m_midiOut->dataOut(message);
    return true;
}
