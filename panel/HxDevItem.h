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
    const HxDevGUIInfo& descriptor() const { return m_descriptor; }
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
    QList<QGraphicsItem*> hiddenItems() const { return m_hidden; }
    void fadeIn();
    void flash(double from, double to, int ms);
    QString productName() const;
    void setDropReader(DropReader reader) { m_dropReader = std::move(reader); }

    QString controlName() const { return data(2).toString(); }
    QString esn() const { return data(5).toString(); }
    double naturalWidth() const { return m_naturalWidth; }
    void setNaturalWidth(double w) { m_naturalWidth = w; }
    QRectF shapeRect() const { return m_shapeRect; }
    // What the window shows of itself in scene coordinates: its artwork in
    // the current layout, without the other layout's kept aside.
    QRectF shownSceneRect() const
    {
        return mapRectToScene(m_shapeRect.isEmpty() ? boundingRect() : m_shapeRect);
    }
    void setShapeRect(const QRectF& r);
    QGraphicsItem* compactStrip() const { return m_compactStrip; }
    QGraphicsItem* expandedStrip() const { return m_expandedStrip; }
    bool focusBlock() const { return m_focusBlock; }
    void setFocusBlock(bool on) { m_focusBlock = on; }
    double levelOfDetail() const { return m_levelOfDetail; }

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
    HxItemTitleBar* titleBar() { return &m_titleBar; }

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
    QGraphicsItem* m_titleItem = nullptr;
    bool m_focusBlock = false;
    struct ListedItem
    {
        QGraphicsItem* item = nullptr;
        QPointer<QObject> guard; // null from the start for an item that is no QObject
        bool watched = false;
    };
    QList<ListedItem> m_items;
    QList<QGraphicsItem*> m_hidden;
    int m_marginLeft = 100, m_marginTop = 0, m_marginRight = 100, m_marginBottom = 100;
    HxDevGUIInfo m_descriptor;
    bool m_pressed = false;
    QPointF m_pressPos;
    bool m_hovered = false;
    QPointF m_hoverPos;
    HxItemTitleBar m_titleBar;
    double m_naturalWidth = 0;
    QRectF m_shapeRect;
    QRectF m_itemRect;
    double m_levelOfDetail = 1.0;
    double m_lastReportedLevelOfDetail = 1.0;
    QGraphicsItem* m_compactStrip = nullptr;
    QGraphicsItem* m_expandedStrip = nullptr;
    int m_verticalLock = 0;
    int m_horizontalLock = 0;
    QPointF m_snapBack;
    QRectF m_lastVisibleRect;
    bool m_overClose = false;
    bool m_pressedOnClose = false;
    bool m_draggedFromClose = false;
    DropReader m_dropReader;
};
