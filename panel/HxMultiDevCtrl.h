#pragma once

#include "devices/HxDevItemPointer.h"
#include "devices/HxDeviceConnection.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

struct HxCtrlValue;
class HxDevItem;
class HxMultiDev;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;

// Every pedal's front panel on the main window's one scene: creates them,
// keeps which window is active and in what order they were visited, and
// closes them. Windows and devices are held through guarded pointers, so a
// window closed while something else is pending is never touched again.
class HxMultiDevCtrl : public QObject
{
    Q_OBJECT

public:
    HxMultiDevCtrl(QGraphicsView* view, QGraphicsScene* scene, QObject* parent = nullptr);
    ~HxMultiDevCtrl() override;

    // The pedal's front panel, owned by this manager; null for a pedal that
    // has none.
    HxMultiDev* createDevice(const HxDeviceConnection& connection, const QString& name);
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
    void setClosingAll() { closingAll_ = true; }
    void handleKey(int key);
    static QString devMapKey(const HxMultiDev* device);

public slots:
    bool closeDevice(HxMultiDev* device);
    QString closeActiveSubWindow();
    void closeAllSubWindows();
    void activateNextSubWindow();
    void activatePreviousSubWindow();
    void on_activateMe(HxDevItem* item);
    void on_valueChanged(HxCtrlValue& value);
    void on_SelectionChanged();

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

    QPointer<QGraphicsView> view_;
    QPointer<QGraphicsScene> scene_;
    QMutex mutex_;         // held while the lists change
    QList<Entry> entries_; // creation order
    QList<QPointer<HxDevItem>> rotation_;
    QList<QPointer<HxDevItem>> focusHistory_;
    QPointer<HxDevItem> currentItem_;
    QPointer<HxDevItem> selectedItem_;
    QPointer<HxDevItem> previousSelected_;
    bool inSelection_ = false;
    bool closingAll_ = false;
};
