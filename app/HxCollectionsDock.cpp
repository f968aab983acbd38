// The "Preset Collections" dock: the collection tree, its collection and
// project files, and new collections.
#include "app/HxCollectionsDock.h"

#include "app/HUD.h"
#include "app/HxDataFolders.h"
#include "app/HxDockWidget.h"
#include "app/HxLastPathSetting.h"
#include "app/HxStartupWorkers.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxMdiEditorBase.h"
#include "cmn/qt/qcmn/HxProjTreeModel.h"
#include "cmn/qt/qcmn/HxProjTreeView.h"
#include "cmn/qt/qcmn/HxSzWidget.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QMainWindow>
#include <QMessageBox>
#include <QSaveFile>
#include <QSettings>
#include <QTimer>
#include <QUndoGroup>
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

// Any thread: the default collection copied to the path when no file is
// there, then the file read.
HxCollectionRead readCollectionFile(const QString& path)
{
    if (!QFile::exists(path)) {
        // Whole or not at all: a copy cut short would be refused at every start.
        QFile resource(defaultCollection);
        // QSaveFile writes to a temporary file and puts it under the real name at commit. When the
        // write is short, commit is not reached and the destructor drops the temporary file, so
        // the path stays free for a new try at the next start.
        QSaveFile target(path);
        if (resource.open(QIODevice::ReadOnly) && target.open(QIODevice::WriteOnly)) {
            const QByteArray bytes = resource.readAll();
            if (target.write(bytes) != bytes.size() || !target.commit()) {
                qCWarning(hxlib_errors).noquote()
                    << "Default collection not copied to" << path << target.errorString();
            }
        }
    }
    return HxCollectionRead::of(path);
}

void fitColumns(QTreeView* tree)
{
    tree->resizeColumnToContents(0);
    tree->resizeColumnToContents(1);
}

} // namespace

// The host is kept as a reference, so it must outlive this object.
HxCollectionsDock::HxCollectionsDock(HxCollectionsDockHost& host, QMainWindow* window,
                                     QUndoGroup* undoGroup)
    : m_host(host), m_window(window)
{
    build(undoGroup);
}

// Creates the view before the model, which takes its font metrics from it, and connects their
// signals once both exist. The collection itself is not read here: it comes in later through load,
// so the window can be built while a worker reads the file.
void HxCollectionsDock::build(QUndoGroup* undoGroup)
{
    m_dock = new HxDockWidget(QStringLiteral("Preset Collections"), m_window);
    HxDockWidget::setDockTitleBar(m_dock, QStringLiteral("Preset Collections"));
    m_dock->setObjectName(QStringLiteral("presetCollectionDoc"));
    m_dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    m_dock->setFeatures(QDockWidget::DockWidgetClosable);
    m_window->addDockWidget(Qt::LeftDockWidgetArea, m_dock);
    connect(m_dock, &QDockWidget::topLevelChanged, this, &HxCollectionsDock::resizeDock);

    // Made in the dock: contents made apart are styled again as they move in.
    m_contents = new HxSzWidget(m_dock, Qt::SubWindow);
    m_contents->setObjectName(QStringLiteral("PresetCollectionDockWidgetContents"));
    m_contents->minimumSizeHintValue = QSize(200, 200);
    m_contents->sizeHintValue = QSize(300, 700);
    m_contents->setMaximumWidth(500);
    auto* layout = new QVBoxLayout(m_contents);
    layout->setObjectName(QStringLiteral("vboxLayout1"));
    layout->setSpacing(4);
    layout->setContentsMargins(0, 0, 0, 0);

    m_treeView = new HxProjTreeView(m_contents);
    m_treeView->setMaximumWidth(500);
    m_treeView->setUniformRowHeights(true);
    m_treeView->setDragDropMode(QAbstractItemView::DragDrop);
    m_treeView->setMouseTracking(true);
    m_treeView->setAlternatingRowColors(false);
    m_treeView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(m_treeView, 1);
    m_dock->setWidget(m_contents);
    m_dock->show();

    m_treeModel = new HxProjTreeModel(
        {QStringLiteral("Preset Collection"), QStringLiteral("Details")}, QString(), m_window);
    m_treeModel->setFontMetrics(m_treeView->fontMetrics());
    m_treeView->setModel(m_treeModel);

    connect(m_treeView, &QAbstractItemView::entered, m_treeModel,
            &HxProjTreeModel::viewportEntered);
    // Edit > Undo reaches the tree's own steps while it has the focus.
    undoGroup->addStack(m_treeView->undoStack());

    // Every change is on disk soon after, so a crash costs at most that delay.
    m_saveTimer = new QTimer(this);
    m_saveTimer->setSingleShot(true);
    connect(m_saveTimer, &QTimer::timeout, this, &HxCollectionsDock::savePresetCollection);
    connect(m_treeModel, &HxProjTreeModel::changed, this,
            &HxCollectionsDock::scheduleCollectionSave);
    connect(m_treeModel, &HxProjTreeModel::editRefused, this,
            &HxCollectionsDock::collectionMessage);
    // Three notes show as the first one followed by "(and 2 more, see the log)". The list must not
    // be empty, since first() is read in either case.
    connect(m_treeModel, &HxProjTreeModel::dropNotice, this, [this](const QStringList& notes) {
        collectionMessage(
            notes.size() == 1
                ? notes.first()
                : tr("%1 (and %2 more, see the log)").arg(notes.first()).arg(notes.size() - 1));
    });
}

std::shared_ptr<HxCollectionsDock::Reading> HxCollectionsDock::startReading()
{
    // The path is looked up on the calling thread and copied into the job, so the worker does not
    // read the setting. The caller and the job share ownership of the Reading, so it lives as long
    // as either still holds it.
    const QString path = HxLastPathSetting(collectionsItem, collectionExtension).value();
    auto reading = std::make_shared<Reading>([path] { return readCollectionFile(path); });
    HxStartupWorkers::post([reading] { reading->run(); });
    return reading;
}

// Hands the finished read to the model, reports problems and then sets up the columns. A failed
// load is logged without a message box, and the view is set up all the same. Call it once: a
// further call would connect the expanded and collapsed signals again.
void HxCollectionsDock::load(HxCollectionRead read)
{
    const QString path = read.path;
    if (m_treeModel->loadProject(std::move(read))) {
        reportCollectionLoad();
    } else {
        qCWarning(hxlib_errors).noquote()
            << "Preset collections not loaded:" << path << m_treeModel->lastError();
    }

    const auto fitSoon = [this] {
        QTimer::singleShot(1, m_treeView, [this] { fitColumns(m_treeView); });
    };
    connect(m_treeView, &QTreeView::expanded, this, fitSoon);
    connect(m_treeView, &QTreeView::collapsed, this, fitSoon);
    m_treeView->header()->setSectionResizeMode(0, QHeaderView::Interactive);
    fitColumns(m_treeView);
    m_treeView->collapseAll();
}

// Called after a successful load, both at start and when another file is opened. Several warnings
// go into one notice, separated by blank lines, so the user closes one box for them rather than a
// row of boxes.
void HxCollectionsDock::reportCollectionLoad()
{
    const QStringList warnings = m_treeModel->loadWarnings();
    if (!warnings.isEmpty()) {
        showCollectionNotice(warnings.join(QStringLiteral("\n\n")));
    }
    warnIfCollectionsNearABound();
}

void HxCollectionsDock::scheduleCollectionSave()
{
    // Not restarted by later changes: a run of them is saved one delay after the first.
    if (m_saveTimer && !m_saveTimer->isActive()) {
        // Restarting a running timer would let a steady stream of changes put the save off without
        // end; this way the wait is at most one delay.
        m_saveTimer->start(m_saveDelayMs);
    }
}

void HxCollectionsDock::warnIfCollectionsNearABound()
{
    const double share = HxCollectionFile::boundShare(m_treeModel->usage());
    // Once the flag is set the check does nothing, so a tree that stays above the limit does not
    // raise a new box after each automatic save.
    if (m_boundWarned || share < collectionWarningShare) {
        return;
    }
    m_boundWarned = true;
    showCollectionNotice(
        tr("The preset collections take %1% of what a collection file may hold. Remove the "
           "collections you no longer need, old Auto Save collections first: once it is full, "
           "new collections and presets are refused.")
            .arg(int(share * 100)));
}

void HxCollectionsDock::collectionMessage(const QString& text)
{
    m_host.showStatusMessage(text, 10000);
    if (m_host.hud()) {
        m_host.hud()->showMessage(text, 4000, 400);
    }
}

// The box is non-modal and deletes itself on close, so nothing waits for it and no pointer to it
// is kept. The text goes to the log as well, where it outlasts the box.
void HxCollectionsDock::showCollectionNotice(const QString& text)
{
    qCWarning(hxlib_errors).noquote() << text;
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Preset Collections"), text,
                                QMessageBox::Ok, m_window);
    box->setObjectName(QStringLiteral("collectionNotice"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    // From the event loop: at start-up the window is not shown yet.
    QTimer::singleShot(0, box, &QWidget::show);
}

// The fallback when the tree refuses an Auto Save: the presets' bytes are joined in order into one
// file in the user data folder. Success and failure both end in a notice, so the user learns
// either the path alone or the path and the error.
void HxCollectionsDock::keepAutoSaveOutsideTree(const HxMidiDataList_t& presets)
{
    // The time is written with dots because Windows does not allow colons in file names: Auto Save
    // 2017-03-14 09.30.05.syx.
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

void HxCollectionsDock::resizeDock(bool floating)
{
    // When floating, the contents keep their width and take half the tree's height, 700 becoming
    // 350; when docked, the hint is a fixed 200 x 700. updateGeometry tells the layout that the
    // hint has changed.
    if (floating) {
        QRect geometry = m_contents->geometry();
        geometry.setHeight(m_treeView->height() / 2);
        m_contents->sizeHintValue = geometry.size();
        m_contents->updateGeometry();
        m_dock->resize(geometry.size());
    } else {
        m_contents->sizeHintValue = QSize(200, 700);
        m_contents->updateGeometry();
    }
}

// True means the caller may replace the tree: nothing had changed, the user discarded the changes,
// or the save worked. Cancel, a closed box and a failed save give false, so the changes stay in
// the tree.
bool HxCollectionsDock::collectionChangesHandled(const QString& question)
{
    if (!m_treeModel || !m_treeModel->isModified()) {
        return true;
    }
    const QString path = HxLastPathSetting(collectionsItem, collectionExtension).value();
    const auto answer = QMessageBox::question(
        m_window, QStringLiteral("Preset Collections"), question,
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
    QMessageBox::warning(m_window, QStringLiteral("Preset Collections"),
                         tr("The preset collections could not be saved to %1:\n%2")
                             .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()));
    return false;
}

// Saves beside the collection file under a dated name, so the file that could not be written is
// left alone: sets.vlmcol gives sets-recovered-20170314-093005.vlmcol. completeBaseName drops just
// the last suffix. The result is empty when this save fails too.
QString HxCollectionsDock::saveRecoveryFile(const QString& collectionFile)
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

// Runs when the save timer fires and directly from keepAutoSave. The stop serves the second case:
// this save already includes the change the timer was waiting for. A failure is logged and not
// retried by itself; the next change starts the timer again.
void HxCollectionsDock::savePresetCollection()
{
    if (!m_treeModel) {
        return;
    }
    if (m_saveTimer) {
        m_saveTimer->stop();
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

void HxCollectionsDock::openPresetCollection()
{
    HxLastPathSetting item(collectionsItem, collectionExtension);
    const QString chosen =
        QFileDialog::getOpenFileName(m_window, tr("Open Preset Collection"), item.value(),
                                     tr("Preset Collection (*.%1)").arg(collectionExtension));
    if (!chosen.isEmpty()) {
        openCollectionFile(chosen);
    }
}

void HxCollectionsDock::openCollectionFile(const QString& chosen)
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
        // Stored after the load has succeeded, because the automatic saves write to the path in
        // this setting; a file that could not be opened must not become their target.
        item.setValue(path);
        m_treeView->collapseAll();
        reportCollectionLoad();
    } else {
        QMessageBox::warning(m_window, tr("Open Preset Collection"),
                             tr("%1 could not be opened:\n%2")
                                 .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()));
    }
}

void HxCollectionsDock::saveProjectAs()
{
    // Always the program's own project file in the user data folder, whatever
    // was saved before.
    const QString proposal = HxDataFolders::current().userData + QLatin1Char('/') +
                             projectItemName().toLower() + QLatin1Char('.') + projectExtension;
    const QString chosen =
        QFileDialog::getSaveFileName(m_window, tr("Save Projects As (*.vlmproj)"), proposal);
    if (!chosen.isEmpty()) {
        saveProjectTo(chosen);
    }
}

// The path is stored under the project item, not the collections item, so later automatic saves
// still go to the collection file rather than to this one.
void HxCollectionsDock::saveProjectTo(const QString& chosen)
{
    HxLastPathSetting item(projectItemName(), projectExtension, HxDataFolders::current().userData);
    const QString path = withExtension(chosen, projectExtension);
    if (m_treeModel->saveProject(path)) {
        item.setValue(path);
    } else {
        QMessageBox::warning(m_window, tr("Save Projects As"),
                             tr("%1 could not be saved:\n%2")
                                 .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()));
    }
}

// Returns the stored number and stores the next one: 0 on first use, then 1. The number lives in
// the settings, so counting goes on after a restart, and it is used up even if the collection is
// then refused.
int HxCollectionsDock::nextCounterValue()
{
    QSettings settings;
    const int value = settings.value(counterKey, 0).toInt();
    settings.setValue(counterKey, value + 1);
    return value;
}

// Byte 4 is read as the family and byte 5 as the product, while the constructor takes the product
// first. With 5 bytes or fewer both become 255 instead of being read past the end.
HxMidiData HxCollectionsDock::presetWithName(const HxMidiData& preset, const QString& name)
{
    const int family = preset.size() > 5 ? preset[4] : 255;
    const int product = preset.size() > 5 ? preset[5] : 255;
    return HxPresetDescription(product, family).renamePreset(preset, name);
}

// Gives the new collection's row, or -1 without a model; an invalid index also has row -1, so a
// refused collection looks the same to the caller.
int HxCollectionsDock::addCollection(const QString& name, const HxMidiDataList_t& presets)
{
    if (!m_treeModel) {
        return -1;
    }
    return m_treeModel->addCollection(name, presets, true).row();
}

void HxCollectionsDock::newCollectionOfProduct(int product)
{
    const HxMidiData preset =
        presetWithName(HxPresetDescription(product, 0x12).defaultPreset(), tr("New Preset"));
    addCollection(tr("New Collection"), {preset});
}

// Adds a row below the current one and fills its columns with a text. Without a current index
// row() is -1 and the parent is invalid, so the row goes in at 0 on the top level.
void HxCollectionsDock::insertRow()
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

void HxCollectionsDock::removeRow()
{
    const QModelIndex current = m_treeView->currentIndex();
    // Top-level rows and the first row under a parent are left in place.
    if (current.isValid() && current.row() > 0 && current.parent().isValid()) {
        m_treeModel->removeRows(current.row(), 1, current.parent());
    }
}

// True lets the window close. The save is tried even when the tree is unmodified, but a failure
// then loses nothing and still gives true.
bool HxCollectionsDock::savedForClose(bool closingOnSignal)
{
    if (!m_treeModel) {
        return true;
    }
    const QString path =
        HxLastPathSetting(collectionsItem, collectionExtension).value(QStringLiteral("."));
    if (m_treeModel->saveProject(path) || !m_treeModel->isModified()) {
        return true;
    }
    // On a signal no question is asked: the changes go to a recovery file, the log says where, and
    // closing goes ahead even if that file fails.
    if (closingOnSignal) {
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
        m_window, QStringLiteral("Preset Collections"),
        tr("The preset collections could not be saved to %1:\n%2\n\nClose and lose the changes?")
            .arg(QDir::toNativeSeparators(path), m_treeModel->lastError()),
        QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Cancel);
    return answer == QMessageBox::Discard;
}

void HxCollectionsDock::addCollectionFromEditor(const QString& name, HxMdiEditorBase* editor)
{
    if (!editor || !m_treeModel) {
        return;
    }
    showAdded(m_treeModel->addCollection(name, editor->presets(), true), false);
}

void HxCollectionsDock::createCollection(const HxMidiDataList_t& presets)
{
    showAdded(
        m_treeModel->addCollection(tr("Collection %1").arg(nextCounterValue()), presets, true),
        true);
}

// The order matters: collapsing comes first, as it would otherwise close the new collection again,
// and the scroll follows once the rows have their final places. The edit at the end lets the user
// type a name over the given one.
void HxCollectionsDock::showAdded(const QModelIndex& added, bool expand)
{
    m_treeView->setFocus();
    m_treeView->collapseAll();
    if (expand) {
        m_treeView->expand(added);
    }
    m_treeView->scrollTo(added);
    m_treeView->edit(added);
}

// Stores an editor's unwritten presets in the tree. An invalid index means the tree refused them;
// they then go to a separate file, with a notice in place of the status text and no save of the
// tree.
void HxCollectionsDock::keepAutoSave(const HxMidiDataList_t& presets, const QString& pedal)
{
    const QModelIndex added = m_treeModel->addAutoSave(presets);
    if (!added.isValid()) {
        keepAutoSaveOutsideTree(presets);
        return;
    }
    // The editor is closing: the user learns where its unwritten edits went.
    const QString where = tr("%1: unwritten edits kept in the collection \"%2\" (row %3 of "
                             "Preset Collections)")
                              .arg(pedal, m_treeModel->data(added).toString())
                              .arg(added.row() + 1);
    m_host.showStatusMessage(where, 0);
    // At once: the editor's changes are nowhere else.
    savePresetCollection();
}
