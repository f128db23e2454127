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

// The path as logged. Paths under these prefixes are links that open without signing in: whoever
// reads the log must not be able to follow them.
QString loggedPath(const QHttpServerRequest& request)
{
    const QString path = request.url().path();
    for (const QLatin1String prefix : {QLatin1String("/share/"), QLatin1String("/files/")})
        if (path.startsWith(prefix))
            return prefix + QStringLiteral("…");
    return path;
}

// One line per request on standard error. Only the path is written: queries may carry tokens.
void logRequest(const QHttpServerRequest& request, int status)
{
    std::fprintf(stderr, "%s %s -> %d\n", methodWord(request.method()).constData(),
                 loggedPath(request).toUtf8().constData(), status);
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
        QHttpServerResponse patterned(Status::NotFound);
        if (dispatchPattern(request, patterned)) {
            logRequest(request, int(patterned.statusCode()));
            patterned.write(std::move(responder));
            return;
        }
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

void RouteTable::addPattern(const QString& pattern, QHttpServerRequest::Method method, PatternHandler handler)
{
    Pattern entry;
    entry.segments = pattern.split(QLatin1Char('/'));
    for (const QString& segment : entry.segments)
        entry.fixedCount += segment == QLatin1String("{}") ? 0 : 1;
    entry.method = method;
    entry.handler = std::move(handler);
    m_patterns.push_back(std::move(entry));
}

bool RouteTable::dispatchPattern(const QHttpServerRequest& request, QHttpServerResponse& response) const
{
    // Split as sent, before decoding: "%2F" inside an ID must not become a separator.
    const QStringList sent = request.url().path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    const Pattern* best = nullptr;
    QStringList bestValues;
    QList<QByteArray> allowed;
    for (const Pattern& pattern : m_patterns) {
        if (pattern.segments.size() != sent.size())
            continue;
        QStringList values;
        bool fits = true;
        for (qsizetype i = 0; i < sent.size() && fits; ++i) {
            if (pattern.segments.at(i) == QLatin1String("{}")) {
                const QString value = QUrl::fromPercentEncoding(sent.at(i).toUtf8());
                fits = !value.isEmpty();
                values.append(value);
            } else {
                fits = pattern.segments.at(i) == sent.at(i);
            }
        }
        if (!fits)
            continue;
        if (!allowed.contains(methodWord(pattern.method)))
            allowed.append(methodWord(pattern.method));
        if (pattern.method == request.method() && (!best || pattern.fixedCount > best->fixedCount)) {
            best = &pattern;
            bestValues = values;
        }
    }
    if (best) {
        response = best->handler(request, bestValues);
        return true;
    }
    if (allowed.isEmpty())
        return false;
    response = errorResponse(Status::MethodNotAllowed, QStringLiteral("Method Not Allowed"));
    response.setHeader("Allow", allowed.join(", "));
    return true;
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
