#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QWebSocketProtocol>

#include <chrono>
#include <functional>

class QWebSocket;
class QWebSocketServer;

namespace velmor::test {

// A scripted task socket on 127.0.0.1 (random port): records what clients send and the URLs
// they asked for, and sends, closes or drops connections on request.
class FakeTaskSocketServer : public QObject {
public:
    FakeTaskSocketServer();
    ~FakeTaskSocketServer() override;

    quint16 port() const;
    // "ws://127.0.0.1:<port>", the socket base for the client.
    QUrl baseURL() const;
    // Stops accepting (open connections stay).
    void stopListening();

    const QList<QUrl>& requestURLs() const { return m_requestURLs; }
    const QStringList& receivedTexts() const { return m_receivedTexts; }
    int connectionCount() const { return int(m_requestURLs.size()); }

    // The most recent connection, or null.
    QWebSocket* lastClient() const;
    void sendText(const QString& text);
    void sendBinary(const QByteArray& bytes);
    void closeLast(QWebSocketProtocol::CloseCode code, const QString& reason = {});
    void abortLast();

    // Spins the event loop until the condition holds (false on time-out).
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    bool waitForConnections(int count);
    bool waitForTexts(int count);

private:
    QWebSocketServer* m_server;
    QList<QPointer<QWebSocket>> m_clients;
    QList<QUrl> m_requestURLs;
    QStringList m_receivedTexts;
};

} // namespace velmor::test
