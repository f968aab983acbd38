#pragma once

#include "devices/HxDevItemPointer.h"
#include "midilib/HxMidiData.h"
#include "panel/HxDevGUIInfo.h"
#include "panel/HxItemTitleBar.h"

#include <QGraphicsItemGroup>
#include <QObject>
#include <QPointer>

#include <functional>

class QMimeData;
class QTimer;

// One pedal's window on the editor scene: the group of its front-panel
// controls with a title bar, which the user moves, activates, maximises,
// closes and drops files or presets on. Also the base of the deep-edit panels.
class HxDevItem : public QObject, public QGraphicsItemGroup
{
    Q_OBJECT
    Q_PROPERTY(QPointF pos READ pos WRITE setPos)
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity NOTIFY opacityChanged)
    Q_PROPERTY(QString controlName READ controlName WRITE setControlName NOTIFY controlNameChanged)
    Q_PROPERTY(QString ESN READ esn WRITE setESN)
    Q_PROPERTY(QTransform trans READ transform WRITE setTrans NOTIFY transChanged)

public:
    enum
    {
        Type = UserType + 12
    };
    // Reads the MIDI messages behind dropped URLs (local files, web pages);
    // the preset library's URL import unless replaced.
    using DropReader = std::function<HxMidiDataList_t(const QMimeData&)>;

    explicit HxDevItem(QGraphicsItem* parent = nullptr);
    ~HxDevItem() override;

    void setDescriptor(const HxDevGUIInfo& descriptor);
    const HxDevGUIInfo& descriptor() const { return descriptor_; }
    void setItems(const QList<QGraphicsItem*>& items);
    void setItemList(const QList<QGraphicsItem*>& items);
    void attachTo(QGraphicsItem* parent);
    void showChildren(bool show);
    void forEachChild(const std::function<void(QGraphicsItem*)>& f);
    int visitChildren(const std::function<bool(QGraphicsItem*)>& predicate,
                      const std::function<void(QGraphicsItem*)>& action);
    // The listed items still there: a deep-edit panel lists items the
    // window owns, which may go before the panel.
    QList<QGraphicsItem*> children() const;
    QList<QGraphicsItem*> hiddenItems() const { return hidden_; }
    void fadeIn();
    void flash(double from, double to, int ms);
    QString productName() const;
    void setDropReader(DropReader reader) { dropReader_ = std::move(reader); }

    QString controlName() const { return data(2).toString(); }
    QString esn() const { return data(5).toString(); }
    double naturalWidth() const { return naturalWidth_; }
    void setNaturalWidth(double w) { naturalWidth_ = w; }
    QRectF shapeRect() const { return shapeRect_; }
    // What the window shows of itself in scene coordinates: its artwork in
    // the current layout, without the other layout's kept aside.
    QRectF shownSceneRect() const
    {
        return mapRectToScene(shapeRect_.isEmpty() ? boundingRect() : shapeRect_);
    }
    void setShapeRect(const QRectF& r);
    QGraphicsItem* compactStrip() const { return compactStrip_; }
    QGraphicsItem* expandedStrip() const { return expandedStrip_; }
    bool focusBlock() const { return focusBlock_; }
    void setFocusBlock(bool on) { focusBlock_ = on; }
    double levelOfDetail() const { return levelOfDetail_; }

    // The preset or messages a drop of this MIME data hands on; empty when
    // the drop is refused. A preset counts only when it is this pedal model's.
    HxMidiDataList_t presetsOf(const QMimeData& mime) const;

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

public slots:
    void setControlName(const QString& name);
    void setFidPid(uint32_t fidPid) { setData(4, fidPid); }
    void setESN(const QString& esn) { setData(5, esn); }
    void setOpacity(qreal opacity);
    void setTrans(const QTransform& t);
    HxItemTitleBar* titleBar() { return &titleBar_; }

signals:
    void activateMe(HxDevItem*);
    void closeMe(HxDevItem*);
    void opacityChanged();
    void controlNameChanged();
    void posChanged();
    void transChanged();
    void requestMaximize(HxDevItem*);
    void itemHasMoved(HxDevItem*, QPointF);
    void midiDataListDrop(HxMidiDataList_t, HxDevItem*);
    void keyPress(QKeyEvent* event);
    void levelOfDetailChanged(QGraphicsItem* itm, double val);
    void statMessage(QString msg);

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    bool sceneEvent(QEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool isActiveItem() const;
    void updateCloseHover(const QPointF& pos);
    void leaveClose();
    bool dragWithinView(QGraphicsSceneMouseEvent* event);
    void readDroppedUrls(const QMimeData& mime);

    // Draws the title bar over the controls; a child of this item.
    QGraphicsItem* titleItem_ = nullptr;
    bool focusBlock_ = false;
    struct ListedItem
    {
        QGraphicsItem* item = nullptr;
        QPointer<QObject> guard; // null from the start for an item that is no QObject
        bool watched = false;
    };
    QList<ListedItem> items_;
    QList<QGraphicsItem*> hidden_;
    int marginLeft_ = 100, marginTop_ = 0, marginRight_ = 100, marginBottom_ = 100;
    HxDevGUIInfo descriptor_;
    bool pressed_ = false;
    QPointF pressPos_;
    bool hovered_ = false;
    QPointF hoverPos_;
    HxItemTitleBar titleBar_;
    double naturalWidth_ = 0;
    QRectF shapeRect_;
    QRectF itemRect_;
    double levelOfDetail_ = 1.0;
    double lastReportedLevelOfDetail_ = 1.0;
    QGraphicsItem* compactStrip_ = nullptr;
    QGraphicsItem* expandedStrip_ = nullptr;
    int verticalLock_ = 0;
    int horizontalLock_ = 0;
    QPointF snapBack_;
    QRectF lastVisibleRect_;
    bool overClose_ = false;
    bool pressedOnClose_ = false;
    bool draggedFromClose_ = false;
    DropReader dropReader_;
};
