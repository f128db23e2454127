#pragma once

#include "backend/APIClient.h"
#include "backend/ApiKeyResponse.h"

#include <functional>
#include <memory>
#include <variant>

namespace velmor {

class APIRepositoryProtocol {
public:
    using ApiKeyCompletion = std::function<void(std::variant<ApiKeyResponse, AuthError>)>;
    virtual ~APIRepositoryProtocol() = default;
    // Creates an API key for the signed-in user; the handler is called exactly once, later, on the
    // application's thread.
    virtual void createApiKey(ApiKeyCompletion completion) = 0;
};

// API keys through the callback client: POST "/api/keys" with the session's token.
class APIRepository : public APIRepositoryProtocol {
public:
    explicit APIRepository(std::shared_ptr<APIClient> apiClient);

    // Without a session manager nothing is sent and the handler gets AuthError::unknown.
    void createApiKey(ApiKeyCompletion completion) override;

    const std::shared_ptr<APIClient>& apiClient() const { return m_apiClient; }

private:
    std::shared_ptr<APIClient> m_apiClient;
};

} // namespace velmor
