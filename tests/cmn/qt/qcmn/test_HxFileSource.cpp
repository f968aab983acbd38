/*
 * Checks how named presets become .syx files offered as local URLs: how a preset's name turns into
 * a file name, how clashing names are kept apart, and that the files hold the presets' exact
 * bytes. A source is built from pairs of name and preset, urls() leads to its files, and folder()
 * is handed to Cleanup so the files go with the test.
 */
#include <gtest/gtest.h>

#include "PresetTableFixture.h"
#include "cmn/qt/qcmn/HxFileSource.h"
#include "cmn/qt/qcmn/HxPresetStream.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QByteArray fileBytes(const QUrl& url)
{
    QFile file(url.toLocalFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The temporary folders of the objects a test made go with the test.
struct Cleanup
{
    // Runs also when a failed ASSERT returns early. Declare it before the sources, so that it is
    // destroyed after them.
    ~Cleanup()
    {
        for (const QString& folder : folders) {
            QDir(folder).removeRecursively();
        }
    }
    QStringList folders;
};

} // namespace

TEST(HxFileSource, FileNamesAreSafeEverywhere)
{
    // Replacing comes before trimming: ../../etc/passwd becomes .._.._etc_passwd and then loses
    // its leading dots. A name with nothing left, such as "...", becomes "preset".
    const std::pair<const char*, const char*> cases[] = {
        {"LEAD/RHYTHM", "LEAD_RHYTHM"},
        {"A\\B:C*D?E\"F<G>H|I", "A_B_C_D_E_F_G_H_I"},
        {"..HIDDEN", "HIDDEN"},
        {"TRAIL. ", "TRAIL"},
        {"../../etc/passwd", "_.._etc_passwd"},
        {"CON", "CON_"},
        {"lpt1.txt", "lpt1.txt_"},
        {"", "preset"},
        {"...", "preset"},
        {"WAH\tWAH", "WAH_WAH"},
        {"PLAIN 1-B", "PLAIN 1-B"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HxFileSource::safeFileName(QString::fromUtf8(c.first)),
                  QString::fromUtf8(c.second))
            << c.first;
    }
    // The accented letter is two bytes in UTF-8 but one character, so it gives one underscore.
    EXPECT_EQ(HxFileSource::safeFileName(QString::fromUtf8("CAF\xC3\x89")), QStringLiteral("CAF_"));
    EXPECT_EQ(HxFileSource::safeFileName(QString(200, QLatin1Char('X'))).size(), 64);
}

TEST(HxFileSource, WritesOneFileEachAndKeepsNamesApart)
{
    Cleanup cleanup;
    const HxPresetDescription drevon = descriptionOf(1);
    const HxMidiData a = makePreset(drevon, 0, QStringLiteral("LEAD/RHYTHM"));
    const HxMidiData b = makePreset(drevon, 1, QStringLiteral("LEAD/RHYTHM"));
    const HxMidiData c = makePreset(drevon, 2, QStringLiteral("lead_rhythm"));

    HxFileSource first({{QStringLiteral("LEAD/RHYTHM"), a},
                        {QStringLiteral("LEAD/RHYTHM"), b},
                        {QStringLiteral("lead_rhythm"), c}});
    cleanup.folders << first.folder();
    const QList<QUrl> urls = first.urls();
    ASSERT_EQ(urls.size(), 3);
    QStringList names;
    for (const QUrl& url : urls) {
        ASSERT_TRUE(url.isLocalFile());
        EXPECT_TRUE(QFileInfo(url.toLocalFile()).isAbsolute());
        EXPECT_TRUE(url.toLocalFile().startsWith(QDir::tempPath()));
        names << QFileInfo(url.toLocalFile()).fileName();
    }
    // Names are compared without regard to case, as some file systems do. The third file gets (3)
    // because lead_rhythm (2) would clash with LEAD_RHYTHM (2).
    EXPECT_EQ(names,
              QStringList({QStringLiteral("LEAD_RHYTHM.syx"), QStringLiteral("LEAD_RHYTHM (2).syx"),
                           QStringLiteral("lead_rhythm (3).syx")}));
    EXPECT_EQ(fileBytes(urls.at(0)), a.bytes());
    EXPECT_EQ(fileBytes(urls.at(1)), b.bytes());
    EXPECT_EQ(fileBytes(urls.at(2)), c.bytes());

    // A later drag of the same name leaves the earlier files as they were.
    HxFileSource second({{QStringLiteral("LEAD/RHYTHM"), c}});
    cleanup.folders << second.folder();
    EXPECT_NE(second.urls().at(0), urls.at(0));
    EXPECT_EQ(fileBytes(urls.at(0)), a.bytes());
    EXPECT_EQ(fileBytes(second.urls().at(0)), c.bytes());

    // The files read back as the presets they came from.
    HxMidiDataList_t back;
    HxPresetFiles reader(drevon);
    for (const QUrl& url : urls) {
        // Each read appends to the list, so the three calls gather the presets in order.
        ASSERT_TRUE(reader.read(url.toLocalFile(), back));
    }
    EXPECT_EQ(back, HxMidiDataList_t({a, b, c}));
}

TEST(HxFileSource, EmptyItemsGiveNoFilesAndTheStreamComesBackAsStored)
{
    HxFileSource none({});
    EXPECT_TRUE(none.urls().isEmpty());
    // Without items no folder is made, so there is nothing to hand to Cleanup.
    EXPECT_TRUE(none.folder().isEmpty());

    const QByteArray stream = QByteArray::fromHex("00000002F0F70000000100000002");
    none.setData(HxPresetStream::mimeType, stream);
    EXPECT_EQ(none.data(HxPresetStream::mimeType), stream);
    EXPECT_TRUE(none.hasFormat(HxPresetStream::mimeType));
}
