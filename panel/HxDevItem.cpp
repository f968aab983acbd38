/*
 * Groups a pedal's controls into one movable window and turns mouse, hover and drop events into
 * signals. setItems() takes the controls in, fixes the artwork outline and the larger item
 * rectangle, and keeps hidden items aside as children. An overlay child paints the title bar over
 * an area derived from shape(), so a change of outline has to go through setShapeRect(). Press,
 * move and release share the close-button flags and the drag locks. A dropped preset is checked
 * and emitted at once, while URLs are read later from a timer through the replaceable reader.
 */
#include "panel/HxDevItem.h"

#include "cmn/qt/qcmn/HxUrlPresetImport.h"
#include "devices/HxPedalRecord.h"
#include "midilib/HxLogCategories.h"
#include "panel/HxParamMarker.h"

#include <QApplication>
#include <QDataStream>
#include <QGraphicsScene>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMimeData>
#include <QPainter>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>
#include <QStyleOptionGraphicsItem>
#include <QTimer>
#include <QUrl>

namespace {

const char* const presetMimeType = "text/hx-preset-text";
constexpr int dragLimitPixels = 250;
enum Direction
{
    none = 0,
    left = 1,
    right = 2,
    down = 3,
    up = 4
};

bool isFirmwareImage(const HxMidiData& md)
{
    // A message of 1000 bytes or fewer is turned down before the costlier conversion to hex.
    if (md.size() <= 1000) {
        return false;
    }
    // toHex() writes lower-case digits, so the text is raised to match the markers. Both must
    // occur, in either order.
    const QByteArray hex = md.bytes().toHex().toUpper();
    return hex.contains("F00001554211F7") && hex.contains("F00001554201F7");
}

// The title bar stands above the panel's artwork and controls, which cover
// whatever the window item paints itself; it takes no mouse button, so the
// window still sees presses on its close button.
class TitleBarOverlay : public QGraphicsItem
{
public:
    TitleBarOverlay(QGraphicsItem* window, std::function<QRectF()> area,
                    std::function<void(QPainter*)> draw)
        : QGraphicsItem(window), m_area(std::move(area)), m_draw(std::move(draw))
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1000);
    }
    // Call it before the outline behind m_area changes: the scene finds items by their bounding
    // rectangle and must hear of a new one first.
    void areaChanged() { prepareGeometryChange(); }
    QRectF boundingRect() const override { return m_area(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        m_draw(painter);
    }

private:
    std::function<QRectF()> m_area;
    std::function<void(QPainter*)> m_draw;
};

// Packs bytes 4 and 5 into one key, the first in the upper 16 bits: 0x21 and 0x02 give 0x210002. A
// byte past the end counts as 255, so a message of four bytes or fewer gives 0xFF00FF.
uint32_t fidPidOfMessage(const QByteArray& message)
{
    const uint32_t family = message.size() < 5 ? 255 : quint8(message.at(4));
    const uint32_t product = message.size() < 6 ? 255 : quint8(message.at(5));
    return family * 65536 + product;
}

} // namespace

HxDevItem::HxDevItem(QGraphicsItem* parent) : QGraphicsItemGroup(parent)
{
    // controlName() reads key 2 back and esn() key 5; setFidPid() writes key 4 and setDescriptor()
    // key 6.
    setData(2, QStringLiteral("nonamedev"));
    setData(4, 21845);
    setData(5, QStringLiteral("DEADBEEF"));
    setFlag(ItemIsFocusable);
    // As a panel the item can become the scene's activePanel(), which isActiveItem() compares
    // with.
    setFlag(ItemIsPanel);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    m_titleBar.setMinimumHeight(80);
    // Both callbacks ask shape() afresh on each call, so the bar follows the outline without its
    // width in margins.
    m_titleItem = new TitleBarOverlay(
        this,
        [this] {
            QRectF bar = shape().boundingRect();
            bar.setHeight(m_titleBar.barHeight() + 4);
            return bar;
        },
        [this](QPainter* painter) {
            if (isActiveItem()) {
                m_titleBar.setGeometry(shape().boundingRect());
                m_titleBar.draw(painter);
            }
        });
    m_dropReader = [](const QMimeData& mime) {
        return extractSysexFromMimeData(&mime, nullptr, QString());
    };
}

HxDevItem::~HxDevItem() = default;

void HxDevItem::setDescriptor(const HxDevGUIInfo& descriptor)
{
    m_descriptor = descriptor;
    // The copy in the item's data serves code that holds just a QGraphicsItem.
    setData(6, QVariant::fromValue(descriptor));
}

void HxDevItem::setControlName(const QString& name)
{
    setData(2, name);
    emit controlNameChanged();
}

// Hides the base setter, which sends no signal; the animations of fadeIn() and flash() write the
// property and so come through here.
void HxDevItem::setOpacity(qreal opacity)
{
    QGraphicsItemGroup::setOpacity(opacity);
    emit opacityChanged();
}

void HxDevItem::setTrans(const QTransform& t)
{
    prepareGeometryChange();
    // With true the transform is combined with the present one, not put in its place: two calls
    // with a scale of 2 enlarge by 4.
    setTransform(t, true);
    emit transChanged();
}

void HxDevItem::setShapeRect(const QRectF& r)
{
    // The overlay's area derives from m_shapeRect, so both items announce the change before the
    // new value is stored.
    prepareGeometryChange();
    static_cast<TitleBarOverlay*>(m_titleItem)->areaChanged();
    m_shapeRect = r;
}

void HxDevItem::setItemList(const QList<QGraphicsItem*>& items)
{
    m_items.clear();
    for (QGraphicsItem* item : items) {
        // The QObject side is looked up while the item still exists; through it the guard notices
        // a later deletion.
        auto* object = dynamic_cast<QObject*>(item);
        m_items.append({item, object, object != nullptr});
    }
}

QList<QGraphicsItem*> HxDevItem::children() const
{
    QList<QGraphicsItem*> live;
    for (const ListedItem& listed : m_items) {
        // A watched item whose guard went null has been deleted and is left out. An unwatched one
        // passes untested, so it must outlive its place in the list.
        if (!listed.watched || listed.guard) {
            live.append(listed.item);
        }
    }
    return live;
}

void HxDevItem::setItems(const QList<QGraphicsItem*>& items)
{
    setItemList(items);
    for (QGraphicsItem* item : items) {
        const QString name = item->data(2).toString();
        // The names are matched by substring, and a later match replaces an earlier one.
        if (name.contains(QLatin1String("panel_0"))) {
            m_compactStrip = item;
        } else if (name.contains(QLatin1String("panel_1"))) {
            m_expandedStrip = item;
        }
        if (item->boundingRect().x() >= 0) {
            // Taken before the item is reparented, so the rectangle is in its old parent's
            // coordinates; they agree with the window's while both share origin and transform.
            m_itemRect |= item->mapRectToParent(item->boundingRect());
        }
        if (item->isVisible()) {
            addToGroup(item);
        } else {
            // Kept aside for the expanded layout, but owned by the window.
            const QPointF at = item->pos();
            // setParentItem() keeps the local position, so the place is converted by hand. The old
            // position is taken as a scene position, which holds for an item without a parent.
            item->setParentItem(this);
            item->setPos(mapFromScene(at));
            m_hidden.append(item);
        }
    }
    // The group's rectangle has grown just with the items given to addToGroup(), so the outline
    // leaves the hidden ones out, while m_itemRect may include them.
    setShapeRect(QGraphicsItemGroup::boundingRect());
    m_itemRect.adjust(-2, -20, 2, 20);
}

void HxDevItem::attachTo(QGraphicsItem* parent)
{
    for (QGraphicsItem* item : children()) {
        // pos() stays as it is, so the item shifts in the scene unless the old and new parents
        // coincide.
        item->setParentItem(parent);
    }
}

void HxDevItem::showChildren(bool show)
{
    for (QGraphicsItem* item : children()) {
        // Parameter markers stay hidden even when the rest is shown.
        item->setVisible(show && item->type() != HxParamMarker::Type);
        item->setZValue(105);
    }
}

void HxDevItem::forEachChild(const std::function<void(QGraphicsItem*)>& f)
{
    for (QGraphicsItem* item : children()) {
        f(item);
    }
}

int HxDevItem::visitChildren(const std::function<bool(QGraphicsItem*)>& predicate,
                             const std::function<void(QGraphicsItem*)>& action)
{
    int count = 0;
    // Walks a copy of the list, so the action may change the listing. It must not delete an item
    // still to come, as the guards were read beforehand.
    for (QGraphicsItem* item : children()) {
        if (predicate(item)) {
            action(item);
            ++count;
        }
    }
    return count;
}

void HxDevItem::fadeIn()
{
    // Being a child of the window, the animation goes with it if the window closes before the 700
    // ms are over.
    auto* animation = new QPropertyAnimation(this, "opacity", this);
    animation->setDuration(700);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::InQuad);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void HxDevItem::flash(double from, double to, int ms)
{
    auto* group = new QSequentialAnimationGroup(this);
    auto* out = new QPropertyAnimation(this, "opacity", group);
    // The two legs together last a little longer than ms: 100 gives 66 out and 40 back.
    out->setDuration(int(ms / 1.5));
    out->setStartValue(from);
    out->setEndValue(to);
    out->setEasingCurve(QEasingCurve::OutCubic);
    auto* back = new QPropertyAnimation(this, "opacity", group);
    back->setDuration(int(ms / 2.5));
    back->setStartValue(to);
    back->setEndValue(from);
    back->setEasingCurve(QEasingCurve::InCubic);
    group->addAnimation(out);
    group->addAnimation(back);
    group->start(QAbstractAnimation::DeleteWhenStopped);
    // A handler run here can delete the window, so no member is touched afterwards.
    QCoreApplication::processEvents();
}

QString HxDevItem::productName() const
{
    // A product Kavri does not know goes by the name its window shows.
    const HxPedalRecord* pedal = findPedalRecordOfKey(m_descriptor.fidPid);
    return pedal ? QString::fromLatin1(pedal->product.productName) : m_descriptor.deviceName;
}

QRectF HxDevItem::boundingRect() const
{
    // The group's own rectangle stands in until setItems() has filled m_itemRect.
    return m_itemRect.isEmpty() ? QGraphicsItemGroup::boundingRect() : m_itemRect;
}

QPainterPath HxDevItem::shape() const
{
    if (m_shapeRect.isEmpty()) {
        return QGraphicsItemGroup::shape();
    }
    QPainterPath path;
    // With margins of 100 left, 0 top, 100 right and 100 bottom, an outline of 1000 by 400 leaves
    // a shape of 800 by 300. The title bar takes its place and width from this trimmed shape.
    path.addRect(m_shapeRect.adjusted(m_marginLeft, m_marginTop, -m_marginRight, -m_marginBottom));
    return path;
}

bool HxDevItem::isActiveItem() const
{
    return scene() && scene()->activePanel() == this;
}

void HxDevItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The overlay child draws the bar itself, above the controls.
    if (isActiveItem()) {
        m_titleBar.setGeometry(shape().boundingRect());
    } else if (m_overClose) {
        // Override cursors stack, so each one set in updateCloseHover() needs exactly one restore.
        // A window that lost activation with the pointer on its close button gives the cursor back
        // here.
        QApplication::restoreOverrideCursor();
        m_overClose = false;
    }
    // The view's scale is known while painting; itemChange() reports the value kept here.
    m_levelOfDetail =
        QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

QVariant HxDevItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged && scene()) {
        emit itemHasMoved(this, value.toPointF());
    } else if (change == ItemTransformHasChanged || (change == ItemScaleHasChanged && scene())) {
        // The value compared is that of the last paint, so a new scale is reported with the first
        // change after it was painted. The second member stops repeats.
        if (!qFuzzyCompare(m_levelOfDetail, m_lastReportedLevelOfDetail)) {
            m_lastReportedLevelOfDetail = m_levelOfDetail;
            emit levelOfDetailChanged(m_expandedStrip, m_levelOfDetail);
        }
    }
    return QGraphicsItemGroup::itemChange(change, value);
}

bool HxDevItem::sceneEvent(QEvent* event)
{
    // The bar is drawn just on the active panel, so it must be repainted whenever activation comes
    // or goes.
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        m_titleItem->update();
    }
    return QGraphicsItemGroup::sceneEvent(event);
}

void HxDevItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = true;
    QGraphicsItemGroup::hoverEnterEvent(event);
}

void HxDevItem::leaveClose()
{
    // Restores just a cursor this window has set; a second call finds the flag clear and leaves
    // the stack alone.
    if (m_overClose) {
        QApplication::restoreOverrideCursor();
    }
    m_overClose = false;
    m_titleBar.setCloseHovered(false);
    m_titleItem->update();
}

void HxDevItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    m_hovered = false;
    // Leaving from the button also disarms it, so a release elsewhere does not close the window.
    if (m_overClose) {
        leaveClose();
        m_pressedOnClose = false;
    }
    QGraphicsItemGroup::hoverLeaveEvent(event);
}

void HxDevItem::updateCloseHover(const QPointF& pos)
{
    const bool inside = m_titleBar.closeRect().contains(pos);
    // Acts just when the pointer crosses the button's edge, so one entry pushes one cursor however
    // many moves follow.
    if (inside && !m_overClose) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        m_overClose = true;
        m_titleBar.setCloseHovered(true);
    } else if (!inside && m_overClose) {
        leaveClose();
    }
}

void HxDevItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    updateCloseHover(event->pos());
    m_hoverPos = event->pos();
    update();
    m_titleItem->update();
}

void HxDevItem::keyPressEvent(QKeyEvent* event)
{
    // Listeners see the key before the base class does. The event lives only during the call, so
    // connections have to be direct.
    emit keyPress(event);
    QGraphicsItemGroup::keyPressEvent(event);
}

void HxDevItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    emit requestMaximize(this);
}

void HxDevItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    m_draggedFromClose = false;
    m_pressed = true;
    m_pressPos = event->pos();
    QGraphicsItemGroup::mousePressEvent(event);
    // The hover state decides, not the press position. A press on the button merely arms it,
    // without activating the window; the release emits closeMe().
    if (m_overClose) {
        m_pressedOnClose = true;
        m_titleBar.setClosePressed(true);
        m_titleItem->update();
    } else if (!isActiveItem()) {
        emit activateMe(this);
    }
}

// Keeps at least 250 view pixels (at scale 1) of the window inside the view:
// a step that would leave less is refused until the mouse turns back.
bool HxDevItem::dragWithinView(QGraphicsSceneMouseEvent* event)
{
    const QList<QGraphicsView*> views = scene() ? scene()->views() : QList<QGraphicsView*>();
    if (views.isEmpty()) {
        QGraphicsItemGroup::mouseMoveEvent(event);
        return true;
    }
    // Just the first view counts for the limits.
    const QGraphicsView* view = views.first();
    const QRect outline = view->mapFromScene(sceneBoundingRect()).boundingRect();
    const QRect visible = view->viewport()->rect().intersected(outline);
    // A uniform scale gives the same limit both ways, for example 125 pixels at 0.5.
    const int h = int(transform().m11() * dragLimitPixels);
    const int w = int(transform().m22() * dragLimitPixels);
    // The window follows the mouse, so the distance from the press point is the step still to be
    // made. No distance counts as up and left.
    const int vertical = event->pos().y() > m_pressPos.y() ? down : up;
    const int horizontal = event->pos().x() > m_pressPos.x() ? right : left;
    // Measured before this step moves the window: at scale 1, a step from 260 visible pixels to
    // 240 still goes through, and the next event finds 240 and locks. A free step clears both
    // locks and the snap-back.
    if (visible.height() > h && visible.width() > w) {
        m_verticalLock = m_horizontalLock = none;
        m_lastVisibleRect = outline;
        QGraphicsItemGroup::mouseMoveEvent(event);
        m_snapBack = QPointF();
        return true;
    }
    // Back to where the outline stood at the last free step, as a position.
    auto lockAt = [&](int direction) {
        // Subtracting the offset between corner and position turns a corner into a position. A
        // window at (0, 0) whose rectangle starts at (-2, -20) goes to (102, 70) to bring its
        // corner to (100, 50).
        m_snapBack = view->mapToScene(m_lastVisibleRect.topLeft().toPoint()) -
                     (sceneBoundingRect().topLeft() - pos());
        return direction;
    };
    bool moved = false;
    // A lock holds the one direction still allowed, so further steps the other way are refused.
    if (m_verticalLock != none) {
        if (vertical == m_verticalLock) {
            QGraphicsItemGroup::mouseMoveEvent(event);
            moved = true;
        }
    } else if (visible.height() <= h) {
        // The allowed direction is the opposite of the step that went too far: moving down locks
        // to up.
        m_verticalLock = lockAt(vertical == down ? up : down);
    }
    if (m_horizontalLock != none) {
        if (horizontal == m_horizontalLock) {
            // The base call moves the window along both axes, so it must run once per event even
            // if both locks let the step through.
            if (!moved) {
                QGraphicsItemGroup::mouseMoveEvent(event);
            }
            return true;
        }
    } else if (visible.width() <= w) {
        m_horizontalLock = lockAt(horizontal == right ? left : right);
    }
    return moved;
}

void HxDevItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (m_pressedOnClose || m_draggedFromClose) {
        // Stays set until the next press, so sliding off the button does not turn into a window
        // drag. m_pressedOnClose meanwhile follows the pointer, and sliding back arms the button
        // again.
        m_draggedFromClose = true;
        updateCloseHover(event->pos());
        m_titleBar.setClosePressed(m_overClose);
        m_titleItem->update();
        m_pressedOnClose = m_overClose;
        event->ignore();
        return;
    }
    if (!m_pressed) {
        QGraphicsItemGroup::mouseMoveEvent(event);
        return;
    }
    if (!dragWithinView(event)) {
        event->ignore();
    }
}

void HxDevItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    m_pressed = false;
    // The flags are reset before closeMe() goes out, and nothing follows it, because a receiver
    // may delete the window.
    if (m_pressedOnClose) {
        leaveClose();
        m_titleBar.setClosePressed(false);
        m_titleItem->update();
        m_pressedOnClose = false;
        emit closeMe(this);
        return;
    }
    QGraphicsItemGroup::mouseReleaseEvent(event);
    // Left by a locked drag that found no free step afterwards; a null point means no glide is
    // due.
    if (!m_snapBack.isNull()) {
        auto* glide = new QPropertyAnimation(this, "pos", this);
        glide->setDuration(200);
        glide->setStartValue(pos());
        glide->setEndValue(m_snapBack);
        glide->setEasingCurve(QEasingCurve::InQuad);
        glide->start(QAbstractAnimation::DeleteWhenStopped);
        m_snapBack = QPointF();
    }
}

HxMidiDataList_t HxDevItem::presetsOf(const QMimeData& mime) const
{
    if (!mime.hasFormat(QLatin1String(presetMimeType))) {
        return {};
    }
    QDataStream in(mime.data(QLatin1String(presetMimeType)));
    QByteArray message;
    in >> message;
    // Cut-off data fails the stream status, and another model's preset fails the key comparison.
    if (in.status() != QDataStream::Ok || fidPidOfMessage(message) != m_descriptor.fidPid) {
        return {};
    }
    return {HxMidiData(message)};
}

void HxDevItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    // Each drag is let in, since an item that refuses the entry gets no move events;
    // dragMoveEvent() then judges the content.
    event->accept();
}

void HxDevItem::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QLatin1String(presetMimeType))) {
        if (presetsOf(*mime).isEmpty()) {
            event->ignore();
            return;
        }
        // Holding a matching preset over the window activates it before the drop; the test avoids
        // asking again on each move.
        if (!isActiveItem()) {
            qCDebug(hxlib_dbg) << "Activate Me DragMove";
            emit activateMe(this);
        }
        event->acceptProposedAction();
        event->accept();
    } else if (mime->hasUrls()) {
        // What the URLs hold is unknown until they are read, so the model is compared in
        // readDroppedUrls().
        event->acceptProposedAction();
        event->accept();
    } else {
        event->ignore();
    }
}

void HxDevItem::readDroppedUrls(const QMimeData& mime)
{
    if (!mime.hasUrls()) {
        qCDebug(hxlib_dbg) << "Empty URLs " << mime.formats().join(QLatin1Char(','));
        return;
    }
    // The reading waits for downloads in event loops of its own, and the
    // window may close meanwhile: the reader is called through a copy, and
    // nothing of the window is touched once it is gone.
    const QPointer<HxDevItem> self(this);
    const DropReader reader = m_dropReader;
    const HxMidiDataList_t list = reader(mime);
    if (!self) {
        qCWarning(hxlib_errors).noquote()
            << "Dropped files not handed on: the pedal's window closed while they were read";
        return;
    }
    if (list.isEmpty()) {
        return;
    }
    const HxMidiData& first = list.first();
    // The first message speaks for the whole list. A firmware image passes without a comparison of
    // the key.
    if (isFirmwareImage(first) || fidPidOfMessage(first.bytes()) == m_descriptor.fidPid) {
        emit midiDataListDrop(list, this);
    }
}

void HxDevItem::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    const QPointer<HxDevItem> self(this);
    flash(opacity(), 0.8, 100);
    // The flash lets events run, and the window may have closed in them.
    if (!self) {
        qCWarning(hxlib_errors).noquote() << "Drop not taken: the pedal's window closed";
        return;
    }
    const QMimeData* mime = event->mimeData();
    if (mime->hasUrls()) {
        // The event's MIME data does not outlive the drop, so the URLs are copied, and the lambda
        // shares ownership of the copy.
        auto copy = std::make_shared<QMimeData>();
        copy->setUrls(mime->urls());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        auto* later = new QTimer(this);
        later->setSingleShot(true);
        // With the window as context, the slot is not called once the window is gone.
        connect(later, &QTimer::timeout, this, [this, copy, later] {
            // Before the reading, which may end the window and the timer with it.
            later->deleteLater();
            readDroppedUrls(*copy);
        });
        // Zero delay puts the reading in the event loop, after this handler has returned and the
        // drag source has its answer.
        later->start(0);
        return;
    }
    const HxMidiDataList_t presets = presetsOf(*mime);
    if (!presets.isEmpty()) {
        event->acceptProposedAction();
        emit midiDataListDrop(presets, this);
        return;
    }
    emit statMessage(tr("DROP ON %1 WAS REJECTED").arg(productName()));
}
