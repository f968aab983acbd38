#pragma once

#include "devices/HxDeviceIdentity.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QMetaType>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QtGlobal>

/// One MIDI port of a connection record.
struct HxDevicePort
{
    int index = -1;
    QString name;
    bool valid = false;
};

/// The serial number a pedal has not reported (or reported with a bad sum).
constexpr quint64 HxInvalidEsn = ~quint64(0);

class HxDeviceConnectionData : public QSharedData
{
public:
    HxDevicePort inPort;
    HxDevicePort outPort;
    HxDeviceIdentity identity;
    quint64 esn = HxInvalidEsn;
    bool sharedBus = false;
};

/// A pedal found on the MIDI ports. Copies share one data block; a change
/// made through one copy detaches it first, so it is never seen through another.
class HxDeviceConnection
{
public:
    HxDeviceConnection();

    /// Sum of both port indices, the hashes of both port names and of the
    /// product name, and the MIDI channel byte; wraps on overflow.
    quint32 id() const;
    /// The same sum without product name and channel: equal for records on
    /// the same two ports.
    quint32 pairKey() const;

    HxDevicePort inPort() const { return d->inPort; }
    HxDevicePort outPort() const { return d->outPort; }
    QString inPortName() const { return d->inPort.name; }
    QString outPortName() const { return d->outPort.name; }
    int inPortIndex() const { return d->inPort.index; }
    int outPortIndex() const { return d->outPort.index; }
    HxDeviceIdentity identity() const { return d->identity; }
    const HxMidiIdentity& midiIdentity() const { return d->identity.midiIdentity; }
    const HxPresetDescription& presetDescription() const { return d->identity.description; }
    /// "Drevon", "Kelvane", "Ostrel" or "Unknown".
    QString deviceName() const;
    quint64 esn() const { return d->esn; }
    bool isEsnValid() const { return d->esn != HxInvalidEsn; }
    /// "Invalid ESN" when unset, else upper-case base 16 (hex) or base 10.
    QString esnString(bool hex = true) const;
    bool isSharedBus() const { return d->sharedBus; }

    /// Fills the port and marks it valid.
    void setInPort(int index, const QString& name);
    void setOutPort(int index, const QString& name);
    void setIdentity(const HxDeviceIdentity& identity);
    /// Parses an identity reply and sets the description of its product.
    void setIdentityFromReply(const HxMidiData& reply);
    void setEsn(quint64 esn);
    void setSharedBus(bool shared);

private:
    QSharedDataPointer<HxDeviceConnectionData> d;
};

using HxDeviceConnectionList_t = QList<HxDeviceConnection>;

/// Registers HxDeviceConnection and HxDeviceConnectionList_t for queued signals.
void registerDeviceConnectionMetaTypes();

/// Bank and letter of the preset number a preset message carries; a message
/// too short to hold the number gives the name of 0xFFFF.
QString presetLocationName(const HxMidiData& preset, const HxPresetDescription& desc);

Q_DECLARE_METATYPE(HxDeviceConnection)
Q_DECLARE_METATYPE(HxDeviceConnectionList_t)
