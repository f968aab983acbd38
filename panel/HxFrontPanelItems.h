#pragma once

#include "panel/HxDevGUIInfo.h"

#include <QList>
#include <QPointer>

#include <array>

class HxDispItem;
class HxEncoderItem;
class HxExpAssignmentMgr;
class HxLedItem;
class HxStripItem;
class QGraphicsItem;

// The controls of one pedal's window that its controller works: found among
// the window's children by item type and control name, in tables bounded by
// the layout descriptor. The items belong to the scene; one that is gone
// reads as null.
class HxFrontPanelItems
{
public:
    explicit HxFrontPanelItems(const HxDevGUIInfo& descriptor);

    // Binds one direct child of the window; expression overlays go to exp.
    void bind(QGraphicsItem* item, HxExpAssignmentMgr& exp);

    HxStripItem* knob(int index) const;
    HxLedItem* lamp(int index) const;
    HxStripItem* assignButton(int index) const;
    HxStripItem* panelStrip(int index) const;
    QList<HxStripItem*> knobs() const;
    QList<HxLedItem*> lamps() const;
    QList<HxStripItem*> assignButtons() const;
    HxDispItem* display() const;
    HxEncoderItem* encoder() const;
    HxStripItem* valueButton() const;
    HxStripItem* tapButton() const;
    HxStripItem* tabs() const;
    HxStripItem* overlay() const;

private:
    int m_knobBound;
    int m_lampBound;
    int m_assignBound;
    int m_panelBound;
    std::array<QPointer<HxStripItem>, 8> m_knobs;
    std::array<QPointer<HxLedItem>, 3> m_lamps;
    std::array<QPointer<HxStripItem>, 2> m_panelStrips;
    std::array<QPointer<HxStripItem>, 2> m_assignButtons;
    QPointer<HxDispItem> m_display;
    QPointer<HxEncoderItem> m_encoder;
    QPointer<HxStripItem> m_valueButton;
    QPointer<HxStripItem> m_tapButton;
    QPointer<HxStripItem> m_tabs;
    QPointer<HxStripItem> m_overlay;
};
