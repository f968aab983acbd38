// The "Preset Collections" dock: the collection tree, its collection and
// project files, new collections, and the Edit actions on the focused container.
#include "app/MdiMainWindow.h"

#include "app/HUD.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxLastPathSetting.h"
#include "app/HxMdiEditor.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "cmn/qt/qcmn/HxSzWidget.h"
#include "devices/HxDevConfigTags.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsScene>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QStatusBar>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {

const QString collectionsItem = QStringLiteral("collections");
const QString collectionExtension = QStringLiteral("vlmcol");
const QString projectExtension = QStringLiteral("vlmproj");
const QString defaultCollection = QStringLiteral(":/res/collection_file/default.vlmproj");
const QString counterKey = QStringLiteral("BundleTree/BundleNameInt");

QString withExtension(const QString& path, const QString& extension)
{
    return path.endsWith(extension) ? path : path + QLatin1Char('.') + extension;
}

QString projectItemName()
{
    return QStringLiteral("%1_project").arg(QCoreApplication::applicationName());
}

void fitColumns(QTreeView* tree)
{
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
}

} // namespace

void MdiMainWindow::createPresetCollectionsDock()
{
    m_collectionsDock = new HxDockWidget(QStringLiteral("Preset Collections"), this);
    HxDockWidget::setDockTitleBar(m_collectionsDock, QStringLiteral("Preset Collections"));
    m_collectionsDock->setObjectName(QStringLiteral("presetCollectionDoc"));
    m_collectionsDock->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_collectionsDock->setFeatures(QDockWidget::DockWidgetClosable);
    addDockWidget(Qt::LeftDockWidgetArea, m_collectionsDock);
    connect(m_collectionsDock, &QDockWidget::topLevelChanged, this,
            &MdiMainWindow::resizeCollectionDock);

    // The dock owns the contents once they are set on it.
    m_collectionsContents = new HxSzWidget(nullptr, Qt::SubWindow);
    m_collectionsContents->setObjectName(QStringLiteral("PresetCollectionDockWidgetContents"));
    m_collectionsContents->minimumSizeHintValue = QSize(200, 200);
    m_collectionsContents->sizeHintValue = QSize(300, 700);
    m_collectionsContents->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(m_collectionsContents);
    layout->setObjectName(QStringLiteral("vboxLayout1"));
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);

    m_treeView = new HxProjTreeView(m_collectionsContents);
    m_treeView->setMaximumWidth(500);
    m_treeView->setUniformRowHeights(true);
    m_treeView->setDragDropMode(QAbstractItemView::DragDrop);
    m_treeView->setMouseTracking(true);
    m_treeView->setAlternatingRowColors(false);
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_treeView, 1);
    m_collectionsDock->setWidget(m_collectionsContents);
    m_collectionsDock->show();

    m_treeModel = new HxProjTreeModel(
        {QStringLiteral("Preset Collection"), QStringLiteral("Details")}, QString(), this);
    m_treeModel->setFontMetrics(m_treeView->fontMetrics());
    m_treeView->setModel(m_treeModel);

    connect(m_treeView, &HxTreeView::mousePressed, this,
            &MdiMainWindow::collectionTreeViewHasFocus);
    connect(m_treeView, &HxProjTreeView::selectionChangedSignal, this,
            &MdiMainWindow::collectionTreeSelectionChanged);
    connect(m_treeView, &QAbstractItemView::entered, m_treeModel,
            &HxProjTreeModel::viewportEntered);
    connect(m_treeView, &HxTreeView::focusIn, this, &MdiMainWindow::updateMenus);
    connect(m_treeView, &HxTreeView::focusOut, this, &MdiMainWindow::updateMenus);
    // Edit > Undo reaches the tree's own steps while it has the focus.
    m_undoGroup->addStack(m_treeView->undoStack());

    // Every change is on disk soon after, so a crash costs at most that delay.
    m_collectionSaveTimer = new QTimer(this);
    m_collectionSaveTimer->setSingleShot(true);
    connect(m_collectionSaveTimer, &QTimer::timeout, this, &MdiMainWindow::savePresetCollection);
    connect(m_treeModel, &HxProjTreeModel::changed, this, &MdiMainWindow::scheduleCollectionSave);
    connect(m_treeModel, &HxProjTreeModel::editRefused, this, &MdiMainWindow::collectionMessage);
    connect(m_treeModel, &HxProjTreeModel::dropNotice, this, [this](const QStringList& notes) {
        collectionMessage(
            notes.size() == 1
                ? notes.first()
                : tr("%1 (and %2 more, see the log)").arg(notes.first()).arg(notes.size() - 1));
    });

    loadCollectionFile();

    const auto fitSoon = [this] {
        QTimer::singleShot(1, m_treeView, [this] { fitColumns(m_treeView); });
    };
    connect(m_treeView, &QTreeView::expanded, this, fitSoon);
    connect(m_treeView, &QTreeView::collapsed, this, fitSoon);
    m_treeView->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    fitColumns(m_treeView);
    m_treeView->collapseAll();
}

void MdiMainWindow::loadCollectionFile()
{
    const QString path = HxLastPathSetting(collectionsItem, collectionExtension).value();
    if (!QFile::exists(path)) {
        // Whole or not at all: a copy cut short would be refused at every start.
        QFile resource(defaultCollection);
        QSaveFile target(path);
        if (resource.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = resource.readAll();
            if (target.write(bytes) != bytes.size() || !target.commit()) {
                qCWarning(hxlib_errors).noquote()
                    << "Default collection not copied to" << path << target.errorString();
            }
        }
    }
    if (!m_treeModel->loadProject(path)) {
        qCWarning(hxlib_errors).noquote()
            << "Preset collections not loaded:" << path << m_treeModel->lastError();
        return;
    }
    reportCollectionLoad();
}

void MdiMainWindow::reportCollectionLoad()
{
    const QStringList warnings = m_treeModel->loadWarnings();
    if (!warnings.isEmpty()) {
        showCollectionNotice(warnings.join(QStringLiteral("\n\n")));
    }
    warnIfCollectionsNearABound();
}

void MdiMainWindow::scheduleCollectionSave()
{
    // Not restarted by later changes: a run of them is saved one delay after the first.
    if (m_collectionSaveTimer && !m_collectionSaveTimer->isActive()) {
        m_collectionSaveTimer->start(m_collectionSaveDelayMs);
    }
}

void MdiMainWindow::warnIfCollectionsNearABound()
{
    const double share = HxCollectionFile::boundShare(m_treeModel->usage());
    if (m_collectionBoundWarned || share < collectionWarningShare) {
        return;
    }
    m_collectionBoundWarned = true;
    showCollectionNotice(
        tr("The preset collections take %1% of what a collection file may hold. Remove the "
           "collections you no longer need, old Auto Save collections first: once it is full, "
           "new collections and presets are refused.")
            .arg(int(share * 100)));
}

void MdiMainWindow::collectionMessage(const QString& text)
{
    statusBar()->showMessage(text, 10000);
    if (m_hud) {
        m_hud->showMessage(text, 4000, 400);
    }
}

void MdiMainWindow::showCollectionNotice(const QString& text)
{
    qCWarning(hxlib_errors).noquote() << text;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Preset Collections"), text,
                                QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("collectionNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // From the event loop: at start-up the window is not shown yet.
    QTimer::singleShot(0, box, &QWidget::show);
}

void MdiMainWindow::keepAutoSaveOutsideTree(const HxMidiDataList_t& presets)
{
    const QString path =
        HxDataFolders::current().userData + QLatin1Char('/') +
        QStringLiteral("Auto Save %1.syx")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss")));
    QSaveFile file(path);
    QByteArray bytes;
    for (const HxMidiData& preset : presets) {
        bytes += preset.bytes();
    }
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) {
        showCollectionNotice(tr("The preset collections are full, so this Auto Save was written "
                                "to %1 instead.")
                                 .arg(QDir::toNativeSeparators(path)));
    } else {
        showCollectionNotice(tr("The preset collections are full, and this Auto Save could not "
                                "be written to %1 either: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    }
}

void MdiMainWindow::resizeCollectionDock(bool floating)
{
    if (floating) {
        QRect geometry = m_collectionsContents->geometry();
        geometry.setHeight(m_treeView->height() / 2);
        m_collectionsContents->sizeHintValue = geometry.size();
        m_collectionsContents->updateGeometry();
        m_collectionsDock->resize(geometry.size());
    } else {
        m_collectionsContents->sizeHintValue = QSize(200, 700);
        m_collectionsContents->updateGeometry();
    }
}

bool MdiMainWindow::collectionChangesHandled(const QString& question)
{
    if (!m_treeModel || !m_treeModel->isModified()) {
        return true;
    }
    const QString path = HxLastPathSetting(collectionsItem, collectionExtension).value();
    const auto answer = QMessageBox::question(
        this, QStringLiteral("Preset Collections"), question,
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard) {
        return true;
    }
    if (answer != QMessageBox::Save) {
        return false;
    }
    if (m_treeModel->saveProject(path)) {
        return true;
    }
    QMessageBox::warning(this, QStringLiteral("Preset Collections"),
                         tr("The preset collections could not be saved to %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()));
    return false;
}

QString MdiMainWindow::saveRecoveryFile(const QString& collectionFile)
{
    const QFileInfo info(collectionFile);
    const QString name =
        QStringLiteral("%1-recovered-%2.%3")
            .arg(info.completeBaseName(),
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss")),
                 collectionExtension);
    const QString recovery = info.absoluteDir().filePath(name);
    return m_treeModel->saveProject(recovery) ? recovery : QString();
}

void MdiMainWindow::savePresetCollection()
{
    if (!m_treeModel) {
        return;
    }
    if (m_collectionSaveTimer) {
        m_collectionSaveTimer->stop();
    }
    const QString path =
        HxLastPathSetting(collectionsItem, collectionExtension).value(QStringLiteral("."));
    if (!m_treeModel->saveProject(path)) {
        qCWarning(hxlib_errors).noquote()
            << "Preset collections not saved:" << path << m_treeModel->lastError();
        return;
    }
    warnIfCollectionsNearABound();
}

void MdiMainWindow::openPresetCollection()
{
    HxLastPathSetting item(collectionsItem, collectionExtension);
    const QString chosen =
        QFileDialog::getOpenFileName(this, tr("Open Preset Collection"), item.value(),
                                     tr("Preset Collection (*.%1)").arg(collectionExtension));
    if (!chosen.isEmpty()) {
        openCollectionFile(chosen);
    }
}

void MdiMainWindow::openCollectionFile(const QString& chosen)
{
    HxLastPathSetting item(collectionsItem, collectionExtension);
    // The tree holds the only copy of its changes: they are saved or given up
    // before another file replaces them.
    if (!collectionChangesHandled(
            tr("The preset collections have changed. Save them before opening another file?"))) {
        return;
    }
    const QString path = withExtension(chosen, collectionExtension);
    if (m_treeModel->loadProject(path)) {
        item.setValue(path);
        m_treeView->collapseAll();
        reportCollectionLoad();
    } else {
        QMessageBox::warning(this, tr("Open Preset Collection"),
                             tr("%1 could not be opened:\n%2")
                                 .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()));
    }
}

void MdiMainWindow::saveProjectAs()
{
    // Always the program's own project file in the user data folder, whatever
    // was saved before.
    const QString proposal = HxDataFolders::current().userData + QLatin1Char('/') +
                             projectItemName().toLower() + QLatin1Char('.') + projectExtension;
    const QString chosen =
        QFileDialog::getSaveFileName(this, tr("Save Projects As (*.vlmproj)"), proposal);
    if (!chosen.isEmpty()) {
        saveProjectTo(chosen);
    }
}

void MdiMainWindow::saveProjectTo(const QString& chosen)
{
    HxLastPathSetting item(projectItemName(), projectExtension, HxDataFolders::current().userData);
    const QString path = withExtension(chosen, projectExtension);
    if (m_treeModel->saveProject(path)) {
        item.setValue(path);
    } else {
        QMessageBox::warning(this, tr("Save Projects As"),
                             tr("%1 could not be saved:\n%2")
                                 .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()));
    }
}

int MdiMainWindow::nextCounterValue()
{
    QSettings settings;
    const int value = settings.value(counterKey, 0).toInt();
    settings.setValue(counterKey, value + 1);
    return value;
}

HxMidiData MdiMainWindow::presetWithName(const HxMidiData& preset, const QString& name)
{
    const int family = preset.size() > 5 ? preset[4] : 255;
    const int product = preset.size() > 5 ? preset[5] : 255;
    return HxPresetDescription(product, family).renamePreset(preset, name);
}

int MdiMainWindow::addCollection(const QString& name, const HxMidiDataList_t& presets)
{
    if (!m_treeModel) {
        return -1;
    }
    return m_treeModel->addCollection(name, presets, true).row();
}

void MdiMainWindow::newCollectionOfProduct(int product)
{
    const HxMidiData preset =
        presetWithName(HxPresetDescription(product, 0x12).defaultPreset(), tr("New Preset"));
    addCollection(tr("New Collection"), {preset});
}

void MdiMainWindow::newDrevonBund()
{
    newCollectionOfProduct(DrevonDevConfigTag::productId);
}

void MdiMainWindow::newKelvaneBund()
{
    newCollectionOfProduct(KelvaneDevConfigTag::productId);
}

void MdiMainWindow::newOstrelBund()
{
    newCollectionOfProduct(OstrelDevConfigTag::productId);
}

void MdiMainWindow::on_insertRow()
{
    const QModelIndex current = m_treeView->currentIndex();
    const QModelIndex parent = current.parent();
    if (!m_treeModel->insertRows(current.row() + 1, 1, parent)) {
        return;
    }
    for (int column = 0; column < m_treeModel->columnCount(parent); ++column) {
        m_treeModel->setData(m_treeModel->index(current.row() + 1, column, parent), tr("[No data]"),
                             Qt::EditRole);
    }
}

void MdiMainWindow::on_removeRow()
{
    const QModelIndex current = m_treeView->currentIndex();
    if (current.isValid() && current.row() > 0 && current.parent().isValid()) {
        m_treeModel->removeRows(current.row(), 1, current.parent());
    }
}

void MdiMainWindow::addCollectionFromEditor(const QString& name)
{
    addCollectionFromEditor(name, activeEditor());
}

void MdiMainWindow::addCollectionFromEditor(const QString& name, HxMdiEditorBase* editor)
{
    if (!editor || !m_treeModel) {
        return;
    }
    const QModelIndex added = m_treeModel->addCollection(name, editor->presets(), true);
    m_treeView->setFocus();
    m_treeView->collapseAll();
    m_treeView->scrollTo(added);
    m_treeView->edit(added);
}

void MdiMainWindow::collectionTreeViewHasFocus()
{
    if (m_focusArea == 2) {
        return;
    }
    m_focusArea = 2;
    m_collectionsContents->activateWindow();
    m_scene->clearSelection();
}

void MdiMainWindow::collectionTreeSelectionChanged(bool)
{
    updateMenus();
}

HxMdiEditorBase* MdiMainWindow::activeEditor() const
{
    if (HxMdiEditor* editor = getActiveEditor()) {
        return editor;
    }
    return m_activeEditorWidget ? m_activeEditor : nullptr;
}

void MdiMainWindow::setActiveEditor(HxMdiEditorBase* editor)
{
    m_activeEditor = editor;
    m_activeEditorWidget = editor ? editor->owner() : nullptr;
    updateMenus();
}

bool MdiMainWindow::treeHasFocus() const
{
    return m_treeView && m_treeView->hasFocus();
}

void MdiMainWindow::cut()
{
    if (treeHasFocus()) {
        m_treeView->cut();
    } else if (HxMdiEditorBase* editor = activeEditor()) {
        editor->cut();
    }
}

void MdiMainWindow::copy()
{
    if (treeHasFocus()) {
        m_treeView->copy();
    } else if (HxMdiEditorBase* editor = activeEditor()) {
        editor->copy();
    }
}

void MdiMainWindow::paste()
{
    if (treeHasFocus()) {
        m_treeView->paste();
    } else if (HxMdiEditorBase* editor = activeEditor()) {
        editor->paste();
    }
}

void MdiMainWindow::pasteSpecial()
{
    // The tree has no insert paste of its own.
    if (HxMdiEditorBase* editor = activeEditor()) {
        editor->pasteInsert();
    }
}

bool MdiMainWindow::collectionsSavedForClose()
{
    if (!m_treeModel) {
        return true;
    }
    const QString path =
        HxLastPathSetting(collectionsItem, collectionExtension).value(QStringLiteral("."));
    if (m_treeModel->saveProject(path) || !m_treeModel->isModified()) {
        return true;
    }
    if (m_closingOnSignal) {
        const QString recovery = saveRecoveryFile(path);
        if (recovery.isEmpty()) {
            qCCritical(hxlib_errors).noquote()
                << "Preset collections lost: neither" << path << "nor a recovery file beside it"
                << "could be written:" << m_treeModel->lastError();
        } else {
            qCWarning(hxlib_errors).noquote()
                << "Preset collections not saved to" << path << "- kept in" << recovery;
        }
        return true;
    }
    const auto answer = QMessageBox::warning(
        this, QStringLiteral("Preset Collections"),
        tr("The preset collections could not be saved to %1:\n%2\n\nClose and lose the changes?")
            .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()),
        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Discard;
}

void MdiMainWindow::execEditorAction(HxMdiEditorBase* editor, HxMdiEditorAction action,
                                     const HxPresetDataLocations& locations)
{
    if (!editor || locations.presets.isEmpty()) {
        return;
    }
    switch (action) {
    case HxMdiEditorAction::CreateCollection: {
        const QModelIndex added = m_treeModel->addCollection(
            tr("Collection %1").arg(nextCounterValue()), locations.presets, true);
        m_treeView->setFocus();
        m_treeView->collapseAll();
        m_treeView->expand(added);
        m_treeView->scrollTo(added);
        m_treeView->edit(added);
        break;
    }
    case HxMdiEditorAction::SuffixNames:
    case HxMdiEditorAction::SequenceNames:
        renameSelectedPresets(editor, action, locations);
        break;
    case HxMdiEditorAction::CopyPresets:
        editor->copy();
        break;
    case HxMdiEditorAction::PasteReplace:
        editor->paste();
        break;
    case HxMdiEditorAction::PasteInsert:
        editor->pasteInsert();
        break;
    case HxMdiEditorAction::ExportPresets:
        if (auto* device = dynamic_cast<HxMdiEditor*>(editor)) {
            exportPresets(device, locations);
        }
        break;
    case HxMdiEditorAction::SaveChangedPresets: {
        const QModelIndex added = m_treeModel->addAutoSave(locations.presets);
        if (!added.isValid()) {
            keepAutoSaveOutsideTree(locations.presets);
            break;
        }
        // The editor is closing: the user learns where its unwritten edits went.
        const auto* device = dynamic_cast<HxMdiEditor*>(editor);
        const QString pedal =
            device ? tr("%1 %2").arg(device->deviceName(), device->esnString()) : tr("An editor");
        const QString where = tr("%1: unwritten edits kept in the collection \"%2\" (row %3 of "
                                 "Preset Collections)")
                                  .arg(pedal, m_treeModel->data(added).toString())
                                  .arg(added.row() + 1);
        statusBar()->showMessage(where);
        // At once: the editor's changes are nowhere else.
        savePresetCollection();
        break;
    }
    default:
        break;
    }
}

void MdiMainWindow::renameSelectedPresets(HxMdiEditorBase* editor, HxMdiEditorAction action,
                                          const HxPresetDataLocations& locations)
{
    const bool suffix = action == HxMdiEditorAction::SuffixNames;
    // The name is asked in a dialog of its own, in which the editor may close.
    const QPointer<QWidget> owner(editor->owner());
    const QString deviceName = editor->presetDescription().productName;
    bool accepted = false;
    const QString text =
        suffix ? QInputDialog::getText(this, tr("Suffix Names of Selected Presets"), tr("Suffix:"),
                                       QLineEdit::Normal, QStringLiteral("A"), &accepted)
               : QInputDialog::getText(this, tr("Sequence Naming"), tr("Base Name:"),
                                       QLineEdit::Normal, QStringLiteral("RETRO_GIG"), &accepted);
    if (!accepted || closedMeanwhile(owner, tr("Rename"), deviceName)) {
        return;
    }
    const HxPresetDescription desc = editor->presetDescription();
    HxPresetDataLocations changed;
    for (int i = 0; i < locations.presets.size(); ++i) {
        const HxMidiData& preset = locations.presets.at(i);
        const QString wanted =
            suffix ? desc.presetName(preset) + QLatin1Char(' ') + text : text + QString::number(i);
        const QString name = normalizePresetName(desc, wanted);
        if (name != wanted) {
            qCWarning(hxlib_errors).noquote()
                << "New preset name modified due to invalid format. was:" << wanted
                << "is:" << name;
        }
        const HxMidiData renamed = desc.renamePreset(preset, name);
        if (renamed.size() == 0) {
            qCWarning(hxlib_errors) << "Failed to update preset name";
            continue;
        }
        changed.presets.append(renamed);
        changed.indexes.append(locations.indexes.value(i));
    }
    if (!changed.presets.isEmpty()) {
        editor->changePresets(changed);
    }
}
