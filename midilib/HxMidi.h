#pragma once

#include "midilib/HxJackGraph.h"
#include "midilib/HxMidiData.h"

#include <QHash>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class RtMidi;

/// Common base of the MIDI input and output ports: the table of the ports the
/// MIDI system offers, opening and closing one of them, and the error text of
/// the last operation. The MIDI system object itself belongs to the subclass.
///
/// The back end is chosen when it is created: the RtMidi API named by the
/// setting "Midi/api" (RtMidi's short API names: "alsa", "jack", "core",
/// "winmm"), else the platform's own, else the next compiled one that can be
/// created.
class HxMidi : public QObject
{
    Q_OBJECT
public:
    explicit HxMidi(QObject* parent = nullptr);
    ~HxMidi() override;

    /// Returns the previous level.
    virtual int setDebugLevel(int level);
    virtual int debugLevel() const;
    virtual void aboutToClose();
    virtual void portOpened(void* context);
    virtual RtMidi* rtMidi() const = 0;
    virtual bool createRtMidi() = 0;
    virtual void destroyRtMidi() = 0;

    /// (Re)creates the MIDI system object and scans its ports.
    bool init();
    /// Rescans the ports, creating the MIDI system object first when there is none.
    bool refresh();
    QStringList portNames() const;
    /// The port names without this program's own ports: what can be a pedal
    /// or an interface.
    QStringList adapterPortNames() const;
    /// The name the port table gives the port index; empty when it has none.
    QString portNameAt(int index) const;
    int portCount() const;
    /// The index the port table gives the name; -1 when it has none.
    int portIndex(const QString& name) const;
    bool open(int index, void* context = nullptr);
    /// Rescans and opens the port of that name wherever it is now; fails,
    /// with a line in the log, when no port has the name any more.
    bool openByName(const QString& name, void* context = nullptr);
    void close();
    void shutdown();
    bool isInitialized() const;
    bool isOpen() const;
    bool isThruEcho(const HxMidiData& message) const;

    void addError(const QString& text);
    void addError(const QString& where, const QString& what);

    QString errorText() const { return m_errorText; }
    /// Name of the open port (or of the port last opened).
    QString portName() const { return m_portName; }
    int openIndex() const { return m_openIndex; }
    HxMidiData lastData() const;
    HxMidi* thruPartner() const { return m_thruPartner; }
    void setThruPartner(HxMidi* partner) { m_thruPartner = partner; }
    /// Display name of the RtMidi API in use; empty without a MIDI system object.
    QString apiName() const;
    /// The MIDI system object belongs to a JACK server that went away: it
    /// is never used again, and let go rather than closed or deleted.
    bool isOrphaned() const { return HxJackGraph::hasGone(m_server); }

    static const char* apiSettingsKey;
    /// The MIDI client name of every port object, so a patchbay shows whose
    /// the ports are. JACK makes a taken name unique as "Kavri-01".
    static const char* clientName;
    /// Whether a port name (as the port table or the back end gives it)
    /// belongs to a MIDI client of this program.
    static bool isOwnPortName(const QString& name);

protected:
    void scanPorts();
    void setLastData(const HxMidiData& data);
    /// For the subclass's destroyRtMidi: after an orphaned object is let go.
    void forgetServer() { m_server.reset(); }
    /// Runs a call that opens, closes or deletes the back end's ports or
    /// clients; on JACK one such change at a time, each returning once the
    /// server has made it known (HxJackGraph).
    void changePorts(const std::function<void()>& what) const;
    /// After close(), for a back end that may still run a callback of the port
    /// (RtMidi's JACK output frees its buffer before it stops its callback).
    void letJackCallbacksFinish() const;
    /// Calls create with each candidate API (an RtMidi::Api value) until one
    /// call does not throw; className ("RtMidiIn") names it in log and error text.
    bool createBackend(const char* className, const std::function<void(int api)>& create);

private:
    QString m_errorText;
    QHash<QString, int> m_portTable;
    QString m_portName;
    int m_debugLevel = 0;
    int m_openIndex = -1;
    HxMidiData m_lastData;
    HxMidi* m_thruPartner = nullptr;

    // The input writes lastData on the MIDI callback thread.
    mutable QMutex m_lastDataLock;
    // Ports the last scan saw; indices merged into another name stay openable.
    int m_scannedCount = 0;
    int m_api = 0;
    // The JACK server the MIDI system object was made on; null on other APIs.
    HxJackServerLife m_server;
};
