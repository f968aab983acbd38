#pragma once

#include "panel/HxDevGUIInfo.h"

#include <QList>
#include <QVector>

class HxDevItem;
struct HxImageEntry;
class QGraphicsItem;
class QGraphicsScene;

// The scene items of a pedal's front panel, in the order of the front-panel
// table: backdrops, display, encoder, value button, knobs each followed by
// its expression overlay, deep-edit backdrop, lamps, assign buttons, tabs.
// Controls the pedal lacks are left out.
QList<QGraphicsItem*> buildFrontPanelItems(QGraphicsScene* scene, const HxDevGUIInfo& descriptor);

// The pedal's window item with its front panel grouped under it, added to
// the scene. The scene owns it.
HxDevItem* createDevicePanel(QGraphicsScene* scene, const HxDevGUIInfo& descriptor);

// The images the pedal's front panel shows when its window opens: not the
// extended and deep-edit backdrops nor the controls hidden with them. Empty
// for a fid/pid that is not one of the pedals.
QVector<HxImageEntry*> frontPanelShownImages(HxFidPid_t fidPid);
