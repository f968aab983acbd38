#pragma once

#include <QPointF>

class HxStripItem;

// Optional adjustments of a strip control; each is ignored at its "unset"
// value (not above 0, or the origin for the position).
struct HxStripSettings
{
    bool visible = true;
    double value = 0;
    int frameCount = -1;
    int frameHeight = -1;
    QPointF position;
};

// Applies the settings that are set, then the visibility; null stays null.
HxStripItem* applyStripSettings(const HxStripSettings& settings, HxStripItem* item);
