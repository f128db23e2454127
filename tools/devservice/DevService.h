#pragma once

#include "ConversationStore.h"
#include "TokenIssuer.h"

#include <QByteArray>
#include <QHash>
#include <QMap>
#include <QString>
#include <optional>
#include <memory>
#include <variant>
#include <vector>

namespace velmor::devservice {

struct DevServiceConfig {
    qint64 accessTokenLifetime = 3600;
    qint64 refreshTokenLifetime = 30 * 24 * 3600;
    // The one Google ID token this stand-in accepts; empty: Google sign-in is refused.
    QString googleTestIdToken;
    // Pace of the scripted replies on the task socket: the pause between two streamed chunks
    // (0: as fast as the event loop turns) and the length of a chunk in UTF-16 code units.
    int replyChunkMs = 30;
    int replyChunkChars = 24;
    // The pause between two work steps of a reply that runs as a task ("/task …"); the thread stays
    // "intask" for four of them before the text streams.
    int taskStepMs = 2500;
};

struct User {
    QString id; // 24 lower-case hex digits
    QString username;
    QString email;
    QByteArray passwordSalt;
    QByteArray passwordHash; // empty for accounts made through Google sign-in
    bool isActive = true;
    bool isVerified = false;
    QString role = QStringLiteral("free");
    QString googleId;
    // Wire keys of the profile ("full_name", "last_name", …) to their texts.
    QMap<QString, QString> profile;
    QList<QByteArray> apiKeyHashes;
};

struct TokenPair {
    QString accessToken;
    QString refreshToken;
    QString userId;
};

// Why an authorised request was refused.
struct AuthFailure {
    // A relogin failure tells the client to sign in again; any other one lets it refresh first.
    bool relogin = false;
    QString code;    // relogin only
    QString message; // the detail text, or the relogin message
};

struct Authorized {
    User* user = nullptr;
    QString sessionId;
};

// The state of the stand-in service: accounts, sign-in sessions and their tokens, in memory.
// A session is one sign-in; its refresh token rotates on every refresh, its access tokens carry
// its ID so that revoking the session turns them away with a request to sign in again.
class DevService {
public:
    explicit DevService(DevServiceConfig config);

    const DevServiceConfig& config() const { return m_config; }

    User& addUser(const QString& username, const QString& email, const std::optional<QString>& password);
    User* userById(const QString& id);
    User* userByUsername(const QString& username);
    User* userByEmail(const QString& email);
    User* userByGoogleId(const QString& googleId);
    // Sign-in accepts either the user name or the e-mail address, both without regard to case.
    User* userByLogin(const QString& usernameOrEmail);

    bool checkPassword(const User& user, const QString& password) const;
    void setPassword(User& user, const QString& password);

    TokenPair startSession(const User& user);
    // Trades a refresh token for a new pair. The old refresh token stops working; presenting a
    // retired one again revokes its whole session (it was either stolen or replayed).
    std::optional<TokenPair> refresh(const QString& refreshToken);
    // Checks the value of an Authorization header.
    std::variant<Authorized, AuthFailure> authorize(const QByteArray& authorizationHeader);
    // Checks a bare access token (the task socket carries it in its URL) by the same rules.
    std::variant<Authorized, AuthFailure> authorizeToken(const QString& accessToken);
    // Whether a sign-in session still stands: not ended, and its user still active.
    bool sessionActive(const QString& sessionId) const;
    // Ends every session of a user but `keepSessionId`; their tokens then ask for a new sign-in.
    void revokeSessions(const QString& userId, const QString& code, const QString& message,
                        const QString& keepSessionId = {});

    QString createApiKey(User& user);

    ConversationStore& conversations() { return m_conversations; }

    // Where clients reach this service, "http://127.0.0.1:PORT": links it hands out point there.
    // Set once the server listens.
    void setPublicBaseUrl(const QString& url) { m_publicBaseUrl = url; }
    const QString& publicBaseUrl() const { return m_publicBaseUrl; }

private:
    struct Session {
        QString id;
        QString userId;
        QByteArray refreshHash; // the current refresh token's hash
        qint64 refreshExpiresAt = 0;
        bool revoked = false;
        QString revokeCode;
        QString revokeMessage;
    };

    QString newUserId() const;

    DevServiceConfig m_config;
    TokenIssuer m_issuer;
    std::vector<std::unique_ptr<User>> m_users;
    QHash<QString, Session> m_sessions;
    // Hash of every refresh token ever issued → its session; only the session's current one works.
    QHash<QByteArray, QString> m_refreshTokens;
    ConversationStore m_conversations;
    QString m_publicBaseUrl;
};

} // namespace velmor::devservice
