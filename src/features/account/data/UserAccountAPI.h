#pragma once

#include "backend/APIAsyncClient.h"
#include "backend/DecodeAPIResponse.h"
#include "features/account/data/UserAccountRequestDTOs.h"
#include "features/account/data/UserAccountResponseDTOs.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmor {

// The account area's requests. Authorised ones go through `sendAuthorized` (token, refresh and
// 401 handling are the client's); the unauthenticated ones (registration, sign-ins, refresh,
// forgotten password) through `sendRequest`, with the status checked here. Every success body
// is read strictly; one that does not read fails with AuthError::unknown after the
// "Decoding error: " line.
class UserAccountAPI {
public:
    explicit UserAccountAPI(std::shared_ptr<APIAsyncClient> client);

    static inline const QString registerPath = QStringLiteral("/auth/register");
    static inline const QString loginPath = QStringLiteral("/auth/login");
    static inline const QString googleLoginPath = QStringLiteral("/auth/login/google");
    static inline const QString refreshPath = QStringLiteral("/auth/refresh");
    static inline const QString forgotPasswordPath = QStringLiteral("/auth/forgot-password");
    static inline const QString currentUserPath = QStringLiteral("/auth/me");
    static inline const QString profilePath = QStringLiteral("/auth/me/profile");
    static inline const QString resendVerificationPath = QStringLiteral("/auth/resend-verification");
    static inline const QString changePasswordPath = QStringLiteral("/auth/change-password");
    static inline const QString deactivatePath = QStringLiteral("/auth/deactivate");

    QCoro::Task<UserPublicDTO> fetchCurrentUser();
    QCoro::Task<UserPublicDTO> updateProfile(UserProfileUpdateRequestDTO request);
    QCoro::Task<void> resendVerification();
    QCoro::Task<void> changePassword(ChangePasswordRequestDTO request);
    QCoro::Task<void> deactivateAccount();

    // POST without authorisation. A status outside 200–299 fails with the mapped AuthError (a
    // 401 is `invalidCredentials` like any other mapped status; no session is touched).
    template<class Response, class Request>
    QCoro::Task<Response> postUnauthenticated(QString path, Request request)
    {
        auto client = m_client;
        const QByteArray body = encode(request.toJson());
        APIResult result = co_await client->sendRequest(path, QStringLiteral("POST"), jsonHeaders(), body);
        throwUnlessSuccess(result);
        co_return decodeAPIResponse<Response>(result.body);
    }

    // Compact JSON, as every request body is sent.
    static QByteArray encode(const QJsonObject& object);

    const std::shared_ptr<APIAsyncClient>& client() const { return m_client; }

private:
    static HeaderMap jsonHeaders();
    static void throwUnlessSuccess(const APIResult& result);

    std::shared_ptr<APIAsyncClient> m_client;
};

} // namespace velmor
