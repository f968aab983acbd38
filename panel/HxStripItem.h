#pragma once

#include "panel/HxObjectItem.h"

#include <QPainterPath>
#include <QPixmap>
#include <QRectF>

class QGraphicsScene;
struct HxImageEntry;

// A front-panel control drawn from a film strip: one image holding every
// state of the control as equal frames stacked top to bottom. Dragging up or
// turning the wheel raises the frame index; the value is the index as a
// fraction of the last frame, optionally through the knob taper.
//
// A strip given a step count keeps its value apart from its frames: it holds
// one of that many values, which drag and wheel step through one by one, its
// value is the step as a fraction of the last step, and it shows the frame
// whose position (through the taper) is nearest to that value. So a strip
// with fewer frames than values reaches every value, and one with more shows
// each value on the frame that reads back as that value.
class HxStripItem : public HxObjectItem
{
    Q_OBJECT
    Q_PROPERTY(double value READ value WRITE setValue)

public:
    enum
    {
        Type = UserType + 9
    };
    // Interaction flags.
    enum : int
    {
        dragNotifies = 0x01,
        ignoreWheel = 0x10,
        ignoreDrag = 0x20,
    };

    HxStripItem(QGraphicsScene* scene, QGraphicsItem* parent, const QString& name);

    void setPixmap(const QPixmap& pixmap);
    // The strip of the entry's image, with its frames taken from the file's
    // header at once and its pixels decoded when first drawn (at once when
    // the cache holds them). A large strip of several frames (keptAsBands)
    // holds only the frame it shows. A large image lets go of its pixels
    // while hidden. The entry must outlive the item.
    void setImage(HxImageEntry& entry);
    void setFrameHeight(int h);
    void setWrap(bool wrap) { m_wrap = wrap; }
    void setTaper(bool taper) { m_taper = taper; }
    bool wraps() const { return m_wrap; }
    bool tapers() const { return m_taper; }
    void setInteractionFlags(int flags) { m_interaction = flags; }
    void addInteractionFlags(int flags) { m_interaction |= flags; }
    int interactionFlags() const { return m_interaction; }

    // Shows a state without reporting it. The shown value counts as the one
    // last reported, so a press that changes nothing reports no difference;
    // a drag in progress and the wheel continue from the new frame.
    void setIndexSilently(int index);

    // The number of values kept apart from the frames; 0 (or 1) gives every
    // frame its own value again. The strip keeps the value nearest to the one
    // it held.
    void setStepCount(int count);
    // The values the strip can hold and the one it holds: its frames and its
    // frame while no step count is set.
    int stepCount() const { return m_steps > 1 ? m_steps : m_frames; }
    int step() const { return m_steps > 1 ? m_step : m_index; }
    void setStep(int step, bool notify);
    // As setIndexSilently, for a value.
    void setStepSilently(int step);

    double value() const { return m_value; }
    int index() const { return m_index; }
    int frameCount() const { return m_frames; }
    int frameHeight() const { return m_frameHeight; }
    // What the item draws from, decoding a strip set by setImage that has
    // not been drawn yet: the whole strip, or the frame shown where the item
    // holds only that.
    const QPixmap& pixmap() const;
    bool holdsShownFrameOnly() const;
    // Whether its pixels are still to be decoded.
    bool pixmapDeferred() const { return m_deferred != nullptr; }
    QRectF frameRect() const { return m_frameRect; }

    virtual int countFrames(int pixmapHeight, int frameHeight);
    virtual void setFrameCount(int n);
    virtual int frameOffset() const { return 0; }
    virtual void setIndex(int index, bool notify);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

public slots:
    void setValue(double v, bool notify = true);
    void setValue(int i, bool notify = true);
    void setValue(uint32_t i, bool notify = true);

signals:
    void valueChanged(double value, QString name = QString(), QGraphicsItem* item = nullptr,
                      bool diffFromLast = true);
    void dirty();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    // A hidden large strip lets go of its pixels.
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

    // i kept inside 0..count-1: wrapped round on a wrapping strip, clamped otherwise.
    int bounded(int i, int count) const;
    int boundedIndex(int index) const;
    int boundedStep(int step) const;
    double valueOfIndex(int index) const;
    double curveOfFrame(int index) const;
    int frameOfStep(int step) const;
    int stepOfFrame(int index) const;
    void applyStep(int step, bool notify);
    void syncWheel();
    void showSilently(int pressIndex);
    void emitValueChanged();
    void resetState();

    int m_interaction = 0x0F;
    QPainterPath m_shape;
    int m_frames = 0;
    bool m_wrap = false;
    int m_frameHeight = 0;
    QRectF m_frameRect;
    int m_index = 0;
    double m_value = 0.0;
    QPointF m_pressPos;
    QPointF m_lastMovePos;
    bool m_pressed = false;
    int m_pressIndex = 0;
    int m_stepCount = 0;
    int m_modifierMode = 0;
    double m_dragSensitivity = 1.0;
    double m_levelOfDetail = 1.0;
    double m_lastEmitted = -1.0;
    bool m_taper = false;
    int m_wheelAccumulator = 0;
    int m_steps = 0;
    int m_step = 0;

private:
    void setStripSize(QSize size);
    void dropHeldFrame();
    void releaseHiddenPixels();

    mutable QPixmap m_pixmap;
    // The image whose pixels m_pixmap waits for.
    mutable HxImageEntry* m_deferred = nullptr;
    QSize m_stripSize{0, 0};
    // The image setImage gave, if any.
    HxImageEntry* m_entry = nullptr;
    // The first row of the frame m_pixmap holds (with a margin of the rows
    // beside it); -1 when it holds the whole strip or nothing.
    mutable int m_heldTop = -1;
};
