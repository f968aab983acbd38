/*
 * Renames through the model, which returns the name it replaced; redo stores that name and undo
 * writes it back. The undo stack calls mergeWith() after the newer command's redo has run, so
 * merging changes only this command's own fields.
 */
#include "cmn/qt/qcmn/RenamePresetCommand.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"

RenamePresetCommand::RenamePresetCommand(HxPresetDataModel* model, const QModelIndex& cell,
                                         const QString& newName, const QString& location,
                                         QUndoCommand* parent)
    : QUndoCommand(parent), m_model(model), m_cell(cell), m_newName(newName), m_location(location)
{
    updateText();
}

void RenamePresetCommand::undo()
{
    m_model->renamePresetAt(m_cell, m_previousName);
}

void RenamePresetCommand::redo()
{
    m_previousName = m_model->renamePresetAt(m_cell, m_newName);
}

bool RenamePresetCommand::mergeWith(const QUndoCommand* other)
{
    if (other->id() != commandId) {
        return false;
    }
    const auto* rename = static_cast<const RenamePresetCommand*>(other);
    if (rename->m_model != m_model || rename->m_cell != m_cell) {
        return false;
    }
    // m_previousName is left alone: A to B merged with B to C undoes to A and redoes to C.
    m_newName = rename->m_newName;
    updateText();
    return true;
}

void RenamePresetCommand::updateText()
{
    setText(QStringLiteral("Rename %1 to %2").arg(m_location, m_newName));
}
