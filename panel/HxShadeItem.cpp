/*
 * Covers a window with a dark labelled rectangle that takes the input meant for the controls below
 * it. cover() builds the shade as a child of the window, which then owns it, and sceneEvent()
 * accepts whatever event reaches it.
 */
#include "panel/HxShadeItem.h"

#include <QBrush>
#include <QEvent>
#include <QFont>
#include <QGraphicsBlurEffect>
#include <QGraphicsSimpleTextItem>
#include <QPen>

HxShadeItem::HxShadeItem(const QRectF& rect, QGraphicsItem* parent)
    : QGraphicsRectItem(rect, parent)
{
    setAcceptedMouseButtons(Qt::AllButtons);
    setAcceptHoverEvents(true);
    setAcceptTouchEvents(true);
    // Events for the label texts go to the shade itself, so they too end in sceneEvent().
    setHandlesChildEvents(true);
}

HxShadeItem* HxShadeItem::cover(QGraphicsItem* window, const QString& label)
{
    QRectF rect = window->shape().boundingRect();
    rect.setTop(rect.top() + 100);
    auto* shade = new HxShadeItem(rect, window);
    shade->setBrush(QColor(QStringLiteral("#CC050505")));
    shade->setPen(Qt::NoPen);
    shade->setZValue(window->zValue() + 1000);
    // The first, blurred copy makes a glow; the second is drawn sharp on top of it.
    for (int i = 0; i < 2; ++i) {
        auto* text = new QGraphicsSimpleTextItem(label, shade);
        QFont font(QStringLiteral("Monospace"));
        font.setPointSize(80);
        text->setFont(font);
        text->setPen(QPen(QColor(QStringLiteral("#88FFFFFF")), 1));
        text->setBrush(QColor(QStringLiteral("#FFFFFF")));
        const QRectF box = text->boundingRect();
        text->setPos(rect.center() - QPointF(box.width() / 2, box.height() / 2));
        if (i == 0) {
            auto* blur = new QGraphicsBlurEffect();
            blur->setBlurRadius(8);
            text->setGraphicsEffect(blur);
        }
    }
    return shade;
}

bool HxShadeItem::sceneEvent(QEvent* event)
{
    // The base handlers may ignore the event, so accept() has to come after them.
    QGraphicsRectItem::sceneEvent(event);
    event->accept();
    return true;
}
