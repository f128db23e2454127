#pragma once

#include <QByteArray>
#include <QString>

namespace velmor::devservice {

// Signs and checks the JWT-shaped access tokens. The signing key is random per process, so a
// restarted service no longer accepts the tokens of the previous run (clients refresh, then fail
// the refresh and sign in again, which is what a real key rotation looks like to them).
class TokenIssuer {
public:
    explicit TokenIssuer(qint64 lifetimeSeconds);

    enum class Verdict { Valid, Malformed, Expired };

    struct Check {
        Verdict verdict = Verdict::Malformed;
        QString subject;   // "sub": the user ID
        QString sessionId; // "sid": the sign-in the token belongs to
    };

    // header.payload.signature with "sub", "sid", "iat", "exp" and a random "jti".
    QString issue(const QString& userId, const QString& sessionId) const;
    Check verify(const QString& token) const;

    qint64 lifetimeSeconds() const { return m_lifetime; }

private:
    QByteArray sign(const QByteArray& signingInput) const;

    QByteArray m_key;
    qint64 m_lifetime;
};

// Random bytes from the system generator, as lower-case hex.
QString randomHex(int byteCount);
// Random bytes from the system generator, as unpadded base64url.
QString randomUrlSafe(int byteCount);
// Equality that takes the same time wherever the first difference lies.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

} // namespace velmor::devservice
