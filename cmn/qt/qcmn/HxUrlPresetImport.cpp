/*
 * Turns dropped URLs into preset data: each URL is downloaded, a moved page is followed, and the
 * bytes are then taken as a preset file or searched as a web page for .syx links, which are
 * downloaded in turn. Refusals collect in m_problems and show in the dialog if there is one; a
 * cancel is latched in m_cancelled and asked for between steps. extractSysexFromMimeData clears
 * both along with the link count, so the helpers share the state of one run. Downloads and pauses
 * run event loops, so windows may close while a call is under way.
 */
#include "cmn/qt/qcmn/HxUrlPresetImport.h"

#include "cmn/qt/qcmn/IoProgressDialog.h"
#include "cmn/qt/qcmn/presetio/HxPresetFiles.h"
#include "devices/HxPresetChecks.h"
#include "devices/HxPresetDescription.h"
#include "midilib/HxLogCategories.h"
#include "rvk/fwupdate/HxFileDownloader.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QMimeData>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTimer>

namespace {
const char* const builtInLogo = ":/images/res/velmari_logo.png";
constexpr int familyWideProduct = 0x7F;

// A relative link has no scheme and fails here, so links are resolved against their page before
// they are tested.
bool isWebUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// Leaves out a password the URL may carry, as this text goes to the log and the dialog.
QString shown(const QUrl& url)
{
    return url.toDisplayString();
}

// The import holds the GUI thread, so without this the dialog would neither repaint nor notice a
// click on Cancel between steps.
void letEventsRun()
{
    QCoreApplication::processEvents();
}
} // namespace

HxUrlPresetImport::HxUrlPresetImport()
{
    const QSettings settings;
    makerDomain =
        settings.value(QStringLiteral("UrlImport/makerDomain"), QStringLiteral("velmari.com"))
            .toString();
    // The member's own default is the fallback, so an absent setting changes nothing; a value that
    // is not a number becomes 0.
    downloadLimits.idleTimeoutMs =
        settings.value(QStringLiteral("UrlImport/idleTimeoutMs"), downloadLimits.idleTimeoutMs)
            .toInt();
    downloadLimits.totalTimeoutMs = HxDownloadLimits::fromSettings().totalTimeoutMs;
}

// Searches the whole data for three spellings of the doctype. Data with none of them is judged by
// its first byte instead.
bool HxUrlPresetImport::isPage(const QByteArray& data)
{
    return data.contains("DOCTYPE html") || data.contains("doctype html") ||
           data.contains("DOCTYPE HTML");
}

bool HxUrlPresetImport::isRedirectPage(const QByteArray& data)
{
    // Goes by the title a server commonly gives the page it sends with a 301 answer.
    return data.contains("<title>301");
}

bool HxUrlPresetImport::isLogoLink(const QString& text)
{
    // A '>' inside means that the greedy match ran past the end of its tag, so the text is not a
    // single address.
    return text.startsWith(QLatin1String("http")) && text.endsWith(QLatin1String("png")) &&
           !text.contains(QLatin1Char('>'));
}

bool HxUrlPresetImport::holdsPreset(const QByteArray& data)
{
    const HxPresetDescription familyWide(familyWideProduct, 0x12);
    const HxMidiDataList_t messages = HxPresetFiles::sysexMessages(data, QString());
    // One valid message is enough; others in the same data may fail the check without ruling the
    // file out.
    for (const HxMidiData& md : messages) {
        if (isValidPresetSysex(familyWide, md)) {
            return true;
        }
    }
    return false;
}

// Cuts the page at each separator and takes at most one match from each piece, which keeps a
// greedy pattern from running over into the next link. With the looser pattern of presetLinksOf, a
// piece holding href="a.syx" captures the name with its opening quote, and a.syx is left once
// quotes are removed.
QStringList HxUrlPresetImport::extractLinks(const QByteArray& page, const QString& separator,
                                            const QString& pattern, int capture)
{
    // A tag may be broken over several lines, so the dot has to match line ends too.
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    const QStringList parts = QString::fromUtf8(page).split(separator);
    QStringList links;
    // Piece 0 is the text before the first separator and belongs to no link. A page without the
    // separator is one piece and gives an empty list.
    for (int i = 1; i < parts.size(); ++i) {
        const QRegularExpressionMatch match = re.match(parts.at(i));
        if (match.hasMatch()) {
            links << match.captured(capture).remove(QLatin1Char('"'));
        }
    }
    return links;
}

// Works like extractLinks, but puts back the text that the split took away: a piece starting with
// ="pic becomes img src="pic, which a pattern asking for src= can match. Trimming first also joins
// up a piece that had spaces before its equals sign. Matches that fail isLogoLink are dropped.
QStringList HxUrlPresetImport::extractTrimmedLinks(const QByteArray& page, const QString& separator,
                                                   const QString& prefix, const QString& pattern,
                                                   int capture)
{
    const QRegularExpression re(pattern, QRegularExpression::DotMatchesEverythingOption);
    const QStringList parts = QString::fromUtf8(page).split(separator);
    QStringList links;
    for (int i = 1; i < parts.size(); ++i) {
        const QRegularExpressionMatch match = re.match(prefix + parts.at(i).trimmed());
        if (match.hasMatch()) {
            const QString link = match.captured(capture).remove(QLatin1Char('"'));
            if (isLogoLink(link)) {
                links << link;
            }
        }
    }
    return links;
}

// The dialog shows the latest text alone, while m_problems keeps them all; importLinksWithDialog
// later shows the last one.
void HxUrlPresetImport::refuse(const QString& text, IoProgressDialog* dialog)
{
    m_problems << text;
    qCWarning(hxlib_errors).noquote() << text;
    if (dialog != nullptr) {
        dialog->setError(text);
    }
}

// Latches the dialog's answer, so a cancel seen once holds for the rest of the run. Without a
// dialog nothing sets the flag.
bool HxUrlPresetImport::stopRequested(IoProgressDialog* dialog)
{
    if (dialog != nullptr && dialog->cancled()) {
        m_cancelled = true;
    }
    return m_cancelled;
}

void HxUrlPresetImport::pause(int ms) const
{
    if (!pace) {
        return;
    }
    // A nested loop rather than a sleep keeps the dialog painted and its button working during the
    // wait.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool HxUrlPresetImport::downloadUrl(const QUrl& url, Downloads_t& list, IoProgressDialog* dialog)
{
    HxDownloadLimits limits = downloadLimits;
    if (dialog != nullptr) {
        // The downloader can ask this while it waits, so a cancel during a download sets
        // m_cancelled and not just a local result.
        limits.cancelRequested = [this, dialog]() { return stopRequested(dialog); };
    }
    HxFileDownloader downloader(url, limits);
    // Tested ahead of the error, so that a download the user stopped is not listed as a problem.
    if (m_cancelled) {
        return false;
    }
    if (downloader.hasError()) {
        refuse(QStringLiteral("Failed downloading ") + shown(url) + QStringLiteral(" Error: ") +
                   downloader.errorString(),
               dialog);
        return false;
    }
    // The final address is kept rather than the requested one, because relative links on a page
    // are resolved against it.
    list.append({downloader.finalUrl(), downloader.downloadedData()});
    return true;
}

// Fetches the URLs in order and goes on after a refused or failed one, so true means that at least
// one arrived. A cancel gives false even if the list already holds downloads.
bool HxUrlPresetImport::downloadMimeUrls(const QMimeData* mime, Downloads_t& list,
                                         IoProgressDialog* dialog)
{
    list.clear();
    if (mime == nullptr || !mime->hasUrls()) {
        return false;
    }
    for (const QUrl& url : mime->urls()) {
        // Local files pass here, but not when a page links to them: links found on pages have to
        // pass isWebUrl.
        if (!isWebUrl(url) && !url.isLocalFile()) {
            refuse(QStringLiteral("Refused ") + shown(url) +
                       QStringLiteral(": only http, https and local files are read"),
                   dialog);
            continue;
        }
        downloadUrl(url, list, dialog);
        if (m_cancelled) {
            return false;
        }
    }
    return !list.isEmpty();
}

// Replaces a moved page with what its first link leads to. One hop is followed, as the new
// download is not examined again, and a refused or failed hop leaves the list empty.
void HxUrlPresetImport::followRedirectPage(Downloads_t& list, IoProgressDialog* dialog)
{
    if (list.isEmpty() || !isRedirectPage(list.first().data)) {
        return;
    }
    // This must be a copy, since clearing the list would destroy the entry while its address is
    // still needed.
    const Download page = list.first();
    const QStringList parts = QString::fromUtf8(page.data).split(QStringLiteral("href="));
    list.clear();
    if (parts.size() < 2) {
        refuse(QStringLiteral("The moved page ") + shown(page.url) +
                   QStringLiteral(" names no new address"),
               dialog);
        return;
    }
    // The text starts right after href=, so field 1 lies between the first two double quotes:
    // "new.html" gives new.html.
    const QString target = parts.at(1).section(QLatin1Char('"'), 1, 1);
    const QUrl url = page.url.resolved(QUrl(target));
    if (!isWebUrl(url)) {
        refuse(QStringLiteral("Refused link ") + target + QStringLiteral(" on ") + shown(page.url) +
                   QStringLiteral(": only http and https links are followed"),
               dialog);
        return;
    }
    downloadUrl(url, list, dialog);
}

// Needs a dialog. The picture is optional: bytes that cannot be read as an image are passed over
// silently, and a failed download is noted without ending the import.
void HxUrlPresetImport::showPageLogo(const QUrl& url, IoProgressDialog* dialog)
{
    Downloads_t list;
    if (!downloadUrl(url, list, dialog) || list.isEmpty()) {
        return;
    }
    const QImage image = QImage::fromData(list.first().data);
    if (!image.isNull()) {
        dialog->setLableImage(QPixmap::fromImage(image));
        letEventsRun();
    }
}

void HxUrlPresetImport::showLogoOf(const QByteArray& page, const QUrl& pageUrl,
                                   IoProgressDialog* dialog, const QString& host)
{
    // Any string contains the empty string, so without the first test an empty makerDomain would
    // put the built-in logo on every page.
    if (!makerDomain.isEmpty() && host.contains(makerDomain)) {
        dialog->setLableImage(QString::fromLatin1(builtInLogo));
        letEventsRun();
        return;
    }
    const QString img = QStringLiteral("img src");
    // Capture 1 is the opening quote, single or double, and capture 2 the address after it.
    QStringList logos =
        extractTrimmedLinks(page, img, img, QStringLiteral("src=(\"|')(.*logo.*\\.png)"), 2);
    if (logos.isEmpty()) {
        logos =
            extractTrimmedLinks(page, img, img, QStringLiteral("src=(\"|')(.*logo.*\\.svg)"), 2);
    }
    if (!logos.isEmpty()) {
        const QUrl logo = pageUrl.resolved(QUrl(logos.first()));
        if (isWebUrl(logo)) {
            showPageLogo(logo, dialog);
        }
    }
}

// Looks first for quoted absolute links and tries the looser pattern, which also finds relative
// ones, only when there are none. Each link is then tested for its scheme, for repeats and for the
// limit, in that order, so refused and repeated links use up none of the limit. Repeats are known
// within one page; the same file linked from two pages is fetched twice.
QList<QUrl> HxUrlPresetImport::presetLinksOf(const Download& page, IoProgressDialog* dialog)
{
    QStringList links =
        extractLinks(page.data, QStringLiteral("href"), QStringLiteral("(\"https?:.+\\.syx\")"), 1);
    if (links.isEmpty()) {
        links = extractLinks(page.data, QStringLiteral("<a"),
                             QStringLiteral("(.*)href=(.+\\.syx)(.*)"), 2);
    }
    QList<QUrl> urls;
    QSet<QUrl> seen;
    for (const QString& link : qAsConst(links)) {
        // Relative and protocol-relative links belong to the page they are on.
        const QUrl url = page.url.resolved(QUrl(link.trimmed()));
        if (!isWebUrl(url)) {
            refuse(QStringLiteral("Refused link ") + link + QStringLiteral(" on ") +
                       shown(page.url) + QStringLiteral(": only http and https links are followed"),
                   dialog);
            continue;
        }
        if (seen.contains(url)) {
            continue;
        }
        // The count runs over all pages of an import: with a limit of 64, a page after one that
        // gave 60 links can add 4. The text appears on meeting a further link, so exactly 64 pass
        // without it.
        if (m_linksFollowed >= maxLinks) {
            refuse(QStringLiteral("The page ") + shown(page.url) +
                       QStringLiteral(" links too many files: only the first %1 are fetched")
                           .arg(maxLinks),
                   dialog);
            break;
        }
        seen.insert(url);
        urls << url;
        ++m_linksFollowed;
    }
    return urls;
}

void HxUrlPresetImport::acceptIfPresets(const Download& download, HxMidiDataList_t& result,
                                        IoProgressDialog* dialog)
{
    if (download.data.isEmpty()) {
        refuse(QStringLiteral("Nothing was downloaded from ") + shown(download.url), dialog);
    } else if (holdsPreset(download.data)) {
        // The file goes in whole as one entry, even if it holds several messages.
        result.append(HxMidiData(download.data));
    } else {
        refuse(QStringLiteral("No preset found in ") + shown(download.url), dialog);
    }
}

HxMidiDataList_t HxUrlPresetImport::extractSysexFromMimeData(const QMimeData* mime,
                                                             IoProgressDialog* dialog,
                                                             const QString& host)
{
    // Starting clean lets one object run again without an old cancel or link count stopping it.
    m_problems.clear();
    m_cancelled = false;
    m_linksFollowed = 0;
    HxMidiDataList_t result;
    if (dialog != nullptr) {
        dialog->setModal(true);
        dialog->setMax(1);
    }
    Downloads_t list;
    if (!downloadMimeUrls(mime, list, dialog)) {
        // After a cancel the dialog needs no error. Otherwise this general text replaces the
        // specific one, which stays in m_problems.
        if (dialog != nullptr && !m_cancelled) {
            dialog->inc();
            dialog->setError(QStringLiteral("Unable to download file."));
            pause(500);
        }
        return {};
    }
    if (stopRequested(dialog)) {
        return {};
    }
    if (dialog != nullptr) {
        dialog->inc();
        dialog->setMessage(QStringLiteral("Download Success"));
    }
    letEventsRun();
    followRedirectPage(list, dialog);
    // The failed hop has already noted its reason, so there is nothing to add here.
    if (list.isEmpty()) {
        return {};
    }
    if (dialog != nullptr) {
        dialog->setMax(list.size());
        dialog->setMessage(QStringLiteral("Analyzing file, looking for preset(s)..."));
        letEventsRun();
        pause(100);
    }
    for (const Download& entry : qAsConst(list)) {
        letEventsRun();
        if (stopRequested(dialog)) {
            break;
        }
        // Must come before the look at the first byte, as at(0) is not allowed on empty data.
        if (entry.data.isEmpty()) {
            if (dialog != nullptr) {
                dialog->inc();
            }
            qCWarning(hxlib_errors)
                << "extractSysexFromMimeData downloaded an empty URL, trying the next one...";
            acceptIfPresets(entry, result, dialog);
            continue;
        }
        if (!isPage(entry.data)) {
            // A MIDI system exclusive message starts with 0xF0. Where char is signed that byte
            // reads as -16 and would never equal 240 without the cast.
            if (static_cast<quint8>(entry.data.at(0)) == 0xF0) {
                acceptIfPresets(entry, result, dialog);
                if (dialog != nullptr) {
                    dialog->setMessage(QStringLiteral("Preset File detected"));
                    dialog->inc();
                    pause(20);
                }
            } else {
                refuse(shown(entry.url) +
                           QStringLiteral(" is neither a preset file nor a web page"),
                       dialog);
            }
            continue;
        }
        if (dialog != nullptr) {
            dialog->setMessage(QStringLiteral("Extracting Preset File Links..."));
            letEventsRun();
            pause(200);
            showLogoOf(entry.data, entry.url, dialog, host);
        }
        const QList<QUrl> links = presetLinksOf(entry, dialog);
        if (links.isEmpty()) {
            refuse(QStringLiteral("No preset file links found on ") + shown(entry.url), dialog);
            continue;
        }
        if (dialog != nullptr) {
            dialog->setMax(links.size());
            dialog->setMessage(QStringLiteral("Downloading Preset Files..."));
            letEventsRun();
            pause(200);
        }
        Downloads_t pageList;
        for (const QUrl& link : links) {
            if (stopRequested(dialog)) {
                break;
            }
            // followRedirectPage looks at the first entry and empties the list it is given, so
            // each link has a list of its own; a shared one would lose the files fetched before
            // it.
            Downloads_t linked;
            downloadUrl(link, linked, dialog);
            followRedirectPage(linked, dialog);
            pageList += linked;
            if (dialog != nullptr) {
                dialog->inc();
                pause(20);
            }
        }
        // Leaves the fetched files unjudged, since the check after the loop discards the result
        // anyway.
        if (m_cancelled) {
            break;
        }
        for (const Download& linked : qAsConst(pageList)) {
            acceptIfPresets(linked, result, dialog);
        }
    }
    if (stopRequested(dialog)) {
        // Nothing half added: a cancelled import adds nothing at all.
        dialog->setError(QStringLiteral("Download Canceled"));
        dialog->useOkButton(true);
        return {};
    }
    return result;
}

HxMidiDataList_t extractSysexFromMimeData(const QMimeData* mime, IoProgressDialog* dialog,
                                          const QString& host)
{
    HxUrlPresetImport import;
    return import.extractSysexFromMimeData(mime, dialog, host);
}

HxMidiDataList_t importLinksWithDialog(const QMimeData* mime, const QString& siteName)
{
    // Event loops run below, so the window can be deleted meanwhile; QPointer then turns null
    // instead of dangling.
    QPointer<QWidget> window = QApplication::activeWindow();
    if (window == nullptr && !QApplication::topLevelWidgets().isEmpty()) {
        window = QApplication::topLevelWidgets().first();
    }
    // The dialog is this import's alone: the window it stands over may be
    // deleted while a download waits, and must not take the dialog with it.
    IoProgressDialog dialog(nullptr);
    dialog.placeOver(window);
    // Tells a window that has since gone from one that never existed, as the pointer is null in
    // both cases.
    const bool hadWindow = window != nullptr;
    if (hadWindow) {
        // Its going stops the import as a cancel does.
        QObject::connect(window, &QObject::destroyed, &dialog, &IoProgressDialog::reject);
    }
    dialog.reset();
    const QUrl first = mime != nullptr && mime->hasUrls() ? mime->urls().first() : QUrl();
    dialog.setMessage(
        QStringLiteral("Requesting data from:<br>%1")
            .arg(QString::fromUtf8(first.toEncoded(QUrl::RemovePath | QUrl::RemoveQuery))));
    // Brings the dialog onto the screen before the first download starts to wait.
    dialog.show();
    dialog.repaint();
    letEventsRun();
    HxUrlPresetImport import;
    const HxMidiDataList_t found = import.extractSysexFromMimeData(mime, &dialog, siteName);
    const auto windowGone = [&window, hadWindow]() {
        if (!hadWindow || window != nullptr) {
            return false;
        }
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Link import stopped: the window it was shown over closed");
        return true;
    };
    // With the window gone, even presets that were found are dropped.
    if (windowGone()) {
        return {};
    }
    // If some presets were found, the problems of the other links stay in the log and do not hold
    // the dialog open.
    if (found.isEmpty() && !import.wasCancelled() && !import.problems().isEmpty()) {
        dialog.setError(import.problems().last());
        dialog.useOkButton(true);
        // The button now reads Ok, so a window closing at this point ends the wait as an accept.
        dialog.exec();
        // Called for its log line alone; the result is empty here either way.
        windowGone();
    }
    return found;
}
