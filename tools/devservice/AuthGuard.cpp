#include "AuthGuard.h"

#include "Json.h"

namespace velmor::devservice {

namespace {

QByteArray authorizationHeader(const QHttpServerRequest& request)
{
    for (const auto& [name, value] : request.headers())
        if (name.compare("authorization", Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

} // namespace

QHttpServerResponse withUser(DevService& service, const QHttpServerRequest& request, const UserHandler& handler)
{
    auto outcome = service.authorize(authorizationHeader(request));
    if (const auto* failure = std::get_if<AuthFailure>(&outcome)) {
        return failure->relogin ? reloginResponse(failure->code, failure->message)
                                : errorResponse(Status::Unauthorized, failure->message);
    }
    const auto& authorized = std::get<Authorized>(outcome);
    return handler(*authorized.user, authorized.sessionId);
}

} // namespace velmor::devservice
