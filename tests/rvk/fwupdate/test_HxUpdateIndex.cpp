/*
 * Writes small index files and checks how HxUpdateIndex opens them, picks a version for a product
 * and reads its package. open() has to succeed first; it accepts a file by its sig value. latest()
 * and checkForUpdate() fill an HxUpdateVersion with a number and an id such as 1201/0185, and
 * baseUrl(), files() and changeLog() then take that version to find the package's entries.
 */
#include "rvk/fwupdate/HxUpdateIndex.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

namespace {

class HxUpdateIndexTest : public ::testing::Test
{
protected:
    // An index file with the [General] sig line and the given sections.
    QString write(const QByteArray& body, const QByteArray& sig = "sig=31.25\n")
    {
        // A new name per call keeps a file from being overwritten while index still has it open.
        const QString path = dir.filePath(QStringLiteral("index%1.ini").arg(++count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // sig needs its own line end, as body follows it directly.
        file.write("[General]\n" + sig + body);
        return path;
    }

    QTemporaryDir dir;
    HxUpdateIndex index;
    int count = 0;
};

TEST_F(HxUpdateIndexTest, SignatureMustBeExactly)
{
    // The value is compared as text: 31.250 equals 31.25 as a number and is still refused, and a
    // missing sig is reported as 0.
    const struct
    {
        QByteArray sig;
        const char* found;
    } cases[] = {{"", "0"}, {"sig=31.250\n", "31.250"}, {"sig=3125\n", "3125"}};
    for (const auto& c : cases) {
        EXPECT_FALSE(index.open(write("", c.sig)));
        EXPECT_EQ(index.errorText(),
                  QStringLiteral("index file signature file failure: wanted \"31.25\", got: ") +
                      QLatin1String(c.found));
        EXPECT_FALSE(index.isOpen());
    }
    EXPECT_FALSE(index.open(dir.filePath(QStringLiteral("none.ini"))));
    EXPECT_TRUE(index.errorText().startsWith(QStringLiteral("index file was not found: ")));
    HxUpdateVersion out;
    // The failed open leaves the index unusable, so this stops before looking for the product.
    EXPECT_FALSE(index.latest(QStringLiteral("1201"), out, true));
    EXPECT_TRUE(index.errorText().endsWith(QStringLiteral(" error - object not initialized")));
}

TEST_F(HxUpdateIndexTest, LatestAndBetaPackages)
{
    // The higher number wins, with beta telling which key it came from: 0185 against beta 0186
    // gives 186 and true, 0186 against beta 0185 gives 186 and false.
    const struct
    {
        QByteArray section;
        int number;
        bool beta;
        const char* id;
    } cases[] = {
        {"latest=0185\nbeta\\latest=0186\n", 186, true, "1201/0186"},
        {"latest=0186\nbeta\\latest=0185\n", 186, false, "1201/0186"},
        {"beta\\latest=0190\n", 190, true, "1201/0190"},
        {"latest=0185\n", 185, false, "1201/0185"},
        // A value that could not name a package folder is no value.
        {"latest=../0185\n", 0, false, "1201/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(index.open(write("[1201]\n" + c.section)));
        HxUpdateVersion out;
        EXPECT_TRUE(index.latest(QStringLiteral("1201"), out, true));
        EXPECT_EQ(out.number, c.number);
        EXPECT_EQ(out.beta, c.beta);
        EXPECT_EQ(out.id, QLatin1String(c.id));
    }

    ASSERT_TRUE(index.open(write("[1202]\nlatest=0134\n")));
    HxUpdateVersion out;
    EXPECT_TRUE(index.latest(QStringLiteral("1201"), out, true));
    EXPECT_EQ(out.number, 0);
    EXPECT_TRUE(index.checkForUpdate(QStringLiteral("1201"), QStringLiteral("0.1.8.4"), true, out));
    EXPECT_EQ(out.number, 0);
    EXPECT_TRUE(index.errorText().contains(QStringLiteral(" error - product was not found")));
    // The same lookup of an absent product that succeeded with number 0 above fails when the last
    // argument is false.
    EXPECT_FALSE(index.latest(QStringLiteral("1201"), out, false));
}

TEST_F(HxUpdateIndexTest, DeviceVersionsAgainstTheIndex)
{
    const struct
    {
        const char* device;
        const char* latest;
        bool offered;
    } cases[] = {
        {"0.1.8.4", "0185", true}, {"0.1.8.4", "0184", false}, {"0.1.8.5", "0184", false},
        {"B.1.8.4", "0184", true}, {"B.1.8.4", "0183", false}, {"0.0.0.1", "0002", true},
        {"1.8", "0185", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.device) + " vs " + c.latest);
        ASSERT_TRUE(index.open(write(QByteArray("[1201]\nlatest=") + c.latest + "\n")));
        HxUpdateVersion out;
        EXPECT_TRUE(
            index.checkForUpdate(QStringLiteral("1201"), QLatin1String(c.device), false, out));
        EXPECT_EQ(out.number != 0, c.offered);
        EXPECT_EQ(out.id, c.offered ? QStringLiteral("1201/") + QLatin1String(c.latest)
                                    : QStringLiteral("0"));
    }
    // Reads the text left by the last case, so 1.8, which gives 18, has to stay at the end of the
    // table.
    EXPECT_TRUE(index.errorText().endsWith(
        QStringLiteral(" error - failed to convert version to a value: 18")));
}

TEST_F(HxUpdateIndexTest, PackageGroupsAndVersionTexts)
{
    // Files come back in the order of their keys a, b, c, not in the order written here.
    ASSERT_TRUE(index.open(write("[1203]\nlatest=0144\n"
                                 "0144\\baseurl=https://example.invalid/p/\n"
                                 "0144\\files\\b=OSTREL_fw.syx\n"
                                 "0144\\files\\a=v144_cl.txt\n"
                                 "0144\\files\\c=bank_fp.syx\n")));
    HxUpdateVersion version;
    ASSERT_TRUE(index.latest(QStringLiteral("1203"), version, false));
    EXPECT_EQ(index.baseUrl(version), QStringLiteral("https://example.invalid/p/"));
    EXPECT_EQ(index.files(version),
              (QStringList{QStringLiteral("v144_cl.txt"), QStringLiteral("OSTREL_fw.syx"),
                           QStringLiteral("bank_fp.syx")}));
    EXPECT_EQ(index.changeLog(version), QStringLiteral("v144_cl.txt"));
    // 144 is padded to four digits and dotted, giving 0.1.4.4.
    EXPECT_EQ(version.versionText(), QStringLiteral("0.1.4.4"));

    HxUpdateVersion drevon;
    drevon.number = 185;
    drevon.id = QStringLiteral("1201/0185");
    EXPECT_EQ(drevon.hashPrefix(), QStringLiteral("185,0"));
    // The MD5 is taken over prefix and id joined without a separator: 185,0 and 1201/0185 give
    // 185,01201/0185.
    EXPECT_EQ(drevon.hash(),
              QString::fromLatin1(
                  QCryptographicHash::hash("185,01201/0185", QCryptographicHash::Md5).toHex()));
}

} // namespace
