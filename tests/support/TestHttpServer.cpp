/*
 * Plays the answering end of an HTTP exchange. A connection becomes a plain or TLS socket whose
 * bytes gather until the request head is complete; the path then picks a route, and answer()
 * writes head and body in the route's mode. Each connection carries one request, with its progress
 * kept in properties on the socket itself. Delays and long bodies run on timers rather than
 * blocking, so they hold the socket through a guarded pointer: the client may leave in between.
 */
#include "tests/support/TestHttpServer.h"

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>

namespace {
const QByteArray headerEnd("\r\n\r\n");
constexpr int endlessChunk = 64 * 1024;
// Bytes kept queued on a socket while a body is poured.
constexpr int pourWindow = 1024 * 1024;

QByteArray reasonOf(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}
} // namespace

TestHttpServer::TestHttpServer(QObject* parent) : QTcpServer(parent) {}

bool TestHttpServer::start()
{
    // Port 0 lets the system choose a free port. url() reads it back from serverPort(), so
    // addresses are right after this call, not before.
    return listen(QHostAddress::LocalHost, 0);
}

bool TestHttpServer::start(const QSslCertificate& certificate, const QSslKey& key)
{
    m_tls = true;
    m_certificate = certificate;
    m_key = key;
    return start();
}

void TestHttpServer::serve(const QString& path, const Route& route)
{
    m_routes.insert(path, route);
}

void TestHttpServer::serve(const QString& path, const QByteArray& body,
                           const QByteArray& contentType)
{
    Route route;
    route.body = body;
    route.headers.append({"Content-Type", contentType});
    serve(path, route);
}

void TestHttpServer::redirect(const QString& path, const QString& location, int status,
                              const QByteArray& body)
{
    Route route;
    route.status = status;
    route.body = body;
    route.headers.append({"Location", location.toUtf8()});
    serve(path, route);
}

// The path goes in last, so a percent sequence in it, as in "/a%20b", is not taken for a
// placeholder.
QString TestHttpServer::url(const QString& path) const
{
    return QStringLiteral("%1://127.0.0.1:%2%3")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(serverPort())
        .arg(path);
}

// The socket is not queued for nextPendingConnection(); it is a child of the server and is
// answered from here.
void TestHttpServer::incomingConnection(qintptr socketDescriptor)
{
    QTcpSocket* socket = nullptr;
    if (m_tls) {
        auto* ssl = new QSslSocket(this);
        ssl->setSocketDescriptor(socketDescriptor);
        ssl->setLocalCertificate(m_certificate);
        ssl->setPrivateKey(m_key);
        ssl->setPeerVerifyMode(QSslSocket::VerifyNone);
        // A client that refuses the certificate just goes away.
        connect(ssl, QOverload<const QList<QSslError>&>::of(&QSslSocket::sslErrors), ssl,
                [ssl]() { ssl->ignoreSslErrors(); });
        ssl->startServerEncryption();
        socket = ssl;
    } else {
        socket = new QTcpSocket(this);
        socket->setSocketDescriptor(socketDescriptor);
    }
    connect(socket, &QTcpSocket::readyRead, this, [this, socket]() { readRequest(socket); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TestHttpServer::readRequest(QTcpSocket* socket)
{
    if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
    }
    // A request may arrive in pieces, such as "GET /a HT" and then the rest, so earlier bytes wait
    // on the socket for the blank line.
    QByteArray buffer = socket->property("buffer").toByteArray() + socket->readAll();
    socket->setProperty("buffer", buffer);
    if (!buffer.contains(headerEnd)) {
        return;
    }
    // Marked before the route is looked up, so bytes that come in during a delay or a pour are
    // dropped above and start no second answer.
    socket->setProperty("answered", true);
    // "GET /a?b=1 HTTP/1.1" splits into three parts, and the middle one, "/a?b=1", is the path. A
    // line without a space gives an empty path.
    const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
    const QString path = requestLine.size() > 1 ? QString::fromUtf8(requestLine.at(1)) : QString();
    m_requests.append(path);

    Route route;
    if (m_routes.contains(path)) {
        route = m_routes.value(path);
    } else {
        route.status = 404;
        route.body = "<html><body>Not Found</body></html>";
    }
    if (route.mode == Route::Silent) {
        return;
    }
    if (route.delayMs > 0) {
        // The socket may be deleted while the timer runs; the guard is then null. The route is
        // copied, so later changes to the table do not reach this answer.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(route.delayMs, this, [this, guarded, route]() {
            if (guarded) {
                answer(guarded, route);
            }
        });
        return;
    }
    answer(socket, route);
}

void TestHttpServer::answer(QTcpSocket* socket, const Route& route)
{
    QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + ' ' +
                      reasonOf(route.status) + "\r\nConnection: close\r\n";
    for (const auto& header : route.headers) {
        head += header.first + ": " + header.second + "\r\n";
    }
    if (route.mode == Route::Endless) {
        socket->write(head + "\r\n");
        pour(socket);
        return;
    }
    if (route.mode == Route::Poured || route.mode == Route::Trickle) {
        socket->write(head + "Content-Length: " + QByteArray::number(route.pouredLength) +
                      "\r\n\r\n");
        if (route.mode == Route::Poured) {
            pourCounted(socket, route.pouredLength);
        } else {
            trickle(socket, route.pouredLength, route.trickleMs);
        }
        return;
    }
    // With a 10-byte body and declaredLength 100 the client is promised 100 bytes and sees the
    // close after 10. Zero is a declared length too; a negative value means the body's own size.
    const int length = route.declaredLength >= 0 ? route.declaredLength : route.body.size();
    head += "Content-Length: " + QByteArray::number(length) + "\r\n\r\n";
    socket->write(head + route.body);
    socket->disconnectFromHost();
}

void TestHttpServer::pour(QTcpSocket* socket)
{
    QPointer<QTcpSocket> guarded(socket);
    while (socket->bytesToWrite() < pourWindow) {
        socket->write(QByteArray(endlessChunk, 'x'));
    }
    // Going back to the event loop is what lets the socket send; the next round tops up the queue.
    // Once the client has gone, the rounds stop.
    QTimer::singleShot(1, this, [this, guarded]() {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState) {
            pour(guarded);
        }
    });
}

// left counts bytes not yet queued. For 150000 the writes are 65536, 65536 and 18928, then the
// close; a length of 0 closes straight after the head.
void TestHttpServer::pourCounted(QTcpSocket* socket, qint64 left)
{
    QPointer<QTcpSocket> guarded(socket);
    while (left > 0 && socket->bytesToWrite() < pourWindow) {
        const qint64 n = qMin<qint64>(left, endlessChunk);
        socket->write(QByteArray(int(n), 'x'));
        left -= n;
    }
    if (left == 0) {
        socket->disconnectFromHost();
        return;
    }
    QTimer::singleShot(1, this, [this, guarded, left]() {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState) {
            pourCounted(guarded, left);
        }
    });
}

// One byte a call, and the close takes a call of its own: 3 bytes at 1000 ms go out at 0, 1000 and
// 2000 ms, and the connection ends at 3000 ms.
void TestHttpServer::trickle(QTcpSocket* socket, qint64 left, int intervalMs)
{
    if (left == 0) {
        socket->disconnectFromHost();
        return;
    }
    socket->write("x");
    QPointer<QTcpSocket> guarded(socket);
    QTimer::singleShot(intervalMs, this, [this, guarded, left, intervalMs]() {
        if (guarded && guarded->state() == QAbstractSocket::ConnectedState) {
            trickle(guarded, left - 1, intervalMs);
        }
    });
}

// Made without a parent, since Qt does not move an object that has one to another thread.
TestHttpServerThread::TestHttpServerThread() : m_server(new TestHttpServer) {}

TestHttpServerThread::~TestHttpServerThread()
{
    if (m_thread.isRunning()) {
        TestHttpServer* server = m_server;
        // Sockets and timers have to be destroyed on the thread they live in, so the delete runs
        // there. The blocking call returns once it is done, and the loop is stopped after that.
        QMetaObject::invokeMethod(
            server, [server] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        delete m_server;
    }
}

bool TestHttpServerThread::start()
{
    m_thread.start();
    m_server->moveToThread(&m_thread);
    bool listening = false;
    TestHttpServer* server = m_server;
    // Listening has to begin on the server's own thread, whose loop then reports the connections.
    // Blocking keeps the reference to listening valid until the result is in.
    QMetaObject::invokeMethod(
        server, [server, &listening] { listening = server->start(); },
        Qt::BlockingQueuedConnection);
    return listening;
}

QPair<QSslCertificate, QSslKey> makeSelfSignedCertificate(const QString& folder)
{
    const QString keyPath = folder + QStringLiteral("/key.pem");
    const QString certPath = folder + QStringLiteral("/cert.pem");
    QProcess openssl;
    // -nodes leaves the key without a passphrase, so it can be read back as it is; the
    // subjectAltName entry carries the address clients match with the host in the URL.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        return {};
    }
    QFile certFile(certPath);
    QFile keyFile(keyPath);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        return {};
    }
    return {QSslCertificate(certFile.readAll(), QSsl::Pem),
            QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem)};
}
