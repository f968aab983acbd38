#pragma once

#include "panel/HxPanelSlots.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>

#include <array>

class HxDispItem;
class HxEffectPanel;
class HxParamMarkerSet;
class HxStripItem;
class QGraphicsItem;

// The controls and displays of one pedal's deep-edit panels by (panel,
// parameter): each effect type's own in its panel's order, then the common
// panel's, numbered on after them. The items belong to the scene; one that
// is gone reads as null.
class HxDeepEditTables
{
public:
    using Slot = QPair<int, int>;

    explicit HxDeepEditTables(const HxPanelSlots& arithmetic) : m_slots(arithmetic) {}

    void clear();
    // The panel's items: displays and controls into the tables, markers into
    // markers. Returns the controls whose changes the controller handles.
    QList<HxStripItem*> bind(const HxEffectPanel& panel, HxParamMarkerSet& markers);
    // Enters the common panel's items on every effect type, after binding.
    void addCommonEntries();

    // Whether a control was entered under the slot, gone since or not.
    bool knows(Slot slot) const { return m_controls.contains(slot); }
    HxStripItem* control(Slot slot) const;
    HxDispItem* display(Slot slot) const;
    // The common panel's SET HEEL and SET TOE buttons.
    HxStripItem* heelButton() const;
    HxStripItem* toeButton() const;
    bool hasPanel(int panel) const;
    // The panel's own controls; 0 for a panel there is not.
    int ownControls(int panel) const;
    // Frames of the control at the position of the panel's list; 1 past it.
    int frameCount(int panel, int position) const;

private:
    struct PanelTable
    {
        QList<QPair<int, QPointer<HxStripItem>>> controls;
        QList<QPair<int, QPointer<HxDispItem>>> displays;
        int ownControls = 0;
        int ownDisplays = 0;
    };
    void bindItem(int panel, QGraphicsItem* item, HxParamMarkerSet& markers,
                  QList<HxStripItem*>& handled);
    const PanelTable* table(int panel) const;

    HxPanelSlots m_slots;
    std::array<PanelTable, 13> m_tables;
    QMap<Slot, QPointer<HxStripItem>> m_controls;
    QMap<Slot, QPointer<HxDispItem>> m_displays;
    QPointer<HxStripItem> m_heel;
    QPointer<HxStripItem> m_toe;
};
