#pragma once

#include "midilib/HxMidiData.h"

class QObject;

/// What the device manager hands a connection's traffic to: the editor of a
/// pedal, the firmware chooser. Both calls arrive queued on the receiver's
/// own thread, and none arrives once its object is destroyed.
class HxDataReceiver
{
public:
    /// A message of the connection; internal batch messages come this way too.
    virtual void midiIn(const HxMidiData& md) = 0;
    /// A batch reply of the connection; a receiver that asks for none ignores them.
    virtual void batchResponce(const HxMidiDataList_t& mdlst) { Q_UNUSED(mdlst) }
    /// The object whose thread the calls run on and whose end ends them.
    virtual QObject* receiverObject() = 0;

protected:
    ~HxDataReceiver() = default;
};
