#pragma once

#include "connection/HxConStatus.h"

#include <QByteArray>
#include <QHash>
#include <QRegularExpression>
#include <QtGlobal>

class HxDeviceMgrWorker;
class HxMidiData;

/// The serial-number step of the connection handshake: asks the pedal for
/// its number, keeps a good one, reads a bad one again before it believes
/// it, then writes the pedal a new one and follows the pedal's answer to
/// the write. Worker thread only.
class HxEsnCheck
{
public:
    explicit HxEsnCheck(HxDeviceMgrWorker& worker);

    void sendRequest(HxConStatus* stat, qint64 now, HxConStatus::State state);
    /// False when md is not this connection's reply, so that it is routed on.
    bool onReply(HxConStatus* stat, const HxMidiData& md);
    /// Whether the reply's number was stored.
    bool check(const QByteArray& reply, HxConStatus* stat);
    /// The pedal's acknowledgement or refusal of a write, or neither.
    bool isWriteAck(const HxMidiData& md) const;
    bool isWriteNak(const HxMidiData& md) const;
    void handleWriteAnswer(HxConStatus* stat, bool acknowledged);
    /// The connection is closed: its unconfirmed reply goes with it.
    void forget(quint32 handle) { m_badReads.remove(handle); }

private:
    void writeNewEsn(HxConStatus* stat);
    /// Sends the stored write and waits for its acknowledgement.
    void sendWrite(HxConStatus* stat);
    void resendIdentity(HxConStatus* stat);

    HxDeviceMgrWorker& m_worker;
    QRegularExpression m_writeAck;
    QRegularExpression m_writeNak;
    // The first bad reply of each connection (by handle), kept until a
    // second read either confirms or corrects it.
    QHash<quint32, QByteArray> m_badReads;
};
