/*
 * Registers two types directly and leaves the rest to functions kept with their types; a type must
 * be registered before a queued signal can carry it.
 */
#include "cmn/qt/qcmn/HxSharedMetaTypes.h"

#include "cmn/qt/qcmn/HxUndoItem.h"
#include "devices/HxCtrlValue.h"
#include "devices/HxDeviceConnection.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxMidiData.h"

#include <QMetaType>

void registerSharedMetaTypes()
{
    HxMidiData::registerMetaTypes();
    HxUndoItem::registerMetaTypes();
    qRegisterMetaType<HxCtrlValue>("HxCtrlValue");
    qRegisterMetaType<HxPresetDescription>("HxPresetDescription");
    registerDeviceConnectionMetaTypes();
}
