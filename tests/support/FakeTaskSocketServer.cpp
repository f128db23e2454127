#include "support/FakeTaskSocketServer.h"

#include <QTest>
#include <QWebSocket>
#include <QWebSocketServer>

namespace velmor::test {

FakeTaskSocketServer::FakeTaskSocketServer()
    : m_server(new QWebSocketServer(QStringLiteral("fake-task-socket"), QWebSocketServer::NonSecureMode, this))
{
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QWebSocketServer::newConnection, this, [this] {
        while (QWebSocket* client = m_server->nextPendingConnection()) {
            client->setParent(this);
            m_clients.append(client);
            m_requestURLs.append(client->requestUrl());
            connect(client, &QWebSocket::textMessageReceived, this,
                    [this](const QString& text) { m_receivedTexts.append(text); });
        }
    });
}

FakeTaskSocketServer::~FakeTaskSocketServer() = default;

quint16 FakeTaskSocketServer::port() const
{
    return m_server->serverPort();
}

QUrl FakeTaskSocketServer::baseURL() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port()));
}

void FakeTaskSocketServer::stopListening()
{
    m_server->close();
}

QWebSocket* FakeTaskSocketServer::lastClient() const
{
    return m_clients.isEmpty() ? nullptr : m_clients.last().data();
}

void FakeTaskSocketServer::sendText(const QString& text)
{
    if (QWebSocket* client = lastClient())
        client->sendTextMessage(text);
}

void FakeTaskSocketServer::sendBinary(const QByteArray& bytes)
{
    if (QWebSocket* client = lastClient())
        client->sendBinaryMessage(bytes);
}

void FakeTaskSocketServer::closeLast(QWebSocketProtocol::CloseCode code, const QString& reason)
{
    if (QWebSocket* client = lastClient())
        client->close(code, reason);
}

void FakeTaskSocketServer::abortLast()
{
    if (QWebSocket* client = lastClient())
        client->abort();
}

bool FakeTaskSocketServer::waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    return QTest::qWaitFor(condition, int(timeout.count()));
}

bool FakeTaskSocketServer::waitForConnections(int count)
{
    return waitFor([&] { return connectionCount() >= count; });
}

bool FakeTaskSocketServer::waitForTexts(int count)
{
    return waitFor([&] { return m_receivedTexts.size() >= count; });
}

} // namespace velmor::test
