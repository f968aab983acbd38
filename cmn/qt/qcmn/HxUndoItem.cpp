/*
 * Makes the undo record and its list known to Qt by name.
 */
#include "cmn/qt/qcmn/HxUndoItem.h"

void HxUndoItem::registerMetaTypes()
{
    qRegisterMetaType<HxUndoItem>("HxUndoItem");
    qRegisterMetaType<HxUndoItemList_t>("HxUndoItemList_t");
}
