/*
 * Opens the MIDI inputs a scan may listen to and merges their messages into one signal. Exclusions
 * are set first, since only open() reads them; each input that passes the filters is tagged with
 * its port index, opened by name and connected to midiDataIn(), which emits the message again.
 * Opened inputs and their port numbers sit in two parallel lists that are filled and cleared
 * together.
 */
#include "connection/HxMidiInMgr.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiIn.h"

#include <QDebug>

HxMidiInMgr::HxMidiInMgr(QObject* parent) : QObject(parent) {}

HxMidiInMgr::~HxMidiInMgr()
{
    close();
}

int HxMidiInMgr::portOfMessage(const HxMidiData& md)
{
    // Tag 0 means untagged, which is why indexes are stored one higher: tag 3 is port 2.
    return md.tag() == 0 ? -1 : static_cast<int>(md.tag() - 1);
}

bool HxMidiInMgr::open()
{
    if (!m_inputs.empty()) {
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("ERROR: Don't call open more than once");
        return false;
    }
    // Used only to list the ports; each port listened to gets an object of its own below.
    HxMidiIn enumerator;
    if (!enumerator.init()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("MIDI inputs not listed, the scan hears nothing: ") +
                   enumerator.errorText();
        // Still true, because false is kept for a call while inputs are open. The list of opened
        // ports simply stays empty.
        return true;
    }
    const int count = enumerator.portCount();
    for (int i = 0; i < count; ++i) {
        if (m_excludedNumbers.contains(i)) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("MIDI IN Port: ") << i << QStringLiteral(" was excluded");
            continue;
        }
        const QString name = enumerator.portNameAt(i);
        // No name: merged into a later port of the same name, or gone.
        if (name.isEmpty()) {
            continue;
        }
        if (HxMidi::isOwnPortName(name)) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("MIDI IN Port: ") + name + QStringLiteral(" is our own");
            continue;
        }
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Check portNameExclustions for ") + name;
        if (m_excludedNames.contains(name)) {
            qCDebug(hxlib_dbg).noquote()
                << QStringLiteral("MIDI IN Port: ") + name + QStringLiteral(" was excluded");
            continue;
        }
        // Made on this manager's thread, so its queued messages arrive here.
        auto input = std::make_unique<HxMidiIn>();
        // Set before the port is opened, so that no message can arrive without its port. Port 0
        // gets tag 1.
        input->setTag(static_cast<quint32>(i) + 1);
        if (input->init() && input->openByName(name)) {
            connect(input.get(), &HxMidiIn::dataIn, this, &HxMidiInMgr::midiDataIn,
                    Qt::QueuedConnection);
            m_inputs.push_back(std::move(input));
            // Must follow the push above, since entry k of both lists describes the same input. If
            // port 1 is skipped, the numbers are 0 and 2, and the second input is port 2.
            m_portNumbers.append(i);
        } else {
            // A pedal on it would go unseen, so it is said plainly.
            qCWarning(hxlib_errors).noquote()
                << QStringLiteral("MIDI IN port '%1' skipped by the scan: %2")
                       .arg(name, input->errorText());
        }
    }
    return true;
}

void HxMidiInMgr::close()
{
    for (const std::unique_ptr<HxMidiIn>& input : m_inputs) {
        input->close();
        input->shutdown();
    }
    m_inputs.clear();
    m_portNumbers.clear();
}

bool HxMidiInMgr::isOpen(int portNum) const
{
    return m_portNumbers.contains(portNum);
}

HxPortNames_t HxMidiInMgr::openedPorts() const
{
    HxPortNames_t ports;
    for (int k = 0; k < m_portNumbers.size(); ++k) {
        ports.insert(m_portNumbers.at(k), m_inputs.at(static_cast<std::size_t>(k))->portName());
    }
    return ports;
}

void HxMidiInMgr::setExclusionList(QSet<int> el)
{
    // Replaces the whole set and leaves inputs that are already open alone; the next open()
    // applies it.
    m_excludedNumbers = el;
}

void HxMidiInMgr::setNameExclusionList(QSet<QString> el)
{
    m_excludedNames = el;
}

void HxMidiInMgr::addExclustion(int portNumber)
{
    m_excludedNumbers.insert(portNumber);
}

void HxMidiInMgr::addExclustion(QString pattern)
{
    m_excludedNames.insert(pattern);
}

void HxMidiInMgr::removeExclustion(int portNumber)
{
    m_excludedNumbers.remove(portNumber);
}

void HxMidiInMgr::removeExclustion(QString portnamepat)
{
    m_excludedNames.remove(portnamepat);
}

void HxMidiInMgr::midiDataIn(HxMidiData md)
{
    // Listeners connect once to the manager and need not follow the inputs as they come and go.
    emit dataIn(md);
}
