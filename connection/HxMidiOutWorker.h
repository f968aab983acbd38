#pragma once

#include "midilib/HxMidiData.h"

#include <QObject>

class HxMidiOut;

/// The one output a port scan is testing, driven on a thread of its own.
class HxMidiOutWorker : public QObject
{
    Q_OBJECT

public:
    explicit HxMidiOutWorker(QObject* parent = nullptr);
    ~HxMidiOutWorker() override;

public slots:
    /// Opens the port of that name, wherever the list has it now.
    bool open(const QString& portName);
    void close();
    /// Nothing when no port is open.
    void dataOut(const HxMidiData& md);

private:
    // A child, so it moves to the worker's thread with it.
    HxMidiOut* m_out;
};
