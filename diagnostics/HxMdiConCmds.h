#pragma once

#include "diagnostics/HxConArgs.h"
#include "midilib/HxMidiData.h"

#include <QObject>
#include <QPointer>

class HxConEditorLink;
class HxConsoleForm;
class QBoxLayout;
class QWidget;

/// Console commands that act on one pedal editor: raw MIDI out, an internal
/// batch command for the editor's connection, and a width command that only
/// answers. They send anything at all to a pedal, so they act only in test
/// mode, which the shell hands in.
class HxMdiConCmds : public QObject
{
    Q_OBJECT
public:
    /// \a editor must outlive this object; make the editor its parent.
    /// Outside test mode every command refuses.
    HxMdiConCmds(HxConEditorLink* editor, HxConsoleForm* console, bool testMode,
                 QObject* parent = nullptr);

    /// Registers the words "EditorWidth", "InvokeBatch" and "MidiOut" with the
    /// console; does nothing and gives false outside test mode.
    bool registerCommands();

    bool isTestMode() const { return m_testMode; }
    static HxMidiData makeBatchOpMsg(int op);
    static HxMidiData makeBatchOpByteMsg(int op, int value);

public slots:
    void conCmd_EditorWidth(HxConArgs args);
    void conCmd_InvokeBatch(HxConArgs args);
    void conCmd_MidiOut(HxConArgs args);

private:
    bool allowed();
    void detachWidget();
    void reattachWidget();

    HxConEditorLink* m_editor;
    QPointer<HxConsoleForm> m_console;
    QPointer<QWidget> m_detached;
    QPointer<QBoxLayout> m_detachedFrom;
    const bool m_testMode;
};
