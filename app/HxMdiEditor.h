#pragma once

#include "app/HxBatchReply.h"
#include "app/HxMdiEditorAction.h"
#include "app/HxStatPanel.h"
#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxPresetDataLocations.h"
#include "cmn/qt/qcmn/HxPresetEntry.h"
#include "connection/HxDataReceiver.h"
#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QModelIndex>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>

class HxDeviceBase;
class HxFam12GlobalParams;
class HxDevItem;
class HxMultiDev;
class HxPresetDataModel;
class HxTableView;
class QAction;
class QFrame;
class QStackedWidget;
class QToolBar;
class QUndoCommand;
class QUndoStack;
class QUndoView;

/// The editor of one pedal, online or offline: its device model, its preset
/// table with undo, and the side panel (status panel, toolbar, table) the main
/// window shows in its dock. All of the pedal's traffic leaves through
/// dataOut and invokeBatch and comes back through midiIn and batchResponce.
class HxMdiEditor : public QWidget, public HxMdiEditorBase, public HxDataReceiver
{
    Q_OBJECT

public:
    /// The time the display-restore timer is reset to, and grows by per edit-buffer write.
    static constexpr int restoreIntervalMs = 600;

    /// gui: the pedal's front panel, not owned; may be null.
    HxMdiEditor(HxMultiDev* gui, const HxDeviceConnection& connection, QWidget* parent = nullptr);
    ~HxMdiEditor() override;

    /// HxPresetDataLocations and HxMdiEditorAction, for queued signals.
    static void registerMetaTypes();

    // The preset container.
    void cut() override {}
    void copy() override;
    bool canCut() const override { return false; }
    /// Inserts while Shift is held, else replaces.
    void paste() override;
    void pasteInsert() override;
    void selectAll() override;
    bool isDeviceEditor() const override { return true; }
    bool hasSelection() override;
    bool acceptsMimeData(const QMimeData* mime) override;
    void changePresets(const HxPresetDataLocations& locations) override;
    QUndoStack* undoStack() override { return m_undoStack; }
    HxMidiDataList_t presets() override;
    HxPresetDescription presetDescription() override { return m_description; }
    int containerKind() const override { return 0; }

    QObject* receiverObject() override { return this; }

    HxDeviceConnection connection() const { return m_connection; }
    QString deviceName() const { return m_connection.deviceName(); }
    QString esnString() const { return m_connection.esnString(); }
    HxDeviceIdentity deviceIdentity() const { return m_connection.identity(); }
    bool isOffline() const { return m_connection.outPortIndex() == -1; }
    /// A read or write runs; until it ends the table takes no edit.
    bool isBusy() const { return m_transfer != Transfer::None; }
    /// Set once the editor is closed: its changes are handed on, it is off
    /// the device manager and deleted at the next event pass.
    bool isClosing() const { return m_closing; }

    /// The front panel's window in the scene; null without a front panel.
    HxDevItem* deviceItem() const;
    HxMultiDev* frontPanel() const;
    QWidget* sidePanel() const { return m_sidePanel; }
    HxStatPanel* statPanel() { return &m_statPanel; }
    HxTableView* tableView() const { return m_tableView; }
    HxPresetDataModel* presetModel() const { return m_model.get(); }
    HxDeviceBase* deviceModel() const { return m_device.get(); }
    HxFam12GlobalParams* globalParams() const { return m_globals; }
    QAction* saveAction() const { return m_saveAction; }
    QAction* readAction() const { return m_readAction; }
    bool isProgramChangeGateOpen() const { return m_programChangeGate; }
    int displayRestoreInterval() const { return m_restoreTimer.interval(); }
    bool isDisplayRestorePending() const { return m_restoreTimer.isActive(); }
    QString backupFolder() const { return m_backupFolder; }
    /// Shared by every editor: the last time mode of a pedal whose record sets
    /// the flag (the Kelvane) was BPM.
    static bool bpmDisplay();

    /// Shows the text on the status panel for 4000 ms.
    void showStatusMessage(const QString& text);
    /// Selects a cell without a program change to the pedal.
    void selectPresetRow(const QModelIndex& idx);
    /// Hands a table with changes to the preset-action handler as a whole.
    void saveChangedPresets();
    void setPresetTableEnabled(bool enable);

    // Traffic with the pedal.

    void readAllPresets();
    /// number -1: the edit buffer.
    void fetchPreset(int number);
    void writePresets();
    void initDeviceLink();
    void setSafeMode();
    void sendEditBuffer(HxMidiData preset);
    void sendProgramChange(HxMidiData preset);
    // Each batch reply is decoded once (HxBatchReply) and handed on whole.
    void handleBatchProgressText(const HxBatchReply& reply);
    void handleBatchPresetsFetched(const HxBatchReply& reply);

    // Backups.

    /// The first non-empty folder stays. False when no folder is known or a
    /// backup was asked for and not written whole (nothing to write counts).
    bool backupPresets(const QString& folder, bool write);
    /// The presets back to back, the file replaced whole or left as it was.
    bool writeBackupFile(const QString& path, const HxMidiDataList_t& presets);
    /// The presets at their own numbers, as one undoable step.
    bool applyPresetList(const HxMidiDataList_t& presets, const QString& undoText);
    /// The last backup's failure, empty after a success.
    QString backupError() const { return m_backupError; }
    /// The file the last backup was written to; empty until one was.
    QString lastBackupPath() const { return m_lastBackupPath; }

    /// Byte text of the batch message's payload (Latin-1), def without the header.
    static QString batchText(const HxMidiData& md, const QString& def);

signals:
    void devStatusChanged();
    void savePresets(QString name);
    void dataOut(quint32 conid, HxMidiData md);
    void activeDataIn(HxMidiData md);
    void invokeBatch(HxMidiDataList_t mdlst, quint32 conId);
    void selectionUpdate(bool hasSelection);
    void presetDataChanged(HxMidiDataList_t newData, HxMidiDataList_t oldData, QVariant ctx);
    void execAction(HxMdiEditorAction action, HxPresetDataLocations locations);
    void firmwareDrop(HxMidiData md);
    void deviceDetailsPressed(HxMultiDev* gui);
    /// Something the user must see over the whole window: a transfer that
    /// failed, an edit refused while one runs.
    void userNotice(QString text);

public slots:
    void detailsPressed();
    void ShowContextMenu(const QPoint& pos);
    void selectPresetTableItem(const QModelIndex& idx);
    void setPresetTableClean();
    void resizePresetTable();
    void changeDisplayMode(int bpmMode);
    void on_timeModeChanged(HxFidPid_t fidpid, int mode);
    void on_setNameDisplayMode(bool useName);
    void deferedSetup();
    HxPresetDescription presetDesc() const { return m_description; }

    void hardware_sendMIDI(HxMidiData chgMsg);
    void midiIn(const HxMidiData& md) override;
    void batchResponce(const HxMidiDataList_t& mdlst) override;
    void handleBatchResponce_appendPreset(const HxBatchReply& reply);
    void handleBatchResponce_fetchOneData(const HxBatchReply& reply);
    void handleBatchResponce_fetchDone(const HxBatchReply& reply);
    void handleBatchResponce_writePresets(const HxBatchReply& reply);
    void on_editBufferChanged(bool isDirty);
    void on_sendEditBuffer();
    void on_savePresetInTable(QString undoStr, HxMidiData pdata);
    void on_programChangeFromDevice(int row, int col, int presetn);
    void uiMsg(int idx, int val);
    void restoreHWDisplayTimeout();
    void idPanelAndHardware(int userVal = 0);
    /// Shows msg on the pedal's display; characters outside printable ASCII,
    /// which the display has no glyph for, go out as blanks.
    void writeLEDDisplay(const QString& msg, uint32_t restoreDisplayInMs = 0);
    void sendCC(uint8_t buttonCCNum, uint8_t value);
    void toggleCC(uint8_t buttonCCNum);
    /// Parameters up to the first 255 are sent, each as seven bits.
    void sendSysex(uint8_t opcode, uint8_t p0 = 255, uint8_t p1 = 255, uint8_t p2 = 255);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QPaintEngine* paintEngine() const override;

private:
    void createDeviceModel(HxMultiDev* gui);
    void createGlobalParams();
    void createPresetTable();
    void createToolbar();
    void createSidePanel();
    void startTable();
    void onItemSelected(const QModelIndex& cell);
    void onFocusedItemChanged(const HxMidiData& md, bool updateHardware);
    void onSaveWriteTriggered();
    void onReadTriggered();
    enum class Transfer
    {
        None,
        Read,
        Write
    };
    void makeBusy(Transfer kind);
    void makeReady();
    void reselect();
    void pasteAtSelection(bool insert);
    /// Every edit of the table arrives here as its undo command.
    void takeCommand(QUndoCommand* command);
    /// True, after saying so, while a transfer runs.
    bool refuseEditWhileBusy();
    void markWrittenClean(int number);
    /// Marks and reports the write's end; true when every preset went in.
    bool finishWrite(int status);
    QString writeFailureText(int status) const;
    int productCode() const;
    /// The low byte of the front panel's key: the product its messages name.
    quint8 panelProduct() const;
    void sendBatch(const HxMidiDataList_t& list);
    HxMidiData displayRestoreMessage() const;
    bool failBackup(const QString& text);
    /// The preset addressed to the cell of its own number.
    HxPresetEntry entryAtOwnNumber(const HxMidiData& preset) const;

    HxDeviceConnection m_connection;
    HxPresetDescription m_description;
    std::unique_ptr<HxDeviceBase> m_device; // the model's one holder
    QPointer<HxMultiDev> m_gui;
    HxFam12GlobalParams* m_globals = nullptr;
    HxStatPanel m_statPanel;
    QUndoStack* m_undoStack = nullptr;
    std::unique_ptr<HxPresetDataModel> m_model;
    HxTableView* m_tableView = nullptr;
    QStackedWidget* m_pages = nullptr;
    QUndoView* m_undoView = nullptr;
    QFrame* m_toolbarFrame = nullptr;
    QToolBar* m_toolbar = nullptr;
    QAction* m_saveAction = nullptr;
    QAction* m_readAction = nullptr;
    QWidget* m_sidePanel = nullptr;
    QTimer m_restoreTimer;
    QModelIndex m_savedFocus;
    QString m_backupFolder;
    QString m_backupError;
    // One preset handed to the pedal by the running write.
    struct WrittenPreset
    {
        int index;
        int number;
        HxMidiData bytes;
        bool acknowledged;
    };
    QList<WrittenPreset> m_written;
    Transfer m_transfer = Transfer::None;
    // The transfer's own result is going into the table.
    bool m_takingTransfer = false;
    QString m_lastBackupPath;
    bool m_readingAll = false;
    bool m_closing = false;
    bool m_programChangeGate = true;
};
