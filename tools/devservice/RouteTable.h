#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QMultiHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace velmor::devservice {

// The routes of the service. Route groups add their paths here; a path that exists but is asked
// for with another method answers 405, an unknown path 404, both with a {"detail": …} body.
class RouteTable {
public:
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest&)>;
    // Called with the path's variable segments, percent-decoded, in order.
    using PatternHandler = std::function<QHttpServerResponse(const QHttpServerRequest&, const QStringList& segments)>;

    explicit RouteTable(QHttpServer& server);

    void add(const QString& path, QHttpServerRequest::Method method, Handler handler);
    // A path with variable segments written "{}", e.g. "/conversations/{}/name". A variable segment
    // matches one non-empty segment of the path as sent, and is handed over decoded, so an encoded
    // slash in an ID stays inside the ID. Where several patterns fit a path, the one with the most
    // fixed segments wins ("/conversations/cursor" before "/conversations/{}").
    void addPattern(const QString& pattern, QHttpServerRequest::Method method, PatternHandler handler);
    // A path that only takes WebSocket upgrades. The server upgrades only requests that a route has
    // taken, and hands the socket to its newWebSocketConnection signal; a plain request gets 426.
    void addUpgrade(const QString& path);

private:
    struct Pattern {
        QStringList segments; // "{}" for a variable one
        int fixedCount = 0;
        QHttpServerRequest::Method method;
        PatternHandler handler;
    };

    // Answers a request that no fixed route took; false when no pattern fits its path.
    bool dispatchPattern(const QHttpServerRequest& request, QHttpServerResponse& response) const;

    QHttpServer& m_server;
    QMultiHash<QString, QByteArray> m_methods; // path → method words, for the Allow header
    std::vector<Pattern> m_patterns;
};

} // namespace velmor::devservice
