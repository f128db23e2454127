#pragma once

#include <QByteArray>
#include <QMultiMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

namespace velmor::platform {

// The per-attempt secrets of one authorization-code flow with PKCE (RFC 7636, S256) and the
// checks on what comes back. Pure: no network, so each step can be tested on its own.
class GoogleOAuthSession {
public:
    // A fresh attempt: a 64-character code verifier and a 32-byte state, both from the system's
    // secure random source, base64url without padding.
    static GoogleOAuthSession create();
    GoogleOAuthSession(QByteArray codeVerifier, QByteArray state);

    const QByteArray& codeVerifier() const { return m_codeVerifier; }
    const QByteArray& state() const { return m_state; }

    // base64url(SHA-256(verifier)) without padding.
    static QByteArray codeChallengeS256(const QByteArray& codeVerifier);

    // Adds the PKCE challenge to the authorization request's parameters and pins "state" to this
    // attempt's state.
    void addAuthorizationParameters(QMultiMap<QString, QVariant>& parameters) const;
    // Adds the verifier to the token request and makes sure the code is sent decoded once.
    void addTokenParameters(QMultiMap<QString, QVariant>& parameters) const;

    struct CallbackCheck {
        enum class Outcome { code, error, stateMismatch, missingCode };
        Outcome outcome = Outcome::missingCode;
        QString code;  // outcome == code
        QString error; // outcome == error: the OAuth error code
    };
    // The redirect's query values. The state is compared first (in constant time), so nothing of
    // a redirect that belongs to another attempt is trusted; then Google's error; then the code.
    CallbackCheck checkCallback(const QVariantMap& values) const;

    // The ID token of a token response's fields (Qt's extra tokens), when it is a string.
    static std::optional<QString> idTokenFrom(const QVariantMap& tokenFields);

private:
    QByteArray m_codeVerifier;
    QByteArray m_state;
};

} // namespace velmor::platform
