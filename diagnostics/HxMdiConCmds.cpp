/*
 * Turns console commands into batch calls and MIDI output for one editor. registerCommands() ties
 * the console words to the conCmd_ slots; the two sending slots check the argument count and
 * allowed(), clear the console view, then hand split messages to the editor link with its current
 * connection id. Batch ops 100 and 101 also take a widget out of its layout and put it back, with
 * m_detached and m_detachedFrom as the memory between the two calls.
 */
#include "diagnostics/HxMdiConCmds.h"

#include "diagnostics/HxConEditorLink.h"
#include "diagnostics/HxConsoleForm.h"

#include <QBoxLayout>
#include <QWidget>

namespace {

const char* const batchHeader = "00 01 55 14 01";
const int detachOp = 100;
const int reattachOp = 101;

// The box layout under \a layout that holds \a w directly, or null.
QBoxLayout* boxLayoutHolding(QLayout* layout, QWidget* w)
{
    // Items that hold a widget or a spacer give a null layout() in the recursion below, so null is
    // an ordinary argument here.
    if (!layout) {
        return nullptr;
    }
    auto* box = qobject_cast<QBoxLayout*>(layout);
    if (box && box->indexOf(w) >= 0) {
        return box;
    }
    for (int i = 0; i < layout->count(); ++i) {
        if (QBoxLayout* found = boxLayoutHolding(layout->itemAt(i)->layout(), w)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace

HxMdiConCmds::HxMdiConCmds(HxConEditorLink* editor, HxConsoleForm* console, bool testMode,
                           QObject* parent)
    : QObject(parent), m_editor(editor), m_console(console), m_testMode(testMode)
{}

bool HxMdiConCmds::registerCommands()
{
    if (!m_console || !isTestMode()) {
        return false;
    }
    // The slots are named as text, so the compiler does not notice a slot renamed without its
    // string.
    m_console->addCommand(QStringLiteral("EditorWidth"), this, "conCmd_EditorWidth",
                          QStringLiteral("EditorWidth n: answers ok"));
    m_console->addCommand(QStringLiteral("InvokeBatch"), this, "conCmd_InvokeBatch",
                          QStringLiteral("InvokeBatch op [value]: send a batch command"));
    m_console->addCommand(QStringLiteral("MidiOut"), this, "conCmd_MidiOut",
                          QStringLiteral("MidiOut hex...: send MIDI bytes to the pedal"));
    return true;
}

HxMidiData HxMdiConCmds::makeBatchOpMsg(int op)
{
    HxMidiData md;
    // Only the low eight bits of op are passed on: 300 becomes 44.
    md.format(QStringLiteral("F0 mstr vv F7"), batchHeader, op & 0xFF);
    return md;
}

HxMidiData HxMdiConCmds::makeBatchOpByteMsg(int op, int value)
{
    HxMidiData md;
    md.format(QStringLiteral("F0 mstr vv vv vv F7"), batchHeader, op & 0xFF, 0, value & 0xFF);
    return md;
}

bool HxMdiConCmds::allowed()
{
    if (isTestMode()) {
        return true;
    }
    if (m_console) {
        m_console->print("editor commands need test mode\n");
    }
    return false;
}

void HxMdiConCmds::conCmd_EditorWidth(HxConArgs args)
{
    if (!m_console) {
        return;
    }
    if (args.arg(1, QStringLiteral("0")).toString() == QLatin1String("-h")) {
        m_console->print(args.named(QStringLiteral("doc")));
    } else if (args.size() == 2) {
        m_console->print("ok");
    }
}

void HxMdiConCmds::conCmd_InvokeBatch(HxConArgs args)
{
    if ((args.size() != 2 && args.size() != 3) || !allowed()) {
        return;
    }
    const int op = args.arg(1).toInt();
    HxMidiData md;
    // The size counts the command word: "InvokeBatch 100" has size 2 and detaches, while
    // "InvokeBatch 100 5" has size 3 and only sends. The message goes out even when the widget
    // step found nothing to do.
    if (args.size() == 2) {
        if (op == detachOp) {
            detachWidget();
        } else if (op == reattachOp) {
            reattachWidget();
        }
        md = makeBatchOpMsg(op);
    } else {
        md = makeBatchOpByteMsg(op, args.arg(2).toInt());
    }
    if (m_console) {
        m_console->clearView();
    }
    m_editor->consoleInvokeBatch(md.splitMessages(), m_editor->consoleConnectionId());
}

void HxMdiConCmds::conCmd_MidiOut(HxConArgs args)
{
    if (args.size() < 2 || !allowed()) {
        return;
    }
    // Spaces are dropped, so "F0 01 F7" and "F001F7" give the same text.
    const HxMidiData md(args.joinFrom(1).remove(QLatin1Char(' ')));
    if (m_console) {
        m_console->clearView();
    }
    const int conid = m_editor->consoleConnectionId();
    for (const HxMidiData& message : md.splitMessages()) {
        m_editor->consoleDataOut(conid, message);
    }
}

void HxMdiConCmds::detachWidget()
{
    QWidget* w = m_editor->consoleDetachableWidget();
    if (!w || m_detached || !w->parentWidget()) {
        return;
    }
    QBoxLayout* box = boxLayoutHolding(w->parentWidget()->layout(), w);
    if (!box) {
        return;
    }
    // The widget stays a child of its window, hidden, so that 101 can put it back.
    box->removeWidget(w);
    // Leaving the layout does not hide a widget; it would stay drawn at its last geometry.
    w->hide();
    m_detached = w;
    m_detachedFrom = box;
}

void HxMdiConCmds::reattachWidget()
{
    // Both are QPointers, so a widget or layout destroyed since op 100 reads as null here.
    if (!m_detached || !m_detachedFrom) {
        return;
    }
    m_detachedFrom->addWidget(m_detached);
    m_detached->show();
    m_detached.clear();
    m_detachedFrom.clear();
}
