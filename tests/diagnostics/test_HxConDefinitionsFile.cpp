/*
 * Checks the binary definitions file from both sides: the bytes that defSave writes and what a
 * load accepts. The fixture saves two symbols through a console and keeps the bytes; the tests
 * read them, or patch a copy, write it to the same temporary folder and load it. A refused load
 * has to leave the symbols as they were, so those tests compare the whole map before and after.
 */
#include "diagnostics/HxConDefinitionsFile.h"
#include "tests/diagnostics/ConsoleFixture.h"

#include <QDataStream>
#include <QDir>
#include <QFile>

namespace {

// A file that can't be opened gives empty bytes, which SetUp then catches with its check on saved.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion leaves just this helper, not the calling test. WriteOnly truncates an existing
// file, so a shorter text leaves no old tail, and the file is closed on return, before a load
// opens it.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class HxConDefinitions : public ConsoleFixture
{
protected:
    // The base SetUp must come first, since it sets the folder defSave writes to. b has a doc and
    // two parameters and a has neither, so the saved bytes hold both kinds of entry.
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        run(QStringLiteral("def b \"the b\" [ p q ] echo p q"));
        run(QStringLiteral("def a 1"));
        ASSERT_EQ(run(QStringLiteral("defSave defs")), QString());
        saved = readAll(path(QStringLiteral("defs")));
        ASSERT_FALSE(saved.isEmpty());
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }

    // The file as defSave wrote it. Tests patch copies, so its offsets stay valid: version in
    // bytes 4 to 7, first entry at byte 12.
    QByteArray saved;
};

TEST_F(HxConDefinitions, WritesSignatureVersionAndEntriesLastKeyFirst)
{
    QDataStream in(saved);
    qint32 sig = 0, version = 0;
    quint32 count = 0;
    in >> sig >> version >> count;
    // Compared as bytes because D000C000 has its top bit set and reads as a negative qint32.
    EXPECT_EQ(saved.left(4), QByteArray::fromHex("D000C000"));
    EXPECT_EQ(version, 1);
    EXPECT_EQ(count, 2u);
    QString key, name;
    in >> key >> name;
    EXPECT_EQ(key, QStringLiteral("b"));
    EXPECT_EQ(name, QStringLiteral("b"));
    // a has no doc: a null text, count FFFFFFFF, between its parameters and body.
    const QByteArray aEntry = QByteArray::fromHex("00000002"
                                                  "0061"
                                                  "00000002"
                                                  "0061"
                                                  "00000000"
                                                  "FFFFFFFF"
                                                  "00000002"
                                                  "0031");
    // A text is its length in bytes, then big-endian UTF-16: 00000002 0061 is "a". The entry runs
    // key, name, parameter count 0, null doc, body "1", and ends the file.
    EXPECT_TRUE(saved.endsWith(aEntry));
}

TEST_F(HxConDefinitions, LoadGivesBackEveryField)
{
    for (qint32 version : {1, 2}) {
        QByteArray bytes = saved;
        // The version is big-endian, so byte 7 is its lowest byte and setting it alone gives 1 or
        // 2. Both must load alike.
        bytes[7] = char(version);
        writeAll(path(QStringLiteral("v")), bytes);
        HxConsoleForm other;
        other.setDefinitionsFolder(folder.path());
        // stale is not in the file, so the comparison below holds only if loading replaces the
        // symbols instead of adding to them.
        other.execute(QStringLiteral("def stale 0"), true);
        other.execute(QStringLiteral("defLoad v"), true);
        EXPECT_EQ(other.userSymbols(), console.userSymbols()) << version;
        EXPECT_EQ(other.userSymbols().value(QStringLiteral("b")).parameters,
                  (QStringList{"p", "q"}));
        EXPECT_EQ(other.userSymbols().value(QStringLiteral("b")).doc, QStringLiteral("the b"));
    }
}

TEST_F(HxConDefinitions, FailedLoadChangesNothing)
{
    QByteArray newer = saved;
    newer[7] = 3;
    QByteArray older = saved;
    older[7] = 0;
    QByteArray wrongSignature = saved;
    wrongSignature[0] = 0x12;
    // Keeps the 12 header bytes and the key and name "b", then claims 2147483647 parameters with
    // no data behind them. The count must be refused, not believed.
    QByteArray hugeList = saved.left(12) + QByteArray::fromHex("00000002"
                                                               "0062"
                                                               "00000002"
                                                               "0062"
                                                               "7FFFFFFF");
    // Besides the header errors, the rows cover a byte left over after the last entry, and a text
    // length of 3, which can't be whole two-byte UTF-16 units.
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* printed;
    } cases[] = {
        {"newer", newer, "file version too new\n"},
        {"older", older, "file version too old\n"},
        {"signature", wrongSignature, "invalid file signature\n"},
        {"hugelist", hugeList, "damaged file, nothing loaded\n"},
        {"trailing", saved + "x", "damaged file, nothing loaded\n"},
        {"oddtext",
         saved.left(12) + QByteArray::fromHex("00000003"
                                              "00"),
         "damaged file, nothing loaded\n"},
    };
    const auto before = console.userSymbols();
    for (const auto& c : cases) {
        writeAll(path(QLatin1String(c.name)), c.bytes);
        EXPECT_EQ(run(QStringLiteral("defLoad ") + QLatin1String(c.name)),
                  QString::fromLatin1(c.printed))
            << c.name;
        EXPECT_EQ(console.userSymbols(), before) << c.name;
    }
    EXPECT_EQ(run(QStringLiteral("defLoad missing")), QStringLiteral("invalid file signature\n"));
    EXPECT_EQ(console.userSymbols(), before);
}

TEST_F(HxConDefinitions, EveryTruncationIsRefusedWithNothingChanged)
{
    QMap<QString, HxConSymbol> symbols = console.userSymbols();
    // keep is absent from the file, so a load that cleared or replaced the map before finding the
    // damage would show.
    symbols.insert(QStringLiteral("keep"), HxConSymbol{QStringLiteral("keep"), {}, {}, {}});
    const QString file = path(QStringLiteral("cut"));
    // Stops one byte short of the full size, because the uncut file would load. The cut at 0 is an
    // empty file.
    for (int n = 0; n < saved.size(); ++n) {
        writeAll(file, saved.left(n));
        QMap<QString, HxConSymbol> target = symbols;
        EXPECT_NE(HxConDefinitionsFile::load(file, target),
                  HxConDefinitionsFile::LoadResult::Loaded)
            << n;
        EXPECT_EQ(target, symbols) << n;
    }
}

TEST_F(HxConDefinitions, OnlyPlainNamesInsideTheFolder)
{
    QTemporaryDir outside;
    const QString escape = outside.path() + QStringLiteral("/escaped");
    const QString names[] = {QStringLiteral("../escaped"), escape,
                             QStringLiteral("sub/x"),      QStringLiteral("a\\b"),
                             QStringLiteral(".."),         QStringLiteral("."),
                             QStringLiteral("c:x")};
    for (const QString& name : names) {
        // The handlers are called with ready-made arguments, so neither parsing nor symbol
        // substitution touches the names, and the message can be compared with the exact text.
        // printed is cleared by hand because run isn't used.
        HxConArgs args;
        args.setArguments({QStringLiteral("defSave"), name});
        printed.clear();
        console.cmd_defSave(args);
        EXPECT_EQ(printed, QStringLiteral("invalid file name: ") + name + QLatin1Char('\n'));
        args.setArguments({QStringLiteral("defLoad"), name});
        printed.clear();
        console.cmd_defLoad(args);
        EXPECT_EQ(printed, QStringLiteral("invalid file name: ") + name + QLatin1Char('\n'));
    }
    // The message alone wouldn't prove that nothing was written, so two places outside the folder
    // are checked as well.
    EXPECT_FALSE(QFile::exists(escape));
    EXPECT_FALSE(QFile::exists(QDir(folder.path()).filePath(QStringLiteral("../escaped"))));
}
