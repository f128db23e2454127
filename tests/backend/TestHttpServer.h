#pragma once

// A minimal HTTP/1.1 server on the loopback interface for tests of code that fetches URLs: fixed
// answers by path, one request per connection, every request path recorded.

#include <QHash>
#include <QHostAddress>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

#include <optional>

namespace velmor::test {

class TestHttpServer : public QObject {
public:
    struct Response {
        int status = 200;
        QByteArray contentType = "application/octet-stream";
        QByteArray body;
        // A Content-Length other than the body's, to announce more than is sent.
        std::optional<qint64> announcedLength;
    };

    TestHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { handle(socket); });
            }
        });
    }

    void route(const QString& path, Response response) { m_routes.insert(path, std::move(response)); }
    QUrl url(const QString& pathAndQuery) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(pathAndQuery));
    }
    const QStringList& requestedPaths() const { return m_requested; }

private:
    void handle(QTcpSocket* socket)
    {
        QByteArray& buffer = m_pending[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        const QList<QByteArray> requestLine = buffer.left(buffer.indexOf("\r\n")).split(' ');
        m_pending.remove(socket);
        const QString target = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
        const QString path = target.section(QLatin1Char('?'), 0, 0);
        m_requested << path;

        Response response = m_routes.value(path, Response{404, "text/html", "<html><body>Not Found</body></html>", {}});
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        head += "Content-Length: " + QByteArray::number(response.announcedLength.value_or(response.body.size())) + "\r\n";
        head += "Connection: close\r\n\r\n";
        socket->write(head);
        socket->write(response.body);
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QString, Response> m_routes;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QStringList m_requested;
};

} // namespace velmor::test
