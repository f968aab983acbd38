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
    if (md.size() <= 1000) {
        return false;
    }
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
        : QGraphicsItem(window), area_(std::move(area)), draw_(std::move(draw))
    {
        setAcceptedMouseButtons(Qt::NoButton);
        setZValue(1000);
    }
    void areaChanged() { prepareGeometryChange(); }
    QRectF boundingRect() const override { return area_(); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        draw_(painter);
    }

private:
    std::function<QRectF()> area_;
    std::function<void(QPainter*)> draw_;
};

uint32_t fidPidOfMessage(const QByteArray& message)
{
    const uint32_t family = message.size() < 5 ? 255 : quint8(message.at(4));
    const uint32_t product = message.size() < 6 ? 255 : quint8(message.at(5));
    return family * 65536 + product;
}

} // namespace

HxDevItem::HxDevItem(QGraphicsItem* parent) : QGraphicsItemGroup(parent)
{
    setData(2, QStringLiteral("nonamedev"));
    setData(4, 21845);
    setData(5, QStringLiteral("DEADBEEF"));
    setFlag(ItemIsFocusable);
    setFlag(ItemIsPanel);
    setAcceptHoverEvents(true);
    setAcceptDrops(true);
    titleBar_.setMinimumHeight(80);
    titleItem_ = new TitleBarOverlay(
        this,
        [this] {
            QRectF bar = shape().boundingRect();
            bar.setHeight(titleBar_.barHeight() + 4);
            return bar;
        },
        [this](QPainter* painter) {
            if (isActiveItem()) {
                titleBar_.setGeometry(shape().boundingRect());
                titleBar_.draw(painter);
            }
        });
    dropReader_ = [](const QMimeData& mime) {
        return extractSysexFromMimeData(&mime, nullptr, QString());
    };
}

HxDevItem::~HxDevItem() = default;

void HxDevItem::setDescriptor(const HxDevGUIInfo& descriptor)
{
    descriptor_ = descriptor;
    setData(6, QVariant::fromValue(descriptor));
}

void HxDevItem::setControlName(const QString& name)
{
    setData(2, name);
    emit controlNameChanged();
}

void HxDevItem::setOpacity(qreal opacity)
{
    QGraphicsItemGroup::setOpacity(opacity);
    emit opacityChanged();
}

void HxDevItem::setTrans(const QTransform& t)
{
    prepareGeometryChange();
    setTransform(t, true);
    emit transChanged();
}

void HxDevItem::setShapeRect(const QRectF& r)
{
    prepareGeometryChange();
    static_cast<TitleBarOverlay*>(titleItem_)->areaChanged();
    shapeRect_ = r;
}

void HxDevItem::setItemList(const QList<QGraphicsItem*>& items)
{
    items_.clear();
    for (QGraphicsItem* item : items) {
        auto* object = dynamic_cast<QObject*>(item);
        items_.append({item, object, object != nullptr});
    }
}

QList<QGraphicsItem*> HxDevItem::children() const
{
    QList<QGraphicsItem*> live;
    for (const ListedItem& listed : items_) {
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
        if (name.contains(QLatin1String("panel_0"))) {
            compactStrip_ = item;
        } else if (name.contains(QLatin1String("panel_1"))) {
            expandedStrip_ = item;
        }
        if (item->boundingRect().x() >= 0) {
            itemRect_ |= item->mapRectToParent(item->boundingRect());
        }
        if (item->isVisible()) {
            addToGroup(item);
        } else {
            // Kept aside for the expanded layout, but owned by the window.
            const QPointF at = item->pos();
            item->setParentItem(this);
            item->setPos(mapFromScene(at));
            hidden_.append(item);
        }
    }
    setShapeRect(QGraphicsItemGroup::boundingRect());
    itemRect_.adjust(-2, -20, 2, 20);
}

void HxDevItem::attachTo(QGraphicsItem* parent)
{
    for (QGraphicsItem* item : children()) {
        item->setParentItem(parent);
    }
}

void HxDevItem::showChildren(bool show)
{
    for (QGraphicsItem* item : children()) {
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
    QCoreApplication::processEvents();
}

QString HxDevItem::productName() const
{
    // A product Kavri does not know goes by the name its window shows.
    const HxPedalRecord* pedal = findPedalRecordOfKey(descriptor_.fidPid);
    return pedal ? QString::fromLatin1(pedal->product.productName) : descriptor_.deviceName;
}

QRectF HxDevItem::boundingRect() const
{
    return itemRect_.isEmpty() ? QGraphicsItemGroup::boundingRect() : itemRect_;
}

QPainterPath HxDevItem::shape() const
{
    if (shapeRect_.isEmpty()) {
        return QGraphicsItemGroup::shape();
    }
    QPainterPath path;
    path.addRect(shapeRect_.adjusted(marginLeft_, marginTop_, -marginRight_, -marginBottom_));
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
        titleBar_.setGeometry(shape().boundingRect());
    } else if (overClose_) {
        QApplication::restoreOverrideCursor();
        overClose_ = false;
    }
    levelOfDetail_ =
        QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform());
}

QVariant HxDevItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    if (change == ItemPositionHasChanged && scene()) {
        emit itemHasMoved(this, value.toPointF());
    } else if (change == ItemTransformHasChanged || (change == ItemScaleHasChanged && scene())) {
        if (!qFuzzyCompare(levelOfDetail_, lastReportedLevelOfDetail_)) {
            lastReportedLevelOfDetail_ = levelOfDetail_;
            emit levelOfDetailChanged(expandedStrip_, levelOfDetail_);
        }
    }
    return QGraphicsItemGroup::itemChange(change, value);
}

bool HxDevItem::sceneEvent(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        titleItem_->update();
    }
    return QGraphicsItemGroup::sceneEvent(event);
}

void HxDevItem::hoverEnterEvent(QGraphicsSceneHoverEvent* event)
{
    hovered_ = true;
    QGraphicsItemGroup::hoverEnterEvent(event);
}

void HxDevItem::leaveClose()
{
    if (overClose_) {
        QApplication::restoreOverrideCursor();
    }
    overClose_ = false;
    titleBar_.setCloseHovered(false);
    titleItem_->update();
}

void HxDevItem::hoverLeaveEvent(QGraphicsSceneHoverEvent* event)
{
    hovered_ = false;
    if (overClose_) {
        leaveClose();
        pressedOnClose_ = false;
    }
    QGraphicsItemGroup::hoverLeaveEvent(event);
}

void HxDevItem::updateCloseHover(const QPointF& pos)
{
    const bool inside = titleBar_.closeRect().contains(pos);
    if (inside && !overClose_) {
        QApplication::setOverrideCursor(Qt::PointingHandCursor);
        overClose_ = true;
        titleBar_.setCloseHovered(true);
    } else if (!inside && overClose_) {
        leaveClose();
    }
}

void HxDevItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    updateCloseHover(event->pos());
    hoverPos_ = event->pos();
    update();
    titleItem_->update();
}

void HxDevItem::keyPressEvent(QKeyEvent* event)
{
    emit keyPress(event);
    QGraphicsItemGroup::keyPressEvent(event);
}

void HxDevItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent*)
{
    emit requestMaximize(this);
}

void HxDevItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    draggedFromClose_ = false;
    pressed_ = true;
    pressPos_ = event->pos();
    QGraphicsItemGroup::mousePressEvent(event);
    if (overClose_) {
        pressedOnClose_ = true;
        titleBar_.setClosePressed(true);
        titleItem_->update();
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
    const QGraphicsView* view = views.first();
    const QRect outline = view->mapFromScene(sceneBoundingRect()).boundingRect();
    const QRect visible = view->viewport()->rect().intersected(outline);
    const int h = int(transform().m11() * dragLimitPixels);
    const int w = int(transform().m22() * dragLimitPixels);
    const int vertical = event->pos().y() > pressPos_.y() ? down : up;
    const int horizontal = event->pos().x() > pressPos_.x() ? right : left;
    if (visible.height() > h && visible.width() > w) {
        verticalLock_ = horizontalLock_ = none;
        lastVisibleRect_ = outline;
        QGraphicsItemGroup::mouseMoveEvent(event);
        snapBack_ = QPointF();
        return true;
    }
    // Back to where the outline stood at the last free step, as a position.
    auto lockAt = [&](int direction) {
        snapBack_ = view->mapToScene(lastVisibleRect_.topLeft().toPoint()) -
                    (sceneBoundingRect().topLeft() - pos());
        return direction;
    };
    bool moved = false;
    if (verticalLock_ != none) {
        if (vertical == verticalLock_) {
            QGraphicsItemGroup::mouseMoveEvent(event);
            moved = true;
        }
    } else if (visible.height() <= h) {
        verticalLock_ = lockAt(vertical == down ? up : down);
    }
    if (horizontalLock_ != none) {
        if (horizontal == horizontalLock_) {
            if (!moved) {
                QGraphicsItemGroup::mouseMoveEvent(event);
            }
            return true;
        }
    } else if (visible.width() <= w) {
        horizontalLock_ = lockAt(horizontal == right ? left : right);
    }
    return moved;
}

void HxDevItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (pressedOnClose_ || draggedFromClose_) {
        draggedFromClose_ = true;
        updateCloseHover(event->pos());
        titleBar_.setClosePressed(overClose_);
        titleItem_->update();
        pressedOnClose_ = overClose_;
        event->ignore();
        return;
    }
    if (!pressed_) {
        QGraphicsItemGroup::mouseMoveEvent(event);
        return;
    }
    if (!dragWithinView(event)) {
        event->ignore();
    }
}

void HxDevItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    pressed_ = false;
    if (pressedOnClose_) {
        leaveClose();
        titleBar_.setClosePressed(false);
        titleItem_->update();
        pressedOnClose_ = false;
        emit closeMe(this);
        return;
    }
    QGraphicsItemGroup::mouseReleaseEvent(event);
    if (!snapBack_.isNull()) {
        auto* glide = new QPropertyAnimation(this, "pos", this);
        glide->setDuration(200);
        glide->setStartValue(pos());
        glide->setEndValue(snapBack_);
        glide->setEasingCurve(QEasingCurve::InQuad);
        glide->start(QAbstractAnimation::DeleteWhenStopped);
        snapBack_ = QPointF();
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
    if (in.status() != QDataStream::Ok || fidPidOfMessage(message) != descriptor_.fidPid) {
        return {};
    }
    return {HxMidiData(message)};
}

void HxDevItem::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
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
        if (!isActiveItem()) {
            qCDebug(hxlib_dbg) << "Activate Me DragMove";
            emit activateMe(this);
        }
        event->acceptProposedAction();
        event->accept();
    } else if (mime->hasUrls()) {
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
    const DropReader reader = dropReader_;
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
    if (isFirmwareImage(first) || fidPidOfMessage(first.bytes()) == descriptor_.fidPid) {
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
        auto copy = std::make_shared<QMimeData>();
        copy->setUrls(mime->urls());
        event->setDropAction(Qt::CopyAction);
        event->accept();
        auto* later = new QTimer(this);
        later->setSingleShot(true);
        connect(later, &QTimer::timeout, this, [this, copy, later] {
            // Before the reading, which may end the window and the timer with it.
            later->deleteLater();
            readDroppedUrls(*copy);
        });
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
