#pragma once

#include "midilib/HxMidiData.h"

class QWidget;

/// What the console's editor commands need of a pedal editor. The editor
/// implements it by emitting its own dataOut and invokeBatch, so the console
/// reaches a pedal only the way the editor itself does.
class HxConEditorLink
{
public:
    virtual ~HxConEditorLink() = default;

    /// The editor's connection id.
    virtual int consoleConnectionId() const = 0;
    virtual void consoleDataOut(int conid, const HxMidiData& md) = 0;
    virtual void consoleInvokeBatch(const HxMidiDataList_t& list, int conid) = 0;
    /// The widget that batch operations 100 and 101 take out of its box
    /// layout and put back; null when there is none.
    virtual QWidget* consoleDetachableWidget() = 0;
};
