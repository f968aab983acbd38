/*
 * Runs a list of named preset bundles through its binary file and back, and checks that anything
 * but a sound file is refused. The fixture saves a list of two bundles to a temporary folder and
 * keeps both the list and the bytes of the file. Tests then patch or cut those bytes, or build a
 * body of their own behind a valid header, and read the result from memory. A refused load has to
 * leave the list with the bundles it held before, so those tests compare the whole map before and
 * after.
 */
#include "cmn/qt/qcmn/HxPresetBundleList.h"
#include "devices/HxPresetDescription.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Presets differ in their numbers alone: presetsOf(3, 2, 10) gives two default presets of product
// 3, numbered 10 and 11.
HxMidiDataList_t presetsOf(int product, int count, int firstNumber)
{
    const HxPresetDescription desc(product, 0x12);
    HxMidiDataList_t list;
    for (int i = 0; i < count; ++i) {
        list.append(desc.withPresetNumber(desc.defaultPreset(), firstNumber + i));
    }
    return list;
}

QStringList names(const HxPresetBundleList& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i) {
        out << list.bundle(i).name;
    }
    return out;
}

// A file that cannot be opened gives an empty array, the same as a file without content.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The bytes of a file with the given bundle map after a valid header.
QByteArray fileWith(const std::function<void(QDataStream&)>& body, quint32 version = 2)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Magic and version go out before the stream version is set, in the order in which the header
    // is read back; the strings and variants that follow are encoded by that stream version.
    out << HxPresetBundleList::magic << version;
    out.setVersion(HxPresetBundleList::streamVersion);
    out << QStringLiteral("1.0") << QString::fromLatin1(HxPresetBundleList::tag);
    body(out);
    return bytes;
}

class HxPresetBundleListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on a list
        // that was never saved.
        ASSERT_TRUE(dir.isValid());
        HxPresetBundlesMap_t map;
        map.insert(QStringLiteral("beta"), presetsOf(1, 3, 0));
        map.insert(QStringLiteral("alpha"), presetsOf(3, 2, 10));
        saved.fromBundlesMap(map);
        path = dir.filePath(QStringLiteral("bundles.vlmb"));
        ASSERT_TRUE(saved.saveToFile(path));
        bytes = bytesOf(path);
    }

    bool loadBytes(HxPresetBundleList& list, const QByteArray& data)
    {
        QBuffer buffer;
        // QBuffer ignores setData once it is open, so the data has to be in place first.
        buffer.setData(data);
        buffer.open(QIODevice::ReadOnly);
        return list.readFrom(&buffer);
    }

    QTemporaryDir dir;
    QString path;
    HxPresetBundleList saved;
    QByteArray bytes;
};

} // namespace

TEST_F(HxPresetBundleListTest, SavesLastNameFirstAndLoadsInNameOrder)
{
    QDataStream in(bytes);
    quint32 magic = 0, count = 0;
    qint32 version = 0;
    QString appVersion, tag, firstName;
    QVariant header;
    in >> magic >> version;
    // From here on the encoding depends on the stream version, so it must be set before the first
    // string is read.
    in.setVersion(HxPresetBundleList::streamVersion);
    in >> appVersion >> tag >> count >> header;
    EXPECT_EQ(magic, 0x12000155u);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(tag, QStringLiteral("HxPresetBundleList_Data"));
    // This count belongs to the header values. The same variable is read again below as the number
    // of bundles.
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(header.toString(), QStringLiteral("empty message"));
    in >> count >> firstName;
    EXPECT_EQ(count, 2u);
    // The file holds beta before alpha, yet the loaded list gives alpha first, so its order is by
    // name and not by position in the file.
    EXPECT_EQ(firstName, QStringLiteral("beta"));

    HxPresetBundleList loaded;
    ASSERT_TRUE(loaded.loadFromFile(path));
    EXPECT_EQ(names(loaded), (QStringList{"alpha", "beta"}));
    EXPECT_EQ(loaded.toBundlesMap(), saved.toBundlesMap());
    EXPECT_EQ(loaded.bundle(0).presets.description().productId, 3);
    // Without an argument the list loads again from the name it was last given. The count stays at
    // 2 because a load replaces the bundles and does not add to them.
    ASSERT_TRUE(loaded.loadFromFile());
    EXPECT_EQ(loaded.count(), 2);
}

TEST_F(HxPresetBundleListTest, ClearAndMapRules)
{
    HxPresetBundleList list;
    HxPresetBundlesMap_t map;
    // A bundle without presets is dropped on the way in, so the list ends up with one of the two
    // names.
    map.insert(QStringLiteral("empty"), {});
    map.insert(QStringLiteral("full"), presetsOf(2, 1, 0));
    list.fromBundlesMap(map);
    EXPECT_EQ(names(list), QStringList{"full"});
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    // Clearing brings back the default header value and does not leave the header empty.
    EXPECT_EQ(list.headerValues(), QVector<QVariant>{QVariant(QStringLiteral("empty message"))});
}

TEST_F(HxPresetBundleListTest, VersionsFromTwoTo0x100000Load)
{
    const struct
    {
        quint32 version;
        bool loads;
        const char* logged;
    } cases[] = {
        {0, false, "BAD_FILE_TOO_OLD"},
        {1, false, "BAD_FILE_TOO_OLD"},
        {2, true, nullptr},
        {0x100000, true, nullptr},
        {0x100001, false, "BAD_FILE_TOO_NEW"},
        {0xFFFFFFFF, false, "BAD_FILE_TOO_NEW"},
    };
    // Each case patches its own copy of the good file, so the version is the one thing that
    // differs. Both ends are tested: 1 and 0x100001 are refused, 2 and 0x100000 load.
    for (const auto& c : cases) {
        QByteArray file = bytes;
        QDataStream patch(&file, QIODevice::ReadWrite);
        // The magic fills the first four bytes, so the version begins at offset 4.
        patch.device()->seek(4);
        patch << c.version;
        HxPresetBundleList list;
        LogCapture log(LogCapture::HxlibOn);
        EXPECT_EQ(loadBytes(list, file), c.loads) << c.version;
        if (c.logged) {
            EXPECT_TRUE(log.has(QLatin1String(c.logged))) << log.text();
            EXPECT_TRUE(log.has(QStringLiteral("INVALID_FILEFORMAT_VERSION:")));
        }
    }
}

TEST_F(HxPresetBundleListTest, DamagedFilesAreRefusedWithNothingLost)
{
    // One whole preset, used below to build bodies that start out valid.
    const QByteArray onePreset = presetsOf(1, 1, 0).first().bytes();
    const struct
    {
        const char* what;
        QByteArray file;
    } cases[] = {
        {"wrong magic", QByteArray::fromHex("12000156") + bytes.mid(4)},
        {"empty", QByteArray()},
        {"trailing bytes", bytes + "x"},
        {"huge header count", fileWith([](QDataStream& o) { o << quint32(0xFFFFFFFF); })},
        {"list as header value", fileWith([](QDataStream& o) {
             o << quint32(1) << QVariant(QStringList{"a", "b"});
         })},
        {"huge bundle count",
         fileWith([](QDataStream& o) { o << quint32(0) << quint32(0xFFFFFFF0); })},
        {"huge preset count", fileWith([](QDataStream& o) {
             // One bundle named x announces 0x7FFFFFFF presets and the file ends there, so the
             // count cannot be taken at its word.
             o << quint32(0) << quint32(1) << QStringLiteral("x") << quint32(0x7FFFFFFF);
         })},
        {"oversized preset", fileWith([](QDataStream& o) {
             o << quint32(0) << quint32(1) << QStringLiteral("x") << quint32(1)
               << QByteArray(5000, 'p');
         })},
        {"preset length past the end", fileWith([](QDataStream& o) {
             // The preset's length is given as 650 bytes, but none follow.
             o << quint32(0) << quint32(1) << QStringLiteral("x") << quint32(1) << quint32(650);
         })},
        // A preset and thousands of empty entries: more than a file of its size may make.
        {"more presets than its size allows", fileWith([&](QDataStream& o) {
             o << quint32(0) << quint32(1) << QStringLiteral("x") << quint32(2001) << onePreset;
             for (int i = 0; i < 2000; ++i) {
                 // An empty but non-null array is written as a zero length of four bytes, so the
                 // 2000 entries add just 8000 bytes. A null array would be written with another
                 // length marker.
                 o << QByteArray("");
             }
         })},
        {"presets of no known pedal", fileWith([&](QDataStream& o) {
             QByteArray foreign = onePreset;
             // Byte 5 carries the product number.
             foreign[5] = char(0x7E);
             o << quint32(0) << quint32(1) << QStringLiteral("x") << quint32(1) << foreign;
         })},
    };
    // One list, loaded once, goes through all the cases, so a bundle lost or added by an early
    // case would still show in the later ones.
    HxPresetBundleList list;
    ASSERT_TRUE(list.loadFromFile(path));
    const HxPresetBundlesMap_t before = list.toBundlesMap();
    for (const auto& c : cases) {
        LogCapture quiet;
        EXPECT_FALSE(loadBytes(list, c.file)) << c.what;
        EXPECT_EQ(list.toBundlesMap(), before) << c.what;
    }
    // Cuts the good file at each length from 0 to one byte short of whole; no prefix may pass for
    // a complete file.
    for (int n = 0; n < bytes.size(); ++n) {
        LogCapture quiet;
        ASSERT_FALSE(loadBytes(list, bytes.left(n))) << n;
        ASSERT_EQ(list.toBundlesMap(), before) << n;
    }
}

TEST_F(HxPresetBundleListTest, FileNameErrorsAreLogged)
{
    HxPresetBundleList list;
    {
        LogCapture log;
        EXPECT_FALSE(list.loadFromFile());
        EXPECT_TRUE(log.has(QStringLiteral("hxlib_errors"),
                            QStringLiteral("ERROR: Must spec a file name")));
    }
    {
        LogCapture log(LogCapture::HxlibOn);
        EXPECT_FALSE(list.loadFromFile(dir.filePath(QStringLiteral("missing"))));
        EXPECT_TRUE(log.has(QStringLiteral("BAD_FILE_FORMAT")));
        // The name is kept even though the load failed.
        EXPECT_EQ(list.fileName(), dir.filePath(QStringLiteral("missing")));
    }
    {
        const QString unwritable = dir.filePath(QStringLiteral("no/such/folder/file"));
        LogCapture log;
        EXPECT_FALSE(saved.saveToFile(unwritable));
        EXPECT_TRUE(
            log.has(QStringLiteral("hxlib_errors"), QStringLiteral("failed to open ") + unwritable +
                                                        QStringLiteral("to save the bundle list")));
    }
}
