#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QWindow;

namespace velmor::platform {

// What a finished Google sign-in yields: the signed-in user's ID token, when Google sent one.
struct GoogleSignInResult {
    std::optional<QString> idToken;
};

// The Google sign-in client as the account view model uses it.
class GoogleSignInProviding {
public:
    virtual ~GoogleSignInProviding() = default;

    // Whether this build carries a client ID; without one `signIn` cannot start.
    virtual bool isConfigured() const = 0;

    // Signs in with `presentingWindow` as the window the user returns to. Completes exactly once:
    // with a result, with no result (the flow ended without one), or with a failure.
    virtual QCoro::Task<std::optional<GoogleSignInResult>> signIn(QWindow* presentingWindow) = 0;
};

} // namespace velmor::platform
