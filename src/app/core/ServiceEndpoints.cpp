#include "app/core/ServiceEndpoints.h"

#include "backend/Endpoints.h"

#include <cstdio>

namespace velmor {

namespace {

QUrl overridden(const QProcessEnvironment& environment, const QString& variable, const QStringList& schemes,
                const QUrl& fallback)
{
    const QString text = environment.value(variable).trimmed();
    if (text.isEmpty())
        return fallback;
    if (auto url = parseEndpointURL(text, schemes))
        return *url;
    std::printf("⚠️ Ignoring %s: not an absolute %s URL with a host\n", qPrintable(variable),
                qPrintable(schemes.join(u'/')));
    std::fflush(stdout);
    return fallback;
}

} // namespace

ServiceEndpoints ServiceEndpoints::configured()
{
    return {velmor::apiBaseURL(), velmor::webSocketBaseURL()};
}

ServiceEndpoints ServiceEndpoints::fromEnvironment(const QProcessEnvironment& environment)
{
    const ServiceEndpoints build = configured();
    return {
        overridden(environment, QStringLiteral("VELMOR_API_BASE_URL"), {QStringLiteral("https"), QStringLiteral("http")},
                   build.apiBaseURL),
        overridden(environment, QStringLiteral("VELMOR_WS_BASE_URL"), {QStringLiteral("wss"), QStringLiteral("ws")},
                   build.webSocketBaseURL),
    };
}

} // namespace velmor
