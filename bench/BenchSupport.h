#pragma once

// What the benchmarks share: their start-up, the stand-in pedal, the bare
// round trip they compare with, and the summing up of rounds.

#include "connection/HxDeviceMgr.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include <QCoreApplication>
#include <QList>
#include <QObject>
#include <QString>

#include <QTemporaryDir>
#include <cstdio>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

/// The application a benchmark runs in. The MIDI back end (and more) comes
/// from the settings, so settings and standard folders are kept apart from
/// the user's own; only warnings are logged, as in the program by default.
class BenchEnvironment
{
public:
    enum Kind
    {
        Console,
        // Offscreen unless a platform is set.
        Widgets
    };
    BenchEnvironment(int& argc, char** argv, Kind kind = Console);

    /// Starts a private JACK server and makes it the MIDI back end; on
    /// failure says why on stderr.
    bool startJack();

private:
    std::unique_ptr<QCoreApplication> m_app;
    std::unique_ptr<QTemporaryDir> m_settingsDir;
    JackTestServer m_server;
};

/// The benchmark's one argument, a count of at least 1, or fallback without it.
int countArgument(int argc, char** argv, int fallback);

double median(std::vector<double> values);

struct BenchMedians
{
    double raw = 0;
    double measured = 0;
};

/// Takes both figures rounds times, the bare round trip first, and their
/// medians. False when a figure is negative: a line on stderr then names the
/// round and says what went wrong.
bool medianOfRounds(int rounds, const std::function<double()>& raw,
                    const std::function<double()>& measured, const char* failure,
                    BenchMedians* medians);

/// A pedal of this product with generated presets, alone on a pair of ports
/// named name; null (see error) when the ports do not open.
std::shared_ptr<HxPedalSim> openStandInPedal(HxPedalSimPorts& ports, int product,
                                             const QString& name, QString* error);

HxMidiData readRequest(const HxPresetDescription& desc, int number);

/// Reads every preset of a stand-in pedal over the program's own pair of
/// ports with nothing in between: a request out, its reply in. The replies
/// reach it through take(), which the benchmark connects queued to in()'s
/// dataIn as the program takes them.
class BenchRawRoundTrip
{
public:
    /// Opens the ports facing ports' pedal.
    bool open(const HxPedalSimPorts& ports, QString* error);
    /// Milliseconds per preset, or -1 when a reply never came.
    double round(const HxPresetDescription& desc);
    void take(const HxMidiData& md) { m_lastReply = md; }

    HxMidiIn& in() { return m_in; }
    HxMidiOut& out() { return m_out; }
    /// Requests sent again after a reply was lost.
    int resends() const { return m_resends; }

private:
    HxMidiIn m_in;
    HxMidiOut m_out;
    HxMidiData m_lastReply;
    int m_resends = 0;
};

/// A stand-in pedal of one product with generated presets on its own pair of
/// ports, and the program's bare round trip facing it.
struct BenchStandIn
{
    explicit BenchStandIn(int product) : desc(product, 0x12) {}

    /// Opens the pedal's ports, named name.
    bool open(const QString& name, QString* error);
    /// Opens the raw round trip's ports, facing the pedal. After a scan, so
    /// that the scan meets only the pedal.
    bool openRaw(QString* error) { return raw.open(ports, error); }
    /// The raw replies reach the round trip in context's thread, queued as
    /// the program takes them.
    void takeRawReplies(QObject* context);
    double rawRound() { return raw.round(desc); }

    HxPedalSimPorts ports;
    std::shared_ptr<HxPedalSim> pedal;
    HxPresetDescription desc;
    BenchRawRoundTrip raw;
};

/// A device manager that found the stand-in pedal by a scan, as at start-up,
/// and opened it; null (see error) when the scan or the announcement fails.
/// *id is the announced connection.
/// appDataFolder: the root of the backups the worker fetches by, none when empty.
std::unique_ptr<HxDeviceMgr> scanAndOpenPedal(quint32* id, QString* error,
                                              const QString& appDataFolder = QString());

/// The figures of a comparison of measured, named name, with the bare round
/// trip, ratio last.
void printComparison(const char* name, const BenchStandIn& standIn, int rounds,
                     const BenchMedians& medians);

/// The opening of a benchmark over stand-in pedals: the JACK server, then a
/// Bench opened on it with open(args..., QString* error). Null, with the
/// reason on stderr, when either fails.
template <typename Bench, typename... Args>
std::unique_ptr<Bench> openBench(BenchEnvironment& environment, Args&&... args)
{
    if (!environment.startJack()) {
        return nullptr;
    }
    auto bench = std::make_unique<Bench>();
    QString error;
    if (!bench->open(std::forward<Args>(args)..., &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return nullptr;
    }
    return bench;
}

/// Rounds of the bare round trip of bench.standIn() and of measured, named
/// name, alternately, and their figures. Returns the program's exit code.
template <typename Bench>
int compareRounds(Bench& bench, int rounds, const char* name, double (Bench::*measured)(),
                  const char* failure)
{
    BenchMedians medians;
    if (!medianOfRounds(
            rounds, [&] { return bench.standIn().rawRound(); }, [&] { return (bench.*measured)(); },
            failure, &medians)) {
        return 1;
    }
    printComparison(name, bench.standIn(), rounds, medians);
    return 0;
}

/// The whole run of a benchmark that reads every preset of a stand-in pedal
/// one way and compares it with the bare round trip: the start-up, as many
/// rounds as the argument says (5 without one), and the figures. Bench has
/// open(QString*) and standIn(); measured is the round of the way measured,
/// named name. Returns the program's exit code.
template <typename Bench>
int compareWithRawRoundTrip(int argc, char** argv, const char* name, double (Bench::*measured)(),
                            const char* failure)
{
    BenchEnvironment environment(argc, argv);
    const int rounds = countArgument(argc, argv, 5);
    const std::unique_ptr<Bench> bench = openBench<Bench>(environment);
    return bench ? compareRounds(*bench, rounds, name, measured, failure) : 1;
}

/// This process's resident memory now and at its peak, in MB (VmRSS and
/// VmHWM of /proc/self/status); 0 where the system does not say.
struct BenchResident
{
    double nowMb = 0;
    double peakMb = 0;
};
BenchResident residentMemory();

/// Runs this benchmark again as "--child argument", letting events run while
/// it works, and returns the figures of the output line that starts with tag
/// (count of them); empty when the child failed or printed no such line.
QList<double> childFigures(int argument, const char* tag, int count, int timeoutMs);
