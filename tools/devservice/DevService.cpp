#include "DevService.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QPasswordDigestor>

namespace velmor::devservice {

namespace {

// Enough work to keep stored hashes honest, little enough for tests that sign in often.
constexpr int passwordIterations = 20000;

QByteArray hashPassword(const QString& password, const QByteArray& salt)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              passwordIterations, 32);
}

QByteArray hashToken(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

const QString bearerPrefix = QStringLiteral("bearer ");

} // namespace

DevService::DevService(DevServiceConfig config)
    : m_config(std::move(config))
    , m_issuer(m_config.accessTokenLifetime)
{
}

User& DevService::addUser(const QString& username, const QString& email, const std::optional<QString>& password)
{
    auto user = std::make_unique<User>();
    user->id = newUserId();
    user->username = username;
    user->email = email;
    if (password)
        setPassword(*user, *password);
    m_users.push_back(std::move(user));
    return *m_users.back();
}

User* DevService::userById(const QString& id)
{
    for (const auto& user : m_users)
        if (user->id == id)
            return user.get();
    return nullptr;
}

User* DevService::userByUsername(const QString& username)
{
    for (const auto& user : m_users)
        if (user->username.compare(username, Qt::CaseInsensitive) == 0)
            return user.get();
    return nullptr;
}

User* DevService::userByEmail(const QString& email)
{
    for (const auto& user : m_users)
        if (user->email.compare(email, Qt::CaseInsensitive) == 0)
            return user.get();
    return nullptr;
}

User* DevService::userByGoogleId(const QString& googleId)
{
    for (const auto& user : m_users)
        if (!user->googleId.isEmpty() && user->googleId == googleId)
            return user.get();
    return nullptr;
}

User* DevService::userByLogin(const QString& usernameOrEmail)
{
    const QString key = usernameOrEmail.trimmed();
    if (User* user = userByUsername(key))
        return user;
    return userByEmail(key);
}

bool DevService::checkPassword(const User& user, const QString& password) const
{
    if (user.passwordHash.isEmpty())
        return false;
    return constantTimeEquals(hashPassword(password, user.passwordSalt), user.passwordHash);
}

void DevService::setPassword(User& user, const QString& password)
{
    user.passwordSalt = QByteArray::fromHex(randomHex(16).toLatin1());
    user.passwordHash = hashPassword(password, user.passwordSalt);
}

TokenPair DevService::startSession(const User& user)
{
    Session session;
    session.id = randomHex(12);
    session.userId = user.id;
    const QString refreshToken = randomUrlSafe(32);
    session.refreshHash = hashToken(refreshToken);
    session.refreshExpiresAt = now() + m_config.refreshTokenLifetime;
    m_refreshTokens.insert(session.refreshHash, session.id);
    m_sessions.insert(session.id, session);
    return {m_issuer.issue(user.id, session.id), refreshToken, user.id};
}

std::optional<TokenPair> DevService::refresh(const QString& refreshToken)
{
    const QByteArray hash = hashToken(refreshToken);
    const auto known = m_refreshTokens.constFind(hash);
    if (known == m_refreshTokens.constEnd())
        return std::nullopt;
    auto session = m_sessions.find(*known);
    if (session == m_sessions.end() || session->revoked)
        return std::nullopt;
    if (session->refreshHash != hash) {
        session->revoked = true;
        session->revokeCode = QStringLiteral("REFRESH_TOKEN_REUSED");
        session->revokeMessage = QStringLiteral("This session was ended for safety. Please sign in again.");
        return std::nullopt;
    }
    const User* user = userById(session->userId);
    if (session->refreshExpiresAt <= now() || !user || !user->isActive)
        return std::nullopt;
    const QString nextRefreshToken = randomUrlSafe(32);
    session->refreshHash = hashToken(nextRefreshToken);
    session->refreshExpiresAt = now() + m_config.refreshTokenLifetime;
    m_refreshTokens.insert(session->refreshHash, session->id);
    return TokenPair{m_issuer.issue(user->id, session->id), nextRefreshToken, user->id};
}

std::variant<Authorized, AuthFailure> DevService::authorize(const QByteArray& authorizationHeader)
{
    const QString header = QString::fromUtf8(authorizationHeader).trimmed();
    if (!header.startsWith(bearerPrefix, Qt::CaseInsensitive))
        return AuthFailure{false, {}, QStringLiteral("Not authenticated")};
    return authorizeToken(header.mid(bearerPrefix.size()).trimmed());
}

std::variant<Authorized, AuthFailure> DevService::authorizeToken(const QString& accessToken)
{
    if (accessToken.isEmpty())
        return AuthFailure{false, {}, QStringLiteral("Not authenticated")};
    const TokenIssuer::Check check = m_issuer.verify(accessToken);
    switch (check.verdict) {
    case TokenIssuer::Verdict::Malformed:
        return AuthFailure{false, {}, QStringLiteral("Could not validate credentials")};
    case TokenIssuer::Verdict::Expired:
        return AuthFailure{false, {}, QStringLiteral("Token has expired")};
    case TokenIssuer::Verdict::Valid:
        break;
    }
    const auto session = m_sessions.constFind(check.sessionId);
    User* user = userById(check.subject);
    if (session == m_sessions.constEnd() || !user || session->userId != user->id)
        return AuthFailure{false, {}, QStringLiteral("Could not validate credentials")};
    if (session->revoked)
        return AuthFailure{true, session->revokeCode, session->revokeMessage};
    return Authorized{user, session->id};
}

bool DevService::sessionActive(const QString& sessionId) const
{
    const auto session = m_sessions.constFind(sessionId);
    if (session == m_sessions.constEnd() || session->revoked)
        return false;
    for (const auto& user : m_users)
        if (user->id == session->userId)
            return user->isActive;
    return false;
}

void DevService::revokeSessions(const QString& userId, const QString& code, const QString& message,
                                const QString& keepSessionId)
{
    for (Session& session : m_sessions) {
        if (session.userId != userId || session.id == keepSessionId || session.revoked)
            continue;
        session.revoked = true;
        session.revokeCode = code;
        session.revokeMessage = message;
    }
}

QString DevService::createApiKey(User& user)
{
    // Only a hash is kept: the key is shown once, to the caller that asked for it.
    const QString key = QStringLiteral("vk_") + randomHex(24);
    user.apiKeyHashes.append(hashToken(key));
    return key;
}

QString DevService::newUserId() const
{
    for (;;) {
        const QString id = randomHex(12);
        bool taken = false;
        for (const auto& user : m_users)
            taken = taken || user->id == id;
        if (!taken)
            return id;
    }
}

} // namespace velmor::devservice
