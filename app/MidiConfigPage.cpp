/*
 * Lists the system's MIDI ports by name in two boxes, inputs above outputs. Each refresh makes a
 * short-lived port object, asks it for the names and lets it go. The lists fill once during
 * construction and again on a click of the button.
 */
#include "app/MidiConfigPage.h"

#include "midilib/HxMidiIn.h"
#include "midilib/HxMidiOut.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A port object of the program's own back end scans the ports; none is
// opened. The program's own ports are no adapters.
void fill(QListWidget* list, HxMidi& port)
{
    // Cleared before init() is tried, so a back end that fails leaves an empty list and not the
    // old names.
    list->clear();
    if (port.init()) {
        list->addItems(port.adapterPortNames());
    }
    port.shutdown();
}

QGroupBox* boxWith(const QString& title, QListWidget* list, QWidget* parent)
{
    auto* box = new QGroupBox(title, parent);
    auto* layout = new QVBoxLayout(box);
    layout->addWidget(list);
    return box;
}

} // namespace

MidiConfigPage::MidiConfigPage(QWidget* parent)
    : QWidget(parent), m_inputs(new QListWidget), m_outputs(new QListWidget)
{
    auto* refresh = new QPushButton(tr("Refresh MIDI"), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(boxWith(tr("MIDI Input Ports"), m_inputs, this));
    // Spare height goes to this box, the only one with a stretch.
    layout->addWidget(boxWith(tr("MIDI Output Ports"), m_outputs, this), 1);
    layout->addSpacing(12);
    layout->addWidget(refresh);
    connect(refresh, &QPushButton::clicked, this, [this] {
        refreshInputs();
        refreshOutputs();
    });
    refreshInputs();
    refreshOutputs();
}

void MidiConfigPage::refreshInputs()
{
    HxMidiIn port;
    fill(m_inputs, port);
}

void MidiConfigPage::refreshOutputs()
{
    HxMidiOut port;
    fill(m_outputs, port);
}
