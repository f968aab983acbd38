/*
 * Parses literal console lines and compares what the accessors give back, covering quoting,
 * joining, defaults and yes words. No console is involved, and each test row or line gets its own
 * object, because parse adds to the arguments already held.
 */
#include "diagnostics/HxConArgs.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

QStringList argsOf(const QString& line)
{
    HxConArgs a;
    a.parse(line);
    QStringList out;
    for (const QVariant& v : a.arguments()) {
        out << v.toString();
    }
    return out;
}

} // namespace

TEST(HxConArgs, SplitsAtBlanksAndKeepsQuotedTextWhole)
{
    const struct
    {
        const char* line;
        QStringList args;
    } cases[] = {
        {"", {}},
        {"   ", {}},
        {"echo  a   b", {"echo", "a", "b"}},
        {"echo \"a b\" z", {"echo", "a b", "z"}},
        {"\"a b\" c", {"a b", "c"}},
        // An empty pair of quotes vanishes and swaps quoted and plain state.
        {"a \"\" b", {"a", " b"}},
        {"say \"unterminated text", {"say", "unterminated text"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(argsOf(QString::fromLatin1(c.line)), c.args) << c.line;
    }
}

// The second parse adds a third argument instead of starting again, so joinFrom(1), which skips
// the command at index 0, gives "two three". Index 7 lies past the end and yields the default.
// clear must also drop the name and the named texts.
TEST(HxConArgs, ParseAppendsAndClearEmptiesEverything)
{
    HxConArgs a;
    a.parse(QStringLiteral("one two"));
    a.parse(QStringLiteral("three"));
    a.setName(QStringLiteral("n"));
    a.setNamed(QStringLiteral("doc"), QStringLiteral("text"));
    EXPECT_EQ(a.size(), 3);
    EXPECT_EQ(a.command(), QStringLiteral("one"));
    EXPECT_EQ(a.joinFrom(1), QStringLiteral("two three"));
    EXPECT_EQ(a.arg(7), QString());
    EXPECT_EQ(a.arg(7, QStringLiteral("d")).toString(), QStringLiteral("d"));
    EXPECT_EQ(a.named(QStringLiteral("doc")), QStringLiteral("text"));
    a.clear();
    EXPECT_TRUE(a.isEmpty());
    EXPECT_EQ(a.name(), QString());
    EXPECT_EQ(a.named(QStringLiteral("doc"), QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(a.command(), QString());
}

// Quotes come back just for an argument that contains a blank. "one" is therefore written bare,
// and parsing the result again can't tell that it was quoted.
TEST(HxConArgs, ToLineQuotesArgumentsWithBlanks)
{
    HxConArgs a;
    a.parse(QStringLiteral("def x \"two words\" body"));
    EXPECT_EQ(a.toLine(), QStringLiteral("def x \"two words\"body"));
    HxConArgs b;
    b.parse(QStringLiteral("def x \"one\" body"));
    EXPECT_EQ(b.toLine(), QStringLiteral("def x one body"));
}

// Argument one is the word after the command. Case is ignored, and an unknown word or no word
// counts as false.
TEST(HxConArgs, IsTrueReadsArgumentOne)
{
    const struct
    {
        const char* line;
        bool yes;
    } cases[] = {
        {"con.html yes", true},  {"con.html On", true},  {"con.html 1", true},
        {"con.html TRUE", true}, {"con.html no", false}, {"con.html maybe", false},
        {"con.html", false},
    };
    for (const auto& c : cases) {
        HxConArgs a;
        a.parse(QString::fromLatin1(c.line));
        EXPECT_EQ(a.isTrue(), c.yes) << c.line;
    }
}
