#pragma once

#include <gtest/gtest.h>

#include "devices/HxDeviceFactory.h"
#include "devices/HxDeviceFamily12.h"
#include "devices/HxFam12GlobalParams.h"
#include "panel/HxFrontPanelFactories.h"
#include "panel/HxMultiDev.h"
#include "tests/devices/ModelTestSupport.h"

#include <QGraphicsScene>
#include <QObject>
#include <QStringList>

#include <memory>

// One pedal's real front panel on a scene, wired to its real device model as
// the editor window wires them; records every control value the panel emits
// (as the model receives it) and every message the model sends.
struct PanelRig
{
    PanelRig(const PanelRig&) = delete;
    PanelRig& operator=(const PanelRig&) = delete;
    explicit PanelRig(int product, QGraphicsScene* shared = nullptr)
        : scene(shared ? shared : &ownScene)
    {
        const HxFidPid_t key = makeFidPid(0x12, product);
        gui = frontPanelFactory(key)(scene, QStringLiteral("SN%1").arg(product),
                                     QString::fromLatin1(pedalName(product)), &owner);
        QObject::connect(gui, &HxIFrontPanel::newControlValue, &owner,
                         [this](HxCtrlValue& v) { values << v; });
        base = createDeviceModel(modelConnection(product, allFeatures));
        model = std::dynamic_pointer_cast<HxDeviceFamily12>(base);
        gui->setPresetDescription(model->presetDescription());
        model->attachFrontPanel(gui);
        model->initUi();
        globals = std::make_unique<HxFam12GlobalParams>(model->presetDescription());
        model->attachGlobalParams(globals.get());
        QObject::connect(model.get(), &HxDeviceBase::midiOut, &owner,
                         [this](const HxMidiData& md) { sent << md.toHexString(' '); });
        EXPECT_TRUE(model->loadPreset(model->presetDescription().defaultPreset()));
        clear();
    }
    void clear()
    {
        values.clear();
        sent.clear();
    }
    void in(const char* hex) { model->midiIn(HxMidiData(hexBytes(hex))); }

    QGraphicsScene ownScene;
    QGraphicsScene* scene;
    QObject owner;
    HxMultiDev* gui = nullptr; // child of owner
    std::shared_ptr<HxDeviceBase> base;
    std::shared_ptr<HxDeviceFamily12> model;
    std::unique_ptr<HxFam12GlobalParams> globals;
    QList<HxCtrlValue> values;
    QStringList sent;
};
