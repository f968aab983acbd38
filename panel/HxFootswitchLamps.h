#pragma once

#include <cstdint>

class HxFrontPanelItems;
class HxLedItem;

// The footswitch lamps of one pedal's front panel, as the pedal reports
// them: its colour codes, levels, frames and pulses, and their places in
// either layout. Lamp numbers come from the pedal; one beyond the pedal's
// lamps names nothing.
class HxFootswitchLamps
{
public:
    HxFootswitchLamps(const HxFrontPanelItems& items, int lampCount)
        : m_items(items), m_lampCount(lampCount)
    {}

    // Colour code 8 is the lamp's first colour group, 12 its second and 7
    // its third; level 0 is dark. Notifies like a press of the lamp.
    void set(int led, int colour, double level);
    void allOff();
    // 0 when the lamp pulses; led back when there is no such lamp.
    int pulse(int led, int colour, uint32_t ms);
    // Shows one frame of the lamp's first colour group, without notifying.
    void showFrame(int led, int frame);
    // Each layout has its own lamp places: the expanded one stands the
    // lamps in the deep-edit bay's bezels.
    void place(bool expanded);

private:
    HxLedItem* lamp(int led) const;

    const HxFrontPanelItems& m_items;
    int m_lampCount;
};
