#pragma once

#include <QGraphicsRectItem>

#include <memory>

class QString;

// The dark cover laid over a pedal's window while its presets are read. A
// plain rectangle lets a press or wheel turn fall through to the controls
// below it; this one takes every such event, so nothing reaches the pedal.
class HxShadeItem : public QGraphicsRectItem
{
public:
    // A pointer to a shade that reads as null once the shade is gone,
    // whoever deleted it: the shade holds the one strong reference.
    class Guard
    {
    public:
        Guard() = default;
        explicit Guard(HxShadeItem* shade)
            : m_shade(shade), m_alive(shade ? shade->m_alive : nullptr)
        {}
        HxShadeItem* get() const { return m_alive.expired() ? nullptr : m_shade; }

    private:
        HxShadeItem* m_shade = nullptr;
        std::weak_ptr<const int> m_alive;
    };

    HxShadeItem(const QRectF& rect, QGraphicsItem* parent);

    // A shade over the window's shape below its title, above every item of
    // the window, with the text in its middle.
    static HxShadeItem* cover(QGraphicsItem* window, const QString& text);

protected:
    bool sceneEvent(QEvent* event) override;

private:
    std::shared_ptr<const int> m_alive = std::make_shared<const int>(0);
};
