#pragma once

#include "devices/HxDeviceFactory.h"
#include "devices/HxDeviceFamily12.h"
#include "devices/HxFam12GlobalParams.h"
#include "tests/devices/ModelConnection.h"
#include "tests/devices/PedalBuffers.h"
#include "tests/devices/RecordingFrontPanel.h"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

inline const char* pedalName(int product)
{
    return product == drevon ? "Drevon" : product == kelvane ? "Kelvane" : "Ostrel";
}

inline QByteArray hexBytes(const char* hex)
{
    return QByteArray::fromHex(QByteArray(hex).replace(' ', ""));
}

// One pedal's model with a recording front panel, its global parameters and
// everything it sends, created and wired as the editor window does it.
struct ModelRig
{
    // The signal handlers hold the address of this rig, and the model was given those of its panel
    // and globals, so a copy would still report into the first rig.
    ModelRig(const ModelRig&) = delete;
    ModelRig& operator=(const ModelRig&) = delete;
    explicit ModelRig(int product, int firmware = allFeatures, int channel = 0)
        : panel(makeFidPid(0x12, product))
    {
        base = createDeviceModel(modelConnection(product, firmware, channel));
        // Shares ownership with base. A product for which the factory has no model leaves this
        // null, so a rig needs Drevon, Kelvane or Ostrel.
        model = std::dynamic_pointer_cast<HxDeviceFamily12>(base);
        model->attachFrontPanel(&panel);
        model->initUi();
        globals = std::make_unique<HxFam12GlobalParams>(model->presetDescription());
        model->attachGlobalParams(globals.get());
        // Connected after initUi, so signals emitted during the set-up are not in the records.
        QObject::connect(model.get(), &HxDeviceBase::midiOut,
                         [this](const HxMidiData& md) { sent << md.toHexString(' '); });
        QObject::connect(model.get(), &HxDeviceBase::editBufferChanged, [this](bool changed) {
            events << QStringLiteral("editBufferChanged %1").arg(changed);
        });
        QObject::connect(model.get(), &HxDeviceBase::uiMsg, [this](int idx, int val) {
            events << QStringLiteral("uiMsg %1 %2").arg(idx).arg(val);
        });
        QObject::connect(model.get(), &HxDeviceBase::programChange, [this](int r, int c, int n) {
            events << QStringLiteral("programChange %1 %2 %3").arg(r).arg(c).arg(n);
        });
        QObject::connect(model.get(), &HxDeviceBase::setNameDisplayMode, [this](bool on) {
            events << QStringLiteral("setNameDisplayMode %1").arg(on);
        });
        QObject::connect(model.get(), &HxDeviceBase::firmwareDrop, [this](const HxMidiData& fw) {
            events << QStringLiteral("firmwareDrop %1").arg(fw.size());
        });
        QObject::connect(model.get(), &HxDeviceBase::savePresetInTable,
                         [this](const QString& note, const HxMidiData& preset) {
                             events << QStringLiteral("savePresetInTable %1").arg(note);
                             savedPreset = preset;
                         });
    }

    // The factory preset of the pedal with another preset number.
    HxMidiData preset(int number = -1) const
    {
        const HxPresetDescription desc = model->presetDescription();
        const HxMidiData md = desc.defaultPreset();
        return number < 0 ? md : desc.withPresetNumber(md, number);
    }
    void load(int number = -1)
    {
        EXPECT_TRUE(model->loadPreset(preset(number)));
        // Drops the lines that loading itself produced; what a test reads afterwards stems from
        // its own steps.
        clear();
    }
    void in(const char* hex) { model->midiIn(HxMidiData(hexBytes(hex))); }
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            model->displayTick();
        }
    }
    // Empties just the line lists: savedPreset and the panel's control values, counters and
    // prepared answers outlive it.
    void clear()
    {
        sent.clear();
        events.clear();
        panel.clear();
    }

    // Declared before the model pointers and thus destroyed after them, as the model was given its
    // address.
    RecordingFrontPanel panel;
    std::shared_ptr<HxDeviceBase> base;
    std::shared_ptr<HxDeviceFamily12> model;
    std::unique_ptr<HxFam12GlobalParams> globals;
    QStringList sent;
    QStringList events;
    HxMidiData savedPreset;
};
