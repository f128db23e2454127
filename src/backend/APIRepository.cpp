#include "backend/APIRepository.h"

#include "backend/SessionManager.h"

#include <QCoro/QCoroTask>

namespace velmor {

namespace {

QCoro::Task<void> createApiKeyWithSessionToken(QPointer<SessionManager> sessionManager,
                                               std::weak_ptr<APIClient> weakClient,
                                               APIRepositoryProtocol::ApiKeyCompletion completion)
{
    // No token is not a failure here: the service answers 401 and the refresh road takes over.
    std::optional<QString> token;
    try {
        if (sessionManager)
            token = co_await sessionManager->validAccessToken();
    } catch (...) {
    }
    const auto client = weakClient.lock();
    if (!client) {
        APIClient::deliver([completion = std::move(completion)] { completion(AuthError::unknown()); });
        co_return;
    }
    client->send<ApiKeyResponse>(token, QStringLiteral("/api/keys"), QStringLiteral("POST"), std::nullopt,
                                 std::nullopt, std::move(completion));
}

} // namespace

APIRepository::APIRepository(std::shared_ptr<APIClient> apiClient)
    : m_apiClient(std::move(apiClient))
{
}

void APIRepository::createApiKey(ApiKeyCompletion completion)
{
    SessionManager* sessionManager = m_apiClient ? m_apiClient->sessionManager() : nullptr;
    if (!sessionManager) {
        APIClient::deliver([completion = std::move(completion)] { completion(AuthError::unknown()); });
        return;
    }
    createApiKeyWithSessionToken(sessionManager, m_apiClient, std::move(completion));
}

} // namespace velmor
