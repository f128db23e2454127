#pragma once

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QMultiHash>
#include <QString>
#include <functional>

namespace velmor::devservice {

// The routes of the service. Route groups add their paths here; a path that exists but is asked
// for with another method answers 405, an unknown path 404, both with a {"detail": …} body.
class RouteTable {
public:
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest&)>;

    explicit RouteTable(QHttpServer& server);

    void add(const QString& path, QHttpServerRequest::Method method, Handler handler);
    // A path that only takes WebSocket upgrades. The server upgrades only requests that a route has
    // taken, and hands the socket to its newWebSocketConnection signal; a plain request gets 426.
    void addUpgrade(const QString& path);

private:
    QHttpServer& m_server;
    QMultiHash<QString, QByteArray> m_methods; // path → method words, for the Allow header
};

} // namespace velmor::devservice
