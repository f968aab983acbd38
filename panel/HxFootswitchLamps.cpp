/*
 * Passes the pedal's lamp reports on to the LED items held by HxFrontPanelItems, fetching them
 * anew on each call, so a lamp that is gone is passed over. Single lamps are addressed by number,
 * while allOff and place go through all bound lamps.
 */
#include "panel/HxFootswitchLamps.h"

#include "panel/HxFrontPanelItems.h"
#include "panel/HxLedItem.h"

#include <QtMath>

HxLedItem* HxFootswitchLamps::lamp(int led) const
{
    return led >= 0 && led < m_lampCount ? m_items.lamp(led) : nullptr;
}

void HxFootswitchLamps::set(int led, int colour, double level)
{
    HxLedItem* l = lamp(led);
    if (!l) {
        return;
    }
    // Other codes pass unchanged. One outside the lamp's groups, such as 9 on a lamp with three,
    // keeps the present group but still sets the level.
    const int mapped = colour == 8 ? 0 : colour == 7 ? 2 : colour == 12 ? 1 : colour;
    // qFuzzyCompare does not work against 0, the dark level, hence the 1.0 added to both sides.
    if (l->colourGroup() == mapped && qFuzzyCompare(1.0 + l->value(), 1.0 + level)) {
        return;
    }
    if (mapped >= 0 && mapped < l->groupCount()) {
        l->setColourGroup(mapped);
    }
    l->setValue(level, true);
    l->update();
}

void HxFootswitchLamps::allOff()
{
    for (HxLedItem* l : m_items.lamps()) {
        l->setIndex(0, true);
        l->update();
    }
}

int HxFootswitchLamps::pulse(int led, int colour, uint32_t ms)
{
    HxLedItem* l = lamp(led);
    if (!l) {
        return led;
    }
    if (colour >= 0 && colour < l->groupCount()) {
        l->setColourGroup(colour);
    }
    l->pulse(ms);
    return 0;
}

void HxFootswitchLamps::showFrame(int led, int frame)
{
    HxLedItem* l = m_items.lamp(led);
    if (!l) {
        return;
    }
    l->setColourGroup(0);
    if (l->index() != frame) {
        l->setIndexSilently(frame);
    }
    l->update();
}

void HxFootswitchLamps::place(bool expanded)
{
    for (HxLedItem* l : m_items.lamps()) {
        l->setZValue(100);
        // makeControl stores both places, the expanded one under key 7 and the normal one under 8;
        // a lamp without the wanted place stays where it is.
        const QVariant at = l->data(expanded ? 7 : 8);
        if (at.isValid()) {
            l->setPos(at.toPointF());
        }
    }
}
