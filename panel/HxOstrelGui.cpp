#include "panel/HxOstrelGui.h"

int HxOstrelGui::remapSlot(int panel, int slot) const
{
    return isCommonPanel(panel) && slot == 4 ? 3 : slot;
}
