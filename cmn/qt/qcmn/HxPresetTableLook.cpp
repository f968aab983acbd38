/*
 * Derives the font and pixel sizes of a preset table from one zoom scale and draws its swatches.
 * The getters go through update(), which returns at once while the scale stands, so sizes and font
 * agree. Swatches are kept by colour pair until the scale changes.
 */
#include "cmn/qt/qcmn/HxPresetTableLook.h"

#include <QBrush>
#include <QFontMetrics>
#include <QPainter>
#include <QPen>

void HxPresetTableLook::setScale(float scale)
{
    m_scale = scale;
    update();
}

void HxPresetTableLook::update() const
{
    if (qFuzzyCompare(m_scale, m_appliedScale)) {
        return;
    }
    m_appliedScale = m_scale;
    // The point size is cut to a whole number: the starting scale of 0.3 gives 9.6, so 9.
    m_font = QFont(QStringLiteral("Monospace"), static_cast<int>(m_scale * 32.0));
    const QFontMetrics metrics(m_font);
    m_cellSize =
        QSize(metrics.horizontalAdvance(QStringLiteral("_ABCDEF0987654321")), metrics.height());
    m_headerSize = QSize(metrics.horizontalAdvance(QStringLiteral("_000")), metrics.height());
    m_swatches.clear();
}

QFont HxPresetTableLook::font() const
{
    update();
    return m_font;
}

QSize HxPresetTableLook::cellSize() const
{
    update();
    return m_cellSize;
}

QSize HxPresetTableLook::headerSize() const
{
    update();
    return m_headerSize;
}

QPixmap HxPresetTableLook::swatch(const QColor& pen, const QColor& fill) const
{
    QSize size = cellSize();
    size.setWidth(static_cast<int>(size.width() * 0.03));
    // Pen in the upper 32 bits, fill in the lower, alpha included, so swapped colours get separate
    // entries.
    const quint64 key = (quint64(pen.rgba()) << 32) | fill.rgba();
    const auto cached = m_swatches.constFind(key);
    if (cached != m_swatches.constEnd()) {
        return *cached;
    }
    QPixmap pixmap(size);
    // A cell narrower than 34 pixels gives a swatch width of 0 and a null pixmap, which cannot be
    // painted on.
    if (!pixmap.isNull()) {
        pixmap.fill(QColor(QStringLiteral("transparent")));
        QPainter painter(&pixmap);
        const QRect rect = pixmap.rect();
        painter.setPen(QPen(pen, 2));
        painter.drawRect(rect.adjusted(2, 2, -2, -2));
        painter.setPen(QPen(QColor(QStringLiteral("transparent"))));
        painter.setBrush(QBrush(fill));
        painter.drawRect(rect.adjusted(5, 5, -5, -5));
    }
    m_swatches.insert(key, pixmap);
    return pixmap;
}
