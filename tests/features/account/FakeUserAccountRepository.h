#pragma once

// A scripted account repository: records each call with its input, answers with what the test
// set, and can hold every answer until the test opens its gate.

#include "features/account/domain/UserAccountRepositoryProtocol.h"
#include "support/TestGate.h"

#include <QCoro/QCoroSignal>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

namespace velmor::test {

// Closed until the test opens it.
struct Gate : TestGate {
    Gate() { isOpen = false; }
};

inline const QString demoUserID = QStringLiteral("65a1b2c3d4e5f60718293a4b");

inline AuthenticatedSession demoSession(const QString& userID = demoUserID)
{
    return AuthenticatedSession{QStringLiteral("access"), QStringLiteral("refresh"), QStringLiteral("bearer"), userID};
}

inline CurrentUser demoUser(const QString& userID = demoUserID)
{
    CurrentUser user;
    user.userID = userID;
    user.username = QStringLiteral("demo");
    user.email = QStringLiteral("demo@example.com");
    user.isActive = true;
    user.role = UserAccountRole::user();
    return user;
}

class FakeUserAccountRepository : public UserAccountRepositoryProtocol {
public:
    // Answers; each may throw to fail the call.
    std::function<AuthenticatedSession()> session = [] { return demoSession(); };
    std::function<CurrentUser()> user = [] { return demoUser(); };
    std::function<CurrentUser()> updatedUser = [] { return demoUser(); };
    std::function<void()> done = [] {};

    QStringList calls;
    std::optional<LoginInput> lastLogin;
    std::optional<RegisterInput> lastRegistration;
    std::optional<GoogleLoginInput> lastGoogleLogin;
    std::optional<QString> lastRefreshToken;
    std::optional<UserProfile> lastProfile;
    std::optional<QString> lastResetEmail;
    std::optional<std::pair<QString, QString>> lastPasswordChange;

    // When set, every call waits for it before answering.
    std::shared_ptr<Gate> gate;

    QCoro::Task<AuthenticatedSession> registerAccount(RegisterInput input) override
    {
        calls << QStringLiteral("register");
        lastRegistration = input;
        co_await hold();
        co_return session();
    }
    QCoro::Task<AuthenticatedSession> login(LoginInput input) override
    {
        calls << QStringLiteral("login");
        lastLogin = input;
        co_await hold();
        co_return session();
    }
    QCoro::Task<AuthenticatedSession> loginWithGoogle(GoogleLoginInput input) override
    {
        calls << QStringLiteral("loginWithGoogle");
        lastGoogleLogin = input;
        co_await hold();
        co_return session();
    }
    QCoro::Task<AuthenticatedSession> refreshSession(QString refreshToken) override
    {
        calls << QStringLiteral("refresh");
        lastRefreshToken = refreshToken;
        co_await hold();
        co_return session();
    }
    QCoro::Task<CurrentUser> currentUser() override
    {
        calls << QStringLiteral("currentUser");
        co_await hold();
        co_return user();
    }
    QCoro::Task<CurrentUser> updateProfile(UserProfile profile) override
    {
        calls << QStringLiteral("updateProfile");
        lastProfile = profile;
        co_await hold();
        co_return updatedUser();
    }
    QCoro::Task<void> resendVerification() override
    {
        calls << QStringLiteral("resendVerification");
        co_await hold();
        done();
    }
    QCoro::Task<void> requestPasswordReset(QString email) override
    {
        calls << QStringLiteral("requestPasswordReset");
        lastResetEmail = email;
        co_await hold();
        done();
    }
    QCoro::Task<void> changePassword(QString oldPassword, QString newPassword) override
    {
        calls << QStringLiteral("changePassword");
        lastPasswordChange = std::make_pair(oldPassword, newPassword);
        co_await hold();
        done();
    }
    QCoro::Task<void> deactivate() override
    {
        calls << QStringLiteral("deactivate");
        co_await hold();
        done();
    }

private:
    QCoro::Task<> hold()
    {
        if (auto g = gate)
            co_await g->pass();
    }
};

} // namespace velmor::test
