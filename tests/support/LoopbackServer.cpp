#include "support/LoopbackServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <stdexcept>

namespace velmor::test {

QByteArray RecordedRequest::header(QByteArrayView name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(QByteArrayView name) const
{
    for (const auto& entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString RecordedRequest::path() const
{
    const qsizetype query = target.indexOf('?');
    return QString::fromUtf8(query < 0 ? target : target.left(query));
}

ScriptedResponse ScriptedResponse::json(int status, const QByteArray& body)
{
    return text(status, body, "application/json");
}

ScriptedResponse ScriptedResponse::text(int status, const QByteArray& body, const QByteArray& contentType)
{
    ScriptedResponse response;
    response.status = status;
    response.body = body;
    response.headers.append({"Content-Type", contentType});
    return response;
}

ScriptedResponse ScriptedResponse::redirect(int status, const QByteArray& location)
{
    ScriptedResponse response;
    response.status = status;
    response.headers.append({"Location", location});
    return response;
}

ScriptedResponse& ScriptedResponse::withHeader(const QByteArray& name, const QByteArray& value)
{
    headers.append({name, value});
    return *this;
}

struct LoopbackServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    bool answered = false;
    ScriptedResponse response;
    qint64 sent = 0;
};

LoopbackServer::LoopbackServer(QObject* parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("LoopbackServer: cannot listen on 127.0.0.1");
    connect(m_server, &QTcpServer::newConnection, this, &LoopbackServer::onNewConnection);
}

LoopbackServer::~LoopbackServer()
{
    for (Connection* connection : std::as_const(m_connections)) {
        if (connection->socket)
            connection->socket->abort();
        delete connection;
    }
}

quint16 LoopbackServer::port() const
{
    return m_server->serverPort();
}

QUrl LoopbackServer::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

QUrl LoopbackServer::url(const QString& pathAndQuery) const
{
    return QUrl(baseUrl().toString() + pathAndQuery);
}

void LoopbackServer::enqueue(ScriptedResponse response)
{
    m_queue.push_back(std::move(response));
}

void LoopbackServer::setHandler(Handler handler)
{
    m_handler = std::move(handler);
}

bool LoopbackServer::waitUntil(const std::function<bool()>& predicate, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!predicate()) {
        if (deadline.hasExpired())
            return predicate();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void LoopbackServer::onNewConnection()
{
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        auto* connection = new Connection{socket, {}, false, {}, 0};
        m_connections.append(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, connection] { onReadyRead(connection); });
    }
}

void LoopbackServer::onReadyRead(Connection* connection)
{
    if (!connection->socket)
        return;
    connection->buffer += connection->socket->readAll();
    if (connection->answered)
        return;

    const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    qint64 contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = value.toLongLong();
    }
    if (connection->buffer.size() < headEnd + 4 + contentLength)
        return;
    request.body = connection->buffer.mid(headEnd + 4, contentLength);
    connection->answered = true;
    m_requests.append(request);
    emit requestReceived(request);
    respond(connection, request);
}

void LoopbackServer::respond(Connection* connection, const RecordedRequest& request)
{
    if (!m_queue.empty()) {
        connection->response = std::move(m_queue.front());
        m_queue.pop_front();
    } else if (m_handler) {
        connection->response = m_handler(request);
    } else {
        connection->response = ScriptedResponse::text(404, "no scripted answer");
    }
    const int delay = connection->response.delayMs;
    if (delay < 0)
        return;
    if (delay == 0) {
        sendHead(connection);
        return;
    }
    QTimer::singleShot(delay, this, [this, connection] { sendHead(connection); });
}

void LoopbackServer::sendHead(Connection* connection)
{
    QTcpSocket* socket = connection->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const ScriptedResponse& response = connection->response;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Scripted\r\n";
    bool hasLength = false;
    for (const auto& [name, value] : response.headers) {
        head += name + ": " + value + "\r\n";
        hasLength = hasLength || name.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!hasLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket->write(head);
    sendNextPiece(connection);
}

void LoopbackServer::sendNextPiece(Connection* connection)
{
    QTcpSocket* socket = connection->socket;
    if (!socket || socket->state() != QAbstractSocket::ConnectedState)
        return;
    const ScriptedResponse& response = connection->response;
    const qint64 total = response.body.size();
    qint64 end = response.pieceSize > 0 ? std::min(total, connection->sent + response.pieceSize) : total;
    if (response.stallAfter >= 0)
        end = std::min(end, response.stallAfter);

    if (end > connection->sent) {
        const QByteArray piece = response.body.mid(connection->sent, end - connection->sent);
        if (response.chunked)
            socket->write(QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n");
        else
            socket->write(piece);
        connection->sent = end;
        m_bodyBytesSent += piece.size();
    }

    if (response.stallAfter >= 0 && connection->sent >= response.stallAfter)
        return; // hold the connection open, send nothing more
    if (connection->sent < total) {
        QTimer::singleShot(response.pieceDelayMs, this, [this, connection] { sendNextPiece(connection); });
        return;
    }
    if (response.chunked)
        socket->write("0\r\n\r\n");
    socket->disconnectFromHost();
}

} // namespace velmor::test
