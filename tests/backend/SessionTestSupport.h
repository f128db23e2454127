#pragma once

// A real session manager over in-memory storage, with a refresh provider the test scripts.
#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserAccountError.h"
#include "backend/UserStorage.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"

#include <QCoro/QCoroTimer>
#include <QTemporaryDir>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace velmor::test {

// What a failure says about the end of the session, nothing when it did not end one.
inline std::optional<AuthenticationInvalidation> invalidationOf(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const UserAccountError& e) {
        if (e.kind() == UserAccountError::Kind::authenticationInvalidated)
            return e.invalidation();
    } catch (...) {
    }
    return std::nullopt;
}

// Answers every refresh after `delay` with `result` (or throws `failure`).
class ScriptedRefresh : public SessionRefreshProviding {
public:
    QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) override
    {
        refreshTokens.push_back(refreshToken);
        const auto wait = delay;
        const auto error = failure;
        const AuthenticatedSession answer = result;
        if (wait.count() > 0)
            co_await QCoro::sleepFor(wait);
        if (error)
            std::rethrow_exception(error);
        co_return answer;
    }

    int calls() const { return static_cast<int>(refreshTokens.size()); }

    std::vector<QString> refreshTokens;
    std::chrono::milliseconds delay{0};
    AuthenticatedSession result;
    std::exception_ptr failure;
};

class SessionFixture {
public:
    static inline const QString userID = QStringLiteral("65f0c1a2b3c4d5e6f7a8b9c0");

    SessionFixture()
        : defaults(folder.filePath(QStringLiteral("defaults.json")))
        , secrets(std::make_shared<platform::MemorySecretStore>())
        , refresh(std::make_shared<ScriptedRefresh>())
        , manager(std::make_shared<TokenStorage>(secrets, defaults), std::make_shared<UserStorage>(defaults), refresh)
    {
        refresh->result = {QStringLiteral("access-2"), QStringLiteral("refresh-2"), QStringLiteral("bearer"), userID};
        manager.setOnAuthenticationInvalidated(
            [this](const AuthenticationInvalidation& invalidation) { invalidations.push_back(invalidation); });
    }

    // Tokens that are not JWTs never count as expiring, so they are sent as stored.
    void signIn(const QString& accessToken = QStringLiteral("access-1"))
    {
        manager.saveSession({accessToken, QStringLiteral("refresh-1"), QStringLiteral("bearer"), userID});
    }

    QTemporaryDir folder;
    platform::UserDefaults defaults;
    std::shared_ptr<platform::MemorySecretStore> secrets;
    std::shared_ptr<ScriptedRefresh> refresh;
    SessionManager manager;
    std::vector<AuthenticationInvalidation> invalidations;
};

} // namespace velmor::test
