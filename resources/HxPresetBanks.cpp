#include "resources/HxPresetBanks.h"

#include <QtGlobal>

// Q_INIT_RESOURCE names a function at global scope, so this one lives there too.
void initPresetBankResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(presetbanks);
        return true;
    }();
    Q_UNUSED(registered);
}
