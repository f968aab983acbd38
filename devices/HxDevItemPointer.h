#pragma once

#include <QMetaType>

class HxDevItem;
// The front panel's window item travels through the device layer only as a
// pointer nobody there follows. Every file that sees the full class must see
// this first, so the meta-type system takes one view of the pointer.
Q_DECLARE_OPAQUE_POINTER(HxDevItem*)
Q_DECLARE_METATYPE(HxDevItem*)
