/*
 * Downloads from a local test server and checks how each transfer ends: with the whole body, or
 * with an error text and no data. The constructor does the entire download and returns when it is
 * over, so the tests set up routes and limits first and read the result straight afterwards.
 * Limits cover silence, total time, size and a cancel callback. The second fixture repeats this
 * over TLS with a certificate made on the spot, to check trust and redirects to plain HTTP.
 */
#include "rvk/fwupdate/HxFileDownloader.h"
#include "tests/support/ResidentPeak.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTemporaryDir>

namespace {

// Short enough that the silent cases end quickly, long enough for a loaded machine.
HxDownloadLimits testLimits()
{
    HxDownloadLimits limits;
    limits.idleTimeoutMs = 1500;
    // 65536 bytes, the number that the size error spells out in a later test.
    limits.maxBytes = 64 * 1024;
    return limits;
}

class HxFileDownloaderTest : public ::testing::Test
{
protected:
    // Started before the routes are added, because url() can only name the server's address once
    // it is listening. A failure here skips the test body.
    void SetUp() override { ASSERT_TRUE(server.start()); }

    TestHttpServer server;
    QTemporaryDir dir;
};

TEST_F(HxFileDownloaderTest, AnswersEndAsTheServerSaidThem)
{
    TestHttpServer::Route empty;
    server.serve(QStringLiteral("/empty"), empty);
    server.serve(QStringLiteral("/file.syx"), QByteArray("\xF0\x01\x02\xF7", 4));
    server.redirect(QStringLiteral("/moved"), server.url(QStringLiteral("/file.syx")), 301,
                    "<html><title>301 Moved</title></html>");
    // Points at itself, so only the downloader's own limit on redirects can end it.
    server.redirect(QStringLiteral("/loop"), server.url(QStringLiteral("/loop")), 302);
    TestHttpServer::Route nowhere;
    // A redirect status without a target: there is nothing to follow, and the HTML body must not
    // pass for the file.
    nowhere.status = 301;
    nowhere.body = "<html><title>301 Moved</title></html>";
    server.serve(QStringLiteral("/nowhere"), nowhere);
    TestHttpServer::Route cut;
    cut.body = "only part";
    // Nine bytes are sent where 100 are announced, so the connection ends early.
    cut.declaredLength = 100;
    server.serve(QStringLiteral("/cut"), cut);

    struct Case
    {
        const char* path;
        bool error;
        QByteArray data;
        const char* errorPart;
    };
    const Case cases[] = {
        {"/file.syx", false, QByteArray("\xF0\x01\x02\xF7", 4), ""},
        {"/empty", false, QByteArray(), ""},
        // The body of a redirect answer is never the result: its target is.
        {"/moved", false, QByteArray("\xF0\x01\x02\xF7", 4), ""},
        {"/missing", true, QByteArray(), "Not Found"},
        {"/loop", true, QByteArray(), "redirect"},
        {"/nowhere", true, QByteArray(), ""},
        {"/cut", true, QByteArray(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HxFileDownloader downloader(server.qurl(QString::fromLatin1(c.path)), testLimits());
        EXPECT_EQ(downloader.hasError(), c.error) << downloader.errorString().toStdString();
        // An error leaves no data behind, even for /cut, where part of the body had arrived. A
        // caller can therefore not take a fragment for a firmware file.
        EXPECT_EQ(downloader.downloadedData(), c.data);
        EXPECT_TRUE(
            downloader.errorString().contains(QLatin1String(c.errorPart), Qt::CaseInsensitive))
            << downloader.errorString().toStdString();
    }
}

TEST_F(HxFileDownloaderTest, SilentServerEndsWithTheTimeOut)
{
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/silent"), silent);
    TestHttpServer::Route slow;
    slow.body = "late but whole";
    // 300 ms of delay stays below the 800 ms limit set further down, so a slow answer must still
    // succeed where a silent one fails.
    slow.delayMs = 300;
    server.serve(QStringLiteral("/slow"), slow);

    HxDownloadLimits limits = testLimits();
    limits.idleTimeoutMs = 800;
    QElapsedTimer clock;
    clock.start();
    HxFileDownloader stuck(server.qurl(QStringLiteral("/silent")), limits);
    EXPECT_TRUE(stuck.hasError());
    EXPECT_TRUE(stuck.errorString().startsWith(QStringLiteral("No answer from ") +
                                               server.url(QStringLiteral("/silent"))))
        << stuck.errorString().toStdString();
    // A wide bound for a busy machine; it only shows that the wait ended by itself and did not
    // hang.
    EXPECT_LT(clock.elapsed(), 10000);

    HxFileDownloader slowButThere(server.qurl(QStringLiteral("/slow")), limits);
    EXPECT_FALSE(slowButThere.hasError()) << slowButThere.errorString().toStdString();
    EXPECT_EQ(slowButThere.downloadedData(), QByteArray("late but whole"));
}

// Every byte restarts the wait for the next, so only the total deadline ends a trickle.
TEST_F(HxFileDownloaderTest, ATricklingBodyEndsAtTheTotalDeadlineNamingTheUrl)
{
    TestHttpServer::Route trickle;
    trickle.mode = TestHttpServer::Route::Trickle;
    trickle.pouredLength = 1000;
    // A byte each 100 ms keeps well within the idle limit of 1000 ms, and 1000 bytes would take
    // about 100 seconds, far beyond the total of 1500 ms.
    trickle.trickleMs = 100;
    server.serve(QStringLiteral("/trickle"), trickle);
    HxDownloadLimits limits = testLimits();
    limits.idleTimeoutMs = 1000;
    limits.totalTimeoutMs = 1500;
    QElapsedTimer clock;
    clock.start();
    HxFileDownloader downloader(server.qurl(QStringLiteral("/trickle")), limits);
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(downloader.hasError());
    // The limit of 1500 ms is reported in seconds, as 1.5.
    EXPECT_EQ(downloader.errorString(),
              QStringLiteral("The download of %1 did not end within 1.5 s")
                  .arg(server.url(QStringLiteral("/trickle"))));
    EXPECT_TRUE(downloader.downloadedData().isEmpty());
}

// A body over the cap is refused on its Content-Length, before it is read;
// one without a length is read through a bounded buffer and stopped at the cap.
TEST_F(HxFileDownloaderTest, ALargeBodyIsRefusedWithoutHoldingMuchMoreThanTheCap)
{
    constexpr qint64 cap = 16 * 1024 * 1024;
    constexpr qint64 MB = 1024 * 1024;
    TestHttpServerThread fast;
    TestHttpServer::Route declared;
    declared.mode = TestHttpServer::Route::Poured;
    declared.pouredLength = 200 * MB;
    fast.server().serve(QStringLiteral("/declared"), declared);
    TestHttpServer::Route endless;
    endless.mode = TestHttpServer::Route::Endless;
    fast.server().serve(QStringLiteral("/endless"), endless);
    ASSERT_TRUE(fast.start());

    struct Case
    {
        const char* path;
        // The largest rise in resident memory that is accepted. The declared body is refused
        // unread, so 4 MB is plenty; the endless one may fill the 16 MB cap, with 24 MB more for
        // buffers.
        qint64 mostGrowth;
    };
    const Case cases[] = {
        {"/declared", 4 * MB},
        {"/endless", cap + 24 * MB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        HxDownloadLimits limits = testLimits();
        limits.maxBytes = cap;
        // Made before the download, so that growth is measured from the state just ahead of it.
        ResidentPeak peak;
        QElapsedTimer clock;
        clock.start();
        HxFileDownloader downloader(fast.server().qurl(QString::fromLatin1(c.path)), limits);
        // Taken at once, so that the checks below add nothing to the figure.
        const qint64 growth = peak.growth();
        EXPECT_EQ(downloader.errorString(),
                  QStringLiteral("The download is larger than the limit of %1 bytes").arg(cap));
        EXPECT_TRUE(downloader.downloadedData().isEmpty());
        EXPECT_LT(clock.elapsed(), 10000);
        // The bound is only tested where the measurement can be relied on; elsewhere the printed
        // line still gives the number.
        if (ResidentPeak::reliable) {
            EXPECT_LT(growth, c.mostGrowth) << "grew by " << growth / MB << " MB";
        }
        std::printf("%s: resident memory grew by %lld MB\n", c.path, growth / MB);
    }
}

TEST_F(HxFileDownloaderTest, BodiesPastTheLimitFail)
{
    TestHttpServer::Route endless;
    endless.mode = TestHttpServer::Route::Endless;
    server.serve(QStringLiteral("/endless"), endless);
    server.serve(QStringLiteral("/big"), QByteArray(100 * 1024, 'a'));
    // Exactly the limit of 65536 bytes, which must pass: only a body that goes beyond it is
    // refused.
    server.serve(QStringLiteral("/fits"), QByteArray(64 * 1024, 'a'));

    // The same message is expected whether the size was announced, 102400 bytes for /big, or found
    // out while reading /endless.
    for (const char* path : {"/endless", "/big"}) {
        SCOPED_TRACE(path);
        HxFileDownloader downloader(server.qurl(QString::fromLatin1(path)), testLimits());
        EXPECT_TRUE(downloader.hasError());
        EXPECT_EQ(downloader.errorString(),
                  QStringLiteral("The download is larger than the limit of 65536 bytes"));
        EXPECT_TRUE(downloader.downloadedData().isEmpty());
    }
    HxFileDownloader fits(server.qurl(QStringLiteral("/fits")), testLimits());
    EXPECT_FALSE(fits.hasError()) << fits.errorString().toStdString();
    EXPECT_EQ(fits.downloadedData().size(), 64 * 1024);
}

TEST_F(HxFileDownloaderTest, CancelStopsAWaitingDownload)
{
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/silent"), silent);
    HxDownloadLimits limits = testLimits();
    // Longer than the 10 second bound below, so the idle limit cannot be what ends this download
    // in time.
    limits.idleTimeoutMs = 20000;
    int polls = 0;
    // The first two polls answer false and the third true, so the callback has to be asked
    // repeatedly while no data arrives, and not just once at the start.
    limits.cancelRequested = [&polls]() { return ++polls > 2; };
    QElapsedTimer clock;
    clock.start();
    HxFileDownloader downloader(server.qurl(QStringLiteral("/silent")), limits);
    EXPECT_EQ(downloader.errorString(), QStringLiteral("Download canceled"));
    EXPECT_LT(clock.elapsed(), 10000);
}

TEST_F(HxFileDownloaderTest, SaveToFileWritesExactlyTheBodyOrFails)
{
    server.serve(QStringLiteral("/short"), QByteArray("short"));
    TestHttpServer::Route empty;
    server.serve(QStringLiteral("/empty"), empty);
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    {
        // A longer file is already there, so the save must cut it: 1000 old bytes have to give way
        // to 5 new ones with no tail of 'z' left. The block closes the file, which flushes it,
        // before the save begins.
        QFile longer(path);
        ASSERT_TRUE(longer.open(QIODevice::WriteOnly));
        longer.write(QByteArray(1000, 'z'));
    }
    HxFileDownloader shortBody(server.qurl(QStringLiteral("/short")), testLimits());
    ASSERT_TRUE(shortBody.saveToFile(path));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("short"));

    HxFileDownloader emptyBody(server.qurl(QStringLiteral("/empty")), testLimits());
    const QString emptyPath = dir.filePath(QStringLiteral("empty.bin"));
    ASSERT_TRUE(emptyBody.saveToFile(emptyPath));
    // An empty body is a valid result and must still create the file.
    EXPECT_TRUE(QFile::exists(emptyPath));
    EXPECT_EQ(QFile(emptyPath).size(), 0);

    // The body stays in the downloader, so it can be saved again; a missing folder makes the save
    // fail and is not created.
    EXPECT_FALSE(shortBody.saveToFile(dir.filePath(QStringLiteral("no/such/folder/out.bin"))));
}

// Two servers side by side, one with TLS and one without. The plain one is running before its
// address is put into the redirect, and the certificate needs the temporary folder to exist.
class HxFileDownloaderTlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QSslSocket::supportsSsl());
        ASSERT_TRUE(dir.isValid());
        const auto made = makeSelfSignedCertificate(dir.path());
        certificate = made.first;
        ASSERT_FALSE(certificate.isNull()) << "openssl could not make a certificate";
        ASSERT_TRUE(server.start(made.first, made.second));
        plain.serve(QStringLiteral("/file.syx"), QByteArray("plain"));
        ASSERT_TRUE(plain.start());
        server.serve(QStringLiteral("/file.syx"), QByteArray("secret"));
        server.redirect(QStringLiteral("/down"), plain.url(QStringLiteral("/file.syx")), 302);
        // The default TLS configuration is shared by the whole process, so it is kept here and put
        // back in TearDown(); otherwise a test that calls trust() would change the outcome of
        // those after it.
        original = QSslConfiguration::defaultConfiguration();
    }
    void TearDown() override { QSslConfiguration::setDefaultConfiguration(original); }

    // Adds the certificate as an authority to the process default. Call it before making the
    // downloader, since the download runs inside the constructor.
    void trust()
    {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.addCaCertificate(certificate);
        QSslConfiguration::setDefaultConfiguration(config);
    }

    QTemporaryDir dir;
    QSslCertificate certificate;
    QSslConfiguration original;
    TestHttpServer server;
    TestHttpServer plain;
};

TEST_F(HxFileDownloaderTlsTest, UntrustedCertificateIsRefusedWithItsReason)
{
    HxFileDownloader downloader(server.qurl(QStringLiteral("/file.syx")), testLimits());
    EXPECT_TRUE(downloader.hasError());
    EXPECT_TRUE(downloader.downloadedData().isEmpty());
    // The text must name the cause, not just report a failed handshake, so that a user can tell a
    // certificate problem from a network one.
    EXPECT_TRUE(
        downloader.errorString().contains(QStringLiteral("self-signed"), Qt::CaseInsensitive))
        << downloader.errorString().toStdString();
}

TEST_F(HxFileDownloaderTlsTest, TrustedCertificateIsAcceptedAndNeverLeadsToPlainHttp)
{
    trust();
    HxFileDownloader downloader(server.qurl(QStringLiteral("/file.syx")), testLimits());
    EXPECT_FALSE(downloader.hasError()) << downloader.errorString().toStdString();
    EXPECT_EQ(downloader.downloadedData(), QByteArray("secret"));

    // The certificate is accepted here, so a failure can only come from the redirect leaving TLS.
    HxFileDownloader downgraded(server.qurl(QStringLiteral("/down")), testLimits());
    EXPECT_TRUE(downgraded.hasError());
    EXPECT_TRUE(downgraded.downloadedData().isEmpty());
    // Shows that the plain server was not even asked, which a check of the empty result alone
    // would not prove.
    EXPECT_TRUE(plain.requests().isEmpty());
}

} // namespace
