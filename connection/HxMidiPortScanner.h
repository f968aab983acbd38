#pragma once

#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QThread>

class HxMidiInMgr;
class HxMidiOutWorker;

/// How long a port scan listens. The defaults are what the pedals need;
/// tests shorten them.
struct HxScanTiming
{
    /// Listening before the first request: anything answering then was not asked by us.
    int listenMs = 1000;
    /// How long each output's answers are collected.
    int replyWindowMs = 250;
    /// How long, from the second request, the scan waits for each answer of
    /// the first one to be repeated.
    int repeatWindowMs = 1000;
};

/// Finds the pedals on the MIDI ports: listens on every input that is not
/// excluded and sends the universal identity request to one output at a
/// time; every identity reply of the maker becomes one connection record.
///
/// An answer is only taken for the output just tested when the pedal answers
/// that output a second time: the request carries nothing that a reply could
/// be matched against, so a reply that comes late to one output would
/// otherwise be recorded against the next.
///
/// Lives for one scan, on the device worker's thread; the inputs and the
/// output run on threads of their own.
class HxMidiPortScanner : public QObject
{
    Q_OBJECT

public:
    explicit HxMidiPortScanner(QObject* parent = nullptr);
    ~HxMidiPortScanner() override;

    void setExcludedInputs(const QSet<int>& ports) { m_excludedInputs = ports; }
    void setExcludedOutputs(const QSet<int>& ports) { m_excludedOutputs = ports; }
    void setExcludedInputNames(const QSet<QString>& names) { m_excludedInputNames = names; }
    void setExcludedOutputNames(const QSet<QString>& names) { m_excludedOutputNames = names; }
    void setTiming(const HxScanTiming& timing) { m_timing = timing; }

    /// Runs the worker thread's events while it waits for answers.
    HxDeviceConnectionList_t scanPortsForDevice();

signals:
    void replyArrived();

private slots:
    void messageIn(HxMidiData md);

private:
    /// Runs events for ms; with untilReply, only until a reply is there.
    void listen(int ms, bool untilReply);
    HxMidiDataList_t takeReplies();
    /// The replies to one identity request on the open output.
    HxMidiDataList_t askOutput();
    /// Asks the open output again and returns those of first that are
    /// repeated, waiting up to the repeat window for the last of them.
    HxMidiDataList_t askAgain(HxMidiDataList_t first);

    QRegularExpression m_replyPattern;
    HxMidiDataList_t m_replies;
    QMutex m_replyLock;
    HxMidiInMgr* m_inMgr = nullptr;
    HxMidiOutWorker* m_outWorker = nullptr;
    QSet<int> m_excludedOutputs;
    QSet<int> m_excludedInputs;
    QSet<QString> m_excludedOutputNames;
    QSet<QString> m_excludedInputNames;
    QThread m_inThread;
    QThread m_outThread;
    HxScanTiming m_timing;
};
