/*
 * Indexes the items of the deep-edit panels by panel and parameter number. bind sorts one panel's
 * children into that panel's table and the lookup maps; addCommonEntries then lists the common
 * panel's displays and controls again under every panel numbered below it. It has to run once,
 * after all panels are bound, because it builds on their final counts of own items. The getters
 * read the result.
 */
#include "panel/HxDeepEditTables.h"

#include "midilib/HxLogCategories.h"
#include "panel/HxDispItem.h"
#include "panel/HxEffectPanel.h"
#include "panel/HxParamMarker.h"
#include "panel/HxParamMarkerSet.h"
#include "panel/HxStripBtnItem.h"
#include "panel/HxStripItem.h"
#include "panel/HxStripSwitchItem.h"

namespace {

constexpr int kindFirstMarker = 4;
constexpr int kindSetHeel = 6;
constexpr int kindSetToe = 7;

// bindItem casts these types to HxStripItem, so a type added here must derive from it.
bool isStripLike(int type)
{
    return type == HxStripItem::Type || type == HxStripBtnItem::Type ||
           type == HxStripSwitchItem::Type;
}

} // namespace

void HxDeepEditTables::clear()
{
    for (PanelTable& t : m_tables) {
        t = PanelTable();
    }
    m_controls.clear();
    m_displays.clear();
}

QList<HxStripItem*> HxDeepEditTables::bind(const HxEffectPanel& panel, HxParamMarkerSet& markers)
{
    QList<HxStripItem*> handled;
    const int panelNo = panel.effectType();
    if (!m_slots.isPanel(panelNo) || panelNo >= int(m_tables.size())) {
        return handled;
    }
    for (QGraphicsItem* item : panel.children()) {
        bindItem(panelNo, item, markers, handled);
    }
    return handled;
}

void HxDeepEditTables::bindItem(int panel, QGraphicsItem* item, HxParamMarkerSet& markers,
                                QList<HxStripItem*>& handled)
{
    PanelTable& t = m_tables[size_t(panel)];
    const int slot = item->data(14).toInt();
    const int kind = item->data(15).toInt();
    // Slot 3 with offset 1 is parameter 4; item data never set reads as 0.
    const int param = slot + item->data(19).toInt();
    const int type = item->type();
    if (type == HxDispItem::Type) {
        auto* display = static_cast<HxDispItem*>(item);
        m_displays.insert({panel, param}, display);
        t.displays.append({param, display});
        ++t.ownDisplays;
    } else if (isStripLike(type)) {
        auto* strip = static_cast<HxStripItem*>(item);
        // One heel and one toe button are kept for all panels, the last bound winning. They enter
        // no table and are not in the returned list.
        if (kind == kindSetHeel || kind == kindSetToe) {
            (kind == kindSetHeel ? m_heel : m_toe) = strip;
            return;
        }
        m_controls.insert({panel, param}, strip);
        t.controls.append({param, strip});
        ++t.ownControls;
        handled.append(strip);
    } else if (type == HxParamMarker::Type) {
        auto* marker = static_cast<HxParamMarker*>(item);
        // Every kind but 4 counts as marker 1.
        markers.add(panel, kind == kindFirstMarker ? 0 : 1, marker);
        marker->setVisible(false);
    } else {
        qCDebug(hxlib_dbg) << "Cast failed: " << item->data(2).toString();
        qCWarning(hxlib_errors) << "Deep edit item:" << type - QGraphicsItem::UserType << "No Cast";
    }
}

void HxDeepEditTables::addCommonEntries()
{
    const int common = m_slots.commonPanel();
    if (common < 0 || common >= int(m_tables.size())) {
        return;
    }
    const PanelTable& cmn = m_tables[size_t(common)];
    for (int type = 0; type < common; ++type) {
        PanelTable& t = m_tables[size_t(type)];
        for (int p = 0; p < cmn.displays.size(); ++p) {
            // Common entries are numbered behind the panel's own: common parameter 2 after 5 own
            // displays is 7, plus what skippedBefore adds for list position p. ownDisplays does
            // not grow here, so the base stays the same for all of them.
            const int param = cmn.displays.at(p).first + t.ownDisplays + m_slots.skippedBefore(p);
            t.displays.append({param, cmn.displays.at(p).second});
            m_displays.insert({type, param}, cmn.displays.at(p).second);
        }
        for (int p = 0; p < cmn.controls.size(); ++p) {
            const int param = cmn.controls.at(p).first + t.ownControls + m_slots.skippedBefore(p);
            t.controls.append({param, cmn.controls.at(p).second});
            // The strip itself is shared: it is found under a slot of each of these panels.
            m_controls.insert({type, param}, cmn.controls.at(p).second);
        }
    }
}

const HxDeepEditTables::PanelTable* HxDeepEditTables::table(int panel) const
{
    if (!m_slots.isPanel(panel) || panel >= int(m_tables.size())) {
        return nullptr;
    }
    return &m_tables[size_t(panel)];
}

bool HxDeepEditTables::hasPanel(int panel) const
{
    return table(panel) != nullptr;
}

int HxDeepEditTables::ownControls(int panel) const
{
    const PanelTable* t = table(panel);
    return t ? t->ownControls : 0;
}

int HxDeepEditTables::frameCount(int panel, int position) const
{
    const PanelTable* t = table(panel);
    // position counts through the list, own controls first and common ones after, and is not a
    // parameter number. Anything unknown has 1 frame.
    if (!t || position < 0 || position >= t->controls.size()) {
        return 1;
    }
    const HxStripItem* control = t->controls.at(position).second;
    return control ? control->frameCount() : 1;
}

HxStripItem* HxDeepEditTables::control(Slot slot) const
{
    // A slot with nothing bound gives null.
    return m_controls.value(slot);
}

HxDispItem* HxDeepEditTables::display(Slot slot) const
{
    return m_displays.value(slot);
}

HxStripItem* HxDeepEditTables::heelButton() const
{
    return m_heel;
}

HxStripItem* HxDeepEditTables::toeButton() const
{
    return m_toe;
}
