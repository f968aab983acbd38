/*
 * Declares the builders that turn column codes into deep-edit controls. createEffectPanel is the
 * usual way in and returns a panel that owns its items. The other functions return plain pointers,
 * and their items have no parent panel until adoptItems is called on one.
 */
#pragma once

#include "panel/HxDevGUIInfo.h"
#include "panel/HxEffectPanelTables.h"

#include <QList>
#include <QPointF>

#include <memory>

class HxDispItem;
class HxEffectPanel;
class HxParamMarker;
class HxStripItem;
class QGraphicsItem;
class QGraphicsScene;
struct HxImageEntry;

// A pedal's deep-edit panel of one effect type (or 12, the common panel),
// built from the pedal's column-code table; null when the pedal has no such
// panel. Its items carry slot (14), kind (15), panel (16) and the like.
std::unique_ptr<HxEffectPanel> createEffectPanel(QGraphicsScene* scene,
                                                 const HxDevGUIInfo& descriptor, int panel);
// Empty without a matching row. Otherwise displays come first, then knobs, buttons, the toe and
// heel pair, and markers.
QList<QGraphicsItem*> buildEffectPanelItems(QGraphicsScene* scene, const HxDevGUIInfo& descriptor,
                                            int panel);

QList<QGraphicsItem*> buildDisplayRow(QGraphicsScene* scene, int panel, const HxColumnCodes& codes,
                                      HxFidPid_t fidPid);
QList<QGraphicsItem*> buildKnobRow(QGraphicsScene* scene, int panel, const HxColumnCodes& codes);
QList<QGraphicsItem*> buildButtonRow(QGraphicsScene* scene, int panel, const HxColumnCodes& codes,
                                     HxFidPid_t fidPid);
// Takes a vector because the number of columns varies; codes of 2 and up get no markers.
QList<QGraphicsItem*> buildMarkerRow(QGraphicsScene* scene, int panel,
                                     const std::vector<int>& codes, const HxDevGUIInfo& descriptor);
// Empty unless the slot is 4, 5 or 6.
QList<QGraphicsItem*> buildHeelToeButtons(QGraphicsScene* scene, int panel, int slot);
QList<QGraphicsItem*> buildStepDisplayRow(QGraphicsScene* scene, int panel);
QList<QGraphicsItem*> buildStepKnobRow(QGraphicsScene* scene, int panel);

// Sets no slot, kind or panel on the display; createPanelDisplay adds them.
HxDispItem* createDisplayItem(QGraphicsScene* scene, HxImageEntry& glyphs, int cells, QPointF pos,
                              int frameHeight);
HxDispItem* createPanelDisplay(QGraphicsScene* scene, int panel, int cells, QPointF pos,
                               int frameHeight, int slot);
HxStripItem* createPanelKnob(QGraphicsScene* scene, int panel, int steps, QPointF pos, int slot);
QList<QGraphicsItem*> createParamMarkers(const HxDevGUIInfo& descriptor, int slot, int panel,
                                         bool assignable, int column);
HxStripItem* createSkipItem(QGraphicsScene* scene, int column, int panel);
// 1 stands for the continuous knob, as in the column codes.
HxImageEntry& stepKnobImage(int steps);
