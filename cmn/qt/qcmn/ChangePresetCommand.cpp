#include "cmn/qt/qcmn/ChangePresetCommand.h"

#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxLogCategories.h"

namespace {

// The changed bytes of a preset start after its header and number.
constexpr int bodyStart = 9;

} // namespace

ChangePresetCommand::ChangePresetCommand(HxPresetDataModel* model, const QModelIndex& cell,
                                         const HxMidiData& newPreset, QUndoCommand* parent)
    : QUndoCommand(QStringLiteral("Modified"), parent), m_model(model), m_cell(cell),
      m_newPreset(newPreset)
{}

void ChangePresetCommand::undo()
{
    m_model->replacePresetAt(m_cell, m_savedPreset, m_executed);
}

void ChangePresetCommand::redo()
{
    if (m_parameterId == unknownParameter) {
        const HxPresetDescription& desc = m_model->description();
        const auto diff = m_model->presetAtIndex(m_cell).diffMap(m_newPreset, bodyStart);
        if (!diff.isEmpty()) {
            const auto param = desc.paramName(diff.firstKey() & 0xFF);
            m_parameterId = static_cast<quint8>(param.first);
            setText(QStringLiteral("Preset Change (%1) %2 %3")
                        .arg(presetLocationName(m_newPreset, desc), param.second)
                        .arg(param.first));
        }
    }
    // The first run takes over what the editor already shows; only undo and
    // redo have to bring the editor and the pedal along.
    m_savedPreset = m_model->replacePresetAt(m_cell, m_newPreset, m_executed);
    m_executed = true;
}

bool ChangePresetCommand::mergeWith(const QUndoCommand* other)
{
    if (other->id() != commandId) {
        return false;
    }
    const auto* change = static_cast<const ChangePresetCommand*>(other);
    if (change->m_model != m_model || change->m_cell != m_cell) {
        return false;
    }
    const auto diff = m_newPreset.diffMap(change->m_newPreset, bodyStart);
    if (diff.size() >= 2) {
        const int id = m_model->description().paramName(diff.firstKey() & 0xFF).first;
        if (id != m_parameterId) {
            qCDebug(hxlib_dbg).nospace()
                << "Will not merge change: " << id << " != " << int(m_parameterId);
            // Once the other change is undone, further changes of its
            // parameter merge here.
            m_parameterId = static_cast<quint8>(id);
            return false;
        }
    }
    m_newPreset = change->m_newPreset;
    return true;
}
