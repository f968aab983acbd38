/*
 * Runs the serial-number exchange with a pedal as steps driven by its replies. A request leads to
 * onReply(), which passes the bytes to check(); a good number is stored and the device announced,
 * while a bad one is read again and, if it comes back unchanged, replaced by a write. The answer
 * to that write either repeats it or goes back to the identity request. Progress lives in the
 * HxConStatus, apart from the unconfirmed bad replies, which are kept here by connection handle.
 */
#include "connection/HxEsnCheck.h"

#include "connection/HxDeviceMgrWorker.h"
#include "connection/HxEsn.h"
#include "connection/HxMidiPortPair.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiData.h"
#include "midilib/HxMidiIn.h"

#include <QDebug>

namespace {

QString hexWithBlanks(const QByteArray& bytes)
{
    return HxMidiData(bytes).toHexString(' ');
}

HxMidiData withTail(const HxMidiData& header, const char* hex)
{
    return HxMidiData::concatMidiData(header, QByteArray::fromHex(hex));
}

} // namespace

// The 21 is optional in both patterns, so the long and the short message form are recognised
// alike.
HxEsnCheck::HxEsnCheck(HxDeviceMgrWorker& worker)
    : m_worker(worker), m_writeAck(QStringLiteral("F000015512..(21)?45F7"),
                                   QRegularExpression::CaseInsensitiveOption),
      m_writeNak(QStringLiteral("F000015512..(21)?46F7"), QRegularExpression::CaseInsensitiveOption)
{}

bool HxEsnCheck::isWriteAck(const HxMidiData& md) const
{
    return md.matches(m_writeAck, false);
}

bool HxEsnCheck::isWriteNak(const HxMidiData& md) const
{
    return md.matches(m_writeNak, false);
}

void HxEsnCheck::sendRequest(HxConStatus* stat, qint64 now, HxConStatus::State state)
{
    // A closing connection gets no message and keeps its state.
    if (m_worker.isClosing(stat)) {
        return;
    }
    stat->pair()->lastActivity = now;
    stat->clearAwaitingReply();
    stat->setState(state);
    m_worker.sendToDevice(stat, withTail(stat->identity().midiIdentity.header(), "21F7"));
}

bool HxEsnCheck::onReply(HxConStatus* stat, const HxMidiData& md)
{
    // The size is tested before byte 5 is read. Comparing the source with this pair's own input
    // keeps apart pedals that have the same member ID on different ports.
    if (stat->state() != HxConStatus::WaitingForESNRead || md.size() <= 5 ||
        md.at(5) != stat->identity().midiIdentity.memberId() || !stat->pair() ||
        md.source() != stat->pair()->input.get()) {
        return false;
    }
    if (check(md.bytes(), stat)) {
        m_worker.announceDevice(stat);
    }
    // True even for a bad number: the message belonged to this connection and must not be routed
    // on.
    return true;
}

bool HxEsnCheck::check(const QByteArray& reply, HxConStatus* stat)
{
    const quint32 handle = stat->handle();
    if (stat->checkEsn() && !HxEsn::isEsnReplyValid(reply)) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("Invalid ESN ") + hexWithBlanks(reply) + QStringLiteral(" on a ") +
                   QString::number(stat->identity().midiIdentity.memberId());
        // The pedal's backups are filed under its serial number, so one
        // garbled reply must not replace it: only the same bad reply twice
        // in a row shows that the stored number itself is bad.
        const auto firstRead = m_badReads.constFind(handle);
        // Each differing bad reply becomes the new one to confirm. With bad replies A, B, B the
        // first two only cause another read, and the third leads to the write.
        if (firstRead == m_badReads.cend() || *firstRead != reply) {
            m_badReads.insert(handle, reply);
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("Reading the ESN again to confirm");
            const qint64 now = m_worker.timing().now();
            stat->expectResponse(HxConStatus::WaitingForESNRead, stat->headerWithEnd(),
                                 m_worker.timing().replyTimeoutMs, now);
            sendRequest(stat, now, HxConStatus::WaitingForESNRead);
            return false;
        }
        // Dropped before the write, so a bad reply after it again needs its own confirmation.
        m_badReads.remove(handle);
        writeNewEsn(stat);
        return false;
    }
    m_badReads.remove(handle);
    // With checking switched off the sum is ignored in decoding too; otherwise a bad sum would
    // still turn the number into the invalid value.
    return m_worker.storeEsn(stat, HxEsn::decodeEsn(HxMidiData(reply), !stat->checkEsn()));
}

void HxEsnCheck::writeNewEsn(HxConStatus* stat)
{
    const HxMidiData header = withTail(stat->identity().midiIdentity.header(), "20");
    const HxMidiData msg = HxEsn::makeSetEsnMessage(header.toHexString());
    // Kept in the connection so that a retry sends the same number again instead of generating
    // another.
    stat->setEsnWriteMessage(msg);
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("Attempting to fix ESN issue, new ESN: ") +
                                        msg.toHexString();
    // Counts the sends, the first included: one refusal leaves 1 and causes a second send, another
    // leaves 0 and ends the attempts.
    stat->setRetries(2);
    sendWrite(stat);
}

void HxEsnCheck::sendWrite(HxConStatus* stat)
{
    const qint64 now = m_worker.timing().now();
    stat->expectResponse(HxConStatus::WatingForESNWriteResult, stat->headerWithEnd(),
                         m_worker.timing().replyTimeoutMs, now);
    if (m_worker.isClosing(stat)) {
        return;
    }
    stat->pair()->lastActivity = now;
    stat->clearAwaitingReply();
    stat->setState(HxConStatus::WatingForESNWriteResult);
    m_worker.sendToDevice(stat, stat->esnWriteMessage());
}

void HxEsnCheck::handleWriteAnswer(HxConStatus* stat, bool acknowledged)
{
    if (acknowledged) {
        qCDebug(hxlib_dbg).noquote()
            << QStringLiteral("ACK Write ESN - resending ID ") + stat->productName();
        // The written number is not stored here; the handshake goes back to the identity request
        // instead.
        resendIdentity(stat);
        return;
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("NAK Write ESN ") + stat->productName()
                                 << stat->identity().midiIdentity.channel();
    stat->setRetries(stat->retries() - 1);
    if (stat->retries() > 0) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Retry Write ESN");
        sendWrite(stat);
        return;
    }
    qCDebug(hxlib_dbg).noquote() << QStringLiteral("Retry Exhausted, don't check ESN anymore.");
    // While this is off, check() takes a number whatever its sum, so a pedal that refuses writes
    // is not sent new ones over and over.
    stat->setCheckEsn(false);
    resendIdentity(stat);
}

void HxEsnCheck::resendIdentity(HxConStatus* stat)
{
    const qint64 now = m_worker.timing().now();
    stat->expectResponse(HxConStatus::WaitingForIdent, stat->headerWithEnd(),
                         m_worker.timing().replyTimeoutMs, now);
    stat->pair()->lastActivity = now;
    stat->clearAwaitingReply();
    m_worker.sendIdentityRequest(stat, HxConStatus::WaitingForIdent, 255);
}
