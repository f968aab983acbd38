#include "rvk/fwupdate/HxFileDownloader.h"

#include "midilib/HxLogCategories.h"

#include <QEventLoop>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QSslError>
#include <QStringList>
#include <QTimer>

namespace {
constexpr int cancelPollMs = 50;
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
    watch(reply);
    loop.exec();
    emit downloaded();
}

void HxFileDownloader::watch(QNetworkReply* reply)
{
    auto* idle = new QTimer(reply);
    idle->setSingleShot(true);
    idle->start(m_limits.idleTimeoutMs);
    connect(idle, &QTimer::timeout, reply, [this, reply]() {
        fail(reply, tr("No answer from %1 within %2 s")
                        .arg(m_url.host())
                        .arg(m_limits.idleTimeoutMs / 1000.0));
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
    connect(
        reply, &QNetworkReply::downloadProgress, reply,
        [this, reply, idle](qint64 received, qint64 total) {
            idle->start(m_limits.idleTimeoutMs);
            qCDebug(hxlib_verbose).noquote()
                << QStringLiteral("Download Progress: %1 bytes out of %2 bytes")
                       .arg(received)
                       .arg(total);
            if (received > m_limits.maxBytes || total > m_limits.maxBytes) {
                fail(
                    reply,
                    tr("The download is larger than the limit of %1 bytes").arg(m_limits.maxBytes));
            }
        });
    connect(reply, &QNetworkReply::readyRead, reply,
            []() { qCDebug(hxlib_verbose) << "NetworkReply::readyRead"; });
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
        reply->setProperty("sslErrorTexts", texts);
    });
}

void HxFileDownloader::fail(QNetworkReply* reply, const QString& text)
{
    if (m_abortReason.isEmpty()) {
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
        m_data = pReply->readAll();
        m_errorText = checkWhole();
        if (!m_errorText.isEmpty()) {
            m_data.clear();
        }
    }
    pReply->deleteLater();
    emit Done();
}

QString HxFileDownloader::checkWhole() const
{
    if (m_data.size() > m_limits.maxBytes) {
        return tr("The download is larger than the limit of %1 bytes").arg(m_limits.maxBytes);
    }
    return {};
}

bool HxFileDownloader::saveToFile(const QString& path) const
{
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
