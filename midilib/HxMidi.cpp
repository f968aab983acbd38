/*
 * Keeps a table from port names to back-end indices, and opens, verifies and closes one port
 * through the RtMidi object the subclass holds. init() has the subclass create that object and
 * refresh() scans it; open() depends on the last scan for both the name and the upper bound of an
 * index. Opening and closing run through changePorts(), which on JACK hands them to HxJackGraph.
 * Once the object's JACK server is gone, scanning, counting, opening and closing stop before they
 * touch the object, and refresh() replaces it. scanPorts(), open() and close() turn an RtMidiError
 * into error text.
 */
#include "midilib/HxMidi.h"

#include "midilib/HxJackGraph.h"
#include "midilib/HxLogCategories.h"

#include <QDebug>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSettings>

#include <RtMidi.h>

#include <algorithm>
#include <memory>

const char* HxMidi::apiSettingsKey = "Midi/api";
const char* HxMidi::clientName = "Kavri";

namespace {

RtMidi::Api platformApi()
{
#if defined(Q_OS_MACOS)
    return RtMidi::MACOSX_CORE;
#elif defined(Q_OS_WIN)
    return RtMidi::WINDOWS_MM;
#elif defined(Q_OS_LINUX)
    return RtMidi::LINUX_ALSA;
#else
    return RtMidi::UNSPECIFIED;
#endif
}

QString displayName(RtMidi::Api api)
{
    return QString::fromStdString(RtMidi::getApiDisplayName(api));
}

// The setting's API first (also returned in named), then the platform's, then
// the other compiled ones in RtMidi's order.
std::vector<RtMidi::Api> candidateApis(RtMidi::Api& named)
{
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    auto isCompiled = [&](RtMidi::Api api) {
        return std::find(compiled.begin(), compiled.end(), api) != compiled.end();
    };

    std::vector<RtMidi::Api> order;
    named = RtMidi::UNSPECIFIED;
    const QString setting = QSettings().value(QLatin1String(HxMidi::apiSettingsKey)).toString();
    if (!setting.isEmpty()) {
        named = RtMidi::getCompiledApiByName(setting.trimmed().toStdString());
        if (named == RtMidi::UNSPECIFIED) {
            qWarning().noquote() << QStringLiteral("MIDI back end \"%1\" of %2 is not available")
                                        .arg(setting, QLatin1String(HxMidi::apiSettingsKey));
        } else {
            order.push_back(named);
        }
    }
    // RtMidi may be built without the platform's own API, so it has to be in the compiled list to
    // become a candidate.
    if (isCompiled(platformApi())) {
        order.push_back(platformApi());
    }
    for (RtMidi::Api api : compiled) {
        order.push_back(api);
    }

    // The preferred APIs turn up again in the compiled list. Keeping the first occurrence keeps
    // their rank: with JACK set on Linux and JACK, ALSA compiled, JACK, ALSA, JACK, ALSA becomes
    // JACK, ALSA.
    std::vector<RtMidi::Api> unique;
    for (RtMidi::Api api : order) {
        if (std::find(unique.begin(), unique.end(), api) == unique.end()) {
            unique.push_back(api);
        }
    }
    return unique;
}

// Takes the port's index off the end of its name, so that the table key survives a move to another
// index: "Pedal 2" at index 2 becomes "Pedal".
QString trimmedPortName(const std::string& raw, unsigned int index)
{
    QString name = QString::fromLocal8Bit(raw.c_str());
    const QString digits = QString::number(index);
    if (name.endsWith(digits)) {
        name.chop(digits.size());
    }
    return name.trimmed();
}

} // namespace

HxMidi::HxMidi(QObject* parent) : QObject(parent) {}

HxMidi::~HxMidi() = default;

int HxMidi::setDebugLevel(int level)
{
    const int previous = m_debugLevel;
    m_debugLevel = level;
    return previous;
}

int HxMidi::debugLevel() const
{
    return m_debugLevel;
}

void HxMidi::aboutToClose() {}

void HxMidi::portOpened(void*) {}

bool HxMidi::init()
{
    m_portTable.clear();
    m_portName.clear();
    destroyRtMidi();
    if (createRtMidi()) {
        // refresh() comes back to init() only when the object is missing or orphaned, so after a
        // successful creation it goes on to the scan.
        return refresh();
    }
    m_portTable.clear();
    m_portName.clear();
    destroyRtMidi();
    return false;
}

bool HxMidi::refresh()
{
    // An object of a server that went away is replaced, on whatever runs now.
    if ((!rtMidi() || isOrphaned()) && !init()) {
        // The text createBackend() left stays readable, because the error text is cleared further
        // down, after a successful init().
        return false;
    }
    m_portTable.clear();
    m_errorText.clear();
    scanPorts();
    return true;
}

void HxMidi::scanPorts()
{
    m_errorText.clear();
    m_portTable.clear();
    // Raised again only after the whole loop: a scan that throws midway leaves a count of 0, and
    // open() then refuses every index from 0 up.
    m_scannedCount = 0;
    RtMidi* backend = rtMidi();
    if (!backend) {
        return;
    }
    if (isOrphaned()) {
        addError(QStringLiteral("scanPorts"), QStringLiteral("the JACK server has gone away"));
        return;
    }
    try {
        const unsigned int count = backend->getPortCount();
        for (unsigned int i = 0; i < count; ++i) {
            // A port that vanished since the count was taken has no name.
            const QString name = trimmedPortName(backend->getPortName(i), i);
            if (!name.isEmpty()) {
                // Ports with equal trimmed names share one key, and the last index scanned
                // replaces the earlier one.
                m_portTable.insert(name, static_cast<int>(i));
            }
        }
        m_scannedCount = static_cast<int>(count);
    } catch (const RtMidiError& e) {
        addError(QStringLiteral("scanPorts"), QString::fromStdString(e.getMessage()));
    }
}

QStringList HxMidi::portNames() const
{
    // QHash keeps no order, so the position of a name in this list says nothing about its port
    // index.
    return m_portTable.keys();
}

QStringList HxMidi::adapterPortNames() const
{
    QStringList names;
    for (const QString& name : m_portTable.keys()) {
        if (!isOwnPortName(name)) {
            names << name;
        }
    }
    return names;
}

bool HxMidi::isOwnPortName(const QString& name)
{
    // "Kavri:RtMidi" on JACK, "Kavri:RtMidi 129:0" on ALSA; JACK numbers
    // clients of a taken name "Kavri-01", "Kavri-02", ...
    static const QRegularExpression own(
        QStringLiteral("^%1(-[0-9]+)?:")
            .arg(QRegularExpression::escape(QLatin1String(clientName))));
    return own.match(name).hasMatch();
}

int HxMidi::portIndex(const QString& name) const
{
    return name.isEmpty() ? -1 : m_portTable.value(name, -1);
}

QString HxMidi::portNameAt(int index) const
{
    for (auto it = m_portTable.cbegin(); it != m_portTable.cend(); ++it) {
        if (it.value() == index) {
            return it.key();
        }
    }
    return QString();
}

int HxMidi::portCount() const
{
    RtMidi* backend = rtMidi();
    if (!backend || isOrphaned()) {
        return 0;
    }
    try {
        return static_cast<int>(backend->getPortCount());
    } catch (const RtMidiError&) {
        return 0;
    }
}

bool HxMidi::open(int index, void* context)
{
    m_errorText.clear();
    RtMidi* backend = rtMidi();
    if (!backend) {
        addError(QStringLiteral("Can't open, not initialized"));
        return false;
    }
    if (isOpen()) {
        close();
    }
    if (isOrphaned()) {
        addError(QStringLiteral("Can't open, the JACK server has gone away"));
        return false;
    }
    // A negative index passes this test; it is stopped below, where portNameAt() finds no name for
    // it.
    if (index >= m_scannedCount) {
        addError(QStringLiteral("Port index too large"));
        return false;
    }
    // Set before the port is open, so a failed attempt also leaves its port's name in portName().
    m_portName = portNameAt(index);
    if (m_portName.isEmpty()) {
        addError(QStringLiteral("Can't open, no port selected"));
        return false;
    }
    try {
        const bool onJack = m_api == RtMidi::UNIX_JACK;
        const std::string raw = backend->getPortName(static_cast<unsigned int>(index));
        // The list may have changed since the scan: another port at the index
        // would be opened in its place.
        if (trimmedPortName(raw, static_cast<unsigned int>(index)) != m_portName) {
            addError(
                QStringLiteral("Can't open, port %1 is no longer %2").arg(index).arg(m_portName));
            return false;
        }
        // The JACK graph is asked by the raw name, since the trimmed one may have lost its final
        // digits.
        const QString target = onJack ? QString::fromStdString(raw) : QString();
        QStringList linked;
        changePorts([&] {
            if (onJack) {
                // Listed just before openPort() and within the same change, so that the wait below
                // can tell the new connection from those the port already had.
                linked = HxJackGraph::connections(target);
            }
            backend->openPort(static_cast<unsigned int>(index), "RtMidi");
        });
        // Set before portOpened() runs, so the hook already sees isOpen() as true, and an
        // RtMidiError it throws leads to a close() of an open port.
        m_openIndex = index;
        portOpened(context);
        // The scan and the handshake send the moment a port is open, and JACK
        // drops what is sent before the connection is in effect.
        if (onJack && !HxJackGraph::waitForNewConnection(target, linked, 2000)) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("JACK connection to %1 not in effect after 2000 ms")
                       .arg(m_portName);
        }
    } catch (const RtMidiError& e) {
        const QString what = QString::fromStdString(e.getMessage());
        // When openPort() itself threw, the index is still -1: close() then calls closePort()
        // directly, and aboutToClose() runs without a portOpened() before it.
        close();
        addError(QStringLiteral("open"), what);
        qDebug().noquote() << QStringLiteral("RtMidi Open Error: ") + what;
        return false;
    }
    return isOpen();
}

bool HxMidi::openByName(const QString& name, void* context)
{
    if (rtMidi()) {
        scanPorts();
    }
    const int index = portIndex(name);
    // An orphaned object leaves the table empty and also ends here, its scan error replaced by
    // this one. Without any object the call goes on to open(), which reports the missing
    // initialization.
    if (rtMidi() && index < 0) {
        m_errorText.clear();
        addError(QStringLiteral("Can't open, no port named ") + name);
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("MIDI port \"%1\" is gone; not opened").arg(name);
        return false;
    }
    return open(index, context);
}

void HxMidi::close()
{
    RtMidi* backend = rtMidi();
    if (!backend) {
        return;
    }
    // Runs for a port that is not open too, and before the orphan test, so an override must cope
    // with both cases.
    aboutToClose();
    // libjack crashes unregistering a port of a server that went away.
    if (isOrphaned()) {
        m_openIndex = -1;
        return;
    }
    try {
        // Closing a port that is not open changes nothing to wait for.
        if (isOpen()) {
            changePorts([&] { backend->closePort(); });
        } else {
            backend->closePort();
        }
    } catch (const RtMidiError& e) {
        addError(QStringLiteral("close"), QString::fromStdString(e.getMessage()));
    }
    // Reached after a failed closePort() as well, so isOpen() is false however the close went.
    m_openIndex = -1;
}

void HxMidi::shutdown()
{
    m_portTable.clear();
    m_portName.clear();
    destroyRtMidi();
}

bool HxMidi::isInitialized() const
{
    return rtMidi() != nullptr;
}

bool HxMidi::isOpen() const
{
    return m_openIndex != -1;
}

bool HxMidi::isThruEcho(const HxMidiData& message) const
{
    // Compares bytes alone; timestamp and source play no part. lastData() hands out a copy taken
    // under the partner's lock.
    return m_thruPartner && m_thruPartner->lastData().bytes() == message.bytes();
}

void HxMidi::addError(const QString& text)
{
    m_errorText += text;
}

void HxMidi::addError(const QString& where, const QString& what)
{
    m_errorText += where + QStringLiteral(" : ") + what;
}

void HxMidi::changePorts(const std::function<void()>& what) const
{
    if (m_api == RtMidi::UNIX_JACK) {
        HxJackGraph::change(what);
    } else {
        what();
    }
}

void HxMidi::letJackCallbacksFinish() const
{
    if (m_api != RtMidi::UNIX_JACK) {
        return;
    }
    // A callback still running for the closed port started in the cycle the
    // port was closed in; two cycle starts later it has long returned.
    if (!HxJackGraph::waitForCycles(2, 2000)) {
        qCDebug(hxlib_dbg) << "JACK server did not cycle within 2000 ms";
    }
}

HxMidiData HxMidi::lastData() const
{
    // The copy is made while the lock is held, so a message arriving on the callback thread cannot
    // change it halfway.
    QMutexLocker locker(&m_lastDataLock);
    return m_lastData;
}

void HxMidi::setLastData(const HxMidiData& data)
{
    QMutexLocker locker(&m_lastDataLock);
    m_lastData = data;
}

QString HxMidi::apiName() const
{
    return rtMidi() ? displayName(static_cast<RtMidi::Api>(m_api)) : QString();
}

// Tries the candidates in order; the first whose creation does not throw, and on JACK whose server
// answers, sets m_api.
bool HxMidi::createBackend(const char* className, const std::function<void(int api)>& create)
{
    // Reported as it stands only when there is no candidate at all; otherwise the last candidate's
    // message replaces it.
    QString failure = QStringLiteral("no MIDI back end is compiled in");
    RtMidi::Api named = RtMidi::UNSPECIFIED;
    for (RtMidi::Api api : candidateApis(named)) {
        try {
            if (api == RtMidi::UNIX_JACK) {
                HxJackGraph::change([&] {
                    create(api);
                    // Noted within the same change that creates the client, so isOrphaned() later
                    // judges the server the object was made on.
                    m_server = HxJackGraph::currentServer();
                });
                // RtMidi only warns when there is no JACK server, and its back
                // end would then list no ports at all.
                if (!HxJackGraph::serverAnswers()) {
                    // Caught by the handler below, so a missing server moves on to the next
                    // candidate just as a failed creation does.
                    throw RtMidiError("JACK server not running", RtMidiError::NO_DEVICES_FOUND);
                }
            } else {
                // Drops the server that a failed JACK attempt may have noted; otherwise an object
                // on another API could later count as orphaned.
                m_server.reset();
                create(api);
            }
            m_api = api;
            qCDebug(hxlib_dbg).noquote() << QStringLiteral("%1 on MIDI back end %2")
                                                .arg(QLatin1String(className), displayName(api));
            return true;
        } catch (const RtMidiError& e) {
            failure = QString::fromStdString(e.getMessage());
            const QString line =
                QStringLiteral("MIDI back end %1 unavailable: %2").arg(displayName(api), failure);
            // The platform's own failing is expected where its service is missing.
            if (api == named) {
                qWarning().noquote() << line;
            } else {
                qCDebug(hxlib_dbg).noquote() << line;
            }
        }
    }
    addError(QStringLiteral("create ") + QLatin1String(className), failure);
    return false;
}
