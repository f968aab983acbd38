#include "app/HxOfflineDevice.h"

#include "midilib/HxMidiData.h"
#include "midilib/HxMidiIdentity.h"

namespace {

constexpr quint8 velmariFamily = 0x12;

// Indexed by member id - 1.
const char* const serialPrefixes[] = {"11220144", "11220244", "11220344"};

} // namespace

HxDeviceConnection HxOfflineDevice::buildIdentityReply(quint8 pid, quint8 ch, quint8 fam,
                                                       const char* fwver)
{
    HxDeviceConnection con;
    HxMidiData reply;
    reply.format(QStringLiteral("F0 7E VV 06 02 00 01 55 VV 00 VV 00 CSTR F7"), ch, fam, pid,
                 fwver);
    con.setIdentityFromReply(reply);
    con.setEsn(0);
    return con;
}

QString HxOfflineDevice::nextSerialText(const HxDeviceConnection& con)
{
    const HxMidiIdentity& identity = con.midiIdentity();
    const int slot = identity.memberId() - 1;
    if (identity.familyId() != velmariFamily || slot < 0 || slot >= 3) {
        return con.esnString();
    }
    return QString::fromLatin1(serialPrefixes[slot]) +
           QStringLiteral("%1").arg(m_counters[slot]++, 4, 16, QLatin1Char('0'));
}
