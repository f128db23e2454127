#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>

class QTcpServer;
class QTcpSocket;

namespace velmor::test {

using RawHeaders = QList<QPair<QByteArray, QByteArray>>;

// One request as the server read it off the wire.
struct RecordedRequest {
    QByteArray method;
    QByteArray target; // path and query, as sent
    RawHeaders headers;
    QByteArray body;

    QByteArray header(QByteArrayView name) const; // first match, case-insensitive
    bool hasHeader(QByteArrayView name) const;
    QString path() const; // the target without its query
};

// What the server answers to one request.
struct ScriptedResponse {
    int status = 200;
    RawHeaders headers;
    QByteArray body;
    int delayMs = 0;        // pause before the status line (-1: never answer)
    qint64 pieceSize = 0;   // > 0: the body goes out in pieces of this size ...
    int pieceDelayMs = 0;   // ... with this pause before each piece after the first
    qint64 stallAfter = -1; // >= 0: after this many body bytes, send nothing more but keep the connection open
    bool chunked = false;   // Transfer-Encoding: chunked instead of Content-Length

    static ScriptedResponse json(int status, const QByteArray& body);
    static ScriptedResponse text(int status, const QByteArray& body,
                                 const QByteArray& contentType = "text/plain; charset=utf-8");
    static ScriptedResponse redirect(int status, const QByteArray& location);
    ScriptedResponse& withHeader(const QByteArray& name, const QByteArray& value);
};

// A small HTTP/1.1 server on 127.0.0.1 (random port) for network tests: answers each request from
// a script, records what it received, and can answer late, slowly, in pieces or not at all. Every
// answer closes its connection.
class LoopbackServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<ScriptedResponse(const RecordedRequest&)>;

    explicit LoopbackServer(QObject* parent = nullptr); // throws std::runtime_error when it cannot listen
    ~LoopbackServer() override;

    quint16 port() const;
    QUrl baseUrl() const; // http://127.0.0.1:PORT
    QUrl url(const QString& pathAndQuery) const;

    // Answers in the order requests arrive; when the queue is empty the handler answers (404 without one).
    void enqueue(ScriptedResponse response);
    void setHandler(Handler handler);

    const QList<RecordedRequest>& requests() const { return m_requests; }
    qint64 bodyBytesSent() const { return m_bodyBytesSent; }

    // Runs the event loop until `predicate` holds or `timeoutMs` passes; returns the predicate.
    static bool waitUntil(const std::function<bool()>& predicate, int timeoutMs = 5000);

signals:
    void requestReceived(const velmor::test::RecordedRequest& request);

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(Connection* connection);
    void respond(Connection* connection, const RecordedRequest& request);
    void sendHead(Connection* connection);
    void sendNextPiece(Connection* connection);

    QTcpServer* m_server;
    std::deque<ScriptedResponse> m_queue;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QList<Connection*> m_connections;
    qint64 m_bodyBytesSent = 0;
};

} // namespace velmor::test
