/*
 * Treats the console as a small language and checks how statements are expanded, defined,
 * dispatched and answered. Most tests send statements through run, which executes them at once,
 * and compare the printed text; the substitution tests call substituteSymbols directly on a map.
 * Definitions and commands last from one statement to the next within a test, so the order of the
 * run calls matters, while each test starts with a fresh console.
 */
#include "diagnostics/HxConBool.h"
#include "diagnostics/HxConPlugin.h"
#include "diagnostics/HxConPluginAdapter.h"
#include "tests/diagnostics/ConsoleFixture.h"

#include <QCoreApplication>
#include <QObject>

namespace {

HxConArgs argsOf(const char* line)
{
    HxConArgs a;
    a.parse(QString::fromLatin1(line));
    return a;
}

// Lets the case tables spell maps as plain literals. If a key is given twice, the later pair wins.
QMap<QString, QString> mapOf(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    QMap<QString, QString> m;
    for (const auto& p : pairs) {
        m.insert(QString::fromLatin1(p.first), QString::fromLatin1(p.second));
    }
    return m;
}

// Records which of its slots the console called, and with what.
class Recorder : public QObject
{
    Q_OBJECT
public:
    // One entry per call, in call order, so a test can check both which slot was chosen and that
    // nothing else ran.
    QStringList calls;

public slots:
    // The console finds the slots by the names given to addCommand, so renaming one here breaks
    // its registrations without a compile error. The joined text includes the command word itself.
    void withArgs(HxConArgs args) { calls << QStringLiteral("args:") + args.join(); }
    void bare() { calls << QStringLiteral("bare"); }
};

// Receives commands through HxConPluginAdapter and keeps the joined arguments of each call.
class PluginStandIn : public HxConPlugin
{
public:
    void conCommand(const HxConArgs& args) override { seen << args.join(); }
    QStringList seen;
};

} // namespace

// Passes repeat while they change something: with a to b and b to c, "echo a" becomes "echo b",
// then "echo c". A symbol that stands for itself changes nothing and so ends the loop, and one
// with an empty text leaves its word in place.
TEST(HxConsoleSubstitution, ReplacesUntilNothingChanges)
{
    const struct
    {
        const char* line;
        QMap<QString, QString> map;
        const char* result;
    } cases[] = {
        {"echo x", mapOf({{"x", "1"}}), "echo 1"},
        // Of two uses next to each other in one pass only the first is replaced.
        {"echo x x", mapOf({{"x", "1"}}), "echo 1 x"},
        {"echo x", mapOf({{"x", "x"}}), "echo x"},
        {"echo x", mapOf({{"x", "a b"}}), "echo a b"},
        {"echo e", mapOf({{"e", ""}}), "echo e"},
        {"echo a", mapOf({{"a", "b"}, {"b", "c"}}), "echo c"},
        {"echo a", QMap<QString, QString>(), "echo a"},
    };
    for (const auto& c : cases) {
        HxConArgs a = argsOf(c.line);
        EXPECT_TRUE(HxConsoleForm::substituteSymbols(a, c.map)) << c.line;
        EXPECT_EQ(a.join(), QString::fromLatin1(c.result)) << c.line;
    }
}

// Neither map can settle. In the first, x turns into y and back; in the second, x becomes "y y"
// and each y can become x again, so the list also grows. Both must end with false instead of
// looping on.
TEST(HxConsoleSubstitution, CyclesAndRunawayGrowthEndWithTheSymbolsNamed)
{
    const struct
    {
        QMap<QString, QString> map;
        QStringList named;
    } cases[] = {
        {mapOf({{"x", "y"}, {"y", "x"}}), {"x", "y"}},
        {mapOf({{"x", "y y"}, {"y", "x"}}), {"y", "x"}},
    };
    for (const auto& c : cases) {
        HxConArgs a = argsOf("echo x");
        QStringList unresolved;
        EXPECT_FALSE(HxConsoleForm::substituteSymbols(a, c.map, &unresolved));
        EXPECT_FALSE(unresolved.isEmpty());
        // Which symbol is left over depends on where the expansion stopped, so either one of the
        // cycle is accepted.
        for (const QString& n : unresolved) {
            EXPECT_TRUE(c.named.contains(n)) << n.toStdString();
        }
        // The last replacement may carry the list past the limit before it is noticed, hence a
        // bound of twice maxArguments.
        EXPECT_LE(a.size(), 2 * HxConsoleForm::maxArguments);
    }
}

using HxConsoleLanguage = ConsoleFixture;

// The cycle can be built because def leaves its words unexpanded. Exactly one line break in the
// output shows that echo itself didn't run after the error.
TEST_F(HxConsoleLanguage, CycleOfUserSymbolsIsReportedAndNothingRuns)
{
    run(QStringLiteral("def x y"));
    run(QStringLiteral("def y x"));
    const QString out = run(QStringLiteral("echo x"));
    EXPECT_TRUE(out.startsWith(QStringLiteral("error, symbols do not resolve: ")))
        << out.toStdString();
    EXPECT_EQ(out.count(QLatin1Char('\n')), 1);
}

// Each parameter can multiply the text: five parameters of ten words each
// would make a short call 100,000 arguments long.
TEST_F(HxConsoleLanguage, ParameterExpansionIsCappedWithAnError)
{
    // The body has ten words, and each of the first four arguments in the call below turns one
    // word into ten: 10, 100, 1000, 10,000, 100,000. Parameters are replaced inside words too, so
    // their names avoid the letters of "echo"; a parameter called e would damage the command.
    run(QStringLiteral("def g [ a b d f k ] echo a a a a a a a a a a"));
    run(QStringLiteral("def h [ n ] echo n"));
    QString many;
    // 1500 words of two characters make 3000 characters. That is past 1000 arguments but far below
    // 65536 characters, so this case tests the argument limit by itself.
    for (int i = 0; i < 1500; ++i) {
        many += QStringLiteral("w ");
    }
    const struct
    {
        const char* what;
        QString statement;
        const char* word;
    } cases[] = {
        {"multiplying parameters",
         QStringLiteral("g \"b b b b b b b b b b\" \"d d d d d d d d d d\" "
                        "\"f f f f f f f f f f\" \"k k k k k k k k k k\" x"),
         "g"},
        {"too many arguments", QStringLiteral("h \"") + many + QStringLiteral("\""), "h"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(run(c.statement),
                  QLatin1String(c.word) +
                      QStringLiteral(
                          " - error, expands to more than 1000 arguments or 65536 characters\n"));
    }
    // mid(5) cuts off "echo ", leaving the ten words g should print. This runs after the refusals,
    // so it also shows that g is still defined.
    EXPECT_EQ(run(QStringLiteral("g 1 2 3 4 5")),
              QStringLiteral("echo 1 1 1 1 1 1 1 1 1 1\n").mid(5))
        << "small calls still run";
}

// A call with too few arguments is an error, but surplus ones are dropped: "g world extra" prints
// just "hello world". For w, the n inside "an" is replaced as well, which gives "aworld".
TEST_F(HxConsoleLanguage, SymbolsExpandInStatements)
{
    run(QStringLiteral("def x 1"));
    run(QStringLiteral("def g [ n ] echo hello n"));
    run(QStringLiteral("def w [ n ] echo an n"));
    const struct
    {
        const char* statement;
        const char* printed;
    } cases[] = {
        {"echo x", "1\n"},
        {"echo x x", "1 x\n"},
        {"g world extra", "hello world\n"},
        {"g", "g - error, argument count miss match\n"},
        // Parameters are replaced as plain text, inside words too.
        {"w world", "aworld world\n"},
        {"echo app.name", "KavriTests\n"},
        {"nosuchword", "huh?\n"},
        {"", "\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(QString::fromLatin1(c.statement)), QString::fromLatin1(c.printed))
            << c.statement;
    }
}

TEST_F(HxConsoleLanguage, DefinitionsAreParsedOrRefused)
{
    const struct
    {
        const char* statement;
        // Null marks a statement that must be refused; such a row is checked for its message and
        // for an unchanged number of symbols.
        const char* name;
        QStringList parameters;
        const char* body;
        const char* doc;
        const char* printed;
    } cases[] = {
        {"def a 1 2", "a", {}, "1 2", "", ""},
        {"def b \"adds two\" [ p q ] echo p q", "b", {"p", "q"}, "echo p q", "adds two", ""},
        // A one-word doc loses its quotes when the statement is rebuilt.
        {"def c \"one\" body", "c", {}, "one body", "", ""},
        {"def d (x)", "d", {}, "( x )", "", ""},
        {"def e [ p", nullptr, {}, "", "", "error in expression\n"},
        {"def f [ p [ q ] z", nullptr, {}, "", "", "misplaced '[' found, expected token or ']'\n"},
        {"def g \"two words\"", nullptr, {}, "", "", "error in expression\n"},
        {"def app.version 9", nullptr, {}, "", "", "can not redefined symbol: app.version\n"},
    };
    // The rows share one console, so earlier definitions are still present when a later row runs.
    // Parentheses become arguments of their own, which is why the body "(x)" is stored as "( x )".
    for (const auto& c : cases) {
        const auto before = console.userSymbols().size();
        EXPECT_EQ(run(QString::fromLatin1(c.statement)), QString::fromLatin1(c.printed))
            << c.statement;
        if (!c.name) {
            EXPECT_EQ(console.userSymbols().size(), before) << c.statement;
            continue;
        }
        const HxConSymbol s = console.userSymbols().value(QString::fromLatin1(c.name));
        EXPECT_EQ(s.name, QString::fromLatin1(c.name));
        EXPECT_EQ(s.parameters, c.parameters) << c.statement;
        EXPECT_EQ(s.body, QString::fromLatin1(c.body)) << c.statement;
        EXPECT_EQ(s.doc, QString::fromLatin1(c.doc)) << c.statement;
    }
}

// If def expanded its words, the second line would read "def 1 2" and x would keep the body 1. A
// def with a name but no body removes the symbol, and undef of an unknown name is silent.
TEST_F(HxConsoleLanguage, DefAndUndefAreNotSubstituted)
{
    run(QStringLiteral("def x 1"));
    run(QStringLiteral("def x 2"));
    EXPECT_EQ(console.userSymbols().value(QStringLiteral("x")).body, QStringLiteral("2"));
    run(QStringLiteral("undef x"));
    EXPECT_FALSE(console.userSymbols().contains(QStringLiteral("x")));
    run(QStringLiteral("def y 1"));
    run(QStringLiteral("def y"));
    EXPECT_FALSE(console.userSymbols().contains(QStringLiteral("y")));
    EXPECT_EQ(run(QStringLiteral("undef app.name")),
              QStringLiteral("immutable, can not undef: app.name\n"));
    EXPECT_EQ(run(QStringLiteral("undef nothing")), QString());
}

// The name reaches doc unexpanded: otherwise "doc s" would turn into "doc echo hi" and describe
// echo. doc with no name prints nothing.
TEST_F(HxConsoleLanguage, DocTellsSymbolsAndCommands)
{
    run(QStringLiteral("def s \"says hi\" echo hi"));
    EXPECT_EQ(run(QStringLiteral("doc s")), QStringLiteral("s : says hi\n"));
    EXPECT_EQ(run(QStringLiteral("doc echo")), QStringLiteral("echo : print the arguments\n"));
    EXPECT_EQ(run(QStringLiteral("doc zz")), QStringLiteral("zz : readonly symbol\n"));
    EXPECT_EQ(run(QStringLiteral("doc")), QString());
}

// With no words after it, both goes to the entry registered with 0. With two words it goes to the
// one registered with 1, so that number is not an exact word count.
TEST_F(HxConsoleLanguage, DispatchChoosesTheEntryByArgumentCount)
{
    Recorder r;
    console.addCommand(QStringLiteral("both"), &r, "bare", QStringLiteral("older"), 0);
    console.addCommand(QStringLiteral("both"), &r, "withArgs", QStringLiteral("newer"), 1);
    console.addCommand(QStringLiteral("only0"), &r, "bare", QString(), 0);
    console.addCommand(QStringLiteral("bad"), &r, "bare", QString(), 2);
    run(QStringLiteral("both"));
    run(QStringLiteral("both a b"));
    // No entry fits: the newest is kept.
    run(QStringLiteral("only0 extra"));
    EXPECT_EQ(r.calls, (QStringList{"bare", "args:both a b", "bare"}));
    // A slot without parameters registered with 2 can't be called, and the answer is the one for
    // an unknown word.
    EXPECT_EQ(run(QStringLiteral("bad")), QStringLiteral("huh?\n"));
}

TEST_F(HxConsoleLanguage, QueuedCommandsRunFromTheEventLoopAndVanishedTargetsAreUnknown)
{
    // Made on the heap so that it can be destroyed while its command is still registered.
    auto* r = new Recorder;
    console.addCommand(QStringLiteral("rec"), r, "withArgs", QString());
    // A queued execute returns true before the slot has run; processEvents then delivers the call.
    // After the delete, the same command must be answered as unknown, not sent to the dead object.
    EXPECT_TRUE(console.execute(QStringLiteral("rec 1"), false));
    EXPECT_TRUE(r->calls.isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(r->calls, QStringList{"args:rec 1"});
    delete r;
    EXPECT_EQ(run(QStringLiteral("rec 2")), QStringLiteral("huh?\n"));
}

TEST_F(HxConsoleLanguage, ArgumentCountsAreChecked)
{
    EXPECT_EQ(run(QStringLiteral("defSave")), QStringLiteral("invalid arg count < 1 \n"));
    // Gives append the text it extends: its word is added after "pre" with a blank between, and
    // the result lands in the input line, not in the output.
    console.setAppend(true, QStringLiteral("pre"));
    EXPECT_EQ(run(QStringLiteral("append")), QStringLiteral("invalid arg count < 1 \n"));
    run(QStringLiteral("append word"));
    EXPECT_EQ(console.inputLine()->text(), QStringLiteral("pre word"));
}

// zed is defined first but abc is listed first, so the user symbols come sorted. app.name would
// sort between the two, and its place after zed shows that read-only symbols form a second block.
TEST_F(HxConsoleLanguage, LsDefListsUserThenReadOnlySymbols)
{
    run(QStringLiteral("def zed 26"));
    run(QStringLiteral("def abc echo 1"));
    const QString out = run(QStringLiteral("lsDef"));
    // Names are filled with dots to 30 columns. The second column is padded to 30 with its " | "
    // counted in.
    const QString row1 = QStringLiteral("abc").leftJustified(30, QLatin1Char('.')) +
                         QStringLiteral(" | echo 1").leftJustified(30) + QLatin1Char('\n');
    const QString row2 = QStringLiteral("zed").leftJustified(30, QLatin1Char('.')) +
                         QStringLiteral(" | 26").leftJustified(30) + QLatin1Char('\n');
    const QString row3 = QStringLiteral("app.name").leftJustified(30, QLatin1Char('.')) +
                         QStringLiteral(" | KavriTests").leftJustified(30) + QLatin1Char('\n');
    // Compares just the start, leaving room for further read-only symbols.
    EXPECT_TRUE(out.startsWith(
        QStringLiteral("\n SYMBOL NAME __________________ | DEFINITION__________________\n\n") +
        row1 + row2 + row3))
        << out.toStdString();
}

// The argument is a pattern: ^def keeps names that begin with def and leaves out undef and lsDef.
// In HTML mode the same list becomes a table, and ^ts$ narrows it to one command.
TEST_F(HxConsoleLanguage, HelpListsMatchingCommands)
{
    const QString out = run(QStringLiteral("help ^def"));
    const QString expected =
        QStringLiteral("Command ").leftJustified(20) +
        QStringLiteral(" | Help Text").leftJustified(20) +
        QStringLiteral("\n-------------------- | ----------------------------\n") +
        QStringLiteral("def.................") +
        QStringLiteral(" | def name [\"doc\"] [[ params ]] body: define a symbol\n") +
        QStringLiteral("defLoad.............") +
        QStringLiteral(" | defLoad file: load the symbols of a definitions file\n") +
        QStringLiteral("defSave.............") +
        QStringLiteral(" | defSave file: save the symbols to a definitions file\n");
    EXPECT_EQ(out, expected);
    run(QStringLiteral("con.html on"));
    const QString html = run(QStringLiteral("help ^ts$"));
    EXPECT_TRUE(html.startsWith(
        QStringLiteral("<table border='0' cellspacing='0' cellpadding='0' bgcolor='#FFFFFF' >")));
    EXPECT_TRUE(html.contains(QStringLiteral("<tr><td>ts</td><td>ts (expr): evaluate a prefix")));
    EXPECT_FALSE(html.contains(QStringLiteral("echo")));
}

TEST_F(HxConsoleLanguage, ReadyMadeTargetsServeCommands)
{
    // The adapter holds the plugin's address, so it is declared after the plugin and destroyed
    // before it. All three locals go before the console, which is a member of the fixture.
    HxConBool flag;
    PluginStandIn plugin;
    HxConPluginAdapter adapter(&plugin);
    console.addCommand(QStringLiteral("flip"), &flag, "toggle", QString(), 0);
    console.addCommand(QStringLiteral("plug"), &adapter, "invoke", QString());
    run(QStringLiteral("flip"));
    EXPECT_TRUE(flag.value());
    run(QStringLiteral("flip"));
    EXPECT_FALSE(flag.value());
    run(QStringLiteral("plug a \"b c\""));
    // The quotes keep "b c" as one argument, but joining shows no trace of them.
    EXPECT_EQ(plugin.seen, QStringList{"plug a b c"});
}

#include "test_HxConsoleLanguage.moc"
