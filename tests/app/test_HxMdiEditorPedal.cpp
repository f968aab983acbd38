// An editor and a stand-in pedal over real MIDI ports, the device manager
// between them as the main window wires it: reads, writes, segment fetches
// against the editor's own backups, program changes, and the pedal's faults.

#include "connection/HxBackupSegments.h"
#include "connection/HxDeviceMgr.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tests/support/JackTestServer.h"
#include "tools/pedalsim/HxPedalSim.h"
#include "tools/pedalsim/HxPedalSimPorts.h"

#include "tests/app/AppTestSupport.h"
#include "tests/app/EditorTestSupport.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>

#include <memory>

namespace {

[[maybe_unused]] const bool jackEnvironment = registerJackTestEnvironment();

// Preset numbers the pedal was asked to read, in order.
QList<int> readNumbers(const HxMidiDataList_t& received)
{
    QList<int> numbers;
    for (const HxMidiData& md : received) {
        if (md.size() == 10 && md.at(6) == 0x67) {
            numbers << md.get14(7, -1);
        }
    }
    return numbers;
}

class EditorOnPedal : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(appData.isValid());
        timing.tickIntervalMs = 50;
        timing.lateTickMs = 400;
        mgr = std::make_unique<HxDeviceMgr>(timing, scanTiming, appData.path());
        QObject::connect(mgr.get(), &HxDeviceMgr::scanComplete, &context,
                         [this](const HxDeviceConnectionList_t& list) { scans << list; });
        QObject::connect(mgr.get(), &HxDeviceMgr::deviceAvailable, &context,
                         [this](quint32 id) { available << id; });
    }

    void TearDown() override
    {
        editor.reset();
        if (mgr) {
            mgr->closePorts();
        }
        mgr.reset();
    }

    // The pedal on its ports, found and opened by the manager.
    bool connectPedal(int product)
    {
        ports = openPedalPortsOrFail({pedalConfig(product, 0)});
        if (!ports) {
            return false;
        }
        pedal = ports->pedals().first();
        pedal->generatePresets();
        mgr->scanPortsWithNamedExclustion({}, {});
        if (!pumpUntil([this] { return !scans.isEmpty(); }, jackTestTimeoutMs() * 2)) {
            ADD_FAILURE() << "no scan result";
            return false;
        }
        mgr->openPorts();
        if (!pumpUntil([this] { return !available.isEmpty(); })) {
            ADD_FAILURE() << "pedal not announced";
            return false;
        }
        return mgr->getConnection(available.first(), record) && record.isEsnValid();
    }

    // An editor wired as the main window wires an online one.
    void openEditor()
    {
        editor = std::make_unique<EditorUnderTest>(record);
        HxMdiEditor* e = editor->editor;
        QObject::connect(e, &HxMdiEditor::dataOut, mgr.get(),
                         [this](quint32 id, const HxMidiData& md) { mgr->dataOut(int(id), md); });
        QObject::connect(e, &HxMdiEditor::invokeBatch, mgr.get(), &HxDeviceMgr::queueBatchCmds);
        mgr->addDataReciver(record.id(), e);
        e->backupPresets(backupFolder(appData.path(), e->deviceName(), e->esnString()), false);
        e->initDeviceLink();
    }

    void closeEditor()
    {
        mgr->removeAllDataInRecivers();
        editor.reset();
    }

    // A read from the READ action, to its end.
    bool readAll()
    {
        editor->editor->readAllPresets();
        return waitReady();
    }

    bool waitReady()
    {
        return pumpUntil(
            [this] {
                return editor->view()->isEnabled() && editor->editor->readAction()->isEnabled();
            },
            readTimeoutMs());
    }

    int readTimeoutMs() const { return jackTestTimeoutMs() * 6; }

    QString status() const { return editor->editor->statPanel()->statusLabel()->text(); }
    QString backupDir() const
    {
        return backupFolder(appData.path(), editor->editor->deviceName(),
                            editor->editor->esnString());
    }

    HxWorkerTiming timing;
    HxScanTiming scanTiming{300, 200};
    QTemporaryDir appData;
    std::unique_ptr<HxDeviceMgr> mgr;
    std::unique_ptr<HxPedalSimPorts> ports;
    std::shared_ptr<HxPedalSim> pedal;
    HxDeviceConnection record;
    std::unique_ptr<EditorUnderTest> editor;
    QObject context;
    QList<HxDeviceConnectionList_t> scans;
    QList<quint32> available;
};

} // namespace

TEST_F(EditorOnPedal, ReadsTheStoreWritesOneEditAndSelectsByProgramChange)
{
    ASSERT_TRUE(connectPedal(1));
    openEditor();
    ASSERT_TRUE(readAll());
    ASSERT_EQ(editor->model()->allPresets(), pedal->presets());
    EXPECT_FALSE(editor->model()->isDirty());
    // A whole read is backed up.
    EXPECT_EQ(QDir(backupDir()).entryList({QStringLiteral("Drevon_*.syx")}, QDir::Files).size(), 1);

    // One renamed preset, written: exactly that one changes in the store.
    const HxMidiDataList_t before = pedal->presets();
    HxPresetDataLocations where;
    where.indexes = {editor->model()->index(21, 1)};
    where.presets = {editor->desc().renamePreset(before.at(43), QStringLiteral("WRITTEN"))};
    editor->editor->changePresets(where);
    ASSERT_TRUE(editor->editor->saveAction()->isEnabled());
    editor->editor->saveAction()->trigger();
    ASSERT_TRUE(waitReady());
    EXPECT_EQ(status(), QStringLiteral("Preset write complete"));
    const HxMidiDataList_t after = pedal->presets();
    for (int n = 0; n < after.size(); ++n) {
        if (n == 43) {
            EXPECT_EQ(editor->desc().presetName(after.at(n)), QStringLiteral("WRITTEN"));
        } else {
            ASSERT_EQ(after.at(n), before.at(n)) << n;
        }
    }
    EXPECT_FALSE(editor->model()->isDirty());
    EXPECT_EQ(editor->model()->allPresets(), after);

    // Selecting preset 130 asks the pedal for bank 1, program 2: B0 00 01 and
    // C0 02, which the worker wraps for this firmware as the editor asked it to.
    pedal->clearTraffic();
    editor->select(65, 0);
    const HxMidiData bank(QByteArray::fromHex("F00001551201300001F7"));
    const HxMidiData program(QByteArray::fromHex("F000015512013302F7"));
    ASSERT_TRUE(pumpUntil([&] { return pedal->received().contains(program); }));
    const HxMidiDataList_t received = pedal->received();
    EXPECT_LT(received.indexOf(bank), received.indexOf(program));
    EXPECT_GE(received.indexOf(bank), 0);
}

TEST_F(EditorOnPedal, ASecondStartFetchesThroughTheBackupAndReReadsOnlyChanges)
{
    ASSERT_TRUE(connectPedal(3));
    openEditor();
    ASSERT_TRUE(readAll());
    ASSERT_EQ(editor->model()->allPresets(), pedal->presets());
    closeEditor();

    // Unchanged pedal: checksums only, no preset read.
    openEditor();
    pedal->clearTraffic();
    ASSERT_TRUE(readAll());
    EXPECT_EQ(editor->model()->allPresets(), pedal->presets());
    EXPECT_TRUE(readNumbers(pedal->received()).isEmpty());
    closeEditor();

    // One preset changed on the pedal: its segment alone is read again.
    const HxPresetDescription ostrel(3, 0x12);
    ASSERT_TRUE(pedal->setPreset(45, ostrel.withPresetNumber(pedal->preset(7), 45)));
    openEditor();
    pedal->clearTraffic();
    ASSERT_TRUE(readAll());
    EXPECT_EQ(editor->model()->allPresets(), pedal->presets());
    const QList<int> reread = readNumbers(pedal->received());
    ASSERT_FALSE(reread.isEmpty());
    EXPECT_TRUE(reread.contains(45));
    EXPECT_LT(reread.size(), 300);
    for (int n : reread) {
        EXPECT_EQ(n / HxBackupSegmentPresets, 45 / HxBackupSegmentPresets) << n;
    }
}

TEST_F(EditorOnPedal, FaultsEndInExactPresetsOrAStatedFailure)
{
    struct Case
    {
        const char* name;
        HxPedalSimFaults faults;
    };
    QList<Case> cases;
    {
        HxPedalSimFaults f;
        f.drop = HxPedalFaultPick::everyNth(37);
        cases << Case{"dropped replies", f};
    }
    {
        HxPedalSimFaults f;
        f.late = HxPedalFaultPick::only(20);
        f.lateMs = 700;
        cases << Case{"a late reply", f};
    }
    {
        HxPedalSimFaults f;
        f.refuseRead = HxPedalFaultPick::range(10, 2);
        cases << Case{"refused reads", f};
    }
    {
        HxPedalSimFaults f;
        f.wrongNumber = HxPedalFaultPick::only(30);
        cases << Case{"a reply for the wrong preset", f};
    }
    {
        HxPedalSimFaults f;
        f.silentAfter = 60;
        cases << Case{"silence", f};
    }
    ASSERT_TRUE(connectPedal(1));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openEditor();
        pedal->setFaults(c.faults);
        editor->editor->readAllPresets();
        const bool ended = waitReady();
        pedal->setFaults(HxPedalSimFaults());
        ASSERT_TRUE(ended);
        const HxMidiDataList_t table = editor->model()->allPresets();
        const HxMidiDataList_t store = pedal->presets();
        if (table != store) {
            EXPECT_TRUE(status().contains(QLatin1String("problems reading presets")))
                << status().toStdString();
        }
        // Whatever the table holds is the pedal's own, each at its own number.
        for (int i = 0; i < table.size(); ++i) {
            ASSERT_EQ(table.at(i), store.at(i)) << i;
        }
        closeEditor();
        if (c.faults.silentAfter > 0) {
            break;
        }
    }
}

// A write the pedal refuses or gives up on part-way: the presets the pedal
// took are clean, the others stay marked, and the editor says which are which
// and why, on its status panel and to the main window's overlay.
TEST_F(EditorOnPedal, AWriteThatFailsSaysWhichPresetsWentInAndWhy)
{
    struct Case
    {
        const char* name;
        HxPedalSimFaults faults;
        int taken; // presets the pedal stores before the fault; -1 some but not all
        const char* why;
    };
    QList<Case> cases;
    {
        HxPedalSimFaults f;
        f.refuseWrite = HxPedalFaultPick::all();
        cases << Case{"every write refused", f, 0, "the pedal refused it"};
    }
    {
        HxPedalSimFaults f;
        f.refuseWrite = HxPedalFaultPick::from(2);
        cases << Case{"refused after the first", f, 1, "the pedal refused it"};
    }
    {
        HxPedalSimFaults f;
        f.silentAfter = 2;
        // Which message is the last one it takes depends on what else the editor sends.
        cases << Case{"silent part-way", f, -1, "the pedal stopped answering"};
    }
    ASSERT_TRUE(connectPedal(1));
    const QList<int> edited = {10, 11, 12};
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        openEditor();
        QStringList notices;
        QObject::connect(editor->editor, &HxMdiEditor::userNotice,
                         [&](const QString& text) { notices << text; });
        ASSERT_TRUE(readAll());
        const HxMidiDataList_t store = pedal->presets();
        for (int n : edited) {
            HxPresetDataLocations where;
            where.indexes = {editor->model()->index(n / 2, n % 2)};
            where.presets = {editor->desc().renamePreset(
                store.at(n), QStringLiteral("C%1 P%2").arg(round).arg(n))};
            editor->editor->changePresets(where);
        }
        pedal->setFaults(c.faults);
        editor->editor->saveAction()->trigger();
        const bool ended = waitReady();
        pedal->setFaults(HxPedalSimFaults());
        ASSERT_TRUE(ended);

        ASSERT_EQ(notices.size(), 1);
        const QString text = notices.first();
        EXPECT_EQ(status(), text);
        EXPECT_TRUE(text.contains(QLatin1String(c.why))) << text.toStdString();
        const QStringList lines = text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << text.toStdString();
        const HxMidiDataList_t after = pedal->presets();
        const HxMidiDataList_t table = editor->model()->allPresets();
        int taken = 0;
        for (int n : edited) {
            const QString where = editor->desc().locationName(n);
            const bool stored = after.at(n) == table.at(n);
            taken += stored ? 1 : 0;
            // What the pedal holds is clean and named written; the rest is neither.
            EXPECT_EQ(editor->model()->isPresetModified(n), !stored) << n;
            EXPECT_EQ(lines.at(1).contains(where), stored) << n << " " << text.toStdString();
            EXPECT_EQ(lines.at(2).contains(where), !stored) << n << " " << text.toStdString();
            if (!stored) {
                EXPECT_EQ(after.at(n), store.at(n)) << n;
            }
        }
        if (c.taken >= 0) {
            EXPECT_EQ(taken, c.taken);
        } else {
            EXPECT_LT(taken, edited.size());
        }
        if (taken == 0) {
            EXPECT_EQ(lines.at(1), QStringLiteral("Nothing was written."));
        }
        EXPECT_TRUE(editor->editor->saveAction()->isEnabled());
        closeEditor();
    }
}
