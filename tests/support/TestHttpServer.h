#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QThread>
#include <QUrl>

/// A small HTTP/1.1 server on 127.0.0.1 for tests, on a free port, plain or
/// over TLS. It answers GET requests from a table of routes on the thread
/// that runs it, so the client's own event loop drives it. Unknown paths get
/// a 404.
class TestHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    struct Route
    {
        enum Mode
        {
            Answer,  // status line, headers, body, close
            Silent,  // accept the request and never answer
            Endless, // headers, then body bytes for ever
            Poured,  // Content-Length of pouredLength, then that many bytes poured as they drain
            Trickle, // Content-Length of pouredLength, then one byte every trickleMs
        };
        int status = 200;
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        Mode mode = Answer;
        /// The Content-Length sent, when not the body's own (a body cut short).
        int declaredLength = -1;
        /// The body's length in Poured and Trickle mode, made up as it goes out,
        /// so a large body costs the server no memory.
        qint64 pouredLength = 0;
        int trickleMs = 1000;
    };

    explicit TestHttpServer(QObject* parent = nullptr);

    /// Listens on 127.0.0.1; with a certificate and key, speaks TLS.
    bool start();
    bool start(const QSslCertificate& certificate, const QSslKey& key);

    void serve(const QString& path, const Route& route);
    void serve(const QString& path, const QByteArray& body,
               const QByteArray& contentType = "application/octet-stream");
    void redirect(const QString& path, const QString& location, int status = 301,
                  const QByteArray& body = {});

    /// "http://127.0.0.1:<port>" (or https) followed by path.
    QString url(const QString& path) const;
    QUrl qurl(const QString& path) const { return QUrl(url(path)); }
    /// The paths asked for, in order.
    const QStringList& requests() const { return m_requests; }
    void clearRequests() { m_requests.clear(); }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    void readRequest(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const Route& route);
    void pour(QTcpSocket* socket);
    void pourCounted(QTcpSocket* socket, qint64 left);
    void trickle(QTcpSocket* socket, qint64 left, int intervalMs);

    bool m_tls = false;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QHash<QString, Route> m_routes;
    QStringList m_requests;
};

/// A TestHttpServer on a thread of its own, so that it pours a body as fast
/// as the client's network layer takes it, whatever the client's thread does.
/// Routes are set before start().
class TestHttpServerThread
{
public:
    TestHttpServerThread();
    ~TestHttpServerThread();
    TestHttpServerThread(const TestHttpServerThread&) = delete;
    TestHttpServerThread& operator=(const TestHttpServerThread&) = delete;

    TestHttpServer& server() { return *m_server; }
    bool start();

private:
    QThread m_thread;
    TestHttpServer* m_server;
};

/// A self-signed certificate for 127.0.0.1 and its key, made with openssl in
/// folder. Null values when openssl fails.
QPair<QSslCertificate, QSslKey> makeSelfSignedCertificate(const QString& folder);
