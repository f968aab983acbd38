/*
 * Runs one HTTP download inside a nested event loop and blocks the constructor until it ends.
 * run() starts the GET and watch() hangs timers and handlers on the reply; arriving bytes go
 * through take() into m_data or the sink. Time-outs, sink errors and cancellation go through
 * fail(), which records the first reason in m_abortReason and aborts. Either way the manager's
 * finished signal reaches fileDownloaded(), which settles m_errorText and emits Done to end the
 * loop.
 */
#include "rvk/fwupdate/HxFileDownloader.h"

#include "midilib/HxLogCategories.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSettings>
#include <QSslError>
#include <QStringList>
#include <QTimer>

namespace {
constexpr int cancelPollMs = 50;
// What the network layer may hold for a reply before it is read here, so
// that a body arriving faster than it is taken does not pile up in memory.
constexpr qint64 readBufferBytes = 256 * 1024;
} // namespace

HxDownloadLimits HxDownloadLimits::fromSettings()
{
    HxDownloadLimits limits;
    // A value of 0, a negative one or text that is not a number (toInt() gives 0) leaves the
    // default of 300000 ms.
    const int seconds = QSettings().value(QStringLiteral("Downloads/deadlineSeconds"), 300).toInt();
    if (seconds > 0) {
        // Multiplied in 64 bits and capped, since the timer takes an int: 3000000 s would be
        // 3000000000 ms, past INT_MAX, and becomes 2147483647 ms.
        limits.totalTimeoutMs = int(qMin<qint64>(qint64(seconds) * 1000, INT_MAX));
    }
    return limits;
}

HxFileDownloader::HxFileDownloader(const QUrl& url, QObject* parent)
    : HxFileDownloader(url, HxDownloadLimits(), parent)
{}

HxFileDownloader::HxFileDownloader(const QUrl& url, const HxDownloadLimits& limits, QObject* parent)
    : QObject(parent), m_url(url), m_finalUrl(url), m_fileName(url.fileName(QUrl::FullyDecoded)),
      m_limits(limits)
{
    run();
}

HxFileDownloader::HxFileDownloader(const QUrl& url, const HxDownloadLimits& limits, QIODevice* sink,
                                   QObject* parent)
    : QObject(parent), m_url(url), m_finalUrl(url), m_sink(sink),
      m_fileName(url.fileName(QUrl::FullyDecoded)), m_limits(limits)
{
    run();
}

void HxFileDownloader::run()
{
    m_errorText.clear();
    connect(&m_manager, &QNetworkAccessManager::finished, this, &HxFileDownloader::fileDownloaded);
    QEventLoop loop;
    connect(this, &HxFileDownloader::Done, &loop, &QEventLoop::quit);

    QNetworkRequest request(m_url);
    request.setRawHeader("User-Agent", "MyOwnBrowser 1.0");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(m_limits.maxRedirects);
    QNetworkReply* reply = m_manager.get(request);
    reply->setReadBufferSize(readBufferBytes);
    watch(reply);
    loop.exec();
    emit downloaded();
}

// The timers are children of the reply and the handlers have the reply as their context, so they
// go with it. The reply belongs to m_manager, a member, so no handler outlives the captured this.
void HxFileDownloader::watch(QNetworkReply* reply)
{
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->start(m_limits.idleTimeoutMs);
    connect(idle, &QTimer::timeout, reply, [this, reply]() {
        fail(reply, tr("No answer from %1 within %2 s")
                        .arg(m_url.toDisplayString())
                        .arg(m_limits.idleTimeoutMs / 1000.0));
    });
    // Bytes that keep coming keep the idle timer going; this one ends it all.
    auto* total = new QTimer(reply);
    total->setSingleShot(true);
    total->start(m_limits.totalTimeoutMs);
    connect(total, &QTimer::timeout, reply, [this, reply]() {
        fail(reply, tr("The download of %1 did not end within %2 s")
                        .arg(m_url.toDisplayString())
                        .arg(m_limits.totalTimeoutMs / 1000.0));
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [this, reply]() {
        // Refused on its stated length, before any of the body is read.
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        // A missing length reads as 0 and passes; the body is then measured as it arrives. A
        // redirect's own body says nothing about the size of the file, so its length is not held
        // against the limit.
        if (length > m_limits.maxBytes && !isRedirect(reply)) {
            failTooLarge(reply);
        }
    });
    if (m_limits.cancelRequested) {
        auto* poll = new QTimer(reply);
        poll->start(cancelPollMs);
        connect(poll, &QTimer::timeout, reply, [this, reply]() {
            if (m_limits.cancelRequested()) {
                fail(reply, tr("Download canceled"));
            }
        });
    }
    connect(reply, &QNetworkReply::downloadProgress, reply,
            [this, reply, idle](qint64 received, qint64 total) {
                idle->start(m_limits.idleTimeoutMs);
                qCDebug(hxlib_verbose).noquote()
                    << QStringLiteral("Download Progress: %1 bytes out of %2 bytes")
                           .arg(received)
                           .arg(total);
                // total is -1 while the size is unknown, so only received counts then.
                if (received > m_limits.maxBytes || total > m_limits.maxBytes) {
                    failTooLarge(reply);
                }
            });
    connect(reply, &QNetworkReply::readyRead, reply, [this, reply]() {
        qCDebug(hxlib_verbose) << "NetworkReply::readyRead";
        take(reply);
    });
    // A hop is a sign of life too: the next server gets the full idle time, while the total timer
    // runs on.
    connect(reply, &QNetworkReply::redirected, reply, [this, idle](const QUrl& target) {
        idle->start(m_limits.idleTimeoutMs);
        qCDebug(hxlib_dbg).noquote() << QStringLiteral("Redirected from %1 to %2")
                                            .arg(m_url.toDisplayString(), target.toDisplayString());
    });
    connect(reply, &QNetworkReply::errorOccurred, reply, [](QNetworkReply::NetworkError code) {
        qCDebug(hxlib_dbg) << "Network error" << code;
    });
    connect(reply, &QNetworkReply::sslErrors, reply, [reply](const QList<QSslError>& errors) {
        QStringList texts;
        for (const QSslError& e : errors) {
            texts << e.errorString();
        }
        qCDebug(hxlib_dbg).noquote() << "SSL errors:" << texts.join(QStringLiteral("; "));
        // ignoreSslErrors() is not called, so the request fails; the texts wait on the reply until
        // fileDownloaded() adds them to the message.
        reply->setProperty("sslErrorTexts", texts);
    });
}

bool HxFileDownloader::isRedirect(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 300 && status < 400;
}

void HxFileDownloader::failTooLarge(QNetworkReply* reply)
{
    fail(reply, tr("The download is larger than the limit of %1 bytes").arg(m_limits.maxBytes));
}

void HxFileDownloader::take(QNetworkReply* reply)
{
    if (!m_abortReason.isEmpty()) {
        return;
    }
    // Never more than the cap and one read buffer in hand.
    const QByteArray bytes = reply->read(m_limits.maxBytes - m_received + 1);
    // The read above asks for one byte past the limit to tell a full body from one too large: with
    // 4194304 allowed and received, one more byte makes 4194305 and is refused.
    m_received += bytes.size();
    if (m_received > m_limits.maxBytes) {
        failTooLarge(reply);
        // abort() may already have run fileDownloaded(), which clears m_data; going on would put
        // bytes back into it.
        return;
    }
    if (m_sink) {
        if (m_sink->write(bytes) != bytes.size()) {
            fail(reply, tr("Cannot store the download: %1").arg(m_sink->errorString()));
        }
    } else {
        m_data += bytes;
    }
}

void HxFileDownloader::fail(QNetworkReply* reply, const QString& text)
{
    if (m_abortReason.isEmpty()) {
        // Set before abort(), which emits finished at once and so enters fileDownloaded() before
        // it returns. Later reasons are dropped.
        m_abortReason = text;
        reply->abort();
    }
}

void HxFileDownloader::fileDownloaded(QNetworkReply* pReply)
{
    m_finalUrl = pReply->url();
    if (!m_abortReason.isEmpty()) {
        m_errorText = m_abortReason;
        m_data.clear();
    } else if (pReply->error() != QNetworkReply::NoError) {
        m_errorText = pReply->errorString();
        const QStringList ssl = pReply->property("sslErrorTexts").toStringList();
        if (!ssl.isEmpty()) {
            m_errorText += QStringLiteral(": ") + ssl.join(QStringLiteral("; "));
        }
        m_data.clear();
    } else {
        // The end of the body may still sit in the reply's buffer. This last take() can fail as
        // well, by size or on the sink, so m_abortReason is read again after it.
        take(pReply);
        m_errorText = !m_abortReason.isEmpty() ? m_abortReason : checkWhole();
        if (!m_errorText.isEmpty()) {
            m_data.clear();
        }
    }
    // Deferred, since this runs inside a signal of the reply and perhaps inside its abort().
    pReply->deleteLater();
    emit Done();
}

QString HxFileDownloader::checkWhole() const
{
    if (m_received > m_limits.maxBytes) {
        return tr("The download is larger than the limit of %1 bytes").arg(m_limits.maxBytes);
    }
    return {};
}

bool HxFileDownloader::saveToFile(const QString& path) const
{
    // QSaveFile writes to a temporary file and replaces path only in commit(), so a failed write
    // leaves the old file as it was. After an error, or with a sink, m_data is empty and an empty
    // file would be written.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    if (file.write(m_data) != m_data.size() || !file.commit()) {
        qCWarning(hxlib_errors).noquote()
            << QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
