// The window snapshots of HxMultiDevCtrl and the short marks they leave on
// the scene.

#include "midilib/HxLogCategories.h"
#include "panel/HxMultiDev.h"
#include "panel/HxMultiDevCtrl.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPen>
#include <QSettings>
#include <QTimer>

namespace {

const char* const snapshotsKey = "WindowSnapshots";
constexpr int failureMs = 900;
constexpr int flashMs = 40;

} // namespace

// An empty result is the failure sign: no device could be captured, or the number is out of range.
// The FAIL text then stays on the scene for 900 ms.
void HxMultiDevCtrl::saveSnapshot(int number)
{
    if (captureSnapshot(number).isEmpty() && m_scene) {
        QFont font = m_scene->font();
        font.setPointSize(64);
        removeItemsLater({m_scene->addText(QStringLiteral("FAIL"), font)}, failureMs);
    }
    // The write also follows a failed capture, so a valid number whose capture came out empty is
    // stored empty, replacing its earlier snapshot.
    writeSnapshots();
}

void HxMultiDevCtrl::restoreSnapshot(int number)
{
    if (number < 0 || number >= HxWindowSnapshotStore::count) {
        return;
    }
    HxWindowSnapshotMap& saved = m_snapshots.map(number);
    for (HxMultiDev* dev : devices()) {
        const HxWindowSnapshot& record = saved[devMapKey(dev)];
        // A device without a usable record is left as it is, and the loop goes on to the others.
        if (!record.isValid()) {
            qCDebug(hxlib_dbg) << "key was not found";
            continue;
        }
        // Glides end before the record is applied, so that one still running does not compete with
        // the restored window.
        stopGlidesOf(dev->window());
        record.restoreTo(this, dev);
    }
}

const HxWindowSnapshotMap& HxMultiDevCtrl::captureSnapshot(int number)
{
    HxWindowSnapshotMap& map = m_snapshots.map(number);
    if (number < 0 || number >= HxWindowSnapshotStore::count) {
        return map;
    }
    // Emptying the map first keeps records of devices that are no longer listed out of the new
    // snapshot.
    map.clear();
    for (HxMultiDev* dev : devices()) {
        HxWindowSnapshot record;
        if (record.capture(this, dev)) {
            map.insert(record.key, record);
        }
    }
    return map;
}

void HxMultiDevCtrl::writeSnapshots()
{
    // All numbers share one settings value, so saving one snapshot rewrites the whole store.
    QSettings().setValue(QLatin1String(snapshotsKey), m_snapshots.toByteArray());
}

bool HxMultiDevCtrl::readSnapshots()
{
    const QVariant stored = QSettings().value(QLatin1String(snapshotsKey));
    // Nothing stored yet is an ordinary case and gives false without a warning; only unreadable
    // data is logged.
    if (!stored.isValid()) {
        return false;
    }
    if (!m_snapshots.fromByteArray(stored.toByteArray())) {
        qCWarning(hxlib_errors) << "Ignoring damaged window snapshots";
        return false;
    }
    return true;
}

void HxMultiDevCtrl::flashSceneRect(const QRectF& rect)
{
    if (!m_scene) {
        return;
    }
    const QPen pen(QBrush(QColor(244, 127, 85, 255)), 3, Qt::SolidLine, Qt::SquareCap,
                   Qt::BevelJoin);
    removeItemsLater({m_scene->addRect(rect, pen, Qt::NoBrush)}, flashMs);
}

// Only items still on the scene are removed: clearing the scene may have
// deleted them first.
void HxMultiDevCtrl::removeItemsLater(const QList<QGraphicsItem*>& items, int ms)
{
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer, items] {
        // The timer is deleted through the event loop because its own signal is still being
        // delivered here.
        timer->deleteLater();
        if (!m_scene) {
            return;
        }
        const QList<QGraphicsItem*> present = m_scene->items();
        for (QGraphicsItem* item : items) {
            // Only addresses are compared, so an item already deleted with the scene's contents is
            // not dereferenced.
            if (present.contains(item)) {
                // removeItem hands ownership back to the caller, hence the delete that follows.
                m_scene->removeItem(item);
                delete item;
            }
        }
    });
    timer->start(ms);
}
