/*
 * Checks the update client against a local server, from the first request to the files in the
 * store. loadIndex fetches a redirect file with a digest, takes the address of the package index
 * from it and stores the index; fetchDeviceUpdate then compares the device's version with the
 * latest one listed and downloads the package, so the calls have to come in that order. The cases
 * with bad answers, size limits and unusable names compare the store before and after, since a
 * failure must not leave parts behind. Others cover memory use, the total deadline, HTTPS and the
 * staging index.
 */
#include "midilib/HxMidiIdentity.h"
#include "rvk/fwupdate/HxSoftwareUpdate.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

namespace {

const QByteArray key("kvr");

// QDataStream writes each byte array as a 32-bit big-endian length and then its bytes, so an
// address of 10 bytes starts with 00 00 00 0A, and the digest follows in the same form. Pass
// another digestKey to get a file that the client must refuse.
QByteArray redirectFile(const QString& url, const QByteArray& digestKey = key)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << url.toUtf8() << HxSoftwareUpdate::redirectDigest(url.toUtf8(), digestKey);
    return bytes;
}

HxMidiIdentity drevonWith(const char* version)
{
    // The length 12 is needed because the literal holds zero bytes, and a plain C string would end
    // at the first, after F0 7E. version must supply four characters: 0184 gives a reply that ends
    // in those digits and F7.
    QByteArray reply("\xF0\x7E\x00\x06\x02\x00\x01\x55\x12\x00\x01\x00", 12);
    reply += QByteArray(version, 4);
    reply += '\xF7';
    return HxMidiIdentity(HxMidiData(reply));
}

// Every file below the folder with its bytes, so a test can tell the store was left alone.
QMap<QString, QByteArray> snapshot(const QString& folder)
{
    QMap<QString, QByteArray> files;
    // Hidden files are included so that a leftover temporary file with a leading dot shows up as a
    // difference too.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        files.insert(path, file.readAll());
    }
    return files;
}

// Gives each test its own server and an empty store. The redirect file points to the index and the
// index to the folder /pkg/; a test breaks a link of this chain by serving the same path again.
class HxSoftwareUpdateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        store = dir.path() + QStringLiteral("/updates/");
        ASSERT_TRUE(QDir().mkpath(store));
        redirectCopy = store + QStringLiteral("upd_Kavri.bin");
        server.serve(QStringLiteral("/upd_rvk.bin"),
                     redirectFile(server.url(QStringLiteral("/idx/packages.ini"))));
        serveIndex("0185", {"fw.syx", "fw1.syx", "abc_up.syx", "notes.syx", "v185_cl.txt"});
        for (const char* name : {"fw.syx", "fw1.syx", "abc_up.syx", "notes.syx", "v185_cl.txt"}) {
            server.serve(QStringLiteral("/pkg/") + QLatin1String(name),
                         QByteArray("contents of ") + name);
        }
    }

    // Writes one device section, 1201, in the form QSettings reads, where a backslash separates
    // groups. For latest 0185 and the single file fw.syx, the key 0185\files\f0 holds fw.syx. A
    // later call replaces the index served before.
    void serveIndex(const QByteArray& latest, const QList<QByteArray>& files,
                    const QByteArray& sig = "31.25")
    {
        QByteArray ini = "[General]\nsig=" + sig + "\n[1201]\nlatest=" + latest + "\n" + latest +
                         "\\baseurl=" + server.url(QStringLiteral("/pkg/")).toUtf8() + "\n";
        for (int i = 0; i < files.size(); ++i) {
            ini += latest + "\\files\\f" + QByteArray::number(i) + "=" + files.at(i) + "\n";
        }
        server.serve(QStringLiteral("/idx/packages.ini"), ini);
    }

    std::unique_ptr<HxSoftwareUpdate> client()
    {
        auto update = std::make_unique<HxSoftwareUpdate>();
        update->serverUrl = QUrl(server.url(QString()));
        update->digestKey = key;
        update->downloadLimits.idleTimeoutMs = 1500;
        return update;
    }

    QTemporaryDir dir;
    TestHttpServer server;
    QString store;
    QString redirectCopy;
};

TEST_F(HxSoftwareUpdateTest, OldFirmwareGetsThePackageAndItsProgressFile)
{
    auto update = client();
    ASSERT_TRUE(update->loadIndex(store, redirectCopy)) << update->errorText().toStdString();
    EXPECT_EQ(update->localIndexPath(), store + QStringLiteral("packages.ini"));
    HxDeviceUpdateInfo info;
    ASSERT_TRUE(update->fetchDeviceUpdate(drevonWith("0184"), info))
        << update->errorText().toStdString();

    const QString folder = store + QStringLiteral("1201/0185/");
    // The package lists both fw.syx and fw1.syx; one becomes the firmware, and the other appears
    // in neither list checked below. The name endings sort the rest: _up.syx is a preset file,
    // _cl.txt the change log, and notes.syx goes to otherFiles.
    EXPECT_EQ(info.firmwarePath, folder + QStringLiteral("fw1.syx"));
    EXPECT_EQ(info.presetFiles, QStringList{folder + QStringLiteral("abc_up.syx")});
    EXPECT_EQ(info.otherFiles, QStringList{folder + QStringLiteral("notes.syx")});
    EXPECT_EQ(info.changeLogPath, folder + QStringLiteral("v185_cl.txt"));
    // The page is not listed in the index; its address is that of the change log with html in
    // place of txt.
    EXPECT_EQ(info.releaseNotesUrl, server.url(QStringLiteral("/pkg/v185_cl.html")));
    EXPECT_EQ(info.version.versionText(), QStringLiteral("0.1.8.5"));
    QFile image(info.firmwarePath);
    ASSERT_TRUE(image.open(QIODevice::ReadOnly));
    EXPECT_EQ(image.readAll(), QByteArray("contents of fw1.syx"));

    QSettings progress(folder + QStringLiteral("_update_progress.ini"), QSettings::IniFormat);
    EXPECT_EQ(progress.value(QStringLiteral("info/desc_hash")).toString(), info.version.hash());
    EXPECT_EQ(progress.value(QStringLiteral("info/desc_id")).toString(),
              QStringLiteral("1201/0185"));
    EXPECT_EQ(progress.value(QStringLiteral("info/desc_iver")).toInt(), 185);
    EXPECT_FALSE(progress.value(QStringLiteral("info/desc_beta")).toBool());
    EXPECT_EQ(progress.value(QStringLiteral("info/url")).toString(),
              server.url(QStringLiteral("/pkg/")));
    EXPECT_EQ(progress.value(QStringLiteral("info/cl")).toString(), QStringLiteral("v185_cl.txt"));
    EXPECT_FALSE(progress.value(QStringLiteral("info/creation_date")).toString().isEmpty());
    // The index lists five files, but the change log has its own key, info/cl, which leaves four.
    // QSettings numbers array entries from 1, so the loop below runs from 1 to 4.
    EXPECT_EQ(progress.value(QStringLiteral("files/size")).toInt(), 4);
    // Every entry was taken, so none keeps its path.
    for (int i = 1; i <= 4; ++i) {
        EXPECT_FALSE(progress.contains(QStringLiteral("files/%1/path").arg(i)));
    }

    // A second check keeps the first progress file as the previous one.
    auto again = client();
    ASSERT_TRUE(again->loadIndex(store, redirectCopy));
    HxDeviceUpdateInfo second;
    ASSERT_TRUE(again->fetchDeviceUpdate(drevonWith("0184"), second));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("_prev_update_progress.ini")));
    EXPECT_EQ(second.firmwarePath, info.firmwarePath);
}

TEST_F(HxSoftwareUpdateTest, UpToDateFirmwareDownloadsNothing)
{
    auto update = client();
    ASSERT_TRUE(update->loadIndex(store, redirectCopy));
    // Drops the redirect and index requests, so any request seen later belongs to the package.
    server.clearRequests();
    HxDeviceUpdateInfo info;
    // True means that the check went through, not that there is an update; a caller has to look at
    // firmwarePath, which stays empty here.
    EXPECT_TRUE(update->fetchDeviceUpdate(drevonWith("0185"), info));
    EXPECT_TRUE(info.firmwarePath.isEmpty());
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral("1201")));
}

TEST_F(HxSoftwareUpdateTest, UnreachableServerFallsBackToTheLocalCopyOnly)
{
    auto first = client();
    // Fills the store with a good redirect copy and index, so that the clients below have
    // something to fall back on.
    ASSERT_TRUE(first->loadIndex(store, redirectCopy));
    const QMap<QString, QByteArray> before = snapshot(store);

    // Bad answers for the redirect file: the good local copy serves and stays as it was.
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    TestHttpServer::Route empty;
    TestHttpServer::Route movedNowhere;
    movedNowhere.status = 301;
    // The body is a well-formed redirect file with the right digest, so the status alone has to be
    // enough to turn it down.
    movedNowhere.body = redirectFile(QStringLiteral("https://elsewhere.invalid/i.ini"));
    for (const TestHttpServer::Route& bad : {silent, movedNowhere}) {
        server.serve(QStringLiteral("/upd_rvk.bin"), bad);
        auto update = client();
        EXPECT_TRUE(update->loadIndex(store, redirectCopy)) << update->errorText().toStdString();
        EXPECT_EQ(snapshot(store), before);
    }
    // An empty answer is still an answer: the client reports it as invalid and does not turn to
    // the local copy.
    server.serve(QStringLiteral("/upd_rvk.bin"), empty);
    auto emptyAnswer = client();
    EXPECT_FALSE(emptyAnswer->loadIndex(store, redirectCopy));
    EXPECT_EQ(emptyAnswer->errorText(), QStringLiteral("The URL file is invalid"));
    EXPECT_EQ(snapshot(store), before);

    QFile::remove(redirectCopy);
    server.close();
    auto update = client();
    EXPECT_FALSE(update->loadIndex(store, redirectCopy));
    EXPECT_TRUE(update->errorText().startsWith(QStringLiteral("Unable to contact server")))
        << update->errorText().toStdString();
}

TEST_F(HxSoftwareUpdateTest, BadRedirectAndIndexAnswersChangeNothing)
{
    const QMap<QString, QByteArray> before = snapshot(store);
    struct Case
    {
        const char* name;
        QByteArray redirect;
        QByteArray indexSig;
        const char* errorStart;
    };
    const QString index = server.url(QStringLiteral("/idx/packages.ini"));
    QByteArray changed = redirectFile(index);
    changed.replace("packages", "elsewhere");
    // The escape address ends in two dots, which as a local file name would mean the parent
    // folder. The signature 31.250 equals 31.25 as a number but not as text, so the comparison has
    // to be by text.
    const Case cases[] = {
        {"url changed after signing", changed, "31.25", "The URL file is invalid"},
        {"other digest key", redirectFile(index, "xyz"), "31.25", "The URL file is invalid"},
        {"index names an escape", redirectFile(server.url(QStringLiteral("/idx/.."))), "31.25",
         "The package index address names no plain file"},
        {"index signature", redirectFile(index), "31.250",
         "PackageIndex Error: index file signature"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.serve(QStringLiteral("/upd_rvk.bin"), c.redirect);
        serveIndex("0185", {"fw.syx"}, c.indexSig);
        server.clearRequests();
        auto update = client();
        EXPECT_FALSE(update->loadIndex(store, redirectCopy));
        EXPECT_TRUE(update->errorText().startsWith(QLatin1String(c.errorStart)))
            << update->errorText().toStdString();
        // A genuine redirect file may replace the local copy; nothing else is written.
        QMap<QString, QByteArray> after = snapshot(store);
        after.remove(redirectCopy);
        EXPECT_EQ(after, before);
    }
}

TEST_F(HxSoftwareUpdateTest, AnIncompleteOrUnsafePackageIsNeverStored)
{
    // 32 files and 1 << 20 = 1048576 bytes are wide enough that only the last two cases reach a
    // limit. In the last, the files are 18, 19 and 22 bytes: the first two make 37, and the third
    // brings the total to 59, over the 50 allowed.
    const struct
    {
        const char* name;
        QList<QByteArray> files;
        const char* errorPart;
        int maxFiles;
        qint64 maxBytes;
    } cases[] = {
        {"one file missing", {"fw.syx", "gone_up.syx"}, "Failed downloading ", 32, 1 << 20},
        {"parent folder",
         {"fw.syx", "../../evil_fw.syx"},
         "names an unusable file: ../../evil_fw",
         32,
         1 << 20},
        {"backslash", {"..\\evil_fw.syx"}, "names an unusable file", 32, 1 << 20},
        {"absolute", {"/tmp/evil_fw.syx"}, "names an unusable file", 32, 1 << 20},
        // Each file below is 18 to 22 bytes.
        {"more files than an update may have",
         {"fw.syx", "fw1.syx", "abc_up.syx"},
         "lists 3 files, more than the 2 an update may have",
         2,
         1 << 20},
        {"larger than an update may have",
         {"fw.syx", "fw1.syx", "abc_up.syx"},
         "is larger than the 50 bytes an update may have",
         32,
         50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        serveIndex("0185", c.files);
        auto update = client();
        update->maxPackageFiles = c.maxFiles;
        update->maxPackageBytes = c.maxBytes;
        ASSERT_TRUE(update->loadIndex(store, redirectCopy));
        // Taken after loadIndex, which writes the index and the redirect copy, so the comparison
        // covers only what fetchDeviceUpdate does.
        const QMap<QString, QByteArray> before = snapshot(store);
        HxDeviceUpdateInfo info;
        EXPECT_FALSE(update->fetchDeviceUpdate(drevonWith("0184"), info));
        EXPECT_TRUE(update->errorText().contains(QLatin1String(c.errorPart)))
            << update->errorText().toStdString();
        EXPECT_TRUE(info.firmwarePath.isEmpty());
        EXPECT_EQ(snapshot(store), before) << "nothing stored, no temporary file left";
    }
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/evil_fw.syx")));
}

// Package files go to the store as they arrive, so a package of large files
// costs little memory: holding these four would take 60 MB.
TEST_F(HxSoftwareUpdateTest, LargePackageFilesAreStoredWithoutBeingHeldInMemory)
{
    constexpr qint64 MB = 1024 * 1024;
    const QList<QByteArray> names = {"fw.syx", "a_up.syx", "b_up.syx", "c.syx"};
    serveIndex("0185", names);
    TestHttpServer::Route large;
    large.mode = TestHttpServer::Route::Poured;
    large.pouredLength = 15 * MB;
    for (const QByteArray& name : names) {
        server.serve(QStringLiteral("/pkg/") + QLatin1String(name), large);
    }
    auto update = client();
    ASSERT_TRUE(update->loadIndex(store, redirectCopy));
    HxDeviceUpdateInfo info;
    // Created after the index is loaded, so the growth measured is that of the package download.
    ResidentPeak peak;
    ASSERT_TRUE(update->fetchDeviceUpdate(drevonWith("0184"), info))
        << update->errorText().toStdString();
    const qint64 growth = peak.growth();
    std::printf("a package of 4 x 15 MB: resident memory grew by %lld MB\n", growth / MB);
    // Where the measurement is not reliable, the growth is only printed. The limit of 30 MB is
    // half of what holding all four files would take.
    if (ResidentPeak::reliable) {
        EXPECT_LT(growth, 30 * MB) << "grew by " << growth / MB << " MB";
    }
    for (const QByteArray& name : names) {
        EXPECT_EQ(QFileInfo(store + "1201/0185/" + name).size(), 15 * MB) << name.constData();
    }
    QStringList left =
        QDir(store).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
    EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// The total deadline is a setting; a check that hits it names the address.
TEST_F(HxSoftwareUpdateTest, ATricklingIndexEndsAtTheSettingsDeadline)
{
    // The limits are read when a client is constructed, so the setting has to be there first and
    // can be removed right after. Left in place, it would change the default checked below and
    // reach other tests.
    QSettings().setValue(QStringLiteral("Downloads/deadlineSeconds"), 2);
    auto update = client();
    QSettings().remove(QStringLiteral("Downloads"));
    EXPECT_EQ(update->downloadLimits.totalTimeoutMs, 2000);
    EXPECT_EQ(HxSoftwareUpdate().downloadLimits.totalTimeoutMs, 300000) << "the default";

    TestHttpServer::Route trickle;
    trickle.mode = TestHttpServer::Route::Trickle;
    trickle.pouredLength = 300;
    // A piece every 100 ms keeps the idle limit of 1500 ms from running out, so only the total
    // deadline of 2 s can end this download.
    trickle.trickleMs = 100;
    server.serve(QStringLiteral("/idx/packages.ini"), trickle);
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(update->loadIndex(store, redirectCopy));
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(
        update->errorText().contains(QStringLiteral("The download of %1 did not end within 2 s")
                                         .arg(server.url(QStringLiteral("/idx/packages.ini")))))
        << update->errorText().toStdString();
}

TEST_F(HxSoftwareUpdateTest, HttpsServerNeverFallsBackToPlainHttp)
{
    auto update = client();
    // The address says https but the server speaks plain HTTP, so the TLS handshake fails. No
    // request is recorded, which shows that the client did not try again without TLS.
    update->serverUrl = QUrl(QStringLiteral("https://127.0.0.1:%1").arg(server.serverPort()));
    EXPECT_FALSE(update->loadIndex(store, redirectCopy));
    EXPECT_TRUE(update->errorText().startsWith(QStringLiteral("Unable to contact server")));
    EXPECT_TRUE(server.requests().isEmpty());

    // Nor do addresses from server data lead to plain HTTP.
    EXPECT_FALSE(update->download(server.qurl(QStringLiteral("/pkg/fw.syx")),
                                  store + QStringLiteral("x.syx")));
    EXPECT_TRUE(update->errorText().contains(QStringLiteral("updates come over HTTPS only")));
    EXPECT_FALSE(QFile::exists(store + QStringLiteral("x.syx")));
}

TEST_F(HxSoftwareUpdateTest, TestModeReadsTheStagingIndexAndNoRedirectFile)
{
    const QString staging = dir.filePath(QStringLiteral("staging_packages.ini"));
    {
        // The enclosing braces close the file, and so flush it, before the client reads it.
        QFile file(staging);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[General]\nsig=31.25\n[1201]\nlatest=0190\n0190\\baseurl=" +
                   server.url(QStringLiteral("/pkg/")).toUtf8() + "\n0190\\files\\a=fw.syx\n");
    }
    auto update = client();
    update->testMode = true;
    update->stagingIndexPath = staging;
    const bool loaded = update->loadIndex(store, redirectCopy);
    ASSERT_TRUE(loaded) << update->errorText().toStdString();
    // Only the index is local; the package itself still comes from the server, through the baseurl
    // written above.
    EXPECT_FALSE(server.requests().contains(QStringLiteral("/upd_rvk.bin")));
    EXPECT_FALSE(QFile::exists(redirectCopy));
    HxDeviceUpdateInfo info;
    ASSERT_TRUE(update->fetchDeviceUpdate(drevonWith("0184"), info));
    EXPECT_EQ(info.firmwarePath, store + QStringLiteral("1201/0190/fw.syx"));
}

// The default: everything over HTTPS, with a certificate the system trusts.
TEST(HxSoftwareUpdateTls, WholeCheckOverTrustedHttps)
{
    ASSERT_TRUE(QSslSocket::supportsSsl());
    QTemporaryDir dir;
    const auto made = makeSelfSignedCertificate(dir.path());
    ASSERT_FALSE(made.first.isNull());
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusted = original;
    trusted.addCaCertificate(made.first);
    // The default configuration counts for the whole process and has to trust the certificate
    // before the client makes its first request.
    QSslConfiguration::setDefaultConfiguration(trusted);

    TestHttpServer server;
    ASSERT_TRUE(server.start(made.first, made.second));
    server.serve(QStringLiteral("/upd_rvk.bin"),
                 redirectFile(server.url(QStringLiteral("/packages.ini"))));
    server.serve(QStringLiteral("/packages.ini"),
                 "[General]\nsig=31.25\n[1201]\nlatest=0185\n0185\\baseurl=" +
                     server.url(QStringLiteral("/p/")).toUtf8() + "\n0185\\files\\a=fw.syx\n");
    server.serve(QStringLiteral("/p/fw.syx"), "image");
    const QString store = dir.path() + QStringLiteral("/");
    HxSoftwareUpdate update;
    update.serverUrl = QUrl(server.url(QString()));
    update.digestKey = key;
    update.downloadLimits.idleTimeoutMs = 3000;
    const bool loaded = update.loadIndex(store, store + QStringLiteral("upd_Kavri.bin"));
    HxDeviceUpdateInfo info;
    // The results are kept in variables so that the old configuration is back before the ASSERT
    // below, which would leave the function at once. When loading fails, the fetch is skipped and
    // errorText still tells why.
    const bool fetched = loaded && update.fetchDeviceUpdate(drevonWith("0184"), info);
    QSslConfiguration::setDefaultConfiguration(original);
    ASSERT_TRUE(fetched) << update.errorText().toStdString();
    EXPECT_EQ(info.firmwarePath, store + QStringLiteral("1201/0185/fw.syx"));
}

} // namespace
