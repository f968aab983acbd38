#include "connection/HxMidiPortPair.h"

#include "connection/HxConStatus.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxLogCategories.h"
#include "midilib/HxLowPass.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"

#include <QDebug>

namespace {

// Closes the port and lets go of its MIDI system object; returns what the
// MIDI system reported while closing.
QString shutDownPort(HxMidi* port)
{
    const int before = port->errorText().size();
    port->close();
    const QString error = port->errorText().mid(before);
    port->shutdown();
    return error;
}

} // namespace

HxMidiPortPair::HxMidiPortPair(HxConStatus* owner) : owner(owner) {}

HxMidiPortPair::~HxMidiPortPair()
{
    release();
}

bool HxMidiPortPair::open(const HxDeviceConnection& con)
{
    if (input || output) {
        return true;
    }
    auto in = std::make_unique<HxMidiIn>();
    auto out = std::make_unique<HxMidiOut>();
    // Tagged before opening, so no message of the pair arrives without it.
    in->setTag(owner ? owner->handle() : 0);
    // By the scanned names: the lists may have changed since the scan.
    const bool ok = in->init() && out->init() && in->openByName(con.inPortName()) &&
                    out->openByName(con.outPortName());
    if (!ok) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Opening the ports (%1,%2) failed: %3")
                   .arg(con.inPortName(), con.outPortName(), in->errorText() + out->errorText());
        return false;
    }
    input = std::move(in);
    output = std::move(out);
    // Every pair's traffic shares the worker's thread: a throttled pedal
    // must not put it to sleep.
    output->setPacedByTimer(true);
    return true;
}

void HxMidiPortPair::close()
{
    release();
    owner = nullptr;
}

bool HxMidiPortPair::release(QString* error)
{
    QString text;
    if (input) {
        text += shutDownPort(input.get());
    }
    if (output) {
        text += shutDownPort(output.get());
    }
    input.reset();
    output.reset();
    if (error) {
        *error = text;
    }
    return text.isEmpty();
}

QString HxMidiPortPair::label() const
{
    if (!input || !output) {
        return QStringLiteral("PortPair Invalid");
    }
    return QStringLiteral("(%1,%2)").arg(input->portName(), output->portName());
}

QList<HxConStatus*> HxMidiPortPair::states() const
{
    QList<HxConStatus*> all;
    if (owner) {
        all.append(owner);
    }
    return all + members;
}

void HxMidiPortPair::leave(const HxConStatus* stat)
{
    if (owner == stat) {
        owner = nullptr;
    } else {
        members.removeAll(const_cast<HxConStatus*>(stat));
    }
}

void HxMidiPortPair::startRateWindow(HxLowPass& filter, qint64 now)
{
    rateWindowStart = now;
    inputRate = 0.0;
    byteCount = 0;
    filter.setCutoff(2);
}

void HxMidiPortPair::updateRate(HxLowPass& filter, qint64 now)
{
    if (now == rateWindowStart) {
        return;
    }
    double elapsed = static_cast<double>(now - rateWindowStart);
    if (elapsed < 0.001) {
        elapsed = 1.0;
    }
    inputRate = filter.filter(byteCount / (elapsed / 1000.0));
    if (inputRate < 0.001) {
        inputRate = 0.0;
    }
    byteCount = 0;
    rateWindowStart = now;
}
