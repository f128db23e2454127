#include "KeyRoutes.h"

#include "AuthGuard.h"
#include "Json.h"

namespace velmor::devservice {

KeyRoutes::KeyRoutes(DevService& service)
    : m_service(service)
{
}

void KeyRoutes::install(RouteTable& routes)
{
    routes.add(QStringLiteral("/api/keys"), QHttpServerRequest::Method::Post, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request, [this](User& user, const QString&) {
            return jsonResponse({{QStringLiteral("api_key"), m_service.createApiKey(user)}}, Status::Created);
        });
    });
}

} // namespace velmor::devservice
