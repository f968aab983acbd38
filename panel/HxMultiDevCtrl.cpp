/*
 * Keeps the front panels of the connected pedals on one graphics scene and decides which window is
 * active. createDevice builds a panel from a MIDI identity and wires its signals to this class;
 * addDevice then records it in a creation-order list and in a rotation that setActiveItem
 * reorders. Next, previous, selection changes and user edits lead to setActiveItem, which moves
 * active panel, selection and stacking together while the scene's signals are blocked. Closing
 * goes through removeDevice, which clears the lists before it hands window and device to
 * deleteLater.
 */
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
    : QObject(parent), m_view(view), m_scene(scene),
      m_indexAnimation(new QPropertyAnimation(this, "index", this))
{
    // The animation finds the index property by name and writes it through setIndex, so renaming
    // the Q_PROPERTY means changing the string in the initializer as well.
    m_indexAnimation->setDuration(400);
    m_indexAnimation->setEasingCurve(QEasingCurve::InOutSine);
    readSnapshots();
    if (m_scene) {
        connect(m_scene, &QGraphicsScene::selectionChanged, this,
                &HxMultiDevCtrl::on_SelectionChanged);
    }
}

// The windows still open close with their manager; a scene that went first
// has taken them already.
HxMultiDevCtrl::~HxMultiDevCtrl()
{
    // Cut off first, because deleting a selected window below can change the selection, which
    // would call on_SelectionChanged in the middle of the teardown.
    if (m_scene) {
        disconnect(m_scene, nullptr, this, nullptr);
    }
    for (const Entry& e : m_entries) {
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
    // Packs the low byte of the family code into bits 16 to 23 and the low byte of the member code
    // into bits 0 to 7. Family 0x0123 and member 0x0104 give 0x230004.
    const HxFidPid_t fidPid =
        ((HxFidPid_t(id.familyCode()) << 16) & 0xFFFFFF) | (HxFidPid_t(id.memberCode()) & 0xFF);
    const HxFrontPanelFactory factory = frontPanelFactory(fidPid);
    // An identity without a factory ends here, before anything is preloaded or connected, so a
    // null result leaves the lists unchanged.
    if (!factory || !m_scene) {
        return nullptr;
    }
    if (m_preloader) {
        m_preloader->preload(frontPanelShownImages(fidPid));
    }
    HxMultiDev* dev = factory(m_scene, name, connection.deviceName(), this);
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
    // Signal to signal: the request is only passed on as this manager's own closeMe, and the
    // window stays until a close method is called.
    connect(dev, &HxMultiDev::closeMe, this, &HxMultiDevCtrl::closeMe);
    return dev;
}

void HxMultiDevCtrl::setPreloader(HxBackgroundAssertLoader* preloader)
{
    m_preloader = preloader;
}

void HxMultiDevCtrl::addDevice(HxMultiDev* device)
{
    // QMutex is not recursive by default, so the helpers called while it is held, deviceForItem
    // here and dropDeadEntries in removeDevice, must not lock it themselves.
    QMutexLocker locker(&m_mutex);
    if (!device || deviceForItem(device->window()) == device) {
        return;
    }
    m_entries.append({device, device->window()});
    m_rotation.append(device->window());
}

void HxMultiDevCtrl::dropDeadEntries()
{
    // Either half gone makes the pair useless. The focus history is not pruned here, which is why
    // focusLastActive tests the pointer it takes.
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [](const Entry& e) { return !e.device || !e.window; }),
                    m_entries.end());
    m_rotation.removeAll(QPointer<HxDevItem>());
    m_rotation.erase(std::remove_if(m_rotation.begin(), m_rotation.end(),
                                    [](const QPointer<HxDevItem>& w) { return w.isNull(); }),
                     m_rotation.end());
}

QList<HxMultiDev*> HxMultiDevCtrl::devices() const
{
    QList<HxMultiDev*> list;
    for (const Entry& e : m_entries) {
        if (e.device && e.window) {
            list.append(e.device);
        }
    }
    return list;
}

QList<HxDevItem*> HxMultiDevCtrl::rotation() const
{
    QList<HxDevItem*> list;
    for (const QPointer<HxDevItem>& w : m_rotation) {
        if (w) {
            list.append(w);
        }
    }
    return list;
}

// Matches the window itself by address and does not climb from a child item to its window, so a
// control inside a panel yields null. Callers also use it to test whether a window is still
// managed.
HxMultiDev* HxMultiDevCtrl::deviceForItem(const QGraphicsItem* item) const
{
    if (!item) {
        return nullptr;
    }
    for (const Entry& e : m_entries) {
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
        QMutexLocker locker(&m_mutex);
        m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                       [device](const Entry& e) { return e.device == device; }),
                        m_entries.end());
        m_rotation.removeAll(QPointer<HxDevItem>(window));
        m_focusHistory.removeAll(QPointer<HxDevItem>(window));
        dropDeadEntries();
    }
    // Has to come before the window is reparented and deleted, so that no glide moves it and the
    // end of an arrangement does not write its position.
    stopAnimationsOf(window);
    if (m_maximizeTarget == window) {
        m_maximizeTarget = nullptr;
    }
    if (m_activityItem == window) {
        m_activityItem = nullptr;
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
    // No current window counts as well, so that closing one pedal leaves another as current
    // whenever any remain.
    const bool wasCurrent = m_currentItem == window || !m_currentItem;
    if (wasCurrent && !m_entries.isEmpty() && !m_closingAll) {
        m_currentItem = m_entries.first().window;
        arrange(alignLast);
        // Set after arrange, because arrange clears m_maximizeTarget. The maximised layout may
        // also have replaced m_currentItem with the window it really enlarged.
        if (m_mode == alignMaximise) {
            m_maximizeTarget = m_currentItem;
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
    HxMultiDev* dev = m_scene ? deviceForItem(m_scene->activePanel()) : nullptr;
    if (!dev) {
        return QString();
    }
    // Built before the removal, while the device is certain to be listed and its descriptor
    // readable.
    const QString key = devMapKey(dev);
    removeDevice(dev);
    // removeDevice may have made the first window current for the layout, but only setActiveItem
    // makes it the scene's active panel and reports it.
    if (!m_entries.isEmpty() && !m_closingAll) {
        setActiveItem(m_entries.first().window);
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
    // Locked only after the loop, since removeDevice takes the same mutex for each window. The
    // clearing then also drops entries that devices() skipped because half of them was gone.
    QMutexLocker locker(&m_mutex);
    m_entries.clear();
    m_rotation.clear();
    m_focusHistory.clear();
    m_currentItem = nullptr;
    // The pedals found by the next scan close one by one again.
    m_closingAll = false;
}

HxDevItem* HxMultiDevCtrl::nextWindow()
{
    dropDeadEntries();
    if (m_rotation.isEmpty()) {
        return nullptr;
    }
    if (m_rotation.size() > 1) {
        // Rotation A, B, C becomes B, C, A and B is returned. A single window is returned as it
        // is.
        m_rotation.append(m_rotation.takeFirst());
    }
    return m_rotation.first();
}

HxDevItem* HxMultiDevCtrl::previousWindow()
{
    dropDeadEntries();
    if (m_rotation.isEmpty()) {
        // An empty rotation is rebuilt from the entries in creation order before it is turned.
        for (const Entry& e : m_entries) {
            m_rotation.append(e.window);
        }
    }
    if (m_rotation.isEmpty()) {
        return nullptr;
    }
    if (m_rotation.size() > 1) {
        // The reverse of nextWindow: A, B, C becomes C, A, B and C is returned.
        m_rotation.prepend(m_rotation.takeLast());
    }
    return m_rotation.first();
}

void HxMultiDevCtrl::moveToFront(HxDevItem* item)
{
    const int at = m_rotation.indexOf(QPointer<HxDevItem>(item));
    // Index 0 is already the head and -1 is not listed, so neither moves. After nextWindow or
    // previousWindow the window is the head, which keeps the cyclic order intact when
    // setActiveItem calls this.
    if (at > 0) {
        m_rotation.move(at, 0);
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
        m_currentItem = window;
        setActiveItem(window);
        if (m_mode == alignMaximise) {
            m_maximizeTarget = window;
            later(100, &HxMultiDevCtrl::on_maximizeItem);
        }
    }
    // The focus layout depends on which window has the focus, so it is computed anew after each
    // switch; arrange returns at once when there are no windows.
    if (m_mode == alignFocus) {
        arrange(alignFocus);
    }
}

// Expects moveToFront to have run, since the stacking follows the rotation. It deselects the other
// windows, so its caller keeps the scene's signals blocked.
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
        // With three windows the head gets 3 and the others 2 and 1, so the window visited longest
        // ago tends to lie lowest.
        order.at(i)->setZValue(order.size() - i);
    }
}

void HxMultiDevCtrl::setActiveItem(HxDevItem* item)
{
    dropDeadEntries();
    if (!m_scene || m_rotation.isEmpty() || !item || !deviceForItem(item)) {
        return;
    }
    // Already the active panel: only the bookkeeping is brought up to date, with no restacking and
    // no signal.
    if (m_scene->activePanel() == item) {
        m_selectedItem = m_currentItem = item;
        return;
    }
    // The selection changes below would otherwise call on_SelectionChanged, which calls back into
    // this method. The earlier state is put back afterwards in case the signals were already
    // blocked.
    const bool blocked = m_scene->blockSignals(true);
    m_scene->setActivePanel(item);
    item->setSelected(true);
    m_previousSelected = m_selectedItem;
    m_selectedItem = item;
    moveToFront(item);
    m_currentItem = item;
    bringToFront(item);
    m_scene->blockSignals(blocked);
    // on_SelectionChanged emits the signal itself when it ends, so a change that came from there
    // is reported once.
    if (!m_inSelection) {
        emit activeItemChanged(deviceForItem(item));
    }
}

// Not a plain query: it makes the head of the rotation the active window. activeDevice only reads
// the scene.
HxMultiDev* HxMultiDevCtrl::currentDevice()
{
    dropDeadEntries();
    if (m_rotation.isEmpty()) {
        return nullptr;
    }
    HxDevItem* head = m_rotation.first();
    setActiveItem(head);
    return deviceForItem(head);
}

HxMultiDev* HxMultiDevCtrl::activeDevice() const
{
    return m_scene ? deviceForItem(m_scene->activePanel()) : nullptr;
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
    // With no active window the previous one is remembered instead, and asking for it turns the
    // rotation.
    HxDevItem* item = active ? active->window() : previousWindow();
    if (item) {
        m_focusHistory.append(item);
    }
}

void HxMultiDevCtrl::focusLastActive()
{
    if (m_focusHistory.isEmpty()) {
        return;
    }
    // The newest entry is used up even if its window is gone; in that case nothing is activated.
    const QPointer<HxDevItem> item = m_focusHistory.takeLast();
    if (item) {
        setActiveItem(item);
    }
}

void HxMultiDevCtrl::setDevFocus(HxMultiDev* dev)
{
    HxDevItem* window = dev ? dev->window() : nullptr;
    if (!m_currentItem || !window || m_currentItem == window || !deviceForItem(window)) {
        return;
    }
    m_currentItem->update();
    if (m_scene) {
        m_scene->setActivePanel(nullptr);
    }
    m_currentItem = window;
    // The scene's signals are not blocked here, so a real change of selection runs
    // on_SelectionChanged, which may activate the window through setActiveItem.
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
    // Outside a signal delivery sender() is null, and the slot then returns without effect.
    auto* dev = qobject_cast<HxMultiDev*>(sender());
    HxDevItem* window = dev ? dev->window() : nullptr;
    if (!window) {
        return;
    }
    // Only the user's own turn of a control makes its window the active one.
    if (window != m_currentItem && !dev->isApplyingModelValue()) {
        setActiveItem(window);
    }
    window->update();
}

void HxMultiDevCtrl::on_SelectionChanged()
{
    if (!m_scene) {
        return;
    }
    qCDebug(hxlib_dbg) << "on_Selection";
    m_previousSelected = m_selectedItem;
    m_inSelection = true;
    HxMultiDev* reported = nullptr;
    const QList<QGraphicsItem*> selected = m_scene->selectedItems();
    if (selected.isEmpty()) {
        if (HxMultiDev* dev = deviceForItem(m_scene->activePanel())) {
            qCDebug(hxlib_dbg).noquote() << " deactivate" << dev->descriptor().deviceName;
            m_scene->setActivePanel(nullptr);
        }
        m_selectedItem = nullptr;
        m_currentItem = nullptr;
    } else if (HxMultiDev* dev = deviceForItem(selected.first())) {
        m_selectedItem = dev->window();
        setActiveItem(dev->window());
        reported = dev;
    }
    // Null is reported both when the selection was emptied and when its first item is not a
    // managed window.
    emit activeItemChanged(reported);
    m_inSelection = false;
}
