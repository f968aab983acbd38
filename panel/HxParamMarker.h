#pragma once

#include "panel/HxDevGUIInfo.h"

#include <QGraphicsSimpleTextItem>
#include <QObject>
#include <QPixmap>

// The small label under a deep-edit knob telling that an assignable knob
// (P1 or P2) controls its parameter. Its strip holds four frames: 0 empty,
// 1 P1, 2 P2, 3 both.
class HxParamMarker : public QObject, public QGraphicsSimpleTextItem
{
    Q_OBJECT
    Q_PROPERTY(qreal opacity READ opacity WRITE setOpacity)

public:
    enum
    {
        Type = UserType + 17
    };
    static constexpr int animationMs = 230;

    // The marker stands under column `column` of its panel (its slot when
    // not given); its slot is the parameter it marks.
    HxParamMarker(int marker, int slot, int effectType, const HxDevGUIInfo& descriptor,
                  QGraphicsItem* parent, int column = -1);

    // Returns true exactly when the marker has just left the shared state.
    bool setShared(bool shared, bool empty);
    void animateVisible(bool show);

    int markerNumber() const { return marker_; }
    int currentFrame() const { return currentFrame_; }
    int frameCount() const { return frameCount_; }
    int frameHeight() const { return frameHeight_; }
    QPointF position() const { return position_; }
    bool isShared() const { return shared_; }
    // The frame shown; drawn straight from the strip, which every marker of
    // the program shares through the pixmap cache.
    QPixmap image() const;
    const QPixmap& strip() const { return strip_; }

    QRectF boundingRect() const override { return rect_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

public slots:
    void setOpacity(qreal opacity) { QGraphicsSimpleTextItem::setOpacity(opacity); }

private:
    void cutFrame(int frame);
    int normalFrame() const { return marker_ == 1 ? 1 : 2; }

    int marker_;
    int currentFrame_ = -1;
    int frameHeight_ = 0;
    QPixmap strip_;
    bool frameInStrip_ = false;
    int frameCount_ = 4;
    QRectF rect_;
    QPointF position_;
    bool shared_ = false;
};
