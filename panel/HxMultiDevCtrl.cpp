#include "panel/HxMultiDevCtrl.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxBackgroundAssertLoader.h"
#include "panel/HxDevItem.h"
#include "panel/HxFrontPanelBuilder.h"
#include "panel/HxFrontPanelFactories.h"
#include "panel/HxMultiDev.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMutexLocker>
#include <QPropertyAnimation>
#include <QTimer>

HxMultiDevCtrl::HxMultiDevCtrl(QGraphicsView* view, QGraphicsScene* scene, QObject* parent)
    : QObject(parent), view_(view), scene_(scene),
      indexAnimation_(new QPropertyAnimation(this, "index", this))
{
    indexAnimation_->setDuration(400);
    indexAnimation_->setEasingCurve(QEasingCurve::InOutSine);
    readSnapshots();
    if (scene_) {
        connect(scene_, &QGraphicsScene::selectionChanged, this,
                &HxMultiDevCtrl::on_SelectionChanged);
    }
}

// The windows still open close with their manager; a scene that went first
// has taken them already.
HxMultiDevCtrl::~HxMultiDevCtrl()
{
    if (scene_) {
        disconnect(scene_, nullptr, this, nullptr);
    }
    for (const Entry& e : entries_) {
        delete e.window.data();
    }
}

QString HxMultiDevCtrl::devMapKey(const HxMultiDev* device)
{
    return device ? device->descriptor().name + device->descriptor().deviceName : QString();
}

HxMultiDev* HxMultiDevCtrl::createDevice(const HxDeviceConnection& connection, const QString& name)
{
    const HxMidiIdentity& id = connection.midiIdentity();
    const HxFidPid_t fidPid =
        ((HxFidPid_t(id.familyCode()) << 16) & 0xFFFFFF) | (HxFidPid_t(id.memberCode()) & 0xFF);
    const HxFrontPanelFactory factory = frontPanelFactory(fidPid);
    if (!factory || !scene_) {
        return nullptr;
    }
    if (preloader_) {
        preloader_->preload(frontPanelShownImages(fidPid));
    }
    HxMultiDev* dev = factory(scene_, name, connection.deviceName(), this);
    if (!dev) {
        return nullptr;
    }
    dev->setPresetDescription(connection.presetDescription());
    connect(dev, &HxMultiDev::statMessage, this, &HxMultiDevCtrl::statMessage);
    connect(dev, &HxMultiDev::activateMe, this, &HxMultiDevCtrl::on_activateMe);
    connect(dev, &HxIFrontPanel::newControlValue, this, &HxMultiDevCtrl::on_valueChanged);
    connect(dev, &HxMultiDev::panelExpansionChanged, this, &HxMultiDevCtrl::on_devExpansionChanged);
    connect(dev, &HxMultiDev::requestMaximize, this, &HxMultiDevCtrl::on_devWantsToMaximize);
    addDevice(dev);
    connect(dev, &HxMultiDev::closeMe, this, &HxMultiDevCtrl::closeMe);
    return dev;
}

void HxMultiDevCtrl::setPreloader(HxBackgroundAssertLoader* preloader)
{
    preloader_ = preloader;
}

void HxMultiDevCtrl::addDevice(HxMultiDev* device)
{
    QMutexLocker locker(&mutex_);
    if (!device || deviceForItem(device->window()) == device) {
        return;
    }
    entries_.append({device, device->window()});
    rotation_.append(device->window());
}

void HxMultiDevCtrl::dropDeadEntries()
{
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                  [](const Entry& e) { return !e.device || !e.window; }),
                   entries_.end());
    rotation_.removeAll(QPointer<HxDevItem>());
    rotation_.erase(std::remove_if(rotation_.begin(), rotation_.end(),
                                   [](const QPointer<HxDevItem>& w) { return w.isNull(); }),
                    rotation_.end());
}

QList<HxMultiDev*> HxMultiDevCtrl::devices() const
{
    QList<HxMultiDev*> list;
    for (const Entry& e : entries_) {
        if (e.device && e.window) {
            list.append(e.device);
        }
    }
    return list;
}

QList<HxDevItem*> HxMultiDevCtrl::rotation() const
{
    QList<HxDevItem*> list;
    for (const QPointer<HxDevItem>& w : rotation_) {
        if (w) {
            list.append(w);
        }
    }
    return list;
}

HxMultiDev* HxMultiDevCtrl::deviceForItem(const QGraphicsItem* item) const
{
    if (!item) {
        return nullptr;
    }
    for (const Entry& e : entries_) {
        if (e.window && e.window.data() == item) {
            return e.device;
        }
    }
    return nullptr;
}

// Removed from the lists and taken out of the scene at once, then deleted
// through the event loop, since the close may come from the window's own
// event; until then the window is this manager's, and a model that still
// talks to the device writes to a window no one sees.
void HxMultiDevCtrl::removeDevice(HxMultiDev* device)
{
    HxDevItem* window = device ? device->window() : nullptr;
    {
        QMutexLocker locker(&mutex_);
        entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                      [device](const Entry& e) { return e.device == device; }),
                       entries_.end());
        rotation_.removeAll(QPointer<HxDevItem>(window));
        focusHistory_.removeAll(QPointer<HxDevItem>(window));
        dropDeadEntries();
    }
    stopAnimationsOf(window);
    if (maximizeTarget_ == window) {
        maximizeTarget_ = nullptr;
    }
    if (activityItem_ == window) {
        activityItem_ = nullptr;
    }
    if (window) {
        if (QGraphicsScene* scene = window->scene()) {
            scene->removeItem(window);
        }
        window->setParent(this);
        window->deleteLater();
    }
    if (device) {
        device->deleteLater();
    }
    const bool wasCurrent = currentItem_ == window || !currentItem_;
    if (wasCurrent && !entries_.isEmpty() && !closingAll_) {
        currentItem_ = entries_.first().window;
        arrange(alignLast);
        if (mode_ == alignMaximise) {
            maximizeTarget_ = currentItem_;
        }
    }
}

bool HxMultiDevCtrl::closeDevice(HxMultiDev* device)
{
    if (!device) {
        return false;
    }
    removeDevice(device);
    return true;
}

QString HxMultiDevCtrl::closeActiveSubWindow()
{
    HxMultiDev* dev = scene_ ? deviceForItem(scene_->activePanel()) : nullptr;
    if (!dev) {
        return QString();
    }
    const QString key = devMapKey(dev);
    removeDevice(dev);
    if (!entries_.isEmpty() && !closingAll_) {
        setActiveItem(entries_.first().window);
    }
    return key;
}

// Walks a copy: removing changes the lists.
void HxMultiDevCtrl::closeAllSubWindows()
{
    const QList<HxMultiDev*> all = devices();
    for (HxMultiDev* dev : all) {
        removeDevice(dev);
    }
    QMutexLocker locker(&mutex_);
    entries_.clear();
    rotation_.clear();
    focusHistory_.clear();
    currentItem_ = nullptr;
    // The pedals found by the next scan close one by one again.
    closingAll_ = false;
}

HxDevItem* HxMultiDevCtrl::nextWindow()
{
    dropDeadEntries();
    if (rotation_.isEmpty()) {
        return nullptr;
    }
    if (rotation_.size() > 1) {
        rotation_.append(rotation_.takeFirst());
    }
    return rotation_.first();
}

HxDevItem* HxMultiDevCtrl::previousWindow()
{
    dropDeadEntries();
    if (rotation_.isEmpty()) {
        for (const Entry& e : entries_) {
            rotation_.append(e.window);
        }
    }
    if (rotation_.isEmpty()) {
        return nullptr;
    }
    if (rotation_.size() > 1) {
        rotation_.prepend(rotation_.takeLast());
    }
    return rotation_.first();
}

void HxMultiDevCtrl::moveToFront(HxDevItem* item)
{
    const int at = rotation_.indexOf(QPointer<HxDevItem>(item));
    if (at > 0) {
        rotation_.move(at, 0);
    }
}

void HxMultiDevCtrl::activateNextSubWindow()
{
    activateWindow(nextWindow());
}

void HxMultiDevCtrl::activatePreviousSubWindow()
{
    activateWindow(previousWindow());
}

void HxMultiDevCtrl::activateWindow(HxDevItem* window)
{
    if (window) {
        currentItem_ = window;
        setActiveItem(window);
        if (mode_ == alignMaximise) {
            maximizeTarget_ = window;
            later(100, &HxMultiDevCtrl::on_maximizeItem);
        }
    }
    if (mode_ == alignFocus) {
        arrange(alignFocus);
    }
}

void HxMultiDevCtrl::bringToFront(HxDevItem* item)
{
    const QList<HxDevItem*> order = rotation();
    for (HxDevItem* w : order) {
        if (w != item) {
            w->stackBefore(item);
            w->update();
            w->clearFocus();
            w->setSelected(false);
        }
    }
    for (int i = 0; i < order.size(); ++i) {
        order.at(i)->setZValue(order.size() - i);
    }
}

void HxMultiDevCtrl::setActiveItem(HxDevItem* item)
{
    dropDeadEntries();
    if (!scene_ || rotation_.isEmpty() || !item || !deviceForItem(item)) {
        return;
    }
    if (scene_->activePanel() == item) {
        selectedItem_ = currentItem_ = item;
        return;
    }
    const bool blocked = scene_->blockSignals(true);
    scene_->setActivePanel(item);
    item->setSelected(true);
    previousSelected_ = selectedItem_;
    selectedItem_ = item;
    moveToFront(item);
    currentItem_ = item;
    bringToFront(item);
    scene_->blockSignals(blocked);
    if (!inSelection_) {
        emit activeItemChanged(deviceForItem(item));
    }
}

HxMultiDev* HxMultiDevCtrl::currentDevice()
{
    dropDeadEntries();
    if (rotation_.isEmpty()) {
        return nullptr;
    }
    HxDevItem* head = rotation_.first();
    setActiveItem(head);
    return deviceForItem(head);
}

HxMultiDev* HxMultiDevCtrl::activeDevice() const
{
    return scene_ ? deviceForItem(scene_->activePanel()) : nullptr;
}

void HxMultiDevCtrl::focusDevice(HxMultiDev* device)
{
    if (device) {
        setActiveItem(device->window());
    }
}

void HxMultiDevCtrl::pushFocusHistory()
{
    HxMultiDev* active = activeDevice();
    HxDevItem* item = active ? active->window() : previousWindow();
    if (item) {
        focusHistory_.append(item);
    }
}

void HxMultiDevCtrl::focusLastActive()
{
    if (focusHistory_.isEmpty()) {
        return;
    }
    const QPointer<HxDevItem> item = focusHistory_.takeLast();
    if (item) {
        setActiveItem(item);
    }
}

void HxMultiDevCtrl::setDevFocus(HxMultiDev* dev)
{
    HxDevItem* window = dev ? dev->window() : nullptr;
    if (!currentItem_ || !window || currentItem_ == window || !deviceForItem(window)) {
        return;
    }
    currentItem_->update();
    if (scene_) {
        scene_->setActivePanel(nullptr);
    }
    currentItem_ = window;
    window->setSelected(true);
    window->setFocus(Qt::OtherFocusReason);
}

void HxMultiDevCtrl::handleKey(int key)
{
    HxMultiDev* dev = activeDevice();
    if (dev && key == Qt::Key_Space) {
        dev->toggelExpandedGUI();
    }
}

void HxMultiDevCtrl::on_activateMe(HxDevItem* item)
{
    setActiveItem(item);
}

void HxMultiDevCtrl::on_valueChanged(HxCtrlValue&)
{
    auto* dev = qobject_cast<HxMultiDev*>(sender());
    HxDevItem* window = dev ? dev->window() : nullptr;
    if (!window) {
        return;
    }
    // Only the user's own turn of a control makes its window the active one.
    if (window != currentItem_ && !dev->isApplyingModelValue()) {
        setActiveItem(window);
    }
    window->update();
}

void HxMultiDevCtrl::on_SelectionChanged()
{
    if (!scene_) {
        return;
    }
    qCDebug(hxlib_dbg) << "on_Selection";
    previousSelected_ = selectedItem_;
    inSelection_ = true;
    HxMultiDev* reported = nullptr;
    const QList<QGraphicsItem*> selected = scene_->selectedItems();
    if (selected.isEmpty()) {
        if (HxMultiDev* dev = deviceForItem(scene_->activePanel())) {
            qCDebug(hxlib_dbg).noquote() << " deactivate" << dev->descriptor().deviceName;
            scene_->setActivePanel(nullptr);
        }
        selectedItem_ = nullptr;
        currentItem_ = nullptr;
    } else if (HxMultiDev* dev = deviceForItem(selected.first())) {
        selectedItem_ = dev->window();
        setActiveItem(dev->window());
        reported = dev;
    }
    emit activeItemChanged(reported);
    inSelection_ = false;
}
