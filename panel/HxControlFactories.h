#pragma once

#include "panel/HxDevGUIInfo.h"

#include <QPointF>
#include <QString>

class HxEncoderItem;
class HxExpCtrolOverlay;
class HxLedItem;
class HxStripBtnItem;
class HxStripItem;
class HxStripSwitchItem;
class QGraphicsItem;
class QGraphicsScene;
struct HxImageEntry;

// Turn an image entry into a ready film-strip control: loaded through the
// pixmap cache, named after the image (item data 2), with its wrap and taper
// set and placed at the position. Knobs follow the taper.
HxEncoderItem* createEncoderItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos,
                                 bool wrap);
HxLedItem* createLedItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos, bool wrap);
HxStripBtnItem* createButtonItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos,
                                 bool wrap);
HxStripItem* createKnobItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos, bool wrap);
HxStripSwitchItem* createSwitchItem(QGraphicsScene* scene, HxImageEntry& entry, QPointF pos,
                                    bool wrap);
HxStripItem* createCellItem(QGraphicsScene* scene, QGraphicsItem* parent, HxImageEntry& entry,
                            QPointF pos, bool wrap);
HxExpCtrolOverlay* createExpOverlay(QGraphicsScene* scene, HxStripItem* knob,
                                    const HxDevGUIInfo& descriptor);

// The image's file name without folder and ".png": "DefaultsKnoblarge".
QString imageBaseName(const HxImageEntry& entry);
