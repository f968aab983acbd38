#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPixmap>
#include <QSize>

/// How the preset table looks at one zoom scale: its font, the sizes of its
/// cells and headers, and the colour swatches of its cells. Worked out again
/// only when the scale changed since it was last asked.
class HxPresetTableLook
{
public:
    float scale() const { return m_scale; }
    void setScale(float scale);
    void update() const;
    QFont font() const;
    QSize cellSize() const;
    QSize headerSize() const;
    /// A cell's swatch: a frame in pen with a fill inside it.
    QPixmap swatch(const QColor& pen, const QColor& fill) const;

private:
    float m_scale = 0.3f;
    mutable float m_appliedScale = 0.0f;
    mutable QFont m_font;
    mutable QSize m_cellSize;
    mutable QSize m_headerSize;
    // Swatches depend only on colour and cell size, and the view asks for
    // every cell on each repaint.
    mutable QHash<quint64, QPixmap> m_swatches;
};
