/*
 * Registers one compiled-in resource set from global scope, as Q_INIT_RESOURCE requires.
 */
#include "resources/KavriResources.h"

#include <QtGlobal>

void initKavriResources()
{
    Q_INIT_RESOURCE(kavri_resources);
}
