/*
 * Tests the import of preset files from dropped links, without the tree around it. A local HTTP
 * server offers files, pages that link to them, and answers that fail, stall or never end. The
 * importer follows a link, or the links on a page, returns the messages it found and collects a
 * text for each problem in problems(). Some tests pass in a progress dialog to check what the user
 * sees, and the last one goes through importLinksWithDialog(), which brings its own dialog.
 */
#include "cmn/qt/qcmn/HxUrlPresetImport.h"
#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "tests/cmn/qt/qcmn/PresetTableFixture.h"
#include "tests/support/TestHttpServer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

// Builds the body of a preset file: the messages one after another, with nothing between them.
QByteArray fileOf(const HxMidiDataList_t& presets)
{
    QByteArray bytes;
    for (const HxMidiData& md : presets) {
        bytes += md.bytes();
    }
    return bytes;
}

// Wraps the links in a complete HTML document, so that the importer takes the answer for a web
// page and not for a preset file.
QByteArray page(const QByteArray& body)
{
    return "<!DOCTYPE html>\n<html><head><title>Presets</title></head><body>\n" + body +
           "\n</body></html>\n";
}

QByteArray link(const QString& target)
{
    return "<a href=\"" + target.toUtf8() + "\">get</a>\n";
}

// The caller owns the mime data and has to keep it alive until the import returns.
std::unique_ptr<QMimeData> dropOf(const QList<QUrl>& urls)
{
    auto mime = std::make_unique<QMimeData>();
    mime->setUrls(urls);
    return mime;
}

// Serves three files with different contents, so that a result shows which files were loaded and
// in what order. Download limits are short, to let the failing cases end quickly. The importer is
// a member used for several imports within one test.
class HxUrlPresetImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.start());
        const HxPresetDescription drevon = descriptionOf(1);
        const HxPresetDescription ostrel = descriptionOf(3);
        bankA = fileOf(makePresets(drevon, 3));
        bankB = fileOf({makePreset(ostrel, 7)});
        bankC = fileOf({makePreset(drevon, 42)});
        server.serve(QStringLiteral("/files/a.syx"), bankA);
        server.serve(QStringLiteral("/files/b.syx"), bankB);
        server.serve(QStringLiteral("/c.syx"), bankC);
        import.pace = false;
        import.downloadLimits.idleTimeoutMs = 1500;
        import.downloadLimits.maxBytes = 256 * 1024;
    }

    // Runs one import of a single dropped link. It returns only when every download has ended;
    // without a dialog, problems are found only in problems().
    HxMidiDataList_t importOf(const QString& path, IoProgressDialog* dialog = nullptr)
    {
        const auto mime = dropOf({server.qurl(path)});
        return import.extractSysexFromMimeData(mime.get(), dialog, QStringLiteral("127.0.0.1"));
    }

    // Reduces the messages to raw bytes, to be compared with the files exactly as they were
    // served.
    static QList<QByteArray> bytesOf(const HxMidiDataList_t& list)
    {
        QList<QByteArray> out;
        for (const HxMidiData& md : list) {
            out << md.bytes();
        }
        return out;
    }

    std::string problems() const { return import.problems().join(QLatin1Char('\n')).toStdString(); }

    TestHttpServer server;
    HxUrlPresetImport import;
    QByteArray bankA;
    QByteArray bankB;
    QByteArray bankC;
};

TEST_F(HxUrlPresetImportTest, PagesAndFilesLeadToExactlyTheFilesServed)
{
    const QString host = server.url(QString());
    server.serve(QStringLiteral("/absolute.html"),
                 page(link(host + QStringLiteral("/files/a.syx")) +
                      link(host + QStringLiteral("/files/b.syx"))));
    // Relative to the page's own folder, to the server root, and protocol-relative.
    server.serve(QStringLiteral("/dir/relative.html"),
                 page(link(QStringLiteral("../files/b.syx")) + link(QStringLiteral("/c.syx")) +
                      link(QStringLiteral("//127.0.0.1:%1/files/a.syx").arg(server.serverPort()))));
    // A moved page that still answers 200, and a real 301.
    server.serve(QStringLiteral("/moved.html"),
                 "<html><head><title>301 Moved Permanently</title></head><body>"
                 "<a href=\"/absolute.html\">here</a></body></html>");
    // Here the server itself redirects, unlike the page above, which only says so in its title and
    // has to be read for its link.
    server.redirect(QStringLiteral("/old.syx"), server.url(QStringLiteral("/c.syx")));
    // The same address twice on one page is fetched and returned once.
    server.serve(QStringLiteral("/twice.html"), page(link(host + QStringLiteral("/c.syx")) +
                                                     link(host + QStringLiteral("/c.syx"))));

    struct Case
    {
        const char* path;
        QList<QByteArray> expected;
    };
    const Case cases[] = {
        {"/files/a.syx", {bankA}}, // a many-preset file stays one message
        {"/absolute.html", {bankA, bankB}}, {"/dir/relative.html", {bankB, bankC, bankA}},
        {"/moved.html", {bankA, bankB}},    {"/old.syx", {bankC}},
        {"/twice.html", {bankC}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The order counts too: the messages come in the order of the links on the page, so the
        // relative page gives b, c, a.
        EXPECT_EQ(bytesOf(importOf(QString::fromLatin1(c.path))), c.expected) << problems();
        EXPECT_TRUE(import.problems().isEmpty()) << problems();
    }
}

TEST_F(HxUrlPresetImportTest, BadAnswersEndWithAMessageNamingTheLinkAndAddNothing)
{
    TestHttpServer::Route empty;
    server.serve(QStringLiteral("/empty.syx"), empty);
    server.serve(QStringLiteral("/text.syx"), "just some text");
    // Cut after 400 bytes and closed with F7, the MIDI end byte. It passes as a preset file,
    // unlike the plain text above, but no preset can be read from it.
    server.serve(QStringLiteral("/broken.syx"), bankA.left(400) + QByteArray(1, '\xF7'));
    server.serve(QStringLiteral("/none.html"), page("<p>no presets here</p>"));
    server.serve(QStringLiteral("/elsewhere.html"),
                 page(link(QStringLiteral("ftp://127.0.0.1/x.syx")) +
                      link(QStringLiteral("file:///etc/passwd.syx"))));
    // Never answers, so the idle limit of 1500 ms from SetUp ends it.
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/silent.syx"), silent);
    // Keeps sending, so the idle limit does not help; the size limit of 256 * 1024 = 262144 bytes
    // ends it.
    TestHttpServer::Route endless;
    endless.mode = TestHttpServer::Route::Endless;
    server.serve(QStringLiteral("/endless.syx"), endless);

    struct Case
    {
        const char* path;
        // %1 stands for the server's port, which is known only at run time. arg() leaves an entry
        // without %1 as it is.
        const char* problemStart;
    };
    const Case cases[] = {
        {"/missing.syx", "Failed downloading http://127.0.0.1:%1/missing.syx Error: "},
        {"/empty.syx", "Nothing was downloaded from http://127.0.0.1:%1/empty.syx"},
        {"/text.syx", "http://127.0.0.1:%1/text.syx is neither a preset file nor a web page"},
        {"/broken.syx", "No preset found in http://127.0.0.1:%1/broken.syx"},
        {"/none.html", "No preset file links found on http://127.0.0.1:%1/none.html"},
        {"/elsewhere.html", "Refused link ftp://127.0.0.1/x.syx on "},
        {"/silent.syx", "Failed downloading http://127.0.0.1:%1/silent.syx Error: No answer"},
        {"/endless.syx",
         "Failed downloading http://127.0.0.1:%1/endless.syx Error: The download is larger"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_TRUE(importOf(QString::fromLatin1(c.path)).isEmpty());
        ASSERT_FALSE(import.problems().isEmpty());
        // Looks at the first problem, so each import has to start with an empty list; otherwise
        // the text of the case before would be found here.
        EXPECT_TRUE(import.problems().first().startsWith(
            QString::fromLatin1(c.problemStart).arg(server.serverPort())))
            << problems();
    }
}

TEST_F(HxUrlPresetImportTest, OnlyHttpLinksAreFollowedAndTheirNumberIsCapped)
{
    QByteArray many;
    for (int i = 0; i < 3000; ++i) {
        many += link(QStringLiteral("/many/%1.syx").arg(i));
    }
    server.serve(QStringLiteral("/many.html"), page(many));
    // Only the first five links have a file behind them, so a download beyond the limit would also
    // show up as a failure.
    for (int i = 0; i < 5; ++i) {
        server.serve(QStringLiteral("/many/%1.syx").arg(i), bankC);
    }
    import.maxLinks = 5;
    EXPECT_EQ(importOf(QStringLiteral("/many.html")).size(), 5);
    // Counts what the server was asked for: links over the limit must not even be requested, not
    // just be left out of the result.
    EXPECT_EQ(server.requests().filter(QStringLiteral("/many/")).size(), 5);
    EXPECT_TRUE(import.problems().join(QString()).contains(
        QStringLiteral("links too many files: only the first 5 are fetched")))
        << problems();

    // Neither a dropped nor a linked URL of another kind is read.
    server.clearRequests();
    // Dropped directly, without a page. The importer itself has to refuse the scheme before any
    // download begins.
    const auto mime = dropOf({QUrl(QStringLiteral("ftp://127.0.0.1/a.syx"))});
    EXPECT_TRUE(import.extractSysexFromMimeData(mime.get(), nullptr, QString()).isEmpty());
    EXPECT_TRUE(import.problems().first().startsWith(QStringLiteral("Refused ftp://")));
}

TEST_F(HxUrlPresetImportTest, AFailedLinkIsShownAndTheOthersStillLoad)
{
    const QString host = server.url(QString());
    server.serve(QStringLiteral("/mixed.html"), page(link(host + QStringLiteral("/files/a.syx")) +
                                                     link(host + QStringLiteral("/gone.syx")) +
                                                     link(host + QStringLiteral("/c.syx"))));
    QWidget parent;
    IoProgressDialog dialog(&parent);
    dialog.reset();
    // The link between the two good ones fails, so the third file arrives only if the import goes
    // on after an error.
    EXPECT_EQ(bytesOf(importOf(QStringLiteral("/mixed.html"), &dialog)),
              (QList<QByteArray>{bankA, bankC}));
    const QString expected = QStringLiteral("Failed downloading %1/gone.syx Error: ").arg(host);
    ASSERT_EQ(import.problems().size(), 1) << problems();
    EXPECT_TRUE(import.problems().first().startsWith(expected)) << problems();
    // The failure text must still be on the label at the end, although another file loaded after
    // it.
    const auto* line = dialog.findChild<QLabel*>(QStringLiteral("msgLabel"));
    EXPECT_TRUE(line->text().startsWith(expected)) << line->text().toStdString();
    EXPECT_FALSE(dialog.cancled());
}

TEST_F(HxUrlPresetImportTest, ThePagesLogoIsShownInTheDialog)
{
    QImage logo(8, 8, QImage::Format_RGB32);
    // PNG keeps colours exactly, and with a single flat colour the pixel checked below is the same
    // wherever it lies in the image.
    logo.fill(Qt::magenta);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    logo.save(&buffer, "PNG");
    server.serve(QStringLiteral("/img/site_logo.png"), png, "image/png");
    server.serve(QStringLiteral("/logo.html"),
                 page("<img src=\"" + server.url(QStringLiteral("/img/site_logo.png")).toUtf8() +
                      "\">\n" + link(server.url(QStringLiteral("/c.syx")))));
    QWidget parent;
    IoProgressDialog dialog(&parent);
    dialog.reset();
    // One message only: the image is fetched for display and does not count as a preset file.
    EXPECT_EQ(importOf(QStringLiteral("/logo.html"), &dialog).size(), 1) << problems();
    const auto* label = dialog.findChild<QLabel*>(QStringLiteral("label"));
    // ReturnByValue selects the overload that returns a pixmap object and not a pointer, so a
    // missing logo shows as a null pixmap.
    ASSERT_FALSE(label->pixmap(Qt::ReturnByValue).isNull());
    EXPECT_EQ(label->pixmap(Qt::ReturnByValue).toImage().pixelColor(3, 3), QColor(Qt::magenta));
}

TEST_F(HxUrlPresetImportTest, CancelStopsAtOnceAndAddsNothing)
{
    TestHttpServer::Route silent;
    silent.mode = TestHttpServer::Route::Silent;
    server.serve(QStringLiteral("/stuck.syx"), silent);
    // The stuck link stands between two good ones: the first file has loaded when the cancel
    // comes, and the third must never be asked for.
    server.serve(QStringLiteral("/slowpage.html"),
                 page(link(server.url(QStringLiteral("/files/a.syx"))) +
                      link(server.url(QStringLiteral("/stuck.syx"))) +
                      link(server.url(QStringLiteral("/c.syx")))));
    import.downloadLimits.idleTimeoutMs = 30000;
    QWidget parent;
    IoProgressDialog dialog(&parent);
    dialog.reset();
    dialog.show();
    // Cancel once the stuck link is being waited for.
    QTimer watcher;
    // Runs from the event loop inside the import. Waiting for the request to reach the server
    // makes sure that the cancel hits a download in progress and not the page.
    QObject::connect(&watcher, &QTimer::timeout, &dialog, [&]() {
        if (server.requests().contains(QStringLiteral("/stuck.syx"))) {
            dialog.reject();
        }
    });
    watcher.start(10);
    QElapsedTimer clock;
    clock.start();
    // Empty although the first file was already loaded: a cancelled import gives back nothing, not
    // a part.
    EXPECT_TRUE(importOf(QStringLiteral("/slowpage.html"), &dialog).isEmpty());
    // The idle limit in this test is 30 s, so ending within 10 s shows that the cancel stopped the
    // wait and not the timeout.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_TRUE(import.wasCancelled());
    EXPECT_FALSE(server.requests().contains(QStringLiteral("/c.syx")));
    // The dialog stays usable after the cancel: it says what happened, and its button now reads
    // "Ok".
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("msgLabel"))->text(),
              QStringLiteral("Download Canceled"));
    EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("pushButton"))->text(),
              QStringLiteral("Ok"));
}

TEST_F(HxUrlPresetImportTest, TheTreesImportShowsWhyNothingWasAdded)
{
    QWidget window;
    window.show();
    const auto good = dropOf({server.qurl(QStringLiteral("/files/a.syx"))});
    // No timer presses a button yet, so this returns only if the dialog closes by itself after a
    // successful import.
    EXPECT_EQ(bytesOf(importLinksWithDialog(good.get(), QStringLiteral("127"))),
              QList<QByteArray>{bankA});

    // The reason stays on screen until the user closes it.
    QString shown;
    QTimer closer;
    // The failing import below does not return until "Ok" is pressed, so the press has to come
    // from a timer that runs in the dialog's event loop.
    QObject::connect(&closer, &QTimer::timeout, [&]() {
        auto* dialog = qobject_cast<IoProgressDialog*>(QApplication::activeModalWidget());
        auto* button =
            dialog ? dialog->findChild<QPushButton*>(QStringLiteral("pushButton")) : nullptr;
        if (button != nullptr && button->text() == QLatin1String("Ok")) {
            // Read before the click, because the dialog belongs to the import and may be gone once
            // it closes.
            shown = dialog->findChild<QLabel*>(QStringLiteral("msgLabel"))->text();
            button->click();
        }
    });
    closer.start(20);
    const auto bad = dropOf({server.qurl(QStringLiteral("/nothing.syx"))});
    EXPECT_TRUE(importLinksWithDialog(bad.get(), QStringLiteral("127")).isEmpty());
    // Also fails when no dialog appeared at all, since shown is then still empty.
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Failed downloading %1 Error: ")
                                     .arg(server.url(QStringLiteral("/nothing.syx")))))
        << shown.toStdString();
}

} // namespace
