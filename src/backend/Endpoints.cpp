#include "backend/Endpoints.h"

#include "platform/BuildConfig.h"

#include <QtGlobal>

namespace velmor {

namespace {

QUrl makeEndpoint(const char* text, const QStringList& schemes)
{
    const QString configured = QString::fromUtf8(text);
    auto url = parseEndpointURL(configured, schemes);
    if (!url)
        qFatal("The configured endpoint \"%s\" is not a %s URL", text, qPrintable(schemes.join(u'/')));
    return *url;
}

} // namespace

std::optional<QUrl> parseEndpointURL(const QString& text, const QStringList& schemes)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return std::nullopt;
    if (!schemes.contains(url.scheme().toLower()))
        return std::nullopt;
    return url;
}

const QUrl& apiBaseURL()
{
    static const QUrl url = makeEndpoint(buildconfig::apiBaseURL, {QStringLiteral("https"), QStringLiteral("http")});
    return url;
}

const QUrl& webSocketBaseURL()
{
    static const QUrl url = makeEndpoint(buildconfig::webSocketBaseURL, {QStringLiteral("wss"), QStringLiteral("ws")});
    return url;
}

} // namespace velmor
