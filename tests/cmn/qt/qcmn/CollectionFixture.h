#pragma once

#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"

#include <QByteArray>
#include <QStringList>
#include <QUndoStack>

inline QStringList treeHeaders()
{
    return {QStringLiteral("Preset Collection"), QStringLiteral("Details")};
}

// Presets of one pedal with names of their own, so two lists never match.
inline HxMidiDataList_t namedPresets(int product, const QString& prefix, int count)
{
    const HxPresetDescription desc = descriptionOf(product);
    HxMidiDataList_t list;
    for (int i = 0; i < count; ++i) {
        list << makePreset(desc, i, QStringLiteral("%1 %2").arg(prefix).arg(i));
    }
    return list;
}

// A collection tree whose commands go on an undo stack, as the tree view does.
struct TreeWithStack
{
    TreeWithStack()
    {
        QObject::connect(&model, &HxProjTreeModel::newCommand, &stack,
                         [this](QUndoCommand* cmd) { stack.push(cmd); });
    }

    QByteArray image() const { return model.projectData().first().bytes(); }
    QModelIndex collection(int row) const { return model.index(row, 0); }
    QModelIndex preset(int collectionRow, int row) const
    {
        return model.index(row, 0, collection(collectionRow));
    }
    HxMidiDataList_t presetsOf(int row) const
    {
        return model.collectionPresets(model.nodeAt(collection(row)));
    }
    QStringList names() const
    {
        QStringList out;
        for (int i = 0; i < model.rowCount(); ++i) {
            out << model.data(collection(i)).toString();
        }
        return out;
    }

    HxProjTreeModel model{treeHeaders(), QString()};
    QUndoStack stack;
};
