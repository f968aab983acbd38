#include "panel/HxDrevonGui.h"

int HxDrevonGui::remapSlot(int panel, int slot) const
{
    return isCommonPanel(panel) && slot == 5 ? 4 : slot;
}
