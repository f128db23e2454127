#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor::platform {

// Failures of the Google sign-in flow. Texts are Chinese, like the account feature's other
// Google sign-in messages.
class GoogleSignInError : public Error {
public:
    enum class Kind {
        notConfigured,       // no client ID in this build
        cancelled,           // a newer sign-in replaced this one, or the owner went away
        browserUnavailable,  // the system browser could not be opened
        callbackUnavailable, // the loopback listener could not start
        stateMismatch,       // the redirect did not carry this flow's state
        authorizationDenied, // Google answered the redirect with an error (e.g. access_denied)
        tokenExchangeFailed, // the code could not be exchanged for tokens
        timedOut,            // no redirect arrived in time
    };

    explicit GoogleSignInError(Kind kind, QString detail = {}) : m_kind(kind), m_detail(std::move(detail)) {}

    Kind kind() const { return m_kind; }
    // The OAuth error code or a technical detail; never a token.
    const QString& detail() const { return m_detail; }

    QString localizedDescription() const override;

private:
    Kind m_kind;
    QString m_detail;
};

} // namespace velmor::platform
