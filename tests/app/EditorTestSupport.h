#pragma once

#include "app/HxMdiEditor.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "devices/HxDeviceConnection.h"
#include "midilib/HxMidiData.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"
#include "resources/HxPresetBanks.h"
#include "resources/KavriResources.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QItemSelectionModel>
#include <QList>
#include <QPair>
#include <QPointer>

#include <memory>

// A pedal's connection record as the offline actions invent it (no ports,
// firmware 0999), or with ports as a scan reports one.
inline HxDeviceConnection editorConnection(int product, bool online, int channel = 0)
{
    HxDeviceConnection connection;
    HxMidiData reply;
    reply.format("F0 7E vv 06 02 00 01 55 vv 00 vv 00 cstr F7", channel, 0x12, product,
                 online ? "0105" : "0999");
    connection.setIdentityFromReply(reply);
    connection.setEsn(online ? 0x1A2B3C : 0);
    if (online) {
        connection.setInPort(1, QStringLiteral("Stand-in in"));
        connection.setOutPort(2, QStringLiteral("Stand-in out"));
    }
    return connection;
}

// A scene with its manager, to give editors the real front panels of their pedals.
struct PanelRig
{
    QGraphicsScene scene;
    QGraphicsView view{&scene};
    HxMultiDevCtrl ctrl{&view, &scene};

    HxMultiDev* open(const HxDeviceConnection& connection)
    {
        initKavriResources();
        return ctrl.createDevice(connection, connection.esnString());
    }
};

// One editor with what it sends recorded. The editor deletes itself on
// close, so the test holds it through a guarded pointer.
struct EditorUnderTest
{
    QPointer<HxMdiEditor> editor;
    QList<HxMidiData> sent;
    QList<HxMidiDataList_t> batches;
    QList<QPair<HxMdiEditorAction, HxPresetDataLocations>> actions;

    explicit EditorUnderTest(const HxDeviceConnection& connection, HxMultiDev* gui = nullptr)
    {
        initKavriResources();
        initPresetBankResources();
        editor = new HxMdiEditor(gui, connection);
        QObject::connect(editor, &HxMdiEditor::dataOut,
                         [this](quint32, const HxMidiData& md) { sent << md; });
        QObject::connect(editor, &HxMdiEditor::invokeBatch,
                         [this](const HxMidiDataList_t& list, quint32) { batches << list; });
        QObject::connect(editor, &HxMdiEditor::execAction,
                         [this](HxMdiEditorAction action, const HxPresetDataLocations& where) {
                             actions << qMakePair(action, where);
                         });
    }
    ~EditorUnderTest() { delete editor.data(); }

    // Closes the editor as the main window does; true once it is gone.
    bool closeAndWait()
    {
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return editor.isNull();
    }

    HxPresetDataModel* model() const { return editor->presetModel(); }
    HxTableView* view() const { return editor->tableView(); }
    const HxPresetDescription& desc() const { return model()->description(); }

    // A click's selection: the view's handler loads the preset.
    void select(int row, int column)
    {
        view()->clearSelection();
        view()->selectionModel()->setCurrentIndex(model()->index(row, column),
                                                  QItemSelectionModel::ClearAndSelect);
    }
    void selectCells(const QList<QPair<int, int>>& cells)
    {
        view()->clearSelection();
        for (const auto& cell : cells) {
            view()->selectionModel()->select(model()->index(cell.first, cell.second),
                                             QItemSelectionModel::Select);
        }
    }
    int numberAt(int presetIndex) const
    {
        return model()->allPresets().at(presetIndex).get14(static_cast<int>(desc().numberOffset));
    }
    QString nameAt(int presetIndex) const
    {
        return desc().presetName(model()->allPresets().at(presetIndex));
    }
};
