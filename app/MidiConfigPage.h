#pragma once

#include <QWidget>

class QListWidget;

/// The preferences' MIDI page: the input and output ports the system offers
/// now, as names only, so a port that goes away cannot leave anything behind.
class MidiConfigPage : public QWidget
{
public:
    explicit MidiConfigPage(QWidget* parent = nullptr);

    void refreshInputs();
    void refreshOutputs();
    QListWidget* inputList() const { return m_inputs; }
    QListWidget* outputList() const { return m_outputs; }

private:
    QListWidget* m_inputs;
    QListWidget* m_outputs;
};
