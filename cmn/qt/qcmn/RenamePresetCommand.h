#pragma once

#include <QModelIndex>
#include <QString>
#include <QUndoCommand>

class HxPresetDataModel;

/// Renames one cell's preset. Renames of one cell in a row merge into one
/// undo step that returns to the name before the first of them.
class RenamePresetCommand : public QUndoCommand
{
public:
    static constexpr int commandId = 1;

    RenamePresetCommand(HxPresetDataModel* model, const QModelIndex& cell, const QString& newName,
                        const QString& location, QUndoCommand* parent = nullptr);

    void undo() override;
    void redo() override;
    int id() const override { return commandId; }
    bool mergeWith(const QUndoCommand* other) override;

private:
    void updateText();

    HxPresetDataModel* m_model;
    QModelIndex m_cell;
    QString m_newName;
    QString m_previousName;
    QString m_location;
};
