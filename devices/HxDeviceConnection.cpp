/*
 * Stores what is known of a found pedal in an implicitly shared block: getters read it, and each
 * setter writes through d, which detaches from other copies first. The numeric keys build on each
 * other, with id() starting from pairKey().
 */
#include "devices/HxDeviceConnection.h"

#include <QHash>

HxDeviceConnection::HxDeviceConnection() : d(new HxDeviceConnectionData) {}

quint32 HxDeviceConnection::pairKey() const
{
    // Unsigned arithmetic: the sum wraps by definition.
    quint32 key = static_cast<quint32>(d->outPort.index);
    // An unset index of -1 casts to 0xFFFFFFFF, so with an out index of 3 the sum here is 2.
    key += static_cast<quint32>(d->inPort.index);
    // The fixed seed 0 keeps Qt's per-process random hash seed out of the key.
    key += static_cast<quint32>(qHash(d->outPort.name, 0));
    key += static_cast<quint32>(qHash(d->inPort.name, 0));
    return key;
}

quint32 HxDeviceConnection::id() const
{
    const HxMidiIdentity& ident = d->identity.midiIdentity;
    quint32 id = pairKey();
    id += static_cast<quint32>(qHash(ident.productName(), 0));
    id += static_cast<quint32>(ident.channel() & 0xFF);
    return id;
}

QString HxDeviceConnection::deviceName() const
{
    return d->identity.midiIdentity.productName();
}

QString HxDeviceConnection::esnString(bool hex) const
{
    // Must come first: the marker is all ones and would otherwise print as a plausible
    // FFFFFFFFFFFFFFFF. A serial of 0xAB12 gives "AB12" or "43794".
    if (d->esn == HxInvalidEsn) {
        return QStringLiteral("Invalid ESN");
    }
    return QString::number(d->esn, hex ? 16 : 10).toUpper();
}

void HxDeviceConnection::setInPort(int index, const QString& name)
{
    d->inPort = HxDevicePort{index, name, true};
}

void HxDeviceConnection::setOutPort(int index, const QString& name)
{
    d->outPort = HxDevicePort{index, name, true};
}

void HxDeviceConnection::setIdentity(const HxDeviceIdentity& identity)
{
    d->identity = identity;
}

void HxDeviceConnection::setIdentityFromReply(const HxMidiData& reply)
{
    // Built from a fresh object, so nothing of an earlier identity survives. parse() must precede
    // init(), which picks the description by the ids just parsed.
    HxDeviceIdentity identity;
    identity.midiIdentity.parse(reply);
    identity.description.init(identity.midiIdentity.memberId(), identity.midiIdentity.familyId());
    d->identity = identity;
}

void HxDeviceConnection::setEsn(quint64 esn)
{
    d->esn = esn;
}

void HxDeviceConnection::setSharedBus(bool shared)
{
    d->sharedBus = shared;
}

void registerDeviceConnectionMetaTypes()
{
    qRegisterMetaType<HxDeviceConnection>("HxDeviceConnection");
    qRegisterMetaType<HxDeviceConnectionList_t>("HxDeviceConnectionList_t");
}

QString presetLocationName(const HxMidiData& preset, const HxPresetDescription& desc)
{
    return desc.locationName(preset.get14(static_cast<int>(desc.numberOffset), 0xFFFF));
}
