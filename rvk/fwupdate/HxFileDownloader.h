#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <functional>

class QIODevice;
class QNetworkReply;

/// What one download may take. Pages and files come from anywhere, so every
/// download ends: after a silent spell, past a size, after a few redirects,
/// or when the caller asks it to stop.
struct HxDownloadLimits
{
    /// Longest wait for the next bytes, from the request on (ms).
    int idleTimeoutMs = 30000;
    /// Longest the whole download may take (ms), however steadily bytes come.
    int totalTimeoutMs = 300000;
    /// Larger bodies are refused; a few MB hold any page or preset file.
    qint64 maxBytes = 4 * 1024 * 1024;
    /// Redirects followed before the download fails; HTTPS never leads to HTTP.
    int maxRedirects = 5;
    /// Polled while the download runs; true stops it at once with an error.
    std::function<bool()> cancelRequested;

    /// The defaults with the total deadline of the setting
    /// "Downloads/deadlineSeconds" (300 s when unset).
    static HxDownloadLimits fromSettings();
};

/// Fetches one URL with one GET and keeps the body in memory. The constructor
/// does the whole download in a local event loop and returns when it has
/// ended, so callers on the GUI thread treat it as one blocking call (and must
/// bear re-entrant events meanwhile). Used once: construct, read, delete.
class HxFileDownloader : public QObject
{
    Q_OBJECT

public:
    explicit HxFileDownloader(const QUrl& url, QObject* parent = nullptr);
    HxFileDownloader(const QUrl& url, const HxDownloadLimits& limits, QObject* parent = nullptr);
    /// Writes the body to sink as it arrives instead of keeping it; after an
    /// error the sink may hold part of it.
    HxFileDownloader(const QUrl& url, const HxDownloadLimits& limits, QIODevice* sink,
                     QObject* parent = nullptr);

    bool hasError() const { return !m_errorText.isEmpty(); }
    QString errorString() const { return m_errorText; }
    QByteArray downloadedData() const { return m_data; }
    /// The body's length, also when it went to a sink.
    qint64 receivedBytes() const { return m_received; }
    /// The URL the body came from, after any redirects.
    QUrl finalUrl() const { return m_finalUrl; }
    /// The requested URL's last path segment, fully decoded.
    QString fileName() const { return m_fileName; }

    /// Writes the body to path, replacing what was there; false when the file
    /// cannot be written whole.
    bool saveToFile(const QString& path) const;

signals:
    void downloaded();
    void Done();

public slots:
    void fileDownloaded(QNetworkReply* pReply);

private:
    void run();
    void watch(QNetworkReply* reply);
    void fail(QNetworkReply* reply, const QString& text);
    void failTooLarge(QNetworkReply* reply);
    // Moves what has arrived into the data or the sink.
    void take(QNetworkReply* reply);
    static bool isRedirect(QNetworkReply* reply);
    // Why a finished body is refused; empty when it is taken.
    QString checkWhole() const;

    QNetworkAccessManager m_manager;
    QString m_errorText;
    QUrl m_url;
    QUrl m_finalUrl;
    QByteArray m_data;
    qint64 m_received = 0;
    QIODevice* m_sink = nullptr;
    QString m_fileName;
    HxDownloadLimits m_limits;
    // Set when the download was ended here (time-out, size, cancel), so the
    // reply's own "Operation canceled" does not replace the reason.
    QString m_abortReason;
};
