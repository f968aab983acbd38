#pragma once

#include "panel/HxDevItem.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "tests/devices/ModelTestSupport.h"
#include "tests/support/PumpUntil.h"

#include <QCoreApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QtTest/QTest>

#include <memory>

// Pedal windows of the real front panels on one scene, in a shown view of a
// given size, under the manager that arranges them.
struct SceneRig
{
    explicit SceneRig(QSize size = {1200, 400})
    {
        view.setFrameShape(QFrame::NoFrame);
        view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view.resize(size);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        // Panels activate and take focus only in an active scene.
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(&scene, &activate);
        ctrl = std::make_unique<HxMultiDevCtrl>(&view, &scene);
    }
    ~SceneRig()
    {
        ctrl.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    HxMultiDev* open(int product, int serial)
    {
        return ctrl->createDevice(modelConnection(product, allFeatures),
                                  QStringLiteral("SN%1").arg(serial));
    }
    // The three products, then the Drevon, Kelvane and Ostrel again.
    QList<HxMultiDev*> openSeveral(int count)
    {
        QList<HxMultiDev*> list;
        for (int i = 0; i < count; ++i) {
            list << open(1 + i % 3, i + 1);
        }
        return list;
    }
    // The visible area the last arrangement fitted the scene to.
    QRectF arranged() const { return scene.sceneRect().adjusted(5, 5, -5, -5); }
    QPointF viewCentre() const { return view.mapToScene(view.viewport()->rect().center()); }
    bool settle(int timeoutMs = 3000)
    {
        return pumpUntil([this] { return !ctrl->isAnimating(); }, timeoutMs);
    }

    QGraphicsScene scene;
    QGraphicsView view{&scene};
    std::unique_ptr<HxMultiDevCtrl> ctrl;
};
