/*
 * Checks how a tree of preset collections is written to a collection file and read back, and what
 * happens when a file is damaged, too large or made by another writer. The small builders below
 * assemble files byte by byte, so a test can state the layout independently of the model's own
 * writer. Such an image goes straight to HxCollectionFile::read, or into a model whose rows,
 * warnings and errors are then compared. Several refusals are proved by taking the tree's image
 * before the call and demanding the same bytes afterwards. Tests that write files do so in a
 * temporary directory of their own.
 */
#include <gtest/gtest.h>

#include "CollectionFixture.h"
#include "cmn/qt/qcmn/HxCollectionFile.h"
#include "cmn/qt/qcmn/HxCollectionImage.h"
#include "resources/HxPresetBanks.h"
#include "tests/support/LogCapture.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QResource>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtEndian>

#include <functional>
#include <future>

namespace {

// A file that can't be opened gives an empty array, just as an empty file does, so a caller that
// must tell them apart needs its own check. Resource paths work too, as QFile opens them.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this function: the
// calling test goes on. The file is closed on return, so the caller can read the path back at
// once.
void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// The bytes a data stream writes for a text.
QByteArray text(const QString& s)
{
    // The stream writes a 32-bit big-endian byte length, then the UTF-16 units, so "9.9" takes 4 +
    // 6 = 10 bytes.
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << s;
    return out;
}

// Builds everything in front of the collection count. The parts take 8 + 10 + 26 + 4 + 5 + 26 = 79
// bytes, and the tests that cut the result with left() rely on this order and these sizes.
QByteArray header(qint32 version = 2)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << quint32(0x67000155) << version;
    out += text(QStringLiteral("9.9")) + text(QStringLiteral("ProjectName"));
    // A count of one header value, then the value as a QVariant is streamed: a 32-bit type number,
    // 10 for a text, a one-byte null flag and the text itself.
    out += QByteArray::fromHex("00000001") + QByteArray::fromHex("0000000A00") +
           text(QStringLiteral("Other Label"));
    return out;
}

// Each preset goes out as a byte array, which the stream prefixes with its 32-bit length. An empty
// list gives the key and a zero count. Nothing is validated, so damaged presets and repeated keys
// can be written on purpose.
QByteArray collection(const QString& key, const HxMidiDataList_t& presets)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << key << quint32(presets.size());
    for (const HxMidiData& p : presets) {
        stream << p.bytes();
    }
    return out;
}

// Big-endian to match the data stream's default, so the result can stand for a count or a length
// anywhere in a file: count(651) is 00 00 02 8B.
QByteArray count(quint32 n)
{
    QByteArray out(4, '\0');
    qToBigEndian(n, out.data());
    return out;
}

} // namespace

TEST(HxCollectionFile, AnEmptyTreeIsTheDocumentedHeader)
{
    HxProjTreeModel model(treeHeaders(), QString());
    const QByteArray image = model.projectData().first().bytes();
    QByteArray expected = QByteArray::fromHex("6700015500000002") +
                          text(QCoreApplication::applicationVersion()) +
                          text(QStringLiteral("ProjectName")) + QByteArray::fromHex("00000002");
    // One value per column, in column order. The value count written just before has to match the
    // number of labels.
    for (const QString& label : treeHeaders()) {
        expected += QByteArray::fromHex("0000000A00") + text(label);
    }
    expected += QByteArray::fromHex("00000000");
    EXPECT_EQ(image, expected);
}

TEST(HxCollectionFile, RoundTripKeepsEveryCollectionByTheFilesRules)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("collections.vlmcol"));
    TreeWithStack t;
    const HxMidiDataList_t beta = namedPresets(1, "BETA", 3);
    const HxMidiDataList_t alpha = namedPresets(2, "ALPHA", 2);
    HxMidiDataList_t gamma = namedPresets(3, "GAMMA", 3);
    // A factory dump: loads as a preset dump with the same checksum.
    gamma[1][6] = 0x65;
    t.model.addCollection(QStringLiteral("beta"), beta, true);
    t.model.addCollection(QStringLiteral("alpha"), alpha, true);
    t.model.addCollection(QStringLiteral("gamma"), gamma, true);
    t.model.addCollection(QStringLiteral("beta"), namedPresets(1, "TWIN", 1), true);
    t.model.addCollection(QStringLiteral("emptied"), namedPresets(1, "X", 1), true);
    // The first argument is the collection's row, so this takes the only preset of the fifth
    // collection and leaves the collection itself in the tree, empty.
    t.model.takeRows(4, 0, 1);
    t.model.insertRows(1, 1, t.collection(0));
    // At the head of a collection an empty row must not hide its pedal.
    t.model.insertRows(0, 1, t.collection(1));
    ASSERT_TRUE(t.model.saveProject(path));
    EXPECT_FALSE(t.model.isModified());

    // Written from the last key to the first.
    const QByteArray image = readAll(path);
    // The searched bytes include the length prefix, so "beta" is found at its own key and not at a
    // longer one such as "beta (2)".
    const int g = image.indexOf(text(QStringLiteral("gamma")));
    const int b = image.indexOf(text(QStringLiteral("beta")));
    const int a = image.indexOf(text(QStringLiteral("alpha")));
    EXPECT_TRUE(g > 0 && g < b && b < a);

    // Must exist before the load, since the lines checked further down are logged while the file
    // is read.
    LogCapture log(LogCapture::HxlibOn);
    HxProjTreeModel loaded(treeHeaders(), QString());
    ASSERT_TRUE(loaded.loadProject(path)) << loaded.lastError().toStdString();
    QStringList names;
    for (int i = 0; i < loaded.rowCount(); ++i) {
        names << loaded.data(loaded.index(i, 0)).toString();
    }
    // Sorted by key, the repeated key kept apart, the emptied collection gone.
    EXPECT_EQ(names, QStringList({QStringLiteral("alpha"), QStringLiteral("beta"),
                                  QStringLiteral("beta (2)"), QStringLiteral("gamma")}));
    const auto presetsOf = [&loaded](int row) {
        return loaded.collectionPresets(loaded.nodeAt(loaded.index(row, 0)));
    };
    EXPECT_EQ(presetsOf(0), alpha);
    // The empty row in beta was written as an empty preset and dropped.
    EXPECT_EQ(presetsOf(1), beta);
    EXPECT_TRUE(log.has(QStringLiteral("Rejecting invalid preset data: ")));
    HxMidiDataList_t gammaLoaded = presetsOf(3);
    // An ASSERT, because the indexing that follows needs the second preset to be there.
    ASSERT_EQ(gammaLoaded.size(), 3);
    // Byte 6 was changed without computing the checksum anew, and the preset still loads with byte
    // 648 as it was. The load turns 0x65 into 0x62 and nothing else, so making the same change in
    // the source list must make both lists equal.
    EXPECT_EQ(gammaLoaded.at(1).at(6), 0x62);
    EXPECT_EQ(gammaLoaded.at(1).at(648), gamma.at(1).at(648));
    gamma[1][6] = 0x62;
    EXPECT_EQ(gammaLoaded, gamma);
    EXPECT_TRUE(
        log.has(QStringLiteral("Updated 1 presets in collection gamma (remove factory opcode)")));
    EXPECT_EQ(loaded.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Preset Collection"));
}

TEST(HxCollectionFile, VersionsAndHeaderLabels)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.vlmproj"));
    // The same valid body follows each version, so the version alone decides whether the file
    // loads.
    const QByteArray body = count(1) + collection(QStringLiteral("./one"), namedPresets(1, "V", 2));
    struct Case
    {
        qint32 version;
        bool loads;
        const char* line;
    };
    // The accepted range is tried at both ends and one step beyond: 2 and 0x90000 load, 1 and
    // 0x90001 do not. That -5 is too old holds only while the version is compared as a signed
    // number; as an unsigned one it would be too new.
    const Case cases[] = {{2, true, nullptr},
                          {0x90000, true, nullptr},
                          {0x90001, false, "BAD_FILE_TOO_NEW"},
                          {1, false, "BAD_FILE_TOO_OLD"},
                          {-5, false, "BAD_FILE_TOO_OLD"}};
    for (const Case& c : cases) {
        // A fresh capture for each case, so a line logged for an earlier version cannot satisfy
        // this one.
        LogCapture log(LogCapture::HxlibOn);
        writeAll(path, header(c.version) + body);
        HxProjTreeModel model(treeHeaders(), QString());
        EXPECT_EQ(model.loadProject(path), c.loads) << c.version;
        EXPECT_EQ(model.rowCount(), c.loads ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(log.has(QString::fromLatin1(c.line))) << c.version;
        }
        // The file's own labels never replace the model's.
        EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(),
                  QStringLiteral("Preset Collection"));
    }
}

TEST(HxCollectionFile, DamagedFilesAreRefusedAndNeverSavedOver)
{
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.vlmcol"));
    TreeWithStack source;
    source.model.addCollection(QStringLiteral("./a"), namedPresets(1, "A", 2), true);
    source.model.addCollection(QStringLiteral("./b"), namedPresets(3, "B", 1), true);
    ASSERT_TRUE(source.model.saveProject(good));
    const QByteArray image = readAll(good);

    // Only the first byte differs from a file that loads, so the refusal can come from nothing but
    // the magic.
    QByteArray wrongMagic = image;
    wrongMagic[0] = 0x66;
    QByteArray oddText = image;
    // The version text's length, made odd.
    qToBigEndian<quint32>(7, oddText.data() + 8);
    // One byte longer than the longest preset accepted. The stated length is true and the bytes
    // are all there, so the file is refused for the size and not as truncated.
    QByteArray oversized = header() + count(1) + text(QStringLiteral("./x")) + count(1) +
                           count(651) + QByteArray(651, '\x01');

    struct Case
    {
        const char* what;
        QByteArray bytes;
        const char* error;
    };
    // Each damage is paired with a part of the error it must give. The huge numbers stand in front
    // of little or no data, so a reader that reserved memory by them would ask for gigabytes. The
    // last case cuts 5 + 26 bytes, the whole of the header's only label, and puts a value of type
    // 8 in its place.
    QList<Case> cases = {
        {"wrong magic", wrongMagic, "BAD_FILE_FORMAT"},
        {"empty file", QByteArray(), "BAD_FILE_FORMAT"},
        {"odd text length", oddText, "version text has an odd byte length"},
        {"huge collection count", header() + count(0xFFFFFFF0u), "collection count 4294967280"},
        {"10001 presets", header() + count(1) + text(QStringLiteral("./x")) + count(10001),
         "preset count 10001 is more than 10000"},
        {"651-byte preset", oversized, "preset of 651 bytes is longer than 650"},
        {"huge text", header().left(8) + count(0x7FFFFFF0u), "version text of"},
        {"header value not a text",
         header().left(header().size() - 5 - 26) + QByteArray::fromHex("0000000800"),
         "header value of type 8"},
    };
    // Cut at every byte: no prefix of a good file loads, nor changes the tree.
    {
        LogCapture log;
        TreeWithStack t;
        t.model.addCollection(QStringLiteral("./mine"), namedPresets(2, "MINE", 1), true);
        const QByteArray before = t.image();
        // One model takes all the cuts in turn, and ASSERT stops at the first bad length instead
        // of reporting a failure for each of the many that follow.
        for (int n = 0; n < image.size(); ++n) {
            ASSERT_FALSE(t.model.loadProjectData(image.left(n))) << n;
            ASSERT_EQ(t.image(), before) << n;
        }
    }
    // On disk, a few of them, within the preset and at the last byte.
    for (int n : {12, 300, 1000, image.size() - 1}) {
        cases.append({"truncated", image.left(n), "truncated"});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("damaged.vlmcol"));
        writeAll(path, c.bytes);
        LogCapture log(LogCapture::HxlibOn);
        TreeWithStack t;
        // The tree needs content before the load, or a failed load that emptied it would go
        // unnoticed.
        t.model.addCollection(QStringLiteral("./mine"), namedPresets(2, "MINE", 1), true);
        const QByteArray before = t.image();
        EXPECT_FALSE(t.model.loadProject(path));
        EXPECT_TRUE(t.model.lastError().contains(QString::fromLatin1(c.error)))
            << t.model.lastError().toStdString();
        EXPECT_EQ(t.image(), before);
        // The save at exit leaves the damaged file as it was; another path is fine.
        EXPECT_FALSE(t.model.saveProject(path));
        EXPECT_EQ(readAll(path), c.bytes);
        EXPECT_TRUE(t.model.saveProject(dir.filePath(QStringLiteral("elsewhere.vlmcol"))));
    }
    HxProjTreeModel model(treeHeaders(), QString());
    EXPECT_FALSE(model.loadProject(dir.filePath(QStringLiteral("missing.vlmcol"))));
}

TEST(HxCollectionFile, AFailedSaveIsReported)
{
    QTemporaryDir dir;
    TreeWithStack t;
    t.model.addCollection(QStringLiteral("./a"), namedPresets(1, "A", 1), true);
    LogCapture log;
    // The first path lies in a folder that does not exist and the second is itself a directory, so
    // neither can be written as a file. The tree has to stay marked as modified, because its
    // content is still stored nowhere.
    EXPECT_FALSE(t.model.saveProject(dir.filePath(QStringLiteral("no/such/folder/x.vlmcol"))));
    EXPECT_TRUE(t.model.lastError().startsWith(QStringLiteral("Unable to save the collections")));
    EXPECT_FALSE(t.model.saveProject(dir.path()));
    EXPECT_TRUE(t.model.isModified());
}

TEST(HxCollectionFile, TheDefaultCollectionHoldsTheBuiltInBanks)
{
    // Comes first, since the collection and the banks are opened by resource path further down.
    initPresetBankResources();
    const QString path = QStringLiteral(":/res/collection_file/default.vlmproj");
    // Checked on its own because QFile unpacks a compressed resource while reading, so the load
    // would succeed just the same with another way of storing it.
    EXPECT_EQ(QResource(path).compressionAlgorithm(), QResource::ZlibCompression);
    HxProjTreeModel model(treeHeaders(), QString());
    ASSERT_TRUE(model.loadProject(path)) << model.lastError().toStdString();
    const struct
    {
        const char* name;
        const char* bank;
        int count;
    } expected[] = {{"Drevon Factory Presets", ":/res/presets/drevon_up_1v43.syx", 200},
                    {"Kelvane Factory Presets", ":/res/presets/kel_up_1v08.syx", 200},
                    {"Ostrel Factory Presets", ":/res/presets/ostrel_up_1v11.syx", 300}};
    ASSERT_EQ(model.rowCount(), 3);
    for (int i = 0; i < 3; ++i) {
        const QModelIndex c = model.index(i, 0);
        // The display text is the bare name, while the user role gives the key with its leading
        // "./".
        EXPECT_EQ(model.data(c).toString(), QString::fromLatin1(expected[i].name));
        EXPECT_EQ(model.data(c, Qt::UserRole).toString(),
                  QStringLiteral("./") + QString::fromLatin1(expected[i].name));
        // The presets joined in row order must equal the bank file byte for byte, so a lost,
        // altered or moved preset fails the comparison.
        QByteArray bank;
        for (const HxMidiData& md : model.collectionPresets(model.nodeAt(c))) {
            bank += md.bytes();
        }
        EXPECT_EQ(model.rowCount(c), expected[i].count);
        EXPECT_EQ(bank, readAll(QString::fromLatin1(expected[i].bank)));
    }
}

TEST(HxCollectionFile, RepeatedKeysFromAnotherWriterAreKept)
{
    // A map holds one value per key, so the reader has to rename the second entry or lose one of
    // the two.
    const QByteArray image = header() + count(2) +
                             collection(QStringLiteral("./same"), namedPresets(1, "ONE", 1)) +
                             collection(QStringLiteral("./same"), namedPresets(1, "TWO", 1));
    HxPresetFilesMap_t map;
    ASSERT_TRUE(HxCollectionFile::read(image, map));
    EXPECT_EQ(map.keys(), QStringList({QStringLiteral("./same"), QStringLiteral("./same (2)")}));
}

namespace {

// A file of n collections under distinct keys, each with the given presets.
QByteArray manyCollections(int n, const HxMidiDataList_t& presets)
{
    QByteArray image = header() + count(quint32(n));
    for (int i = 0; i < n; ++i) {
        // The number is padded to five digits, giving ./c00000, ./c00001 and so on, so the keys
        // are distinct and sort in the order they are written.
        image += collection(QStringLiteral("./c%1").arg(i, 5, 10, QLatin1Char('0')), presets);
    }
    return image;
}

} // namespace

TEST(HxCollectionFile, WhatTheTreeHoldsLoadsAgainAndAnEditPastABoundIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vlmcol"));
    // A whole bank dropped onto a collection of the same pedal.
    {
        TreeWithStack t;
        t.model.addCollection(QStringLiteral("./Drevon Factory Presets"),
                              namedPresets(1, "FACTORY", 200), true);
        int at = -1;
        // The return value is the number of presets taken. With 200 already there, the saved file
        // has to come back with 400 rows.
        EXPECT_EQ(t.model.insertPresetsAt(0, -1, namedPresets(1, "BANK", 200), &at), 200);
        ASSERT_TRUE(t.model.saveProject(path)) << t.model.lastError().toStdString();
        HxProjTreeModel again(treeHeaders(), QString());
        ASSERT_TRUE(again.loadProject(path)) << again.lastError().toStdString();
        EXPECT_EQ(again.rowCount(again.index(0, 0)), 400);
    }

    const HxMidiDataList_t one = namedPresets(2, "ONE", 1);
    // Each case holds a file exactly at a bound, one edit that would pass it, and a part of the
    // refusal's text. The lambdas capture the single-preset list by reference, which is valid
    // because the list is declared before the cases and so outlives them.
    struct Case
    {
        const char* what;
        QByteArray atTheBound;
        std::function<bool(HxProjTreeModel&)> oneMore;
        const char* refusal;
    } cases[] = {
        {"collections", manyCollections(int(HxCollectionFile::maxCollections), one),
         [&one](HxProjTreeModel& m) {
             return m.addCollection(QStringLiteral("./more"), one, true).isValid();
         },
         "more than 10000 collections"},
        {"presets of a collection",
         manyCollections(1,
                         namedPresets(2, "FULL", int(HxCollectionFile::maxPresetsPerCollection))),
         [&one](HxProjTreeModel& m) { return m.insertPresetsAt(0, -1, one, nullptr) > 0; },
         "more than the 10000 a collection holds"},
        {"rows of a collection",
         manyCollections(1,
                         namedPresets(2, "FULL", int(HxCollectionFile::maxPresetsPerCollection))),
         [](HxProjTreeModel& m) { return m.insertRows(0, 1, m.index(0, 0)); },
         "at most 10000 rows"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        TreeWithStack t;
        ASSERT_TRUE(t.model.loadProjectData(c.atTheBound)) << t.model.lastError().toStdString();
        // Connected after the load, so it counts only what the edit causes. The signal must come
        // exactly once: a silent refusal is as wrong as one reported twice.
        QSignalSpy refused(&t.model, &HxProjTreeModel::editRefused);
        const QByteArray before = t.image();
        EXPECT_FALSE(c.oneMore(t.model));
        EXPECT_EQ(t.image(), before);
        ASSERT_EQ(refused.count(), 1);
        EXPECT_TRUE(refused.first().first().toString().contains(QString::fromLatin1(c.refusal)))
            << refused.first().first().toString().toStdString();
        // At the bound it is written, and read again.
        ASSERT_TRUE(t.model.saveProject(path)) << t.model.lastError().toStdString();
        HxProjTreeModel again(treeHeaders(), QString());
        EXPECT_TRUE(again.loadProject(path)) << again.lastError().toStdString();
    }
    // A header value per column.
    TreeWithStack t;
    // The tree starts with two columns, so bound - 2 more fill it exactly and a single further one
    // must be refused.
    const int bound = int(HxCollectionFile::maxHeaderValues);
    ASSERT_TRUE(t.model.insertColumns(2, bound - 2));
    EXPECT_FALSE(t.model.insertColumns(0, 1));
    EXPECT_EQ(t.model.columnCount(), bound);
    ASSERT_TRUE(t.model.saveProject(path));
    HxProjTreeModel again(treeHeaders(), QString());
    EXPECT_TRUE(again.loadProject(path)) << again.lastError().toStdString();
}

namespace {

// A well-formed preset of product 33, which this program does not know.
HxMidiData presetOfAnUnknownPedal()
{
    // Starts as a preset of a known pedal. Byte 5 becomes 0x21, which is 33, and the checksum is
    // computed anew, so the product is the only thing left for the loader to object to.
    HxMidiData md = makePreset(descriptionOf(1), 0);
    md[5] = 0x21;
    return descriptionOf(1).withChecksum(md);
}

} // namespace

TEST(HxCollectionFile, ACollectionOfAnUnknownPedalIsKeptUnshownAndSavedAgain)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vlmcol"));
    const HxMidiData foreign = presetOfAnUnknownPedal();
    const HxMidiDataList_t foreignList = {foreign, foreign};
    const HxMidiDataList_t mine = namedPresets(3, "MINE", 2);
    writeAll(path, header() + count(2) + collection(QStringLiteral("./Mine"), mine) +
                       collection(QStringLiteral("./Future Pedal"), foreignList));

    LogCapture log;
    TreeWithStack t;
    ASSERT_TRUE(t.model.loadProject(path)) << t.model.lastError().toStdString();
    // Only the known pedal gets a row. The other collection shows up in loadWarnings, by its name
    // and product number.
    EXPECT_EQ(t.names(), QStringList{QStringLiteral("Mine")});
    EXPECT_EQ(t.presetsOf(0), mine);
    ASSERT_EQ(t.model.loadWarnings().size(), 1);
    EXPECT_TRUE(t.model.loadWarnings().first().contains(QStringLiteral("\"Future Pedal\"")));
    EXPECT_TRUE(t.model.loadWarnings().first().contains(QStringLiteral("product 33")));
    EXPECT_TRUE(log.has(QStringLiteral("Future Pedal")));

    // A new collection of that name gets one of its own; the kept one goes back as it came.
    t.model.addCollection(QStringLiteral("./Future Pedal"), namedPresets(1, "NEW", 1), true);
    ASSERT_TRUE(t.model.saveProject(path));
    // Read with HxCollectionFile and not with a model, because a model would leave the foreign
    // collection out of its rows again.
    HxPresetFilesMap_t written;
    ASSERT_TRUE(HxCollectionFile::read(readAll(path), written));
    EXPECT_EQ(written.value(QStringLiteral("./Future Pedal")), foreignList);
    EXPECT_EQ(written.value(QStringLiteral("./Future Pedal (2)")).size(), 1);
    EXPECT_EQ(written.value(QStringLiteral("./Mine")), mine);

    // Loading another file lets it go with that file.
    TreeWithStack other;
    other.model.addCollection(QStringLiteral("./Other"), mine, true);
    // If kept collections outlived this load, the next save would write them into a file they
    // never belonged to.
    ASSERT_TRUE(t.model.loadProjectData(other.image()));
    EXPECT_TRUE(t.model.keptCollections().isEmpty());
    EXPECT_TRUE(t.model.loadWarnings().isEmpty());
}

TEST(HxCollectionFile, RepeatedKeysAreNamedApartWithoutTakingAnotherKey)
{
    const HxMidiDataList_t p = namedPresets(1, "P", 1);
    // A key of the file that a copy's name already took is named apart too.
    const QByteArray image =
        header() + count(5) + collection(QStringLiteral("./same"), p) +
        collection(QStringLiteral("./same"), p) + collection(QStringLiteral("./same (2)"), p) +
        collection(QStringLiteral("./same"), p) + collection(QStringLiteral("./same"), p);
    HxPresetFilesMap_t map;
    ASSERT_TRUE(HxCollectionFile::read(image, map));
    // In file order: the second ./same becomes ./same (2); the entry really called ./same (2)
    // finds that taken and becomes ./same (2) (2); the last two find (2) taken and get (3) and
    // (4).
    EXPECT_EQ(map.keys(),
              QStringList({QStringLiteral("./same"), QStringLiteral("./same (2)"),
                           QStringLiteral("./same (2) (2)"), QStringLiteral("./same (3)"),
                           QStringLiteral("./same (4)")}));

    // And the tree's own names for repeated paths: a number freed by a
    // removal is not taken again, and no two collections share a path.
    TreeWithStack t;
    for (int i = 0; i < 4; ++i) {
        t.model.addCollection(QStringLiteral("Live.syx"), p, true);
    }
    EXPECT_EQ(t.names(), QStringList({QStringLiteral("Live"), QStringLiteral("Live (2)"),
                                      QStringLiteral("Live (3)"), QStringLiteral("Live (4)")}));
    // Here -1 stands for the top level, so the third collection itself, Live (3), is removed. The
    // next one added becomes Live (5) and leaves the gap.
    t.model.takeRows(-1, 2, 1);
    t.model.addCollection(QStringLiteral("Live.syx"), p, true);
    EXPECT_EQ(t.names(), QStringList({QStringLiteral("Live"), QStringLiteral("Live (2)"),
                                      QStringLiteral("Live (4)"), QStringLiteral("Live (5)")}));
}

TEST(HxCollectionFile, TheReaderBuildsNoMoreThanTheBoundsAllow)
{
    // Entries too short for a preset are counted and passed over.
    const QByteArray empties = header() + count(1) + text(QStringLiteral("./e")) + count(3) +
                               count(0) + count(0) + count(0);
    HxPresetFilesMap_t map;
    int shortEntries = 0;
    // Short entries do not make the read fail; the caller learns of them through the counter
    // passed in.
    ASSERT_TRUE(HxCollectionFile::read(empties, map, nullptr, &shortEntries));
    EXPECT_EQ(shortEntries, 3);
    EXPECT_TRUE(map.value(QStringLiteral("./e")).isEmpty());

    // Presets of all collections together are bounded, whatever each count says.
    const int perCollection = int(HxCollectionFile::maxPresetsPerCollection);
    // One more full collection than the total has room for, so the sum passes maxPresets while
    // each single count stays within its own limit.
    const int collections = int(HxCollectionFile::maxPresets) / perCollection + 1;
    QByteArray tiny = header() + count(quint32(collections));
    // An entry takes ten bytes, a length and six bytes of data, which keeps the file small
    // although the number of entries passes the bound.
    const QByteArray six = count(6) + QByteArray(6, '\x01');
    for (int c = 0; c < collections; ++c) {
        tiny += text(QStringLiteral("./%1").arg(c)) + count(quint32(perCollection));
        for (int p = 0; p < perCollection; ++p) {
            tiny += six;
        }
    }
    QString error;
    EXPECT_FALSE(HxCollectionFile::read(tiny, map, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("more than %1 presets in all collections")
                                   .arg(HxCollectionFile::maxPresets)))
        << error.toStdString();
}

TEST(HxCollectionFile, AFileReadOnAnotherThreadLoadsAsTheFileItself)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.vlmcol"));
    const HxMidiData foreign = presetOfAnUnknownPedal();
    HxMidiDataList_t withABadOne = namedPresets(1, "GOOD", 3);
    // Flips one bit and leaves the checksum as it was, so the second of the three presets no
    // longer passes and two remain.
    withABadOne[1][10] = char(withABadOne[1][10] ^ 0x01);
    writeAll(path, header() + count(4) + collection(QStringLiteral("./b"), namedPresets(3, "B", 2)) +
                       collection(QStringLiteral("./a"), withABadOne) +
                       collection(QStringLiteral("./Future Pedal"), {foreign}) +
                       collection(QStringLiteral("./empty"), {}));

    LogCapture log;
    TreeWithStack direct;
    ASSERT_TRUE(direct.model.loadProject(path)) << direct.model.lastError().toStdString();
    // get() waits for the other thread, so the reading is complete before a model takes the
    // result.
    HxCollectionRead read = std::async(std::launch::async, HxCollectionRead::of, path).get();
    // Of the four collections in the file, the one of the unknown pedal is kept apart and the
    // empty one has nothing to show, which leaves a and b.
    EXPECT_EQ(read.nodes.size(), size_t(2)) << "one node per shown collection with presets";
    TreeWithStack threaded;
    // The read is moved into the model, so checks on it have to come before this line.
    ASSERT_TRUE(threaded.model.loadProject(std::move(read)));

    EXPECT_EQ(threaded.names(), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(threaded.names(), direct.names());
    EXPECT_EQ(threaded.presetsOf(0).size(), 2) << "the damaged preset is left out";
    EXPECT_EQ(threaded.model.loadWarnings(), direct.model.loadWarnings());
    EXPECT_EQ(threaded.model.keptCollections(), direct.model.keptCollections());
    EXPECT_EQ(threaded.image(), direct.image());
    EXPECT_FALSE(threaded.model.isModified());

    // A damaged file read there is refused and never saved over, as one read here.
    writeAll(path, header().left(12));
    // The twelve bytes just written end right after the version text's length, so the text it
    // announces is missing.
    TreeWithStack damaged;
    EXPECT_FALSE(damaged.model.loadProject(
        std::async(std::launch::async, HxCollectionRead::of, path).get()));
    EXPECT_TRUE(damaged.model.lastError().contains(path));
    EXPECT_FALSE(damaged.model.saveProject(path));
}
