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
    void setCloseHovered(bool hovered) { closeHovered_ = hovered; }
    void setClosePressed(bool pressed) { closePressed_ = pressed; }
    // With a default pen the bar's own pen draws it.
    void draw(QPainter* painter, const QPen& pen = QPen());

    QRectF itemRect() const { return itemRect_; }
    QRectF barRect() const { return barRect_; }
    QRectF closeRect() const { return closeRect_; }
    QRectF textRect() const { return textRect_; }
    QString title() const { return title_; }
    QFont font() const { return font_; }
    int barHeight() const { return barHeight_; }
    const QPixmap& closeIcon() const { return scaledCloseIcon_; }
    bool closeHovered() const { return closeHovered_; }
    bool closePressed() const { return closePressed_; }
    QColor hoverColour() const { return hoverColour_; }
    QColor secondHoverColour() const { return secondHoverColour_; }

private:
    QRectF itemRect_;
    QRectF barRect_;
    QRectF closeRect_;
    QString title_;
    QRectF textRect_;
    QFont font_;
    int minimumBarHeight_ = 50;
    QPen pen_;
    QBrush brush_;
    int barHeight_ = 0;
    QPixmap scaledCloseIcon_;
    QPixmap closeIconSource_;
    bool closePressed_ = false;
    bool closeHovered_ = false;
    QColor hoverColour_;
    QColor secondHoverColour_;
};
