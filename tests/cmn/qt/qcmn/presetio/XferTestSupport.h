#pragma once

#include "cmn/qt/qcmn/presetio/HxPresetXferWorker.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidi.h"
#include "midilib/HxMidiData.h"
#include "tests/support/JackTestServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>

#include <gtest/gtest.h>

#include <ostream>

// Shared by the transfer worker's port tests.

/// Presets are long: a failure shows their size, first bytes and name.
inline void PrintTo(const HxMidiData& md, std::ostream* os)
{
    *os << md.size() << " bytes " << md.toHexString(' ', 12).toStdString();
    if (md.size() == 650) {
        *os << " ... \"" << md.toAsciiString(632, 16).toStdString() << "\"";
    }
}

/// The worker never looks inside its context; any distinct address will do.
inline HxConStatus* fakeContext()
{
    static int anchor = 0;
    return reinterpret_cast<HxConStatus*>(&anchor);
}

/// Index of the first port whose name contains part, -1 when none does.
inline int findPort(const HxMidi& port, const QString& part)
{
    for (int i = 0; i < port.portCount(); ++i) {
        if (port.portNameAt(i).contains(part)) {
            return i;
        }
    }
    return -1;
}

inline HxMidiData readRequest(const HxPresetDescription& desc, int number)
{
    HxMidiData request;
    request.format(QString::fromLatin1(desc.readRequestTemplate), number);
    return request;
}

/// What a worker reported during one transfer.
struct XferRecord
{
    struct Step
    {
        int current = 0;
        int total = 0;
        HxMidiData lastPreset;
    };

    QList<Step> steps;
    QList<HxXferCompleteReason> completions;
    bool wrongContext = false;

    void attach(HxPresetXferWorker& worker)
    {
        QObject::connect(&worker, &HxPresetXferWorker::progressUpdate, &worker,
                         [this](HxConStatus* ctx, int current, int total, HxMidiData last) {
                             wrongContext |= ctx != fakeContext();
                             steps.append({current, total, last});
                         });
        QObject::connect(&worker, &HxPresetXferWorker::xferComplete, &worker,
                         [this](HxConStatus* ctx, HxXferCompleteReason reason) {
                             wrongContext |= ctx != fakeContext();
                             completions.append(reason);
                         });
    }

    void clear()
    {
        steps.clear();
        completions.clear();
        wrongContext = false;
    }

    /// Runs the event loop until the transfer completes; false on time-out.
    bool waitForCompletion(int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (completions.isEmpty() && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        }
        return !completions.isEmpty();
    }

    HxMidiDataList_t lastPresets() const
    {
        HxMidiDataList_t list;
        for (const Step& s : steps) {
            list.append(s.lastPreset);
        }
        return list;
    }
};

/// The worker logs every retry with the whole message in hex; keep test output readable.
inline void quietXferLogs()
{
    QLoggingCategory::setFilterRules(
        QStringLiteral("hxlib_dbg.debug=false\nhxlib_verbose.debug=false"));
}

/// The start of every transfer-worker test on real ports: a private JACK
/// server (skipped without one), the message types registered and the
/// worker's chatty log categories off.
class XferPortTest : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        HxMidiData::registerMetaTypes();
        quietXferLogs();
    }
};
