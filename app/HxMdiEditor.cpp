/*
 * Edits one pedal's preset table and keeps three sides in step: the table model, the device model
 * behind the front panel, and the pedal over MIDI. A selected cell is loaded into the device model
 * and sent out as a program change. Model edits arrive as undo commands at takeCommand, which
 * pushes them on the stack or refuses them during a transfer. makeBusy and makeReady bracket a
 * transfer, closing and opening the table, the history and the program change gate together. The
 * editor also runs without a device model, so m_device is tested before use.
 */
#include "app/HxMdiEditor.h"

#include "cmn/qt/qcmn/HxMimeTypeListInfo.h"
#include "cmn/qt/qcmn/HxPresetDataModel.h"
#include "cmn/qt/qcmn/HxTableView.h"
#include "devices/HxDeviceBase.h"
#include "devices/HxDeviceFactory.h"
#include "devices/HxFam12GlobalParams.h"
#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxMultiDev.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDebug>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QToolBar>
#include <QUndoStack>
#include <QUndoView>
#include <QVBoxLayout>

namespace {

// Shared by all editors of the program. on_timeModeChanged writes it for pedals whose record asks
// for that, and the name display reads it.
bool g_bpmDisplay = false;

constexpr int statusMs = 2000;

// The position in modes is also the file suffix: "save" loads :/res/save_0.png for Normal up to
// save_3.png for Selected. Reordering the array would pair pictures with the wrong modes.
QIcon toolbarIcon(const QString& name)
{
    QIcon icon;
    const QIcon::Mode modes[] = {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected};
    for (int mode = 0; mode < 4; ++mode) {
        icon.addPixmap(QPixmap(QStringLiteral(":/res/%1_%2.png").arg(name).arg(mode)), modes[mode],
                       QIcon::Off);
    }
    return icon;
}

// Asks for the keys held right now, not those of the last event handled.
bool shiftHeld()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// The display-mode steps of a choice on the status panel: D(a, b) sets the
// model's display mode, T(m) the pedal's time mode, in this order.
struct DisplayStep
{
    bool display;
    int a;
    int b;
};

using DisplaySteps = QVector<DisplayStep>;

// Returns an empty list, so that nothing is sent, for an unknown pedal, an unknown mode, or tempo
// mode on a pedal without one.
DisplaySteps displaySteps(const HxPedalRecord* pedal, int mode)
{
    const auto D = [](int a, int b) { return DisplayStep{true, a, b}; };
    const auto T = [](int m) { return DisplayStep{false, m, 0}; };
    if (!pedal) {
        return {};
    }
    if (mode == 3) {
        return {D(1, 2)};
    }
    const bool tempo = mode == 1;
    if ((mode != 1 && mode != 2) || (tempo && !pedal->model.hasTempoMode())) {
        return {};
    }
    // Toggling the time mode makes the pedal announce it; the last T is the one that stays.
    const int target = tempo ? pedal->model.tempoTimeMode : pedal->editor.secondsTimeMode;
    const int tempoFlag = tempo ? 1 : 0;
    // For tempo with a target of 1 this gives D(1, 1), T(1), T(0), T(1), D(0, 1). The term 1 -
    // target is the other mode only while time modes are 0 and 1.
    return {D(1, tempoFlag), T(target), T(1 - target), T(target), D(0, tempoFlag)};
}

} // namespace

// The order of the steps matters: the global parameters attach to the device model, the side panel
// takes in the toolbar and the table, and the save action must exist before the model's dirty
// signal is connected to it.
HxMdiEditor::HxMdiEditor(HxMultiDev* gui, const HxDeviceConnection& connection, QWidget* parent)
    : QWidget(parent), HxMdiEditorBase(this), m_connection(connection),
      m_description(connection.presetDescription()), m_gui(gui)
{
    createDeviceModel(gui);
    createGlobalParams();
    connect(&m_statPanel, &HxStatPanel::devImageClicked, this, &HxMdiEditor::idPanelAndHardware);
    connect(&m_statPanel, &HxStatPanel::goToBPMMode, this, &HxMdiEditor::changeDisplayMode);

    m_undoStack = new QUndoStack(this);
    // Undoing back to the saved state makes the stack clean, and the model then works out its
    // dirty state anew.
    connect(m_undoStack, &QUndoStack::cleanChanged, this, [this](bool clean) {
        if (clean) {
            m_model->updateDirty();
        }
    });
    createPresetTable();
    if (m_device) {
        m_device->loadPreset(m_description.defaultPreset());
    }
    createToolbar();
    createSidePanel();

    connect(m_model.get(), &HxPresetDataModel::dirty, this, [this](bool isDirty) {
        m_saveAction->setEnabled(isDirty);
        if (m_device) {
            m_device->on_reportDirty(isDirty);
        }
    });
    connect(m_saveAction, &QAction::triggered, this, &HxMdiEditor::onSaveWriteTriggered);
    connect(m_readAction, &QAction::triggered, this, &HxMdiEditor::onReadTriggered);
    // Closing destroys the editor, so code that runs an event loop must check that it is still
    // there afterwards.
    setAttribute(Qt::WA_DeleteOnClose);

    startTable();
    // The timer is only given its interval here; it is not started. Its timeout is connected just
    // for a device model without feature 4.
    m_restoreTimer.setInterval(800);
    if (m_device && !m_device->hasFeature(4)) {
        m_restoreTimer.stop();
        connect(&m_restoreTimer, &QTimer::timeout, this, &HxMdiEditor::restoreHWDisplayTimeout);
    }
    // Tied to this object, so the call is dropped if the editor is destroyed within the 100 ms.
    QTimer::singleShot(100, this, &HxMdiEditor::deferedSetup);
}

// As a child of the editor the undo stack would be deleted by the QObject base, which is after the
// members, m_model among them, are gone. Deleting it here also takes it off the child list, so it
// is not deleted twice.
HxMdiEditor::~HxMdiEditor()
{
    // The side panel, and the actions on it, may be gone already with the
    // dock that showed it: nothing of the editor reacts to its own teardown.
    disconnect(m_undoStack, nullptr, this, nullptr);
    disconnect(m_model.get(), nullptr, this, nullptr);
    // The stack's commands reach the model, which goes first otherwise.
    delete m_undoStack;
}

// Registration by name lets these types travel through queued signals, so it must come before the
// first such delivery.
void HxMdiEditor::registerMetaTypes()
{
    qRegisterMetaType<HxPresetDataLocations>("HxPresetDataLocations");
    qRegisterMetaType<HxMdiEditorAction>("HxMdiEditorAction");
}

// Leaves m_device null when the factory has no model for the connection. The front panel and
// initUi come before the connects, so signals raised during those two calls do not reach the
// editor.
void HxMdiEditor::createDeviceModel(HxMultiDev* gui)
{
    // The :: selects the factory function; without it the name would mean this method.
    m_device = ::createDeviceModel(m_connection);
    if (!m_device) {
        return;
    }
    m_device->attachFrontPanel(gui);
    m_device->initUi();
    HxDeviceBase* device = m_device.get();
    connect(device, &HxDeviceBase::midiOut, this, &HxMdiEditor::hardware_sendMIDI);
    connect(device, &HxDeviceBase::firmwareDrop, this, &HxMdiEditor::firmwareDrop);
    connect(device, &HxDeviceBase::editBufferChanged, this, &HxMdiEditor::on_editBufferChanged);
    connect(device, &HxDeviceBase::sendEditbuffer, this, &HxMdiEditor::on_sendEditBuffer);
    connect(device, &HxDeviceBase::savePresetInTable, this, &HxMdiEditor::on_savePresetInTable);
    connect(device, &HxDeviceBase::programChange, this, &HxMdiEditor::on_programChangeFromDevice);
    connect(device, &HxDeviceBase::setNameDisplayMode, this, &HxMdiEditor::on_setNameDisplayMode);
    connect(device, &HxDeviceBase::uiMsg, this, &HxMdiEditor::uiMsg);
}

// Created with or without a device model. Its messages leave by the same hardware_sendMIDI slot as
// those of the device.
void HxMdiEditor::createGlobalParams()
{
    m_globals = new HxFam12GlobalParams(m_description, this);
    if (m_device) {
        m_device->attachGlobalParams(m_globals);
    }
    connect(m_globals, &HxFam12GlobalParams::timeModeChanged, this,
            &HxMdiEditor::on_timeModeChanged);
    connect(m_globals, &HxFam12GlobalParams::sendMsg, this, &HxMdiEditor::hardware_sendMIDI);
}

// Model and view are built and wired separately here; startTable joins them once the rest of the
// editor stands. The view has no parent until createSidePanel puts it into the page stack.
void HxMdiEditor::createPresetTable()
{
    m_model = std::make_unique<HxPresetDataModel>();
    m_model->setObjectName(deviceName() + QStringLiteral("PresetTableModel"));
    m_model->setDescription(m_description);
    connect(m_model.get(), &HxPresetDataModel::presetDataChanged, this,
            &HxMdiEditor::presetDataChanged);
    connect(m_model.get(), &HxPresetDataModel::newCommand, this, &HxMdiEditor::takeCommand);
    connect(m_model.get(), &HxPresetDataModel::focusedItemChanged, this,
            &HxMdiEditor::onFocusedItemChanged);

    m_tableView = new HxTableView;
    m_tableView->setDragDropMode(QAbstractItemView::DragDrop);
    m_tableView->setAlternatingRowColors(true);
    m_tableView->setContextMenuPolicy(Qt::CustomContextMenu);
    m_tableView->setMouseTracking(true);
    connect(m_tableView, &QWidget::customContextMenuRequested, this, &HxMdiEditor::ShowContextMenu);
    connect(m_tableView, &HxTableView::selectionUpdate, this, &HxMdiEditor::selectionUpdate);
    connect(m_tableView, &HxTableView::mousePressed, this, &HxMdiEditor::detailsPressed);
    connect(m_tableView, &HxTableView::itemSelected, this, &HxMdiEditor::onItemSelected);
    m_tableView->horizontalHeader()->setHighlightSections(false);
    m_tableView->horizontalHeader()->setSectionsClickable(false);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->verticalHeader()->setSectionsClickable(true);
    m_tableView->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_tableView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void HxMdiEditor::createToolbar()
{
    m_toolbarFrame = new QFrame;
    m_toolbarFrame->setContentsMargins(0, 0, 0, 0);
    m_toolbarFrame->setStyleSheet(QStringLiteral("border-radius: 4px;spacing: 1px"));
    auto* layout = new QHBoxLayout(m_toolbarFrame);
    layout->setContentsMargins(0, 0, 0, 0);
    m_toolbar = new QToolBar;
    layout->addWidget(m_toolbar);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setStyleSheet(QStringLiteral("padding: 0px;margin: 0px; "));
    m_toolbar->setContentsMargins(0, 0, 0, 0);
    m_toolbar->setIconSize(QSize(80, 36));
    QFont font = m_toolbar->font();
    font.setPointSize(8);
    m_toolbar->setFont(font);

    // The same action has two meanings: offline it hands the presets on as a collection, otherwise
    // it writes to the device. onSaveWriteTriggered makes the same distinction.
    if (isOffline()) {
        m_saveAction = m_toolbar->addAction(toolbarIcon(QStringLiteral("save")), tr("SAVE"));
        m_saveAction->setToolTip(tr("Presets are copied to a preset collection"));
    } else {
        m_saveAction = m_toolbar->addAction(toolbarIcon(QStringLiteral("write")), tr("WRITE"));
        m_saveAction->setToolTip(tr("Modified presets are written to the device."));
    }
    // Stays off until the model reports itself dirty.
    m_saveAction->setEnabled(false);
    m_readAction = m_toolbar->addAction(toolbarIcon(QStringLiteral("read")), tr("READ"));
    m_readAction->setToolTip(tr("Presets are read from the device."));
    m_readAction->setVisible(!isOffline());
    m_toolbar->addSeparator();
    QAction* showPresets =
        m_toolbar->addAction(toolbarIcon(QStringLiteral("read")), tr("SHOW PRESETS"));
    showPresets->setVisible(false);
    // m_pages does not exist yet at this point; the handler reads it when triggered, after
    // createSidePanel has made it.
    connect(showPresets, &QAction::triggered, this, [this] {
        if (m_pages->count() > 0) {
            m_pages->setCurrentIndex(0);
        }
    });
    QAction* showConsole =
        m_toolbar->addAction(toolbarIcon(QStringLiteral("read")), tr("SHOW DBG CONSOLE"));
    showConsole->setVisible(false);
    connect(showConsole, &QAction::triggered, this, [this] {
        if (m_pages->count() > 1) {
            m_pages->setCurrentIndex(1);
            update();
        }
    });
    m_toolbar->addSeparator();
    for (QAction* action : m_toolbar->actions()) {
        action->setFont(font);
    }
}

// Must run after createPresetTable and createToolbar, as it places their widgets. Adding them to
// the layout and the page stack makes the panel their owner.
void HxMdiEditor::createSidePanel()
{
    m_sidePanel = new QWidget(this);
    m_sidePanel->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(m_sidePanel);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->addLayout(m_statPanel.build(m_connection));
    layout->addWidget(m_toolbarFrame);
    m_pages = new QStackedWidget;
    m_pages->addWidget(m_tableView);
    m_pages->setCurrentIndex(0);
    layout->addWidget(m_pages, 1);
    m_undoView = new QUndoView(m_undoStack);
    m_undoView->setWindowTitle(QStringLiteral("%1_%2").arg(deviceName(), esnString()) +
                               QStringLiteral("UndoView"));
    m_undoView->setAlternatingRowColors(false);
    m_undoView->setCleanIcon(QIcon(QStringLiteral(":/images/res/ok.png")));
    m_undoView->setEmptyLabel(tr("CLEAN"));
    layout->addWidget(m_undoView);
}

void HxMdiEditor::startTable()
{
    // Setting the model also gives the view its selection model, which is used below and must not
    // be fetched earlier.
    m_tableView->setModel(m_model.get());
    m_tableView->fitColumns();
    if (!isOffline()) {
        return;
    }
    const HxPedalRecord* pedal = findPedalRecord(productCode());
    // Offline there is no pedal to read from, so the table is filled from the bank built in for
    // the product, if the product has a record and the bank loads.
    if (pedal && m_model->loadPresetFile(QString::fromLatin1(pedal->editor.builtInBank))) {
        onItemSelected(m_model->index(0, 0));
    }
    m_tableView->fitColumns();
    // The focus passes through the second column and ends on the first cell, where the view's
    // current index is then put as well.
    onItemSelected(m_model->index(0, 1));
    onItemSelected(m_model->index(0, 0));
    m_tableView->selectionModel()->setCurrentIndex(m_model->index(0, 0),
                                                   QItemSelectionModel::ClearAndSelect);
    m_tableView->fitColumns();
}

// A product id counts only within family 0x12. Other families give 0, and callers test the record
// looked up with it for null.
int HxMdiEditor::productCode() const
{
    return m_description.familyId == 0x12 ? m_description.productId : 0;
}

// The container.

void HxMdiEditor::copy()
{
    if (!m_tableView->hasSelection()) {
        return;
    }
    QMimeData* mime = m_model->mimeData(m_tableView->selectedIndexes());
    if (mime) {
        // The clipboard takes ownership of the data, so it is not deleted here.
        QApplication::clipboard()->setMimeData(mime);
    }
}

// Holding Shift turns a plain paste into an inserting one.
void HxMdiEditor::paste()
{
    pasteAtSelection(shiftHeld());
}

void HxMdiEditor::pasteInsert()
{
    pasteAtSelection(true);
}

// Takes preset text or URLs from the clipboard and ignores other content. The whole content is
// pasted once per selected cell, so three selected cells mean three pastes.
void HxMdiEditor::pasteAtSelection(bool insert)
{
    if (!m_tableView->hasSelection() || refuseEditWhileBusy()) {
        return;
    }
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) {
        return;
    }
    // The list is a copy taken before the first paste, so a selection that changes during the loop
    // does not alter the targets.
    const QModelIndexList selected = m_tableView->selectedIndexes();
    const QString presetFormat = QStringLiteral("text/hx-preset-text");
    if (mime->hasFormat(presetFormat)) {
        qCDebug(hxlib_verbose).noquote()
            << HxMimeTypeListInfo::fromMimeData(mime, presetFormat).toString();
    } else if (!mime->hasUrls()) {
        return;
    }
    for (const QModelIndex& cell : selected) {
        m_model->pasteMimeData(mime, cell, insert);
    }
}

void HxMdiEditor::selectAll()
{
    m_tableView->setFocus(Qt::OtherFocusReason);
    m_tableView->selectAll();
}

bool HxMdiEditor::hasSelection()
{
    return m_tableView->hasSelection();
}

bool HxMdiEditor::acceptsMimeData(const QMimeData* mime)
{
    if (!mime || !m_model) {
        return false;
    }
    // The fixed cell 0, 0 makes this a question about the data, not about a particular target.
    return m_model->canDropMimeData(mime, Qt::CopyAction, 0, 0, QModelIndex());
}

void HxMdiEditor::changePresets(const HxPresetDataLocations& locations)
{
    if (refuseEditWhileBusy()) {
        return;
    }
    const QModelIndex focused = m_model->focusedIndex();
    m_model->changePresets(locations);
    // Selecting the focused cell again runs onItemSelected, which loads the changed preset into
    // the device model and sends it on.
    emit m_tableView->itemSelected(focused);
}

HxMidiDataList_t HxMdiEditor::presets()
{
    return m_model->allPresets();
}

// Selection and focus.

void HxMdiEditor::onItemSelected(const QModelIndex& cell)
{
    const HxMidiData preset(m_model->data(cell, Qt::UserRole).toByteArray());
    // The focus moves before the device model loads, so whatever asks for the focused preset from
    // here on gets the new one.
    m_model->setFocusedIndex(cell);
    const bool modified = m_model->isPresetModified(m_model->presetIndexOf(cell));
    if (m_device) {
        m_device->loadPreset(preset);
        m_device->setPresetModified(modified);
    }
    sendProgramChange(preset);
    // A program change calls up the preset as the pedal has it stored. An edited one differs from
    // that, so its data must follow as the edit buffer, after the program change and not before.
    if (modified) {
        sendEditBuffer(preset);
    }
}

// Unlike onItemSelected this sends no program change: the focus stays on the same preset and just
// its content is new. The caller decides whether the pedal gets that content.
void HxMdiEditor::onFocusedItemChanged(const HxMidiData& md, bool updateHardware)
{
    if (m_device) {
        m_device->loadPreset(md);
        m_device->setPresetModified(
            m_model->isPresetModified(m_model->presetIndexOf(m_model->focusedIndex())));
    }
    if (updateHardware) {
        sendEditBuffer(md);
    }
}

void HxMdiEditor::selectPresetTableItem(const QModelIndex& idx)
{
    // Emitting the view's own signal runs onItemSelected just as a choice in the table does; the
    // selection model is then brought into line.
    emit m_tableView->itemSelected(idx);
    m_tableView->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect);
    m_tableView->fitColumns();
}

void HxMdiEditor::selectPresetRow(const QModelIndex& idx)
{
    // The old gate value is put back instead of true, so a call during a transfer does not open a
    // gate that makeBusy has closed.
    const bool gate = m_programChangeGate;
    m_programChangeGate = false;
    selectPresetTableItem(idx);
    m_programChangeGate = gate;
}

void HxMdiEditor::resizePresetTable()
{
    m_tableView->resizeColumnsToContents();
}

void HxMdiEditor::detailsPressed()
{
    emit deviceDetailsPressed(m_gui);
}

HxMultiDev* HxMdiEditor::frontPanel() const
{
    return m_gui;
}

HxDevItem* HxMdiEditor::deviceItem() const
{
    return m_gui ? m_gui->window() : nullptr;
}

// Busy and clean states.

void HxMdiEditor::takeCommand(QUndoCommand* command)
{
    // A read would wipe the edit and a write would mark it written; the
    // transfer's own result is the one edit that goes in.
    if (!m_takingTransfer && refuseEditWhileBusy()) {
        // The command belongs to this slot until it is pushed, so a refused one must be freed
        // here.
        delete command;
        return;
    }
    // Pushing also runs the command's redo, so this is where the edit takes effect.
    m_undoStack->push(command);
}

// Returns true when the edit must be dropped; callers test it before touching the model. The
// reason goes to the log, the status panel and the userNotice signal.
bool HxMdiEditor::refuseEditWhileBusy()
{
    if (!isBusy()) {
        return false;
    }
    const QString text = m_transfer == Transfer::Write
                             ? tr("Presets are being written: the edit was not taken")
                             : tr("Presets are being read: the edit was not taken");
    qCDebug(hxlib_dbg).noquote() << deviceName() << text;
    showStatusMessage(text);
    emit userNotice(text);
    return true;
}

// Shuts the ways to edit or start another transfer: table, history, read and save. makeReady is
// the counterpart and must follow on failure too, or the editor stays shut.
void HxMdiEditor::makeBusy(Transfer kind)
{
    m_transfer = kind;
    m_readAction->setEnabled(false);
    m_tableView->setEnabled(false);
    m_saveAction->setEnabled(false);
    // The history is a way to undo as well.
    m_undoView->setEnabled(false);
    // Closed so that selections made while the table is refilled do not switch the pedal's preset.
    m_programChangeGate = false;
    if (m_gui) {
        m_gui->setReadingShadeHidden(false, kind == Transfer::Write
                                                ? QStringLiteral("WRITING PRESETS...")
                                                : QStringLiteral("READING PRESETS..."));
    }
    emit devStatusChanged();
}

// The transfer kind is cleared first, so slots called by the signals below already find the editor
// ready.
void HxMdiEditor::makeReady()
{
    m_transfer = Transfer::None;
    m_undoView->setEnabled(true);
    if (m_gui) {
        m_gui->setReadingShadeHidden(true);
    }
    m_readAction->setEnabled(!isOffline());
    m_tableView->setEnabled(true);
    // The save action was switched off by makeBusy and is not switched on here directly; the
    // model's dirty report decides about it.
    if (m_model->hasDescription()) {
        m_model->updateDirty();
    }
    m_programChangeGate = true;
    emit devStatusChanged();
}

void HxMdiEditor::reselect()
{
    const int rows = m_model->rowCount();
    if (rows < 1) {
        return;
    }
    // A saved focus from before the table was refilled may lie beyond it now.
    QModelIndex cell = m_model->index(0, 0);
    // Rows count from 0: with 30 rows a saved row 29 is kept, while row 30 falls back to the first
    // cell.
    if (m_savedFocus.isValid() && m_savedFocus.row() < rows &&
        m_savedFocus.column() < m_model->columnCount()) {
        cell = m_model->index(m_savedFocus.row(), m_savedFocus.column());
    }
    selectPresetTableItem(cell);
}

// Enabling ends a transfer much as makeReady does. Disabling closes the controls but leaves
// m_transfer and the shade as they are, so it does not by itself mark a transfer as running.
void HxMdiEditor::setPresetTableEnabled(bool enable)
{
    if (enable) {
        m_transfer = Transfer::None;
        if (m_gui) {
            m_gui->setReadingShadeHidden(true);
        }
    }
    m_undoView->setEnabled(enable);
    m_readAction->setEnabled(enable && !isOffline());
    m_tableView->setEnabled(enable);
    if (!enable) {
        m_saveAction->setEnabled(false);
    }
    // Lets the model decide again whether the save action is on, since enabling the table does not
    // mean there is something to save.
    if (enable && m_model->hasDescription()) {
        m_model->updateDirty();
    }
    m_programChangeGate = enable;
    emit devStatusChanged();
}

// Marks the whole table as saved. It switches reading off as well, which makeReady or
// setPresetTableEnabled turns on again.
void HxMdiEditor::setPresetTableClean()
{
    m_readAction->setEnabled(false);
    m_pages->setEnabled(true);
    const int count = m_model->allPresets().size();
    for (int i = 0; i < count; ++i) {
        m_model->setPresetClean(i);
    }
    m_saveAction->setEnabled(false);
    m_model->updateDirty();
    hardware_sendMIDI(displayRestoreMessage());
    // Last, because a change to clean calls updateDirty through cleanChanged, and by then the
    // presets must be marked clean.
    m_undoStack->setClean();
}

void HxMdiEditor::onSaveWriteTriggered()
{
    if (!isOffline()) {
        writePresets();
        return;
    }
    // The name is made of day, minute and second: on the 7th at 14:05:09 it is "sv_070509". The
    // hour is not part of it.
    const QDateTime now = QDateTime::currentDateTime();
    emit savePresets(now.date().toString(QStringLiteral("'sv_'dd")) +
                     now.time().toString(QStringLiteral("mmss")));
    setPresetTableClean();
}

void HxMdiEditor::onReadTriggered()
{
    if (m_pages->count() > 0) {
        m_pages->setCurrentIndex(0);
    }
    if (!isOffline()) {
        readAllPresets();
        return;
    }
    // Offline there is nothing to read, so the controls are just put back into their ready state.
    makeReady();
}

// Context menu.

void HxMdiEditor::ShowContextMenu(const QPoint& pos)
{
    emit deviceDetailsPressed(m_gui);
    const bool canPaste = acceptsMimeData(QApplication::clipboard()->mimeData());
    // Taken before the menu opens, so the choice applies to the cells selected at the time of the
    // click.
    const QModelIndexList selected = m_tableView->selectedIndexes();
    const int n = selected.size();

    QMenu menu;
    menu.addAction(tr("Copy"));
    menu.addAction(tr("Paste - Replace"))->setEnabled(canPaste);
    menu.addAction(tr("Paste - Insert"))->setEnabled(canPaste);
    menu.addSeparator();
    menu.addAction(tr("Create Collection"));
    menu.addSeparator();
    // Both %2 places get the same plural ending: "Export 1 Image and Preset", but "Export 3 Images
    // and Presets".
    menu.addAction(
        tr("Export %1 Image%2 and Preset%2").arg(n).arg(n >= 2 ? QStringLiteral("s") : QString()));
    QMenu* names = menu.addMenu(tr("Name Transforms"));
    names->addAction(tr("Suffix Names"));
    names->addAction(tr("Sequence Names"));

    // The menu runs its own event loop, in which the editor may close.
    const QPointer<HxMdiEditor> self(this);
    const QAction* chosen = menu.exec(m_tableView->viewport()->mapToGlobal(pos));
    if (!chosen) {
        return;
    }
    // The pointer is tested first, because m_closing cannot be read from a destroyed editor. The
    // flag covers a closed editor whose deletion is still pending. The chosen action belongs to
    // the local menu and stays valid.
    if (!self || m_closing) {
        qCWarning(hxlib_errors).noquote()
            << "Context menu choice" << chosen->text() << "dropped: the editor closed meanwhile";
        return;
    }
    HxPresetDataLocations locations;
    // Both lists grow together, so the preset and the cell at one position belong to each other.
    for (const QModelIndex& cell : selected) {
        locations.presets << m_model->presetAtIndex(cell);
        locations.indexes << cell;
    }
    if (locations.presets.isEmpty()) {
        return;
    }
    const QString text = chosen->text();
    const struct
    {
        const char* text;
        HxMdiEditorAction action;
    } choices[] = {{"Create Collection", HxMdiEditorAction::CreateCollection},
                   {"Copy", HxMdiEditorAction::CopyPresets},
                   {"Paste - Replace", HxMdiEditorAction::PasteReplace},
                   {"Paste - Insert", HxMdiEditorAction::PasteInsert},
                   {"Suffix Names", HxMdiEditorAction::SuffixNames},
                   {"Sequence Names", HxMdiEditorAction::SequenceNames}};
    // The choice is recognised by its translated label, so a label changed in the menu above must
    // be changed in this table too.
    for (const auto& choice : choices) {
        if (text == tr(choice.text)) {
            emit execAction(choice.action, locations);
            return;
        }
    }
    // The export label contains the count, so it cannot be compared as a whole like the others.
    if (text.contains(QLatin1String("Export "))) {
        emit execAction(HxMdiEditorAction::ExportPresets, locations);
    }
}

// Display modes.

void HxMdiEditor::changeDisplayMode(int bpmMode)
{
    const int current = m_device ? m_device->presetNumber() : 0;
    m_statPanel.showStatus(QStringLiteral("Current preset number is  %1").arg(current), statusMs);
    if (!m_device) {
        return;
    }
    // An empty list of steps leaves the pedal as it is; the status text has been shown by then in
    // either case.
    for (const DisplayStep& step : displaySteps(findPedalRecord(productCode()), bpmMode)) {
        if (step.display) {
            m_device->setDisplayMode(step.a, step.b);
        } else {
            m_globals->setTimeMode(step.a, false);
        }
    }
}

void HxMdiEditor::on_timeModeChanged(HxFidPid_t fidpid, int mode)
{
    // The record comes from the key in the message, not from this editor's own product; an unknown
    // key is ignored.
    const HxPedalRecord* pedal = findPedalRecordOfKey(fidpid);
    if (!pedal) {
        return;
    }
    // A pedal without a tempo mode always counts as showing seconds. With a tempoTimeMode of 0,
    // mode 0 selects BPM and mode 1 seconds.
    const bool tempo = pedal->model.hasTempoMode() && mode == pedal->model.tempoTimeMode;
    if (tempo) {
        m_statPanel.setTimeBPMMode();
    } else {
        m_statPanel.setTimeSecMode();
    }
    if (pedal->editor.setsSharedBpmFlag) {
        g_bpmDisplay = tempo;
        qCDebug(hxlib_dbg) << (tempo ? "BPM MODE" : "TIME MODE");
    }
}

void HxMdiEditor::on_setNameDisplayMode(bool useName)
{
    qCDebug(hxlib_dbg).noquote() << " ON SET NAME MODE: "
                                 << (useName ? "USE NAME" : "DON'T USE NAME");
    m_statPanel.setNameMode(useName, g_bpmDisplay);
}

bool HxMdiEditor::bpmDisplay()
{
    return g_bpmDisplay;
}

void HxMdiEditor::deferedSetup()
{
    // The panel call is a toggle, so without the test an expanded panel would collapse.
    if (m_gui && !m_gui->isExpanded()) {
        m_gui->toggelExpandedGUI();
    }
    const int current = m_device ? m_device->presetNumber() : 0;
    m_statPanel.showStatus(QStringLiteral("Current preset number is  %1").arg(current), statusMs);
    if (!m_device) {
        return;
    }
    if (findPedalRecord(productCode())) {
        // The same step that displaySteps gives for mode 3, sent just to products with a record,
        // before the device does its own deferred setup.
        m_device->setDisplayMode(1, 2);
    }
    m_device->onDeferredSetup();
}

void HxMdiEditor::showStatusMessage(const QString& text)
{
    // Shown for 4 seconds, twice as long as the preset number messages.
    m_statPanel.showStatus(text, 4000);
}

// Window events and closing.

void HxMdiEditor::mouseReleaseEvent(QMouseEvent* event)
{
    emit selectionUpdate(false);
    QWidget::mouseReleaseEvent(event);
}

void HxMdiEditor::closeEvent(QCloseEvent* event)
{
    // Deletion follows later, so until then this flag tells ShowContextMenu that the editor is on
    // its way out.
    m_closing = true;
    event->accept();
}

QPaintEngine* HxMdiEditor::paintEngine() const
{
    qCDebug(hxlib_dbg) << "ERROR: METHOD NOT IMPLEMENTED: "
                       << "HxMdiEditor::paintEngine";
    return nullptr;
}

// Does nothing while the model is clean. Otherwise it passes on the whole table, not just the
// edited presets, and leaves all cells selected.
void HxMdiEditor::saveChangedPresets()
{
    if (!m_model->isDirty()) {
        return;
    }
    {
        // Keeps the view from announcing this selection as if the user had made it. The inner
        // block ends the silence before the action is emitted.
        const QSignalBlocker blocker(m_tableView);
        m_tableView->selectAll();
    }
    HxPresetDataLocations locations;
    locations.presets = m_model->allPresets();
    locations.indexes = m_tableView->selectedIndexes();
    if (!locations.presets.isEmpty()) {
        emit execAction(HxMdiEditorAction::SaveChangedPresets, locations);
    }
}
