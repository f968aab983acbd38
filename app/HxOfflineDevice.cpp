/*
 * Makes a connection record by formatting a MIDI identity reply and parsing it back, and numbers
 * serial texts per product.
 */
#include "app/HxOfflineDevice.h"

#include "devices/HxPedalRecord.h"
#include "midilib/HxMidiData.h"
#include "midilib/HxMidiIdentity.h"

HxDeviceConnection HxOfflineDevice::buildIdentityReply(quint8 pid, quint8 ch, quint8 fam,
                                                       const char* fwver)
{
    HxDeviceConnection con;
    HxMidiData reply;
    // The slots fill from left to right with ch, fam and pid, which is not the parameter order.
    reply.format(QStringLiteral("F0 7E VV 06 02 00 01 55 VV 00 VV 00 CSTR F7"), ch, fam, pid,
                 fwver);
    con.setIdentityFromReply(reply);
    con.setEsn(0);
    return con;
}

QString HxOfflineDevice::nextSerialText(const HxDeviceConnection& con)
{
    const HxMidiIdentity& identity = con.midiIdentity();
    const HxPedalRecord* pedal =
        findPedalRecordOfKey(makeFidPid(identity.familyId(), identity.memberId()));
    if (!pedal) {
        return con.esnString();
    }
    // A product's first lookup creates its counter at 0, so the 17th call ends in 0010.
    return QString::fromLatin1(pedal->shell.offlineSerialPrefix) +
           QStringLiteral("%1").arg(m_counters[pedal->product.productId]++, 4, 16,
                                    QLatin1Char('0'));
}
