#pragma once

#include "devices/HxDevItemPointer.h"
#include "devices/HxDeviceConnection.h"
#include "panel/HxWindowSnapshotStore.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

struct HxCtrlValue;
class HxBackgroundAssertLoader;
class HxDevItem;
class HxMultiDev;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;
class QParallelAnimationGroup;
class QPropertyAnimation;

// Every pedal's front panel on the main window's one scene: creates and
// closes them, keeps which window is active and in what order they were
// visited, lays them out in the view and keeps ten snapshots of where they
// stood. Windows and devices are held through guarded pointers, and a
// closing window's animations stop with it, so a window closed while
// something else is pending is never touched again.
class HxMultiDevCtrl : public QObject
{
    Q_OBJECT
    // The carousel's turn, animated by cycleAlignment.
    Q_PROPERTY(double index READ index WRITE setIndex)

public:
    // Arrangement modes; any other number only fits the scene to the view.
    enum PositionAlignmentMode
    {
        alignRow = 0,      // one row of equal cells
        alignFocus = 3,    // one large window below up to two small ones
        alignMaximise = 4, // the current window over the whole view
        alignLast = 5      // the mode used last
    };

    HxMultiDevCtrl(QGraphicsView* view, QGraphicsScene* scene, QObject* parent = nullptr);
    ~HxMultiDevCtrl() override;

    // The pedal's front panel, owned by this manager; null for a pedal that
    // has none. With a preloader, the artwork it shows first is decoded on
    // the preloader's threads while the panel is built.
    HxMultiDev* createDevice(const HxDeviceConnection& connection, const QString& name);
    void setPreloader(HxBackgroundAssertLoader* preloader);
    void addDevice(HxMultiDev* device);
    QList<HxMultiDev*> devices() const;
    // Windows in rotation order; the head is the active one.
    QList<HxDevItem*> rotation() const;
    HxMultiDev* deviceForItem(const QGraphicsItem* item) const;
    HxMultiDev* currentDevice();
    HxMultiDev* activeDevice() const;
    void focusDevice(HxMultiDev* device);
    void setActiveItem(HxDevItem* item);
    void pushFocusHistory();
    void focusLastActive();
    // Until closeAllSubWindows ends, a closed window activates no other.
    void setClosingAll() { m_closingAll = true; }
    void handleKey(int key);
    static QString devMapKey(const HxMultiDev* device);

    // Lays the windows out in the view (see PositionAlignmentMode).
    void arrange(int mode);
    // Moves on to the next window of the rotation, then arranges; for an
    // arrangement chosen again in the mode it already set.
    void arrangeAroundActive(int mode);
    int arrangementMode() const { return m_mode; }
    void maximiseItem(HxDevItem* item);
    // The carousel (mode 0, turned by step) or arrangeAroundActive(mode).
    void cycleAlignment(int step, int mode);
    double index() const { return m_index; }
    void setIndex(double value);
    // Whether a window is still on its way somewhere.
    bool isAnimating() const;

    // Window snapshots 0 to 9, keyed by devMapKey, stored under
    // "WindowSnapshots" after every save.
    void saveSnapshot(int number);
    void restoreSnapshot(int number);
    const HxWindowSnapshotMap& captureSnapshot(int number);
    void writeSnapshots();
    // The snapshots stored by an earlier run; false, keeping those in
    // memory, when there are none or they are damaged.
    bool readSnapshots();
    // A short outline of rect on the scene.
    void flashSceneRect(const QRectF& rect);

public slots:
    bool closeDevice(HxMultiDev* device);
    QString closeActiveSubWindow();
    void closeAllSubWindows();
    void activateNextSubWindow();
    void activatePreviousSubWindow();
    void on_activateMe(HxDevItem* item);
    void on_valueChanged(HxCtrlValue& value);
    void on_SelectionChanged();
    void setDevFocus(HxMultiDev* dev);
    // Brings a window forward on MIDI activity in the focus and maximised
    // layouts, unless the user is working on it.
    void focusOnActivity(HxDevItem* itm);
    void on_focusOnActivity();
    void on_devWantsToMaximize(HxDevItem* itm);
    void on_devExpansionChanged(HxDevItem* dev, bool expanded);
    void on_maximizeItem();
    void on_cleanupView();
    // A window seen from far away (lod below 0.1) is blurred.
    void on_levelOfDetailChange(QGraphicsItem* item, double lod);

signals:
    void closeMe(HxDevItem*);
    void activeItemChanged(HxMultiDev* dev);
    void statMessage(QString msg);

private:
    struct Entry
    {
        QPointer<HxMultiDev> device;
        QPointer<HxDevItem> window;
    };
    void removeDevice(HxMultiDev* device);
    void dropDeadEntries();
    HxDevItem* nextWindow();
    HxDevItem* previousWindow();
    void moveToFront(HxDevItem* item);
    void bringToFront(HxDevItem* item);
    void activateWindow(HxDevItem* window);
    QList<HxDevItem*> windows() const;
    HxDevItem* windowForItem(const QGraphicsItem* item) const;
    QRectF visibleSceneRect() const;
    QRectF prepareView();
    void fitInto(HxDevItem* window, double factor);
    void arrangeRow(const QRectF& visible);
    void arrangeFocus(const QRectF& visible);
    void arrangeMaximised(const QRectF& visible);
    void animateTo(const QList<QPair<HxDevItem*, QPointF>>& targets);
    void stopGlidesOf(HxDevItem* window);
    void stopAnimationsOf(HxDevItem* window);
    void removeItemsLater(const QList<QGraphicsItem*>& items, int ms);
    void later(int ms, void (HxMultiDevCtrl::*slot)());

    QPointer<QGraphicsView> m_view;
    QPointer<QGraphicsScene> m_scene;
    QPointer<HxBackgroundAssertLoader> m_preloader;
    QMutex m_mutex;         // held while the lists change
    QList<Entry> m_entries; // creation order
    QList<QPointer<HxDevItem>> m_rotation;
    QList<QPointer<HxDevItem>> m_focusHistory;
    QPointer<HxDevItem> m_currentItem;
    QPointer<HxDevItem> m_selectedItem;
    QPointer<HxDevItem> m_previousSelected;
    bool m_inSelection = false;
    bool m_closingAll = false;

    int m_mode = alignRow;
    int m_cycleIndex = 0;
    bool m_firstArrangement = true;
    QPointer<HxDevItem> m_maximizeTarget;
    QPointer<HxDevItem> m_activityItem;
    int m_activityCount = 0;
    double m_index = 0;
    QPropertyAnimation* m_indexAnimation = nullptr;   // child
    QParallelAnimationGroup* m_arrangement = nullptr; // child, made on first use
    // Where the running arrangement ends, set exactly when it finishes.
    QList<QPair<QPointer<HxDevItem>, QPointF>> m_arrangementTargets;
    HxWindowSnapshotStore m_snapshots;
};
