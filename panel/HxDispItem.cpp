/*
 * Shows text, numbers and progress bars on a row of cells, each made of two strip items, one for
 * the glyph and one for its decimal point. buildCells() has to run first, as the setters write
 * just to cells that exist. Text and numbers pass through the encoder to showGlyphs(), which
 * remembers them for the history; setCell() and setProgress() write one cell and leave the
 * remembered codes alone.
 */
#include "panel/HxDispItem.h"

#include "panel/HxImageEntry.h"
#include "panel/HxStripItem.h"

#include <QFileInfo>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>

#include <algorithm>

namespace {

struct ProgressRow
{
    int first;
    int range;
};
constexpr ProgressRow progressRows[] = {{110, 4}, {114, 8}, {102, 8}};

} // namespace

HxDispItem::HxDispItem(QGraphicsScene* scene, QGraphicsItem* parent) : HxObjectItem(parent)
{
    // An item with a parent is already in its parent's scene.
    if (scene && !parent) {
        scene->addItem(this);
    }
}

void HxDispItem::buildCells(HxImageEntry& glyphs, int cellCount, int frameHeight,
                            const QPointF& pos)
{
    setPos(pos);
    const QString name = QFileInfo(glyphs.path).completeBaseName();
    qreal spacing = 0;
    for (int i = 0; i < cellCount; ++i) {
        auto* cell = new HxStripItem(scene(), this, name);
        cell->setWrap(false);
        cell->setImage(glyphs);
        if (i == 0) {
            // The strip's width, before any frame height is set.
            spacing = cell->frameRect().width();
        }
        const QPointF at(i * spacing, 0);
        cell->setPos(at);
        if (frameHeight > 0) {
            cell->setFrameHeight(frameHeight);
        }
        cell->setVisible(true);
        cell->addInteractionFlags(HxStripItem::ignoreWheel | HxStripItem::ignoreDrag);
        m_cells.append(cell);

        // Created after its cell at the same place, so it is stacked above it.
        auto* point = new HxStripItem(scene(), this, name);
        point->setImage(glyphs);
        point->setPos(at);
        if (frameHeight > 0) {
            point->setFrameHeight(frameHeight);
        }
        point->setValue(1.0, true);
        point->setVisible(false);
        point->addInteractionFlags(HxStripItem::ignoreWheel | HxStripItem::ignoreDrag);
        m_points.append(point);
    }
}

void HxDispItem::setText(const char* text)
{
    showGlyphs(m_encoder.encode(text ? std::string(text) : std::string()), true);
}

void HxDispItem::setText(const QString& text)
{
    HxGlyphCodes codes = m_encoder.encode(text.toLatin1().toStdString());
    // Pads in front, which aligns the text right: "AB" on five cells gets three blanks first. The
    // count is of codes, as a point may share a cell.
    if (int(codes.size()) < cellCount()) {
        codes.insert(codes.begin(), size_t(cellCount()) - codes.size(), m_encoder.glyphOf(' '));
    }
    showGlyphs(codes, true);
}

void HxDispItem::setNumber(int n)
{
    showGlyphs(m_encoder.encodeInt(n), true);
}

void HxDispItem::setNumber(float value, int decimals)
{
    showGlyphs(m_encoder.encodeNumber(value, decimals), true);
}

void HxDispItem::setRaw(const HxGlyphCodes& codes)
{
    showGlyphs(codes, true);
}

// Callers must have checked the cell number.
void HxDispItem::showInCell(int cell, uint32_t glyph)
{
    m_cells[cell]->setIndexSilently(int(glyph & ~glyphPointBit));
    m_points[cell]->setVisible(false);
    update();
}

void HxDispItem::setCell(int glyph, int cell)
{
    if (cell >= 0 && cell < cellCount()) {
        showInCell(cell, uint32_t(std::max(0, glyph)));
    }
}

void HxDispItem::setProgress(int type, int cell, double value)
{
    if (type < 0 || type > 2 || cell < 0 || cell >= cellCount()) {
        return;
    }
    // A full bar is the row's last glyph, not the next row's first.
    const ProgressRow& row = progressRows[type];
    // Type 2 at 0.5 gives step 4, glyph 106; a negative value gives glyph 102.
    const int step = std::clamp(int(row.range * value), 0, row.range - 1);
    showInCell(cell, uint32_t(row.first + step));
}

void HxDispItem::clear()
{
    setText(QString(cellCount(), QLatin1Char(' ')));
}

void HxDispItem::showGlyphs(const HxGlyphCodes& codes, bool remember)
{
    if (remember) {
        m_shown = codes;
    }
    // Surplus codes are dropped, and cells beyond the last code keep what they show.
    for (int i = 0; i < cellCount() && i < int(codes.size()); ++i) {
        m_points[i]->setVisible(codes[size_t(i)] & glyphPointBit);
        m_cells[i]->setIndexSilently(int(codes[size_t(i)] & ~glyphPointBit));
    }
    update();
}

void HxDispItem::pushHistory(bool save)
{
    if (save) {
        m_saved = m_shown;
    }
    // A full history gives up its newest row, so the older ones stay.
    if (m_history.size() > size_t(historyRows) - 1) {
        m_history.pop_back();
    }
    // A row equal to the newest is not stored twice.
    if (m_history.empty() || m_history.back() != m_shown) {
        m_history.push_back(m_shown);
    }
}

void HxDispItem::popHistory()
{
    if (m_history.empty()) {
        return;
    }
    const HxGlyphCodes row = m_history.back();
    m_history.pop_back();
    // With false, m_shown keeps the last text written, not the row brought back.
    showGlyphs(row, false);
    update();
}

void HxDispItem::resetHistory()
{
    // Leaves the saved row as the only one. The cells are not redrawn here.
    m_history.clear();
    m_history.push_back(m_saved);
    m_shown = m_saved;
}

QRectF HxDispItem::boundingRect() const
{
    return childrenBoundingRect();
}

// Nothing to draw, since the cells are child items that paint themselves.
void HxDispItem::paint(QPainter*, const QStyleOptionGraphicsItem*, QWidget*) {}

void HxDispItem::mousePressEvent(QGraphicsSceneMouseEvent*)
{
    setText(QStringLiteral("CLICK"));
}
