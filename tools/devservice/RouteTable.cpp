#include "RouteTable.h"

#include "Json.h"

#include <QHttpServerResponder>
#include <QMetaEnum>
#include <cstdio>

namespace velmor::devservice {

namespace {

QByteArray methodWord(QHttpServerRequest::Method method)
{
    return QByteArray(QMetaEnum::fromType<QHttpServerRequest::Method>().valueToKey(int(method))).toUpper();
}

// One line per request on standard error. Only the path is written: queries may carry tokens.
void logRequest(const QHttpServerRequest& request, int status)
{
    std::fprintf(stderr, "%s %s -> %d\n", methodWord(request.method()).constData(),
                 request.url().path().toUtf8().constData(), status);
    std::fflush(stderr);
}

bool isWebSocketUpgrade(const QHttpServerRequest& request)
{
    for (const auto& [name, value] : request.headers())
        if (name.compare("upgrade", Qt::CaseInsensitive) == 0 && value.trimmed().compare("websocket", Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

RouteTable::RouteTable(QHttpServer& server)
    : m_server(server)
{
    m_server.afterRequest([](QHttpServerResponse&& response, const QHttpServerRequest& request) {
        logRequest(request, int(response.statusCode()));
        return std::move(response);
    });
    m_server.setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        const QList<QByteArray> allowed = m_methods.values(request.url().path());
        QHttpServerResponse response = allowed.isEmpty()
            ? errorResponse(Status::NotFound, QStringLiteral("Not Found"))
            : errorResponse(Status::MethodNotAllowed, QStringLiteral("Method Not Allowed"));
        if (!allowed.isEmpty())
            response.setHeader("Allow", allowed.join(", "));
        logRequest(request, int(response.statusCode()));
        response.write(std::move(responder));
    });
}

void RouteTable::add(const QString& path, QHttpServerRequest::Method method, Handler handler)
{
    m_methods.insert(path, methodWord(method));
    m_server.route(path, method, [handler = std::move(handler)](const QHttpServerRequest& request) {
        return handler(request);
    });
}

void RouteTable::addUpgrade(const QString& path)
{
    m_methods.insert(path, methodWord(QHttpServerRequest::Method::Get));
    m_server.route(path, QHttpServerRequest::Method::Get, [](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        // Left unanswered, the request becomes a WebSocket.
        if (isWebSocketUpgrade(request))
            return;
        QHttpServerResponse response = errorResponse(Status::UpgradeRequired, QStringLiteral("Upgrade Required"));
        response.setHeader("Upgrade", "websocket");
        logRequest(request, int(response.statusCode()));
        response.write(std::move(responder));
    });
}

} // namespace velmor::devservice
