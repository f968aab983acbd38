#pragma once

#include "panel/HxDispEncoder.h"
#include "panel/HxObjectItem.h"

#include <QList>

struct HxImageEntry;
class HxStripItem;
class QGraphicsScene;

// Progress glyph rows of the display: 0 four glyphs from 110, 1 eight from
// 114, 2 eight from 102.
enum HxProgressDisplayType : int
{
    progressShort = 0,
    progressLong = 1,
    progressBar = 2
};

// The pedal's character display: a row of glyph cells, each a film strip of
// the whole glyph set, with a decimal-point strip over each cell. Keeps the
// codes it shows and a short history of shown rows.
class HxDispItem : public HxObjectItem
{
    Q_OBJECT

public:
    enum
    {
        Type = UserType + 11
    };
    static constexpr int historyRows = 6;

    HxDispItem(QGraphicsScene* scene, QGraphicsItem* parent);

    void buildCells(HxImageEntry& glyphs, int cellCount, int frameHeight, const QPointF& pos);

    void setText(const char* text);
    // Right-aligned: blanks go in front until the text fills the cells.
    void setText(const QString& text);
    void setNumber(int n);
    void setNumber(float value, int decimals);
    void setRaw(const HxGlyphCodes& codes);
    void setCell(int glyph, int cell);
    void setProgress(int type, int cell, double value);
    void clear();
    void showGlyphs(const HxGlyphCodes& codes, bool remember);

    void pushHistory(bool save);
    void popHistory();
    void resetHistory();

    int cellCount() const { return int(m_cells.size()); }
    const QList<HxStripItem*>& cells() const { return m_cells; }
    const QList<HxStripItem*>& points() const { return m_points; }
    const HxGlyphCodes& shownCodes() const { return m_shown; }
    const HxGlyphCodes& savedCodes() const { return m_saved; }
    const std::vector<HxGlyphCodes>& history() const { return m_history; }
    const HxDispEncoder& encoder() const { return m_encoder; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    int type() const override { return Type; }

signals:
    void valueChanged(double value, QString name = QString(), QGraphicsItem* item = nullptr);
    void txtChanged(QString txt, QString name = QString(), QGraphicsItem* item = nullptr);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    void showInCell(int cell, uint32_t glyph);

    HxDispEncoder m_encoder;
    QList<HxStripItem*> m_cells;  // children of this item
    QList<HxStripItem*> m_points; // children of this item
    HxGlyphCodes m_shown;
    HxGlyphCodes m_saved;
    std::vector<HxGlyphCodes> m_history;
};
