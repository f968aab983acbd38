#pragma once

#include "midilib/HxMidiData.h"
#include "rvk/fwupdate/HxFileDownloader.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class IoProgressDialog;
class QMimeData;

/// Follows URLs dropped or pasted onto Kavri to the presets they lead to: a
/// .syx file, or a web page whose .syx links are fetched in turn. Pages come
/// from anywhere, so every fetch is bounded (size, time, number of links),
/// only http(s) links are followed, and a download counts only when it holds
/// a whole preset. Runs on the GUI thread; each download runs a nested event
/// loop. One object per import.
class HxUrlPresetImport
{
public:
    /// One download: where the bytes finally came from, and the bytes.
    struct Download
    {
        QUrl url;
        QByteArray data;
    };
    using Downloads_t = QList<Download>;

    HxUrlPresetImport();

    /// Bounds of each download; the time-out from "UrlImport/idleTimeoutMs".
    HxDownloadLimits downloadLimits;
    /// Most links followed from the pages of one import.
    int maxLinks = 64;
    /// Short pauses between the steps so a person can read the dialog.
    bool pace = true;
    /// Pages of this domain show the built-in logo ("UrlImport/makerDomain").
    QString makerDomain;

    /// The downloaded files that hold presets, one message per file, in
    /// request order; empty when nothing was found, on failure and on cancel.
    HxMidiDataList_t extractSysexFromMimeData(const QMimeData* mime, IoProgressDialog* dialog,
                                              const QString& host);

    /// What was refused or failed, one text naming the URL each.
    const QStringList& problems() const { return m_problems; }
    bool wasCancelled() const { return m_cancelled; }

    bool downloadUrl(const QUrl& url, Downloads_t& list, IoProgressDialog* dialog);
    bool downloadMimeUrls(const QMimeData* mime, Downloads_t& list, IoProgressDialog* dialog);
    void followRedirectPage(Downloads_t& list, IoProgressDialog* dialog);

    static QStringList extractLinks(const QByteArray& page, const QString& separator,
                                    const QString& pattern, int capture);
    static QStringList extractTrimmedLinks(const QByteArray& page, const QString& separator,
                                           const QString& prefix, const QString& pattern,
                                           int capture);
    static bool isLogoLink(const QString& text);
    static bool isPage(const QByteArray& data);
    static bool isRedirectPage(const QByteArray& data);
    /// Whether the bytes hold at least one whole, valid family-0x12 preset.
    static bool holdsPreset(const QByteArray& data);

private:
    void showPageLogo(const QUrl& url, IoProgressDialog* dialog);
    void showLogoOf(const QByteArray& page, const QUrl& pageUrl, IoProgressDialog* dialog,
                    const QString& host);
    QList<QUrl> presetLinksOf(const Download& page, IoProgressDialog* dialog);
    void acceptIfPresets(const Download& download, HxMidiDataList_t& result,
                         IoProgressDialog* dialog);
    bool stopRequested(IoProgressDialog* dialog);
    void refuse(const QString& text, IoProgressDialog* dialog);
    void pause(int ms) const;

    QStringList m_problems;
    bool m_cancelled = false;
    int m_linksFollowed = 0;
};

/// One import with the default bounds: the front panel's drop, which has no dialog.
HxMidiDataList_t extractSysexFromMimeData(const QMimeData* mime, IoProgressDialog* dialog,
                                          const QString& host);

/// The collection tree's link import (its HxLinkImport): one import under a
/// progress dialog over the active window. When nothing could be added and
/// the user did not cancel, the dialog stays with the reason until the user
/// closes it.
HxMidiDataList_t importLinksWithDialog(const QMimeData* mime, const QString& siteName);
