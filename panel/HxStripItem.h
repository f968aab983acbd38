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
    void setWrap(bool wrap) { wrap_ = wrap; }
    void setTaper(bool taper) { taper_ = taper; }
    bool wraps() const { return wrap_; }
    bool tapers() const { return taper_; }
    void setInteractionFlags(int flags) { interaction_ = flags; }
    void addInteractionFlags(int flags) { interaction_ |= flags; }
    int interactionFlags() const { return interaction_; }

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
    int stepCount() const { return steps_ > 1 ? steps_ : frames_; }
    int step() const { return steps_ > 1 ? step_ : index_; }
    void setStep(int step, bool notify);
    // As setIndexSilently, for a value.
    void setStepSilently(int step);

    double value() const { return value_; }
    int index() const { return index_; }
    int frameCount() const { return frames_; }
    int frameHeight() const { return frameHeight_; }
    // What the item draws from, decoding a strip set by setImage that has
    // not been drawn yet: the whole strip, or the frame shown where the item
    // holds only that.
    const QPixmap& pixmap() const;
    bool holdsShownFrameOnly() const;
    // Whether its pixels are still to be decoded.
    bool pixmapDeferred() const { return deferred_ != nullptr; }
    QRectF frameRect() const { return frameRect_; }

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
    void emitValueChanged();
    void resetState();

    int interaction_ = 0x0F;
    QPainterPath shape_;
    int frames_ = 0;
    bool wrap_ = false;
    int frameHeight_ = 0;
    QRectF frameRect_;
    int index_ = 0;
    double value_ = 0.0;
    QPointF pressPos_;
    QPointF lastMovePos_;
    bool pressed_ = false;
    int pressIndex_ = 0;
    int stepCount_ = 0;
    int modifierMode_ = 0;
    double dragSensitivity_ = 1.0;
    double levelOfDetail_ = 1.0;
    double lastEmitted_ = -1.0;
    bool taper_ = false;
    int wheelAccumulator_ = 0;
    int steps_ = 0;
    int step_ = 0;

private:
    void setStripSize(QSize size);
    void dropHeldFrame();
    void releaseHiddenPixels();

    mutable QPixmap pixmap_;
    // The image whose pixels pixmap_ waits for.
    mutable HxImageEntry* deferred_ = nullptr;
    QSize stripSize_{0, 0};
    // The image setImage gave, if any.
    HxImageEntry* m_entry = nullptr;
    // The first row of the frame pixmap_ holds (with a margin of the rows
    // beside it); -1 when it holds the whole strip or nothing.
    mutable int m_heldTop = -1;
};
