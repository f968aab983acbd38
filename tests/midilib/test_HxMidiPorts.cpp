/*
 * Drives MIDI input and output ports against a JACK server, with a peer client that offers a
 * source and a sink and records what reaches it. The tests cover the choice of back end, the
 * naming and opening of ports, throttled and split sending, trigger channels and echo suppression.
 * Messages from the peer's source reach an input and are gathered in a thread-safe log; what an
 * output sends is checked at the peer's sink, in its monitor signal, or on an input wired straight
 * to it. A port has to be initialized before it is opened, and a log has to outlive the signals
 * connected to it.
 */
#include "midilib/HxJackGraph.h"
#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"
#include "midilib/HxTriggerChannel.h"
#include "tests/midilib/HxMidiDataTestSupport.h"
#include "tests/support/JackMidiPeer.h"
#include "tests/support/JackTestServer.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PumpUntil.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Initialization of a namespace-scope variable is what makes the registration happen before the
// tests run; nothing reads the value.
[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Collects the messages a port reports, on whatever thread it reports them.
class MessageLog
{
public:
    // The connection has no context object, so the lambda runs directly on the emitting thread and
    // nothing cuts it when this log dies. Declare the log before the port, so that the port is
    // destroyed first.
    void watchInput(HxMidiIn& in)
    {
        QObject::connect(&in, &HxMidiIn::dataIn, [this](const HxMidiData& md) { add(md); });
    }
    // Handing back the connection lets a log that lives shorter than the port be disconnected in
    // time, as the split size test does for each of its cases.
    QMetaObject::Connection watchOutput(HxMidiOut& out)
    {
        return QObject::connect(&out, &HxMidiOut::dataOutMonitor,
                                [this](const HxMidiData& md) { add(md); });
    }
    // Waits for at least count messages, not exactly that many. The predicate is tested before
    // sleeping, so messages that came earlier count too; false means the timeout ran out.
    bool waitFor(int count)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_arrived.wait_for(locker, std::chrono::milliseconds(jackTestTimeoutMs()),
                                  [&] { return m_messages.size() >= count; });
    }
    // Looks through everything collected so far, so other messages may come before or between. Use
    // it where several senders share one source and a count would prove nothing.
    bool waitForBytes(const QByteArray& bytes)
    {
        std::unique_lock<std::mutex> locker(m_lock);
        return m_arrived.wait_for(locker, std::chrono::milliseconds(jackTestTimeoutMs()), [&] {
            return std::any_of(m_messages.begin(), m_messages.end(),
                               [&](const HxMidiData& md) { return md.bytes() == bytes; });
        });
    }
    // Returns a copy taken under the lock, so the caller can walk it while the port's thread goes
    // on appending.
    HxMidiDataList_t messages() const
    {
        std::lock_guard<std::mutex> locker(m_lock);
        return m_messages;
    }
    // For failure messages: the start of each message collected so far.
    std::string describe() const
    {
        QStringList lines;
        // messages() takes m_lock itself, and std::mutex is not recursive, so this method must not
        // hold the lock when it calls it.
        for (const HxMidiData& md : messages()) {
            lines << QStringLiteral("%1 bytes: %2").arg(md.size()).arg(md.toHexString(' ', 12));
        }
        return QStringLiteral("collected %1 [%2]")
            .arg(lines.size())
            .arg(lines.join(QStringLiteral("; ")))
            .toStdString();
    }

private:
    void add(const HxMidiData& md)
    {
        {
            // The inner scope frees the lock before the notification, so a woken waiter need not
            // block on it again at once.
            std::lock_guard<std::mutex> locker(m_lock);
            m_messages.append(md);
        }
        m_arrived.notify_all();
    }

    // Mutable so that the const readers can lock it; it guards m_messages.
    mutable std::mutex m_lock;
    std::condition_variable m_arrived;
    HxMidiDataList_t m_messages;
};

// A system-exclusive message of the given size: F0, 7-bit body, F7.
HxMidiData sysex(int size)
{
    QByteArray bytes = QByteArray::fromHex("F0");
    // Each body byte is its own position modulo 128, so it stays below 0x80 and cannot be taken
    // for a status byte, and a lost or swapped piece shows up in a comparison. sysex(3) gives F0
    // 01 F7; a size below 2 still gives the two bytes F0 F7.
    while (bytes.size() < size - 1) {
        bytes.append(static_cast<char>(bytes.size() % 0x80));
    }
    bytes.append(static_cast<char>(0xF7));
    return HxMidiData(bytes);
}

class HxMidiPorts : public JackPeerTest
{
protected:
    // Opens in on the peer's source port; the scan order is the server's.
    void openInput(HxMidiIn& in)
    {
        // A failed ASSERT leaves only this helper, not the test that called it: the failure is
        // recorded and the test goes on.
        ASSERT_TRUE(in.init()) << in.errorText().toStdString();
        ASSERT_TRUE(in.open(peer->indexOf(source, true))) << in.errorText().toStdString();
    }

    // The target is a full JACK port name and may be the peer's sink or the port of an open input,
    // which is how openLoop joins the two ends.
    void openOutput(HxMidiOut& out, const QString& target)
    {
        ASSERT_TRUE(out.init()) << out.errorText().toStdString();
        ASSERT_TRUE(out.open(peer->indexOf(target, false))) << out.errorText().toStdString();
    }

    // The JACK port an open input listens on: the one connected to the source.
    QString inputPortOf() const
    {
        const QStringList linked = peer->connections(source);
        // Gives a name only while the source has exactly one connection; with none or several the
        // answer would be ambiguous and is empty.
        return linked.size() == 1 ? linked.first() : QString();
    }

    // Output straight into input, nothing in between.
    void openLoop(HxMidiOut& out, HxMidiIn& in)
    {
        // The input has to come first: its JACK port is found through its connection to the
        // source, and it must exist before the output scans for targets in init().
        openInput(in);
        const QString inputPort = inputPortOf();
        ASSERT_FALSE(inputPort.isEmpty());
        openOutput(out, inputPort);
    }
};

TEST_F(HxMidiPorts, BackEndIsChosenExplicitlyAndLogged)
{
    // Capturing starts before init(), since that is when the back-end lines are logged.
    LogCapture log;
    HxMidiIn in;
    HxMidiOut out;
    ASSERT_TRUE(in.init()) << in.errorText().toStdString();
    ASSERT_TRUE(out.init()) << out.errorText().toStdString();
    EXPECT_EQ(in.apiName(), QStringLiteral("Jack"));
    EXPECT_EQ(out.apiName(), QStringLiteral("Jack"));
    EXPECT_TRUE(log.texts().contains(QStringLiteral("RtMidiIn on MIDI back end Jack")));
    EXPECT_TRUE(log.texts().contains(QStringLiteral("RtMidiOut on MIDI back end Jack")));
    EXPECT_TRUE(in.portNames().contains(source));
    EXPECT_TRUE(out.portNames().contains(sink));
}

// Without a named back end the platform's comes first; where that cannot be
// created (no ALSA sequencer here) its error stays inside and the next one
// is taken. Only a back end the setting names is worth a warning.
TEST_F(HxMidiPorts, FallsBackWhenTheNamedOrDefaultBackEndFails)
{
    // Whether the ALSA sequencer device exists decides what can be expected, so the test holds on
    // machines with and without it.
    const bool alsaHere = QFileInfo::exists(QStringLiteral("/dev/snd/seq"));
    struct Case
    {
        // A null warning means that the case must log no warning at all.
        const char* setting;
        const char* warning;
    };
    const Case cases[] = {
        {"", nullptr},
        {"nonsense", "MIDI back end \"nonsense\" of Midi/api is not available"},
        {"alsa", alsaHere ? nullptr : "MIDI back end ALSA unavailable: "},
    };
    for (const Case& c : cases) {
        QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QLatin1String(c.setting));
        LogCapture log;
        HxMidiIn in;
        ASSERT_TRUE(in.init()) << c.setting << ": " << in.errorText().toStdString();
        // With a working sequencer the port may end up on ALSA, so the name is checked only where
        // JACK is the one left.
        if (!alsaHere) {
            EXPECT_EQ(in.apiName(), QStringLiteral("Jack")) << c.setting;
        }
        QStringList warnings;
        for (const LogCapture::Line& line : log.entries()) {
            if (line.type == QtWarningMsg) {
                warnings << line.text;
            }
        }
        // The exact count also catches surplus warnings, and stopping here keeps first() below
        // from being called on an empty list.
        ASSERT_EQ(warnings.size(), c.warning ? 1 : 0) << c.setting;
        if (c.warning) {
            EXPECT_TRUE(warnings.first().startsWith(QLatin1String(c.warning)))
                << warnings.first().toStdString();
        }
    }
}

// RtMidi's JACK back end only warns when there is no server; the choice goes on.
TEST_F(HxMidiPorts, AJackServerThatIsNotThereIsNotChosen)
{
    const bool alsaHere = QFileInfo::exists(QStringLiteral("/dev/snd/seq"));
    QSettings().setValue(QLatin1String(HxMidi::apiSettingsKey), QStringLiteral("jack"));
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    HxJackGraph::release();
    // The JACK client library takes its default server name from this variable, so a name nobody
    // serves makes the probe fail while the real test server keeps running.
    qputenv("JACK_DEFAULT_SERVER", "kavri-no-such-server");
    LogCapture log;
    HxMidiIn in;
    const bool initialized = in.init();
    // Put back before the first expectation, so that even a failing check leaves the later tests
    // with the right server.
    qputenv("JACK_DEFAULT_SERVER", server);

    // Here the only other back end is ALSA.
    EXPECT_EQ(initialized, alsaHere) << in.errorText().toStdString();
    QStringList warnings;
    for (const LogCapture::Line& line : log.entries()) {
        if (line.type == QtWarningMsg) {
            warnings << line.text;
        }
    }
    EXPECT_TRUE(warnings.contains(
        QStringLiteral("MIDI back end Jack unavailable: JACK server not running")))
        << warnings.join(QLatin1Char('\n')).toStdString();
}

// A loaded server now and then refuses one client: the probe tries again
// rather than take the server for gone; one that keeps refusing is said.
TEST_F(HxMidiPorts, AJackProbeRefusedOnceIsTriedAgain)
{
    struct Case
    {
        int refusals;
        bool chosen;
    };
    const bool alsaHere = QFileInfo::exists(QStringLiteral("/dev/snd/seq"));
    // Four attempts are made in all, as the logged line below says. With 1 or 3 refusals a later
    // attempt gets through, the fourth at the latest; 50 outlasts them all.
    for (const Case& c : {Case{1, true}, Case{3, true}, Case{50, false}}) {
        LogCapture log(LogCapture::HxlibOn);
        HxJackGraph::failNextProbes(c.refusals);
        HxMidiOut out;
        const bool initialized = out.init();
        // Clears the refusals not yet used up, as in the case of 50, which would otherwise hit
        // later probes.
        HxJackGraph::failNextProbes(0);
        EXPECT_EQ(initialized && out.apiName() == QStringLiteral("Jack"), c.chosen) << c.refusals;
        if (!c.chosen) {
            EXPECT_EQ(initialized, alsaHere) << out.errorText().toStdString();
            EXPECT_TRUE(log.texts().contains(
                QStringLiteral("JACK server refused 4 probe clients in a row")));
            continue;
        }
        // One line is expected for each refusal, so with 3 refusals three failed attempts are
        // logged before the fourth succeeds.
        EXPECT_EQ(log.textsStartingWith(QStringLiteral("JACK probe client not opened")).size(),
                  c.refusals);
        ASSERT_TRUE(out.openByName(sink)) << out.errorText().toStdString();
    }
}

// A number at the end of a name that equals the port's own index is dropped, and ports left with
// the same name merge into one entry held by the later port. Any other number stays.
TEST_F(HxMidiPorts, NameRulesMergeAndKeepDigits)
{
    // A source whose name is made from the index it gets: a port registered
    // again at once takes the place the server just freed.
    auto addIndexed = [&](const std::function<QString(int)>& nameFor) {
        // The probe port only serves to learn the next index. It is removed and the real port
        // registered at once, so that the name can contain the index the port will get; the check
        // below confirms that the place was reused.
        const QString probe = peer->addSource(QStringLiteral("probe"));
        const int index = peer->indexOf(probe, true);
        peer->removePort(probe);
        const QString port = peer->addSource(nameFor(index));
        EXPECT_EQ(peer->indexOf(port, true), index) << port.toStdString();
        return port;
    };
    // Names that end in their own index, as some MIDI services number
    // interfaces of the same model.
    const auto pedalInterface = [](int i) { return QStringLiteral("Pedal Interface %1").arg(i); };
    const QString first = addIndexed(pedalInterface);
    const QString second = addIndexed(pedalInterface);
    // The number must differ from the port's own index: index 7 gives \"Synth 8\", any other gives
    // \"Synth 7\". The digits are therefore part of the name and have to survive.
    const QString synth =
        addIndexed([](int i) { return QStringLiteral("Synth %1").arg(i == 7 ? 8 : 7); });
    const int i1 = peer->indexOf(first, true);
    const int i2 = peer->indexOf(second, true);
    const int i3 = peer->indexOf(synth, true);
    ASSERT_LT(i1, i2);
    const QString merged = peer->clientName() + QStringLiteral(":Pedal Interface");

    HxMidiIn in;
    ASSERT_TRUE(in.init());
    EXPECT_EQ(in.portNames().count(merged), 1);
    EXPECT_FALSE(in.portNames().contains(first));
    EXPECT_EQ(in.portNameAt(i2), merged);
    // The earlier of the merged ports keeps its index but has an empty name, so the indexes of the
    // ports after it do not shift.
    EXPECT_EQ(in.portNameAt(i1), QString());
    EXPECT_EQ(in.portNameAt(i3), synth);

    // An entry with an empty name counts as no selection, though its index is within range.
    EXPECT_FALSE(in.open(i1));
    EXPECT_EQ(in.errorText(), QStringLiteral("Can't open, no port selected"));
    // The port that kept the name opens under it.
    ASSERT_TRUE(in.open(i2)) << in.errorText().toStdString();
    EXPECT_EQ(in.portName(), merged);
    // The connection seen by the peer shows that the later port itself was opened, not the one
    // whose name was merged away.
    EXPECT_EQ(peer->connections(second).size(), 1);
}

// Takes a port through its states in order: not initialized, initialized, open, reopened
// elsewhere, closed and shut down, with the error text or the peer's connections checked along the
// way.
TEST_F(HxMidiPorts, OpenAndCloseWithTheirErrors)
{
    HxMidiIn in;
    EXPECT_FALSE(in.open(0));
    EXPECT_EQ(in.errorText(), QStringLiteral("Can't open, not initialized"));
    EXPECT_EQ(in.portCount(), 0);

    ASSERT_TRUE(in.init());
    // portCount() is one past the last valid index, so it is the smallest index that must be
    // refused.
    EXPECT_FALSE(in.open(in.portCount()));
    EXPECT_EQ(in.errorText(), QStringLiteral("Port index too large"));
    EXPECT_FALSE(in.isOpen());

    const QString other = peer->addSource(QStringLiteral("other"));
    // The list dates from init(), before the second source was added, so it has to be scanned
    // again before that port can be opened by index.
    ASSERT_TRUE(in.refresh());
    const int sourceIndex = peer->indexOf(source, true);
    const int otherIndex = peer->indexOf(other, true);
    ASSERT_TRUE(in.open(sourceIndex));
    // A successful open clears the error left by the failed one.
    EXPECT_EQ(in.errorText(), QString());
    EXPECT_EQ(in.openIndex(), sourceIndex);
    EXPECT_EQ(in.portName(), source);
    EXPECT_EQ(peer->connections(source).size(), 1);

    // Reopening closes the port that is open first.
    ASSERT_TRUE(in.open(otherIndex));
    EXPECT_EQ(in.openIndex(), otherIndex);
    EXPECT_EQ(in.portName(), other);
    EXPECT_EQ(peer->connections(other).size(), 1);
    // The peer may learn of a disconnection with a delay, so this waits for the count to reach
    // zero instead of reading it once.
    EXPECT_TRUE(peer->waitForConnections(source, 0, jackTestTimeoutMs()));

    in.close();
    EXPECT_FALSE(in.isOpen());
    EXPECT_EQ(in.openIndex(), -1);
    EXPECT_TRUE(peer->waitForConnections(other, 0, jackTestTimeoutMs()));

    HxMidiOut out;
    ASSERT_TRUE(out.init());
    ASSERT_TRUE(out.open(peer->indexOf(sink, false)));
    EXPECT_EQ(out.portName(), sink);
    EXPECT_EQ(peer->connections(sink).size(), 1);
    // shutdown() goes further than close(): besides closing the port it drops the initialized
    // state and the list of names.
    out.shutdown();
    EXPECT_FALSE(out.isInitialized());
    EXPECT_FALSE(out.isOpen());
    EXPECT_TRUE(out.portNames().isEmpty());
    EXPECT_TRUE(peer->waitForConnections(sink, 0, jackTestTimeoutMs()));
}

// A port that goes away moves every later one down the list: an index
// taken before opens another port, the name the port itself.
TEST_F(HxMidiPorts, APortIsOpenedByItsNameWhereverTheListMovedIt)
{
    // This client registers its port first so that it stands before the wanted one; removing it
    // later is what shifts the list.
    JackMidiPeer early(QStringLiteral("kavri-early"));
    const QString before = early.addSource(QStringLiteral("before"));
    JackMidiPeer device(QStringLiteral("kavri-device"));
    const QString wanted = device.addSource(QStringLiteral("wanted"));
    // A port behind the wanted one keeps the old index in range after the shift. If wanted moves
    // from 5 to 4, this one moves from 6 to 5, and a blind open of 5 would reach it.
    const QString after = device.addSource(QStringLiteral("after"));
    HxMidiIn byIndex;
    HxMidiIn byName;
    ASSERT_TRUE(byIndex.init());
    ASSERT_TRUE(byName.init());
    const int scanned = byIndex.portIndex(wanted);
    ASSERT_GE(scanned, 0);
    ASSERT_EQ(byName.portIndex(wanted), scanned);
    ASSERT_TRUE(early.removePort(before));
    // Without a shift the checks below would pass or fail for the wrong reason, so the test stops
    // here.
    ASSERT_NE(device.indexOf(wanted, true), scanned) << "the list did not move";

    // The index of the scan now holds another port: refused, not opened.
    EXPECT_FALSE(byIndex.open(scanned));
    EXPECT_TRUE(byIndex.errorText().startsWith(QStringLiteral("Can't open, port ")))
        << byIndex.errorText().toStdString();
    EXPECT_TRUE(device.connections(after).isEmpty());

    ASSERT_TRUE(byName.openByName(wanted)) << byName.errorText().toStdString();
    EXPECT_EQ(byName.portName(), wanted);
    // The index reported is the present one, not the one from the scan made before the removal.
    EXPECT_EQ(byName.openIndex(), device.indexOf(wanted, true));
    EXPECT_EQ(device.connections(wanted).size(), 1);
    EXPECT_TRUE(device.connections(after).isEmpty());

    // A name that is gone is refused with a line that names it.
    ASSERT_TRUE(device.removePort(after));
    LogCapture log;
    HxMidiIn late;
    ASSERT_TRUE(late.init());
    EXPECT_FALSE(late.openByName(after));
    EXPECT_FALSE(late.isOpen());
    EXPECT_EQ(late.errorText(), QStringLiteral("Can't open, no port named ") + after);
    EXPECT_TRUE(
        log.texts().contains(QStringLiteral("MIDI port \"%1\" is gone; not opened").arg(after)))
        << log.texts().join(QLatin1Char('\n')).toStdString();
    HxMidiIn uninitialized;
    EXPECT_FALSE(uninitialized.openByName(wanted));
    EXPECT_EQ(uninitialized.errorText(), QStringLiteral("Can't open, not initialized"));
}

// The program's own ports carry its name and are told apart from others.
TEST_F(HxMidiPorts, OwnPortsCarryTheProgramsNameAndAreNoAdapters)
{
    HxMidiIn in;
    HxMidiOut out;
    openInput(in);
    openOutput(out, sink);
    // The peer's connections reveal the JACK names of the program's own ports: one at the source
    // for the input, one at the sink for the output.
    const QStringList ownPorts = peer->connections(source) + peer->connections(sink);
    ASSERT_EQ(ownPorts.size(), 2);
    for (const QString& port : ownPorts) {
        EXPECT_TRUE(port.startsWith(QStringLiteral("Kavri"))) << port.toStdString();
        EXPECT_TRUE(HxMidi::isOwnPortName(port)) << port.toStdString();
    }

    // Fresh objects scan after the two ports were opened, so their lists can contain them.
    HxMidiIn lister;
    HxMidiOut outLister;
    ASSERT_TRUE(lister.init());
    ASSERT_TRUE(outLister.init());
    const QStringList all = lister.portNames() + outLister.portNames();
    const QStringList adapters = lister.adapterPortNames() + outLister.adapterPortNames();
    for (const QString& port : ownPorts) {
        EXPECT_TRUE(all.contains(port)) << port.toStdString();
        EXPECT_FALSE(adapters.contains(port)) << port.toStdString();
    }
    EXPECT_TRUE(adapters.contains(source));
    EXPECT_TRUE(adapters.contains(sink));

    struct Case
    {
        const char* name;
        bool own;
    };
    // The client part must be the program's name, alone or with the number JACK adds when a name
    // is taken, and the port part must start as RtMidi's does. A longer client name, other letter
    // case, a suffix that is no number, or the name in the port part only does not count.
    const Case cases[] = {
        {"Kavri:RtMidi", true},         {"Kavri-01:RtMidi", true}, {"Kavri:RtMidi 129:0", true},
        {"Kavri graph watch:x", false}, {"Kavri in:MIDI", false},  {"kavri-bench in:MIDI", false},
        {"Kavri-x:RtMidi", false},      {"Synth:Kavri", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HxMidi::isOwnPortName(QLatin1String(c.name)), c.own) << c.name;
    }
}

TEST_F(HxMidiPorts, RescanSeesPortsComeAndGo)
{
    HxMidiIn in;
    HxMidiOut out;
    ASSERT_TRUE(in.init());
    ASSERT_TRUE(out.init());
    const int inputs = in.portCount();

    const QString lateSource = peer->addSource(QStringLiteral("late source"));
    const QString lateSink = peer->addSink(QStringLiteral("late sink"));
    EXPECT_FALSE(in.portNames().contains(lateSource));
    // portCount() already sees the new port while portNames() still shows the last scan, so the
    // two can disagree until refresh() is called.
    EXPECT_EQ(in.portCount(), inputs + 1);
    ASSERT_TRUE(in.refresh());
    ASSERT_TRUE(out.refresh());
    EXPECT_TRUE(in.portNames().contains(lateSource));
    EXPECT_TRUE(out.portNames().contains(lateSink));

    ASSERT_TRUE(peer->removePort(lateSource));
    ASSERT_TRUE(peer->removePort(lateSink));
    ASSERT_TRUE(in.refresh());
    ASSERT_TRUE(out.refresh());
    EXPECT_FALSE(in.portNames().contains(lateSource));
    EXPECT_FALSE(out.portNames().contains(lateSink));

    in.shutdown();
    EXPECT_TRUE(in.portNames().isEmpty());
    EXPECT_FALSE(in.isInitialized());
    // A rescan after shutdown brings the MIDI system object back.
    ASSERT_TRUE(in.refresh());
    EXPECT_TRUE(in.portNames().contains(source));
}

// JACK puts a connection into effect a cycle or more after making it and drops
// what is sent before; the scan and the handshake send the moment a port is
// open, so open() returns only once the connection carries messages.
TEST_F(HxMidiPorts, SendingRightAfterOpenIsNotLost)
{
    constexpr int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        HxMidiOut out;
        openOutput(out, sink);
        out.dataOut(fromHex("F07E7F0601F7"));
        // The peer keeps the events of earlier rounds, so the expected total grows by one each
        // round.
        ASSERT_TRUE(peer->waitForEvents(sink, round + 1, jackTestTimeoutMs())) << round;
    }
    for (int round = 0; round < rounds; ++round) {
        // Log and input are new in every round, so one message is enough and each round tests a
        // fresh connection.
        MessageLog received;
        HxMidiIn in;
        received.watchInput(in);
        openInput(in);
        peer->send(source, QByteArray::fromHex("B00764"));
        ASSERT_TRUE(received.waitFor(1)) << round;
    }
}

// Inputs opened and closed on several threads at once, all on one source:
// each open waits for its own connection, however the other threads'
// connections come and go, so a message sent right after it arrives.
TEST_F(HxMidiPorts, PortsComeAndGoOnSeveralThreadsAtOnce)
{
    constexpr int threads = 4;
    constexpr int rounds = 6;
    // The index is looked up once for all workers; no source port is added or removed while they
    // run, so it stays valid.
    const int from = peer->indexOf(source, true);
    std::atomic<int> failures{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value because the loop changes it while workers are
        // still running.
        workers.emplace_back([&, t] {
            for (int round = 0; round < rounds; ++round) {
                MessageLog received;
                HxMidiIn in;
                received.watchInput(in);
                // Every input open on the source hears what the other threads send, so each
                // message carries its thread and round: thread 2 in round 5 sends 90 02 05 and
                // waits for exactly that.
                const QByteArray mine = QByteArray::fromHex("90") + char(t) + char(round);
                if (!in.init() || !in.open(from)) {
                    ++failures;
                    continue;
                }
                peer->send(source, mine);
                if (!received.waitForBytes(mine)) {
                    ++failures;
                }
            }
        });
    }
    // The joins come before the counter is read, and also before the locals the workers refer to
    // go out of scope.
    for (std::thread& worker : workers) {
        worker.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(HxMidiPorts, MessagesArriveWholeStampedAndTagged)
{
    MessageLog received;
    HxMidiIn in;
    HxMidiOut out;
    received.watchInput(in);
    openLoop(out, in);
    in.setTag(0xC0FFEEu);

    // The mix holds a long system-exclusive message, short channel messages and the single bytes
    // F8 and FE. RtMidi inputs leave out system-exclusive, timing and active sensing messages by
    // default, so their arrival shows that this filter is off.
    const HxMidiDataList_t sent = {sysex(1024), fromHex("B00764"), fromHex("F8"), fromHex("FE"),
                                   fromHex("903C7F")};
    // The clock is read before the first send and again after the last arrival, so each timestamp
    // must lie between the two, in milliseconds since the epoch.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    for (const HxMidiData& md : sent) {
        out.dataOut(md);
    }
    // The two text forms go through their own overloads and must yield the same six bytes as the
    // hex message; they account for the two extra messages expected.
    out.dataOut(QStringLiteral("F0 7E 7F 06 01 F7"));
    out.dataOut("F0 7E 7F 06 01 F7");
    ASSERT_TRUE(received.waitFor(sent.size() + 2)) << received.describe();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    const HxMidiDataList_t got = received.messages();
    ASSERT_EQ(got.size(), sent.size() + 2);
    for (int i = 0; i < got.size(); ++i) {
        const HxMidiData expected = i < sent.size() ? sent[i] : fromHex("F07E7F0601F7");
        EXPECT_EQ(hexOf(got[i]), hexOf(expected)) << i;
        EXPECT_GE(got[i].timestamp(), before);
        EXPECT_LE(got[i].timestamp(), after);
        EXPECT_EQ(got[i].tag(), 0xC0FFEEu);
        EXPECT_EQ(got[i].source(), &in);
    }
    EXPECT_EQ(in.lastData(), fromHex("F07E7F0601F7"));
    EXPECT_EQ(out.lastData(), fromHex("F07E7F0601F7"));
}

// The throttle sends a preset as 21 pieces, the later ones without F0, each as
// its own JACK event; the RtMidi input on JACK joins them into one message.
TEST_F(HxMidiPorts, ThrottledPresetArrivesAsOneMessage)
{
    MessageLog received;
    MessageLog pieces;
    HxMidiIn in;
    HxMidiOut out;
    received.watchInput(in);
    pieces.watchOutput(out);
    openLoop(out, in);
    // The input's port is linked to the source and to the output under test. Taking the source
    // away leaves the output's own JACK port name.
    QStringList outputPort = peer->connections(inputPortOf());
    outputPort.removeAll(source);
    ASSERT_EQ(outputPort.size(), 1);
    // With the output wired to the sink as well, the peer records the separate events while the
    // input receives the joined message.
    ASSERT_TRUE(peer->connectPorts(outputPort.first(), sink));

    out.setThrottle(true);
    EXPECT_EQ(out.splitSize(), out.throttleSize());
    EXPECT_EQ(out.splitDelay(), out.throttleDelay());
    const HxMidiData preset = sysex(650);
    QElapsedTimer timer;
    timer.start();
    out.dataOutThrottled(preset);
    // 650 bytes make 20 pieces of 32 and one of 10, thus 21. At 20 ms for each piece the blocking
    // call takes at least 420 ms.
    EXPECT_GE(timer.elapsed(), 21 * 20);

    const HxMidiDataList_t handed = pieces.messages();
    ASSERT_EQ(handed.size(), 21);
    QByteArray joined;
    for (int i = 0; i < handed.size(); ++i) {
        EXPECT_EQ(handed[i].size(), i < 20 ? 32 : 10) << i;
        // Only the first piece may start with F0; the others continue the message without a header
        // of their own.
        EXPECT_EQ(handed[i].at(0) == 0xF0, i == 0) << i;
        joined += handed[i].bytes();
    }
    EXPECT_EQ(joined, preset.bytes());

    ASSERT_TRUE(peer->waitForEvents(sink, 21, jackTestTimeoutMs()));
    const QList<QByteArray> events = peer->events(sink);
    ASSERT_EQ(events.size(), 21);
    for (int i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i], handed[i].bytes()) << i;
    }

    // A message behind it on the same port proves nothing of the preset is
    // still on its way.
    out.dataOut(fromHex("B00764"));
    ASSERT_TRUE(received.waitFor(2)) << received.describe();
    const HxMidiDataList_t got = received.messages();
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(hexOf(got[0]), hexOf(preset));
    EXPECT_EQ(hexOf(got[1]), QStringLiteral("B00764"));
}

// Paced by its timer, a throttled port hands the pieces over while the
// sending thread goes on with its events; what is sent after waits its
// turn, and closing drops what still waits.
TEST_F(HxMidiPorts, APacedPortSendsItsPiecesOnItsTimerInOrder)
{
    MessageLog received;
    MessageLog pieces;
    HxMidiIn in;
    HxMidiOut out;
    received.watchInput(in);
    pieces.watchOutput(out);
    openLoop(out, in);
    out.setPacedByTimer(true);
    out.setThrottle(true);

    // Unthrottled, a message still goes out at once.
    out.dataOutThrottled(fromHex("B00765"));
    EXPECT_EQ(pieces.messages().size(), 1);
    EXPECT_EQ(out.pendingMs(), 0);

    const HxMidiData preset = sysex(650);
    QElapsedTimer clock;
    clock.start();
    out.dataOutThrottled(preset);
    // Sleeping between the pieces would take 420 ms, so a limit of 100 ms tells the two ways of
    // pacing apart even on a slow machine.
    EXPECT_LT(clock.elapsed(), 100) << "the sending thread slept";
    EXPECT_LT(pieces.messages().size(), 1 + 21);
    // At least 20 pieces should still be waiting, 400 ms at 20 ms each; 100 ms are allowed for
    // time already passed, which leaves 300.
    EXPECT_GT(out.pendingMs(), 20 * 20 - 100);
    // Sent while the preset is still queued, so it has to line up behind the last piece rather
    // than cut into the system-exclusive message.
    out.dataOutThrottled(fromHex("B00764"));
    int eventsMeanwhile = 0;
    // This event can run only if the event loop is served during the sending, which shows that the
    // timer leaves the thread free.
    QTimer::singleShot(0, [&] { ++eventsMeanwhile; });
    ASSERT_TRUE(pumpUntil([&] { return out.pendingMs() == 0; }, jackTestTimeoutMs()));
    EXPECT_EQ(eventsMeanwhile, 1);
    EXPECT_GE(clock.elapsed(), 21 * 20);

    const HxMidiDataList_t handed = pieces.messages();
    ASSERT_EQ(handed.size(), 1 + 21 + 1);
    QByteArray joined;
    // Entry 0 is the short message sent at the start, so the preset's pieces are entries 1 to 21
    // and the last message is entry 22.
    for (int i = 1; i <= 21; ++i) {
        joined += handed[i].bytes();
    }
    EXPECT_EQ(joined, preset.bytes());
    ASSERT_TRUE(received.waitFor(3)) << received.describe();
    const HxMidiDataList_t got = received.messages();
    EXPECT_EQ(hexOf(got[1]), hexOf(preset));
    EXPECT_EQ(hexOf(got[2]), QStringLiteral("B00764"));

    out.dataOutThrottled(preset);
    // No events are processed between this count and close(), so any later growth would come from
    // pieces that close() failed to drop.
    const int before = pieces.messages().size();
    out.close();
    EXPECT_EQ(out.pendingMs(), 0);
    // The predicate never holds, so this simply runs the event loop for 100 ms, long enough for
    // several 20 ms steps had the timer kept going.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(pieces.messages().size(), before);
}

// A message is cut into pieces of at most maxMsg bytes with the rest in the last one; a maxMsg of
// 0 or less sends it whole.
TEST_F(HxMidiPorts, SplitSizesAndWholeMessages)
{
    struct Case
    {
        int size;
        int maxMsg;
        int delay;
        QList<int> pieces;
    };
    QList<int> preset;
    for (int i = 0; i < 20; ++i) {
        preset.append(32);
    }
    preset.append(10);
    // The sizes cover an exact fit (32), one byte over (32 and 1), a full preset (20 times 32 and
    // 10) and a message shorter than the limit.
    const Case cases[] = {
        {32, 32, 0, {32}},      {33, 32, 0, {32, 1}}, {650, 32, 300, preset},
        {650, 0, 20000, {650}}, {650, -1, -1, {650}}, {3, 32, 20000, {3}},
    };
    HxMidiOut out;
    openOutput(out, sink);
    int events = 0;
    for (const Case& c : cases) {
        MessageLog handed;
        const QMetaObject::Connection watching = handed.watchOutput(out);
        out.dataOutSplit(sysex(c.size), c.maxMsg, c.delay);
        QList<int> sizes;
        for (const HxMidiData& md : handed.messages()) {
            sizes.append(md.size());
        }
        EXPECT_EQ(sizes, c.pieces) << c.size << " / " << c.maxMsg;
        events += c.pieces.size();
        // The log ends with the loop body while the output lives on, so the connection has to be
        // cut before the next case sends.
        QObject::disconnect(watching);
    }
    EXPECT_TRUE(peer->waitForEvents(sink, events, jackTestTimeoutMs()));
    // The cases add up to 1 + 2 + 21 + 1 + 1 + 1 = 27 events. After waiting for them, the exact
    // count shows that no further ones were sent.
    EXPECT_EQ(peer->events(sink).size(), events);
}

// Level 1 logs the bytes of every piece, level 2 adds the time taken for the whole message, and
// level 0 logs neither.
TEST_F(HxMidiPorts, DebugLevelsLogWhatIsSent)
{
    HxMidiOut out;
    openOutput(out, sink);
    const HxMidiData message = sysex(40);
    // 40 bytes split at 32 give pieces of 32 and 8, the same cut the output makes below, so their
    // hex text predicts the logged lines.
    const HxMidiDataList_t pieces = message.split(32);
    ASSERT_EQ(pieces.size(), 2);
    const QStringList sentLines = {QStringLiteral("tx:") + hexOf(pieces[0]),
                                   QStringLiteral("tx:") + hexOf(pieces[1])};
    const QRegularExpression timing(QStringLiteral("^Sent 40 bytes in \\d+us$"));
    struct Case
    {
        int level;
        bool txLines;
        bool timingLine;
    };
    const Case cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const Case& c : cases) {
        out.setDebugLevel(c.level);
        EXPECT_EQ(out.debugLevel(), c.level);
        // A new capture for each level keeps lines of the previous case from satisfying this one.
        LogCapture log;
        out.dataOutSplit(message, 32, 0);
        const QStringList texts = log.texts();
        EXPECT_EQ(texts.contains(sentLines[0]) && texts.contains(sentLines[1]), c.txLines)
            << c.level;
        EXPECT_EQ(!texts.filter(timing).isEmpty(), c.timingLine) << c.level;
    }
    // setDebugLevel() returns the level it replaces, here the 2 of the last case.
    EXPECT_EQ(out.setDebugLevel(0), 2);
}

TEST_F(HxMidiPorts, SplitSendingStopsAtTheFirstFailedPiece)
{
    HxMidiOut out;
    openOutput(out, sink);
    int handed = 0;
    // Losing the MIDI system object after the first piece makes the second fail.
    QObject::connect(&out, &HxMidiOut::dataOutMonitor, [&] {
        // The handler runs inside the send, between the first piece and the second, so the
        // shutdown takes effect in the middle of the message.
        if (++handed == 1) {
            out.shutdown();
        }
    });
    out.dataOutSplit(sysex(650), 32, 0);
    // The monitor signal reports only pieces that were sent: of 21 possible ones just the first,
    // and none for the failed attempts.
    EXPECT_EQ(handed, 1);
    EXPECT_FALSE(out.dataOutNoSplit(fromHex("B00764")));
    EXPECT_EQ(handed, 1);
}

// A trigger channel picks matching messages out of an input's stream and wakes a thread waiting on
// it, while dataIn still reports every message.
TEST_F(HxMidiPorts, TriggerChannelOnARealInputWakesTheWaiter)
{
    MessageLog received;
    HxMidiIn in;
    received.watchInput(in);
    openInput(in);
    in.setTag(7);

    // The dots match any hex digits: in F07E000602 they stand for 00. The request F07E7F0601 ends
    // in 01 where 02 is required and does not match.
    HxTriggerChannel channel("F07E..0602");
    in.addTriggerChannel(&channel);
    // Adding the same channel twice must register it once; otherwise the push count below would be
    // 2, and a single removal would not be enough.
    in.addTriggerChannel(&channel);
    bool woke = false;
    HxMidiData reply;
    std::thread waiter([&] {
        woke = channel.wait(jackTestTimeoutMs());
        channel.take(reply);
    });
    const QByteArray identity = QByteArray::fromHex("F07E000602000155120001003031383437F7");
    peer->send(source, QByteArray::fromHex("F07E7F0601F7"));
    peer->send(source, identity);
    // The waiter writes woke and reply without a lock, so they may be read only after this join.
    waiter.join();

    EXPECT_TRUE(woke);
    EXPECT_EQ(reply.bytes(), identity);
    EXPECT_EQ(reply.tag(), 7u);
    EXPECT_NE(reply.timestamp(), 0);
    EXPECT_EQ(channel.pushCount(), 1);
    ASSERT_TRUE(received.waitFor(2)) << received.describe();
    EXPECT_EQ(received.messages().at(1).bytes(), identity);

    in.removeTriggerChannel(&channel);
    peer->send(source, identity);
    // The third message has passed through the input by now, so an unchanged push count means the
    // removed channel was skipped, not that the message is late.
    ASSERT_TRUE(received.waitFor(3)) << received.describe();
    EXPECT_EQ(channel.pushCount(), 1);
    HxMidiData none;
    // The waiter already took the one reply, and nothing has been pushed since, so the channel is
    // empty.
    EXPECT_FALSE(channel.take(none));
}

// An input that knows its thru partner discards a message that comes back with the bytes the
// partner has just sent, and lets other messages pass.
TEST_F(HxMidiPorts, EchoOfTheThruPartnerIsDropped)
{
    MessageLog received;
    HxMidiIn in;
    HxMidiOut out;
    received.watchInput(in);
    openInput(in);
    openOutput(out, sink);
    in.setThruPartner(&out);

    out.dataOut(fromHex("F07E7F0601F7"));
    peer->send(source, QByteArray::fromHex("F07E7F0601F7"));
    // Sent after the echo on the same port, this message marks the end: once it has arrived, an
    // echo that was let through would already be in the log.
    peer->send(source, QByteArray::fromHex("B00764"));
    ASSERT_TRUE(received.waitFor(1)) << received.describe();
    const HxMidiDataList_t got = received.messages();
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(hexOf(got[0]), QStringLiteral("B00764"));
}

} // namespace
