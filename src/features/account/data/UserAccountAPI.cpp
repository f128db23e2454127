#include "features/account/data/UserAccountAPI.h"

#include <QJsonDocument>

namespace velmor {

UserAccountAPI::UserAccountAPI(std::shared_ptr<APIAsyncClient> client) : m_client(std::move(client)) {}

QByteArray UserAccountAPI::encode(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

HeaderMap UserAccountAPI::jsonHeaders()
{
    return HeaderMap{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

void UserAccountAPI::throwUnlessSuccess(const APIResult& result)
{
    const int status = result.response.statusCode;
    if (status < 200 || status > 299)
        throw APIAsyncClient::mapHTTPStatus(status, result.body);
}

QCoro::Task<UserPublicDTO> UserAccountAPI::fetchCurrentUser()
{
    auto client = m_client;
    APIResult result = co_await client->sendAuthorized(currentUserPath, QStringLiteral("GET"));
    co_return decodeAPIResponse<UserPublicDTO>(result.body);
}

QCoro::Task<UserPublicDTO> UserAccountAPI::updateProfile(UserProfileUpdateRequestDTO request)
{
    auto client = m_client;
    const QByteArray body = encode(request.toJson());
    APIResult result = co_await client->sendAuthorized(profilePath, QStringLiteral("PUT"), jsonHeaders(), body);
    co_return decodeAPIResponse<UserPublicDTO>(result.body);
}

QCoro::Task<void> UserAccountAPI::resendVerification()
{
    auto client = m_client;
    APIResult result = co_await client->sendAuthorized(resendVerificationPath, QStringLiteral("POST"), jsonHeaders());
    decodeAPIResponse<MessageResponseDTO>(result.body);
}

QCoro::Task<void> UserAccountAPI::changePassword(ChangePasswordRequestDTO request)
{
    auto client = m_client;
    const QByteArray body = encode(request.toJson());
    APIResult result = co_await client->sendAuthorized(changePasswordPath, QStringLiteral("POST"), jsonHeaders(), body);
    decodeAPIResponse<MessageResponseDTO>(result.body);
}

QCoro::Task<void> UserAccountAPI::deactivateAccount()
{
    auto client = m_client;
    APIResult result = co_await client->sendAuthorized(deactivatePath, QStringLiteral("POST"), jsonHeaders());
    decodeAPIResponse<MessageResponseDTO>(result.body);
}

} // namespace velmor
