/*
 * Turns a pedal's column codes into the tagged controls of one deep-edit panel. createEffectPanel
 * gets the items from buildEffectPanelItems, which looks up the row and runs the row builders, and
 * then hands them to a new panel. In the rows made from codes, the column fixes where a control
 * stands, while its slot is the column less a running shift. Controls that belong together must
 * end up with the same slot, so a change to the shift in one row has to be matched in the others.
 */
#include "panel/HxEffectPanelBuilder.h"

#include "panel/HxControlFactories.h"
#include "panel/HxDispItem.h"
#include "panel/HxEffectPanel.h"
#include "panel/HxImageTable.h"
#include "panel/HxParamMarker.h"
#include "panel/HxStripSettings.h"
#include "panel/HxStripSwitchItem.h"

namespace {

// Stored under data key 15 by tag(), so the numbers are seen by whatever reads that key and should
// not be reordered.
enum Kind : int
{
    kindKnob = 1,
    kindSwitch = 2,
    kindDisplay = 3,
    kindFirstMarker = 4,
    kindSecondMarker = 5,
    kindSetHeel = 6,
    kindSetToe = 7,
    kindPlaceholder = 8,
};

constexpr int commonPanel = 12;
// HxColumnCodes holds six codes, so the columns run from 0 to 5.
constexpr int lastColumn = 5;

// Nothing (0), back (-1), spacer (-999) and noRow (-2000) all fail this test, so the special codes
// must stay below 1.
bool makesControl(int code)
{
    return code >= 1;
}

// A pedal without a table counts as not doubled.
bool doublesColumnFive(HxFidPid_t fidPid)
{
    const HxEffectPanelTable* table = effectPanelTable(fidPid);
    return table && table->doubleColumnFive;
}

// Further keys are set by the callers: 17 the step count of a knob, 18 whether a marker is
// assignable, 19 which one of a doubled pair an item is.
void tag(QGraphicsItem* item, int slot, int kind, int panel)
{
    item->setData(14, slot);
    item->setData(15, kind);
    item->setData(16, panel);
}

HxStripItem* panelSwitch(QGraphicsScene* scene, HxImageEntry& image, QPointF pos, int frameHeight)
{
    HxStripSettings settings;
    settings.frameHeight = frameHeight;
    return applyStripSettings(settings, createSwitchItem(scene, image, pos, false));
}

} // namespace

// Returns a reference into the shared image table, so the entry is not the caller's to free.
HxImageEntry& stepKnobImage(int steps)
{
    HxImageTable& table = imageTable();
    switch (steps) {
    case 1:
        return table[imgKnobSmall];
    case 11:
        return table[imgKnobSwitchSmall11];
    case 12:
        return table[imgKnobSwitchSmall12];
    case 16:
        return table[imgKnobSwitchSmall16];
    default:
        if (steps >= 2 && steps <= 9) {
            // Relies on the eight images for 2 to 9 steps having consecutive table indices: 5
            // steps gives imgKnobSwitchSmall2 + 3.
            return table[size_t(imgKnobSwitchSmall2 + steps - 2)];
        }
        return table[imgButtonSetHeel];
    }
}

HxDispItem* createDisplayItem(QGraphicsScene* scene, HxImageEntry& glyphs, int cells, QPointF pos,
                              int frameHeight)
{
    // Made without a parent; in a panel build, adoptItems later makes the panel its parent.
    auto* display = new HxDispItem(scene, nullptr);
    display->buildCells(glyphs, cells, frameHeight, pos);
    return display;
}

HxDispItem* createPanelDisplay(QGraphicsScene* scene, int panel, int cells, QPointF pos,
                               int frameHeight, int slot)
{
    HxDispItem* display =
        createDisplayItem(scene, imageTable()[imgCharSetSmall], cells, pos, frameHeight);
    tag(display, slot, kindDisplay, panel);
    return display;
}

HxStripItem* createPanelKnob(QGraphicsScene* scene, int panel, int steps, QPointF pos, int slot)
{
    HxStripItem* knob = createKnobItem(scene, stepKnobImage(steps), pos, false);
    tag(knob, slot, kindKnob, panel);
    // The step count stays readable on the item; 1 means a continuous control.
    knob->setData(17, steps);
    return knob;
}

// Makes both markers of a column, even where nothing can be assigned; those are hidden and carry 0
// under key 18. The slot names the control they mark, and the column is passed separately because
// the two differ after a spacer.
QList<QGraphicsItem*> createParamMarkers(const HxDevGUIInfo& descriptor, int slot, int panel,
                                         bool assignable, int column)
{
    QList<QGraphicsItem*> markers;
    for (int marker : {1, 2}) {
        auto* item = new HxParamMarker(marker, slot, panel, descriptor, nullptr, column);
        tag(item, slot, marker == 1 ? kindFirstMarker : kindSecondMarker, panel);
        item->setData(18, assignable ? 1u : 0u);
        item->setVisible(assignable);
        markers.append(item);
    }
    return markers;
}

HxStripItem* createSkipItem(QGraphicsScene* scene, int column, int panel)
{
    auto* item = new HxStripItem(scene, nullptr, QStringLiteral("noname"));
    item->setData(2, QStringLiteral("SkipItem"));
    // The slot key holds the plain column here, with no shift taken off.
    tag(item, column, kindPlaceholder, panel);
    return item;
}

// Puts a six-cell display in each column that has a control. With codes {1, spacer, 1, 0, 0, 0},
// column 1 raises the shift to 1, so the display in column 2 stands at x = 812 but gets slot 1.
QList<QGraphicsItem*> buildDisplayRow(QGraphicsScene* scene, int panel, const HxColumnCodes& codes,
                                      HxFidPid_t fidPid)
{
    QList<QGraphicsItem*> items;
    int shift = 0;
    for (int k = 0; k <= lastColumn; ++k) {
        const int code = codes[size_t(k)];
        if (code == spacerCode || code == backCode) {
            // No column follows the last one, so a shift there would have no effect.
            if (k < lastColumn) {
                shift += code == spacerCode ? 1 : -1;
            }
            continue;
        }
        if (!makesControl(code)) {
            continue;
        }
        const int slot = k - shift;
        HxDispItem* display =
            createPanelDisplay(scene, panel, 6, {212.0 + 300 * k, 1083}, 42, slot);
        items.append(display);
        // The second display stands at the same x, 212 + 300 * 5 = 1712, and 173 lower. Both carry
        // the same slot, so key 19 is what tells them apart: 0 for the upper, 1 for the lower.
        if (k == lastColumn && panel == commonPanel && doublesColumnFive(fidPid)) {
            display->setData(19, 0);
            HxDispItem* second = createPanelDisplay(scene, panel, 6, {1712, 1256}, 42, slot);
            second->setData(19, 1);
            items.append(second);
        }
    }
    return items;
}

// Uses the same spacer rule as the display row, so a knob and the display above it share a slot.
// The code is also the step count: 1 gives a continuous knob, 5 a five-step one.
QList<QGraphicsItem*> buildKnobRow(QGraphicsScene* scene, int panel, const HxColumnCodes& codes)
{
    QList<QGraphicsItem*> items;
    int shift = 0;
    for (int k = 0; k <= lastColumn; ++k) {
        const int code = codes[size_t(k)];
        if (code == spacerCode) {
            ++shift;
        } else if (makesControl(code)) {
            items.append(createPanelKnob(scene, panel, code, {252.0 + 300 * k, 1188}, k - shift));
        }
    }
    return items;
}

QList<QGraphicsItem*> buildButtonRow(QGraphicsScene* scene, int panel, const HxColumnCodes& codes,
                                     HxFidPid_t fidPid)
{
    QList<QGraphicsItem*> items;
    HxImageEntry& image = imageTable()[imgSwitch2Steps];
    int shift = 0;
    for (int k = 0; k <= lastColumn; ++k) {
        const int code = codes[size_t(k)];
        if (code == backCode) {
            // Later buttons get a higher slot: after one back code, column 5 has slot 6.
            --shift;
            continue;
        }
        if (code == spacerCode) {
            // In this row a spacer leaves a placeholder and does not move the shift, so the
            // buttons after it keep their slot.
            items.append(createSkipItem(scene, k, panel));
            continue;
        }
        if (!makesControl(code)) {
            continue;
        }
        const int slot = k - shift;
        // Unlike the display row, this does not ask for the common panel: on such a pedal a
        // column-5 button becomes two switches on whichever panel has one.
        if (k == lastColumn && doublesColumnFive(fidPid)) {
            // The lower switch comes first in the list, but key 19 still counts from the top: 0
            // for the upper, 1 for the lower.
            HxStripItem* lower = panelSwitch(scene, image, {1704, 1309}, 136);
            tag(lower, slot, kindSwitch, panel);
            lower->setData(19, 1);
            HxStripItem* upper = panelSwitch(scene, image, {1704, 1136}, 136);
            tag(upper, slot, kindSwitch, panel);
            upper->setData(19, 0);
            items << lower << upper;
            continue;
        }
        HxStripItem* button = panelSwitch(scene, image, {298.0 + 300 * k, 1204}, 136);
        tag(button, slot, kindSwitch, panel);
        items.append(button);
    }
    return items;
}

QList<QGraphicsItem*> buildHeelToeButtons(QGraphicsScene* scene, int panel, int slot)
{
    // Slots 4, 5 and 6 put the pair at x = 1080, 1380 and 1680. Other values, including the -1 of
    // a row without the pair, give an empty list.
    if (slot < 4 || slot > 6) {
        return {};
    }
    const double x = 1080 + 300 * (slot - 4);
    HxStripItem* toe = panelSwitch(scene, imageTable()[imgButtonSetToe], {x, 1048}, 140);
    tag(toe, slot, kindSetToe, panel);
    HxStripItem* heel = panelSwitch(scene, imageTable()[imgButtonSetHeel], {x, 1190}, 144);
    tag(heel, slot, kindSetHeel, panel);
    return {toe, heel};
}

// Markers stand under their column and mark the slot of the control there:
// the column less the row's running shift, so a spacer column's markers
// (which mark nothing, slot -1) leave the later slots matching the knobs.
QList<QGraphicsItem*> buildMarkerRow(QGraphicsScene*, int panel, const std::vector<int>& codes,
                                     const HxDevGUIInfo& descriptor)
{
    QList<QGraphicsItem*> items;
    int shift = 0;
    for (int k = 0; k < int(codes.size()); ++k) {
        const int code = codes[size_t(k)];
        // Step knobs get no markers at all, while a 0 column gets a hidden pair. The loop follows
        // the length of the list, so six and ten codes both work.
        if (code >= 2) {
            continue;
        }
        const bool marksNothing = code == spacerCode || code == backCode;
        items.append(
            createParamMarkers(descriptor, marksNothing ? -1 : k - shift, panel, code == 1, k));
        if (code == spacerCode) {
            ++shift;
        } else if (code == backCode) {
            --shift;
        }
    }
    return items;
}

// Ten displays for slots 0 to 9: six cells wide at both ends and four cells wide between them,
// where the columns are only 164 apart.
QList<QGraphicsItem*> buildStepDisplayRow(QGraphicsScene* scene, int panel)
{
    QList<QGraphicsItem*> items;
    items.append(createPanelDisplay(scene, panel, 6, {182, 1083}, 42, 0));
    for (int i = 1; i <= 8; ++i) {
        items.append(createPanelDisplay(scene, panel, 4, {424.0 + 164 * (i - 1), 1083}, 42, i));
    }
    items.append(createPanelDisplay(scene, panel, 6, {1742, 1083}, 42, 9));
    return items;
}

QList<QGraphicsItem*> buildStepKnobRow(QGraphicsScene* scene, int panel)
{
    QList<QGraphicsItem*> items;
    items.append(createPanelKnob(scene, panel, 7, {222, 1188}, 0));
    for (int i = 1; i <= 8; ++i) {
        // Odd slots sit at 1156 and even ones at 1258, which staggers the closely spaced knobs:
        // slot 3 lands at (756, 1156).
        const QPointF at(428.0 + 164 * (i - 1), i % 2 ? 1156 : 1258);
        items.append(createPanelKnob(scene, panel, 1, at, i));
    }
    items.append(createPanelKnob(scene, panel, 2, {1782, 1188}, 9));
    return items;
}

// Gives an empty list when the pedal has no row for this panel, which createEffectPanel turns into
// null.
QList<QGraphicsItem*> buildEffectPanelItems(QGraphicsScene* scene, const HxDevGUIInfo& descriptor,
                                            int panel)
{
    const HxEffectPanelRow* row = effectPanelRow(descriptor.fidPid, panel);
    if (!row) {
        return {};
    }
    QList<QGraphicsItem*> items;
    if (row->stepped) {
        items << buildStepDisplayRow(scene, panel) << buildStepKnobRow(scene, panel);
    } else {
        items << buildDisplayRow(scene, panel, row->display, descriptor.fidPid)
              << buildKnobRow(scene, panel, row->knobs);
    }
    // Only the first code decides whether the row exists, so noRow in a later column would not
    // suppress it.
    if (row->buttons[0] != noRow) {
        items << buildButtonRow(scene, panel, row->buttons, descriptor.fidPid);
    }
    items << buildHeelToeButtons(scene, panel, row->heelToeSlot);
    if (!row->markers.empty()) {
        items << buildMarkerRow(scene, panel, row->markers, descriptor);
    }
    return items;
}

std::unique_ptr<HxEffectPanel> createEffectPanel(QGraphicsScene* scene,
                                                 const HxDevGUIInfo& descriptor, int panel)
{
    const QList<QGraphicsItem*> items = buildEffectPanelItems(scene, descriptor, panel);
    if (items.isEmpty()) {
        return nullptr;
    }
    auto effectPanel = std::make_unique<HxEffectPanel>(panel, descriptor.fidPid, descriptor);
    effectPanel->setData(2, QStringLiteral("effectctrls_%1").arg(panel));
    // From here the panel is the parent of the items, so they are deleted with it if the caller
    // drops the returned pointer.
    effectPanel->adoptItems(items);
    // Lets mouse events reach the controls themselves instead of being taken by the panel.
    effectPanel->setHandlesChildEvents(false);
    effectPanel->setData(6, QVariant::fromValue(descriptor));
    return effectPanel;
}
