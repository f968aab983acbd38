#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

// The strip along the top of a device window item: its geometry, the close
// button's rectangle and the tools to draw the bar.
class HxItemTitleBar
{
public:
    HxItemTitleBar();

    void setGeometry(const QRectF& outline);
    void setMinimumHeight(int h);
    void setTitle(const QString& title);
    void setCloseHovered(bool hovered) { m_closeHovered = hovered; }
    void setClosePressed(bool pressed) { m_closePressed = pressed; }
    // With a default pen the bar's own pen draws it.
    void draw(QPainter* painter, const QPen& pen = QPen());

    QRectF itemRect() const { return m_itemRect; }
    QRectF barRect() const { return m_barRect; }
    QRectF closeRect() const { return m_closeRect; }
    QRectF textRect() const { return m_textRect; }
    QString title() const { return m_title; }
    QFont font() const { return m_font; }
    int barHeight() const { return m_barHeight; }
    const QPixmap& closeIcon() const { return m_scaledCloseIcon; }
    bool closeHovered() const { return m_closeHovered; }
    bool closePressed() const { return m_closePressed; }
    QColor hoverColour() const { return m_hoverColour; }
    QColor secondHoverColour() const { return m_secondHoverColour; }

private:
    QRectF m_itemRect;
    QRectF m_barRect;
    QRectF m_closeRect;
    QString m_title;
    QRectF m_textRect;
    QFont m_font;
    int m_minimumBarHeight = 50;
    QPen m_pen;
    QBrush m_brush;
    int m_barHeight = 0;
    QPixmap m_scaledCloseIcon;
    QPixmap m_closeIconSource;
    bool m_closePressed = false;
    bool m_closeHovered = false;
    QColor m_hoverColour;
    QColor m_secondHoverColour;
};
