#include "diagnostics/HxConEditorLink.h"
#include "diagnostics/HxMdiConCmds.h"
#include "tests/diagnostics/ConsoleFixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// An editor stand-in: records what the commands hand it.
class FakeEditor : public QWidget, public HxConEditorLink
{
public:
    // The layout starts with the panel at index 0 and the label at index 1. The detach test
    // depends on this order to tell "put back last" from "never moved".
    FakeEditor()
    {
        auto* layout = new QVBoxLayout(this);
        inner = new QHBoxLayout;
        layout->addLayout(inner);
        first = new QLabel(QStringLiteral("first"), this);
        panel = new QPushButton(QStringLiteral("panel"), this);
        inner->addWidget(panel);
        inner->addWidget(first);
    }

    // Printed in hexadecimal below, so it appears as "1234" in the recorded strings.
    int consoleConnectionId() const override { return 0x1234; }
    void consoleDataOut(int conid, const HxMidiData& md) override
    {
        sent << QStringLiteral("out %1 ").arg(conid, 0, 16) + md.toHexString(' ');
    }
    void consoleInvokeBatch(const HxMidiDataList_t& list, int conid) override
    {
        // Writes one entry per message, so a batch of two would show as two entries.
        for (const HxMidiData& md : list) {
            sent << QStringLiteral("batch %1 ").arg(conid, 0, 16) + md.toHexString(' ');
        }
    }
    QWidget* consoleDetachableWidget() override { return panel; }

    QStringList sent;
    // These three belong to the widget's layout and children, which delete them; the pointers are
    // for looking at them.
    QHBoxLayout* inner;
    QLabel* first;
    QPushButton* panel;
};

class HxMdiConCmdsTest : public ConsoleFixture
{
protected:
    void SetUp() override
    {
        // The base class prepares the console, which has to be ready before commands are
        // registered on it.
        ConsoleFixture::SetUp();
        commands = new HxMdiConCmds(&editor, &console, true, &editor);
        ASSERT_TRUE(commands->registerCommands());
    }

    FakeEditor editor;
    HxMdiConCmds* commands = nullptr;
};

} // namespace

TEST_F(HxMdiConCmdsTest, CommandsSendTheirMessagesThroughTheEditor)
{
    // MidiOut splits its bytes into messages where a new status byte starts, with or without
    // spaces between them. InvokeBatch sends the low byte of a number: 300 is 0x12C and goes out
    // as 2C, 257 is 0x101 and goes out as 01. A word counts as 0, and a wrong number of arguments
    // sends nothing.
    const struct
    {
        const char* statement;
        QStringList sent;
    } cases[] = {
        {"MidiOut F0 7E 7F 06 01 F7", {"out 1234 F0 7E 7F 06 01 F7"}},
        {"MidiOut B0 07 64 C0 05", {"out 1234 B0 07 64", "out 1234 C0 05"}},
        {"MidiOut F07E7F0601F7", {"out 1234 F0 7E 7F 06 01 F7"}},
        {"MidiOut", {}},
        {"InvokeBatch 12", {"batch 1234 F0 00 01 55 14 01 0C F7"}},
        {"InvokeBatch 30 1", {"batch 1234 F0 00 01 55 14 01 1E 00 01 F7"}},
        {"InvokeBatch 300", {"batch 1234 F0 00 01 55 14 01 2C F7"}},
        {"InvokeBatch 30 257", {"batch 1234 F0 00 01 55 14 01 1E 00 01 F7"}},
        {"InvokeBatch word", {"batch 1234 F0 00 01 55 14 01 00 F7"}},
        {"InvokeBatch", {}},
        {"InvokeBatch 1 2 3", {}},
    };
    for (const auto& c : cases) {
        editor.sent.clear();
        console.statusLabel()->setText(QStringLiteral("busy"));
        EXPECT_EQ(run(QString::fromLatin1(c.statement)), QString()) << c.statement;
        EXPECT_EQ(editor.sent, c.sent) << c.statement;
        // The status text is cleared when something was sent and stays "busy" when nothing was, so
        // one comparison covers both cases.
        EXPECT_EQ(console.statusLabel()->text().isEmpty(), !c.sent.isEmpty()) << c.statement;
    }
}

TEST_F(HxMdiConCmdsTest, EditorWidthOnlyAnswers)
{
    run(QStringLiteral("EditorWidth 5"));
    // Ends the line the answer was printed on, so the whole of it can be compared.
    console.print("\n");
    EXPECT_EQ(printed, QStringLiteral("ok\n"));
    printed.clear();
    run(QStringLiteral("EditorWidth -h"));
    console.print("\n");
    EXPECT_EQ(printed, QStringLiteral("EditorWidth n: answers ok\n"));
    EXPECT_EQ(run(QStringLiteral("EditorWidth 1 2")), QString());
    EXPECT_TRUE(editor.sent.isEmpty());
}

TEST_F(HxMdiConCmdsTest, Operation100TakesTheWidgetOutAnd101PutsItBackLast)
{
    // A child counts as visible only while its window is shown; without this the last visibility
    // check would fail.
    editor.show();
    run(QStringLiteral("InvokeBatch 100"));
    EXPECT_EQ(editor.inner->indexOf(editor.panel), -1);
    ASSERT_TRUE(editor.panel);
    EXPECT_FALSE(editor.panel->isVisible());
    // Out of the layout, the panel remains a child of the editor and is still deleted with it.
    EXPECT_EQ(editor.panel->parentWidget(), &editor);
    // Taking the widget out twice must not spoil putting it back.
    run(QStringLiteral("InvokeBatch 100"));
    run(QStringLiteral("InvokeBatch 101"));
    EXPECT_EQ(editor.inner->indexOf(editor.panel), 1);
    EXPECT_EQ(editor.inner->indexOf(editor.first), 0);
    EXPECT_TRUE(editor.panel->isVisible());
    // The operations are also sent as batches, and the repeated one is sent again.
    EXPECT_EQ(editor.sent.size(), 3);
}

TEST_F(HxMdiConCmdsTest, OutsideTestModeNothingReachesThePedal)
{
    // A console of its own is needed, because the fixture's console already knows the command
    // words.
    HxConsoleForm other;
    HxMdiConCmds unregistered(&editor, &other, false);
    EXPECT_FALSE(unregistered.isTestMode());
    EXPECT_FALSE(unregistered.registerCommands());
    other.execute(QStringLiteral("MidiOut F0 F7"), true);
    EXPECT_TRUE(editor.sent.isEmpty()) << "no word was registered";

    // Its commands, reached all the same, refuse.
    HxMdiConCmds refused(&editor, &console, false);
    // Binds the handlers by name under new words, going round registerCommands(), to show that the
    // handlers check the mode themselves.
    console.addCommand(QStringLiteral("RefusedMidiOut"), &refused, "conCmd_MidiOut",
                       QStringLiteral("MidiOut outside test mode"));
    console.addCommand(QStringLiteral("RefusedBatch"), &refused, "conCmd_InvokeBatch",
                       QStringLiteral("InvokeBatch outside test mode"));
    EXPECT_EQ(run(QStringLiteral("RefusedMidiOut F0 7E 7F 06 01 F7")),
              QStringLiteral("editor commands need test mode\n"));
    EXPECT_EQ(run(QStringLiteral("RefusedBatch 100")),
              QStringLiteral("editor commands need test mode\n"));
    EXPECT_TRUE(editor.sent.isEmpty());
    // The refusal comes before the widget is touched, so the panel is still in the layout.
    EXPECT_NE(editor.inner->indexOf(editor.panel), -1);
}
