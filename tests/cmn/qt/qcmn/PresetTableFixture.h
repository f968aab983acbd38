#pragma once

#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QList>
#include <QString>
#include <QUndoStack>
#include <QtGlobal>

#include <memory>

inline HxPresetDescription descriptionOf(int product)
{
    return HxPresetDescription(product, 0x12);
}

// A preset with a valid checksum whose byte at offset is value.
inline HxMidiData withByte(const HxPresetDescription& desc, const HxMidiData& md, int offset,
                           int value)
{
    HxMidiData copy = md;
    copy[offset] = static_cast<quint8>(value);
    return desc.withChecksum(copy);
}

// A distinct, valid preset for each number: its own name, effect type and a
// parameter byte that the tolerant comparison looks at.
inline HxMidiData makePreset(const HxPresetDescription& desc, int number, const QString& name = {})
{
    HxMidiData md = desc.renamePreset(
        desc.defaultPreset(), name.isEmpty() ? QStringLiteral("PRESET %1").arg(number) : name);
    md[desc.effectTypeOffset] = static_cast<quint8>(number % 12);
    md[26] = static_cast<quint8>(number % 128);
    return desc.withPresetNumber(desc.withChecksum(md), number);
}

inline HxMidiDataList_t makePresets(const HxPresetDescription& desc, int count = -1)
{
    HxMidiDataList_t list;
    const int n = count < 0 ? desc.presetCount : count;
    for (int i = 0; i < n; ++i) {
        list << makePreset(desc, i);
    }
    return list;
}

inline int presetNumber(const HxPresetDescription& desc, const HxMidiData& md)
{
    return md.get14(static_cast<int>(desc.numberOffset), -1);
}

// A model holding a whole pedal's presets, with an undo stack that takes its
// commands as the editor window does.
struct TableWithStack
{
    explicit TableWithStack(int product)
        : desc(descriptionOf(product)), model(std::make_unique<HxPresetDataModel>())
    {
        original = makePresets(desc);
        model->setPresets(original);
        QObject::connect(model.get(), &HxPresetDataModel::newCommand, &stack,
                         [this](QUndoCommand* cmd) { stack.push(cmd); });
    }

    QModelIndex cell(int presetIndex) const { return model->cellOf(presetIndex); }
    HxMidiData at(int presetIndex) const { return model->presetAtIndex(cell(presetIndex)); }

    // Every step undone: the stack is clean and the table as loaded.
    bool undoneToClean()
    {
        while (stack.canUndo()) {
            stack.undo();
        }
        return stack.isClean() && !model->isDirty() && model->allPresets() == original &&
               model->changedPresets().isEmpty();
    }

    HxPresetDescription desc;
    HxMidiDataList_t original;
    QUndoStack stack;
    std::unique_ptr<HxPresetDataModel> model;
};
