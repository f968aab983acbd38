/*
 * Wraps one MIDI output so that another thread can open it, send on it and close it through calls
 * queued to this object. A port must be opened before data is sent, as messages for a closed port
 * are dropped.
 */
#include "connection/HxMidiOutWorker.h"

#include "midilib/HxLogCategories.h"
#include "midilib/HxMidiOut.h"

#include <QDebug>

HxMidiOutWorker::HxMidiOutWorker(QObject* parent) : QObject(parent), m_out(new HxMidiOut(this)) {}

HxMidiOutWorker::~HxMidiOutWorker()
{
    // The port is a child: Qt deletes it after this.
    m_out->close();
    m_out->shutdown();
}

bool HxMidiOutWorker::open(const QString& portName)
{
    if (!m_out->init()) {
        qCWarning(hxlib_errors).noquote() << QStringLiteral("Unable to open midi port '%1': %2")
                                                 .arg(portName, m_out->errorText());
        // Only a failed init is logged here; a failed open by name just returns false.
        return false;
    }
    return m_out->openByName(portName);
}

void HxMidiOutWorker::close()
{
    m_out->close();
}

void HxMidiOutWorker::dataOut(const HxMidiData& md)
{
    if (m_out->isOpen()) {
        m_out->dataOutThrottled(md);
    }
}
