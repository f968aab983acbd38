/*
 * Test fixture that runs the main window against simulated pedals on JACK ports. A test adds
 * pedals, then starts the window, listens to its device manager and pumps events until the first
 * scan arrives; later lookups read the recorded lists. The window is taken down before the pedals'
 * ports.
 */
#pragma once

#include "app/HxSplashScreen.h"
#include "app/MdiMainWindow.h"
#include "connection/HxDeviceMgr.h"
#include "tests/app/AppTestSupport.h"
#include "tests/connection/WorkerTestSupport.h"
#include "tools/pedalsim/HxPedalSim.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>

#include <memory>
#include <vector>

// Kavri's main window on the private JACK server, with stand-in pedals
// started by the test.
class MainWindowDevices : public JackPortTest
{
protected:
    void SetUp() override
    {
        JackPortTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before a window is built.
        if (IsSkipped()) {
            return;
        }
        window = std::make_unique<MdiMainWindow>();
        ASSERT_FALSE(window->quitRequested());
    }

    void TearDown() override
    {
        // Runs after a skip as well; window is then still null and the reset does nothing.
        window.reset();
        pairs.clear();
    }

    std::shared_ptr<HxPedalSim> addPedal(int product, int firmware = -1)
    {
        HxPedalSimConfig config = pedalConfig(product, 0);
        config.firmwareVersion = firmware;
        return addPedal(config);
    }

    // A stand-in pedal on a port pair of its own.
    std::shared_ptr<HxPedalSim> addPedal(const HxPedalSimConfig& config)
    {
        std::unique_ptr<HxPedalSimPorts> ports = openPedalPortsOrFail({config});
        if (!ports) {
            return nullptr;
        }
        // pairs owns the ports from here on and keeps them open until TearDown clears it.
        pairs.push_back(std::move(ports));
        return pairs.back()->pedals().constFirst();
    }

    // Shows the window and waits for the first scan's result.
    bool startAndScan()
    {
        showStarted(*window);
        if (!window->deviceMgr()) {
            return false;
        }
        watch(window->deviceMgr());
        return pumpUntil([this] { return !scans.isEmpty(); }, scanWaitMs);
    }

    void watch(HxDeviceMgr* mgr)
    {
        // With context as the receiver, the connections end with it and the lambdas run in its
        // thread.
        QObject::connect(mgr, &HxDeviceMgr::scanComplete, &context,
                         [this](const HxDeviceConnectionList_t& list) { scans << list; });
        QObject::connect(mgr, &HxDeviceMgr::deviceAvailable, &context,
                         [this](quint32 id) { available << id; });
    }

    quint32 idOf(int product) const
    {
        // Before the first scan the index is -1 and value() gives an empty list, so the result is
        // 0, as for a product not found.
        for (const HxDeviceConnection& con : scans.value(scans.size() - 1)) {
            if (con.midiIdentity().memberId() == product) {
                return con.id();
            }
        }
        return 0;
    }

    static void click(QWidget* widget)
    {
        const QPointF at = widget->rect().center();
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            // The second button argument is the state after the event: left held on the press,
            // none on the release.
            QMouseEvent event(type, at, Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(widget, &event);
        }
    }

    QAction* actionNamed(const QString& text) const
    {
        // The text must match exactly, including any & mnemonic; the first match wins.
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == text) {
                return action;
            }
        }
        return nullptr;
    }

    QString splashText() const { return window->splash()->message(); }

    AppTestFolders folders;
    WorkingFolder working{true};
    const int scanWaitMs = jackTestTimeoutMs() + 10000;
    std::unique_ptr<MdiMainWindow> window;
    std::vector<std::unique_ptr<HxPedalSimPorts>> pairs;
    QObject context;
    QList<HxDeviceConnectionList_t> scans;
    QList<quint32> available;
};
