#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <memory>

class HxConStatus;
class HxDeviceConnection;
class HxLowPass;
class HxMidiIn;
class HxMidiOut;

/// The opened input and output port shared by every pedal found on one pair
/// of ports, with the traffic measured on the input. Worker thread only.
struct HxMidiPortPair
{
    /// Input bytes per second above which the pair counts as saturated.
    static constexpr double saturatedRate = 400.0;

    explicit HxMidiPortPair(HxConStatus* owner);
    /// Deletes the ports that are still there.
    ~HxMidiPortPair();
    HxMidiPortPair(const HxMidiPortPair&) = delete;
    HxMidiPortPair& operator=(const HxMidiPortPair&) = delete;

    /// Opens both ports of the record (true at once when a port object
    /// exists). On failure no port object is left behind.
    bool open(const HxDeviceConnection& con);
    /// Closes and deletes both ports and forgets the owner. Safe after release().
    void close();
    /// Deletes both ports; the owner stays. False, with the MIDI system's text
    /// in error, when closing a port reported an error (the ports are gone anyway).
    bool release(QString* error = nullptr);
    /// "(in,out)", or "PortPair Invalid" without both port objects.
    QString label() const;

    /// The owner followed by the members: every state that uses the pair.
    QList<HxConStatus*> states() const;
    /// The states that use the pair: the owner (until it leaves) and the members.
    int memberCount() const { return (owner ? 1 : 0) + static_cast<int>(members.size()); }
    /// Takes a state off the pair, the owner or a member.
    void leave(const HxConStatus* stat);

    bool isMeasuringRate() const { return rateWindowStart != 0; }
    /// Starts a measurement at now and resets the filter that smooths it.
    void startRateWindow(HxLowPass& filter, qint64 now);
    /// Folds the bytes counted since the window start into the smoothed rate
    /// and starts the next window at now.
    void updateRate(HxLowPass& filter, qint64 now);
    bool isSaturated() const { return inputRate > saturatedRate; }

    std::unique_ptr<HxMidiIn> input;
    std::unique_ptr<HxMidiOut> output;
    HxConStatus* owner = nullptr;
    qint64 rateWindowStart = 0;
    int byteCount = 0;
    double inputRate = 0.0;
    int availableCount = 0;
    qint64 lastActivity = 0;
    /// The states on the pair other than the owner.
    QList<HxConStatus*> members;
};
