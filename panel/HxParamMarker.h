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

    int markerNumber() const { return m_marker; }
    int currentFrame() const { return m_currentFrame; }
    int frameCount() const { return m_frameCount; }
    int frameHeight() const { return m_frameHeight; }
    QPointF position() const { return m_position; }
    bool isShared() const { return m_shared; }
    // The frame shown; drawn straight from the strip, which every marker of
    // the program shares through the pixmap cache.
    QPixmap image() const;
    const QPixmap& strip() const { return m_strip; }

    QRectF boundingRect() const override { return m_rect; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

public slots:
    void setOpacity(qreal opacity) { QGraphicsSimpleTextItem::setOpacity(opacity); }

private:
    void cutFrame(int frame);
    int normalFrame() const { return m_marker == 1 ? 1 : 2; }

    int m_marker;
    int m_currentFrame = -1;
    int m_frameHeight = 0;
    QPixmap m_strip;
    bool m_frameInStrip = false;
    int m_frameCount = 4;
    QRectF m_rect;
    QPointF m_position;
    bool m_shared = false;
};
