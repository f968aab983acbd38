#include "panel/HxKelvaneGui.h"

int HxKelvaneGui::remapSlot(int panel, int slot) const
{
    if (isCommonPanel(panel)) {
        return slot > 2 ? slot - 1 : slot;
    }
    if (panel == 5 && (slot == 4 || slot == 5)) {
        return slot - 1;
    }
    return slot;
}

// The third effect's labels carry a marker character in front.
QString HxKelvaneGui::slotLabel(int panel, int slot, const char* text) const
{
    const QString label = QString::fromLatin1(text);
    return panel == 3 && slot >= 1 && slot <= 8 ? label.mid(1) : label;
}
