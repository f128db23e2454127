#include "AccountRoutes.h"

#include "AuthGuard.h"
#include "Json.h"

#include <QJsonObject>
#include <QRegularExpression>

namespace velmor::devservice {

namespace {

// The identity behind the accepted test ID token.
const QString googleTestSubject = QStringLiteral("google-test-subject");
const QString googleTestEmail = QStringLiteral("google.tester@velmor.local");

constexpr int minimumPasswordLength = 8;

// Profile fields a user may change; "last_name" is answered under "family_name" as well.
const QStringList editableProfileKeys{
    QStringLiteral("full_name"), QStringLiteral("first_name"), QStringLiteral("last_name"),
    QStringLiteral("avatar_url"), QStringLiteral("bio"), QStringLiteral("phone_number"),
    QStringLiteral("country"), QStringLiteral("time_zone"), QStringLiteral("language"),
};
const QStringList localeKeys{QStringLiteral("language"), QStringLiteral("country"), QStringLiteral("time_zone")};

bool isValidUsername(const QString& username)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{3,32}$"));
    return pattern.match(username).hasMatch();
}

bool isValidEmail(const QString& email)
{
    static const QRegularExpression pattern(QStringLiteral("^\\S+@\\S+\\.\\S+$"));
    return pattern.match(email).hasMatch();
}

QJsonObject userJson(const User& user)
{
    QJsonObject profile;
    for (auto it = user.profile.cbegin(); it != user.profile.cend(); ++it)
        profile.insert(it.key(), it.value());
    if (user.profile.contains(QStringLiteral("last_name")))
        profile.insert(QStringLiteral("family_name"), user.profile.value(QStringLiteral("last_name")));

    QJsonObject json{
        {QStringLiteral("user_id"), user.id},
        {QStringLiteral("username"), user.username},
        {QStringLiteral("email"), user.email},
        {QStringLiteral("is_active"), user.isActive},
        {QStringLiteral("is_verified"), user.isVerified},
        {QStringLiteral("role"), user.role},
        {QStringLiteral("profile"), profile},
    };
    if (!user.googleId.isEmpty())
        json.insert(QStringLiteral("google_id"), user.googleId);
    return json;
}

QHttpServerResponse sessionResponse(const TokenPair& tokens, Status status = Status::Ok)
{
    return jsonResponse({
        {QStringLiteral("access_token"), tokens.accessToken},
        {QStringLiteral("refresh_token"), tokens.refreshToken},
        {QStringLiteral("token_type"), QStringLiteral("bearer")},
        {QStringLiteral("user_id"), tokens.userId},
    }, status);
}

QHttpServerResponse messageResponse(const QString& message)
{
    return jsonResponse({{QStringLiteral("message"), message}});
}

QHttpServerResponse invalidInput(const QString& detail)
{
    return errorResponse(Status::UnprocessableEntity, detail);
}

QString passwordTooShort()
{
    return QStringLiteral("Password must be at least %1 characters long.").arg(minimumPasswordLength);
}

// Reads the optional locale texts of a sign-up; they seed the new account's profile.
QMap<QString, QString> readLocale(JsonBody& body)
{
    QMap<QString, QString> profile;
    for (const QString& key : localeKeys)
        if (const auto value = body.tidied(key))
            profile.insert(key, *value);
    return profile;
}

} // namespace

AccountRoutes::AccountRoutes(DevService& service)
    : m_service(service)
{
}

void AccountRoutes::install(RouteTable& routes)
{
    using Method = QHttpServerRequest::Method;
    const auto open = [this](auto member) {
        return [this, member](const QHttpServerRequest& request) { return (this->*member)(request); };
    };
    routes.add(QStringLiteral("/auth/register"), Method::Post, open(&AccountRoutes::registerUser));
    routes.add(QStringLiteral("/auth/login"), Method::Post, open(&AccountRoutes::login));
    routes.add(QStringLiteral("/auth/login/google"), Method::Post, open(&AccountRoutes::loginWithGoogle));
    routes.add(QStringLiteral("/auth/refresh"), Method::Post, open(&AccountRoutes::refresh));
    routes.add(QStringLiteral("/auth/forgot-password"), Method::Post, open(&AccountRoutes::forgotPassword));

    routes.add(QStringLiteral("/auth/me"), Method::Get, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request, [](User& user, const QString&) { return jsonResponse(userJson(user)); });
    });
    routes.add(QStringLiteral("/auth/me/profile"), Method::Put, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request,
                        [this, &request](User& user, const QString&) { return updateProfile(user, request); });
    });
    routes.add(QStringLiteral("/auth/resend-verification"), Method::Post, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request, [this](User& user, const QString&) { return resendVerification(user); });
    });
    routes.add(QStringLiteral("/auth/change-password"), Method::Post, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request, [this, &request](User& user, const QString& sessionId) {
            return changePassword(user, sessionId, request);
        });
    });
    routes.add(QStringLiteral("/auth/deactivate"), Method::Post, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request, [this](User& user, const QString&) { return deactivate(user); });
    });
}

QHttpServerResponse AccountRoutes::registerUser(const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString username = body.required(QStringLiteral("username")).trimmed();
    const QString email = body.required(QStringLiteral("email")).trimmed();
    const QString password = body.required(QStringLiteral("password"));
    QMap<QString, QString> profile = readLocale(body);
    body.optional(QStringLiteral("invitation_code")); // accepted; this stand-in needs no invitation
    if (!body.ok())
        return invalidInput(body.error());
    if (!isValidUsername(username))
        return invalidInput(QStringLiteral("Username must be 3 to 32 letters, digits, '.', '_' or '-'."));
    if (!isValidEmail(email))
        return invalidInput(QStringLiteral("Email address is not valid."));
    if (password.size() < minimumPasswordLength)
        return invalidInput(passwordTooShort());
    if (m_service.userByUsername(username))
        return errorResponse(Status::Conflict, QStringLiteral("This username is already taken."));
    if (m_service.userByEmail(email))
        return errorResponse(Status::Conflict, QStringLiteral("An account with this email already exists."));

    User& user = m_service.addUser(username, email, password);
    profile.insert(QStringLiteral("signup_source"), QStringLiteral("email"));
    user.profile = profile;
    return sessionResponse(m_service.startSession(user), Status::Created);
}

QHttpServerResponse AccountRoutes::login(const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString usernameOrEmail = body.required(QStringLiteral("username_or_email"));
    const QString password = body.required(QStringLiteral("password"));
    readLocale(body); // checked for kind only: a sign-in does not change the profile
    if (!body.ok())
        return invalidInput(body.error());

    User* user = m_service.userByLogin(usernameOrEmail);
    if (!user || !m_service.checkPassword(*user, password))
        return errorResponse(Status::Unauthorized, QStringLiteral("Incorrect username or password."));
    if (!user->isActive)
        return errorResponse(Status::Forbidden, QStringLiteral("This account has been deactivated."));
    return sessionResponse(m_service.startSession(*user));
}

QHttpServerResponse AccountRoutes::loginWithGoogle(const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString idToken = body.required(QStringLiteral("id_token"));
    const std::optional<QString> username = body.tidied(QStringLiteral("username"));
    QMap<QString, QString> profile = readLocale(body);
    const std::optional<QString> source = body.tidied(QStringLiteral("source"));
    body.optional(QStringLiteral("invitation_code"));
    if (!body.ok())
        return invalidInput(body.error());

    // Real Google ID tokens are never checked here: only the one test token given at start-up
    // is accepted, and it always stands for the same test identity.
    const QString accepted = m_service.config().googleTestIdToken;
    if (accepted.isEmpty() || !constantTimeEquals(idToken.toUtf8(), accepted.toUtf8()))
        return errorResponse(Status::Unauthorized, QStringLiteral("Invalid Google ID token."));

    User* user = m_service.userByGoogleId(googleTestSubject);
    if (!user) {
        user = m_service.userByEmail(googleTestEmail);
        if (user)
            user->googleId = googleTestSubject;
    }
    if (!user) {
        const QString wanted = username && isValidUsername(*username) ? *username : googleTestEmail.section(u'@', 0, 0);
        user = &m_service.addUser(freeUsername(wanted), googleTestEmail, std::nullopt);
        user->googleId = googleTestSubject;
        user->isVerified = true;
        profile.insert(QStringLiteral("signup_source"), source.value_or(QStringLiteral("google")));
        user->profile = profile;
    }
    if (!user->isActive)
        return errorResponse(Status::Forbidden, QStringLiteral("This account has been deactivated."));
    return sessionResponse(m_service.startSession(*user));
}

QHttpServerResponse AccountRoutes::refresh(const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString refreshToken = body.required(QStringLiteral("refresh_token"));
    if (!body.ok())
        return invalidInput(body.error());
    const std::optional<TokenPair> tokens = m_service.refresh(refreshToken.trimmed());
    if (!tokens)
        return errorResponse(Status::Unauthorized, QStringLiteral("Invalid or expired refresh token."));
    return sessionResponse(*tokens);
}

QHttpServerResponse AccountRoutes::forgotPassword(const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString email = body.required(QStringLiteral("email")).trimmed();
    if (!body.ok())
        return invalidInput(body.error());
    if (!isValidEmail(email))
        return invalidInput(QStringLiteral("Email address is not valid."));
    // The same answer whether or not an account exists, so the path reveals no addresses.
    // No mail is sent by this stand-in.
    return messageResponse(QStringLiteral("If an account exists for this email, a reset link has been sent."));
}

QHttpServerResponse AccountRoutes::updateProfile(User& user, const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    QMap<QString, QString> profile = user.profile;
    for (const QString& key : editableProfileKeys) {
        const std::optional<QString> text = body.optional(key);
        if (!text)
            continue; // missing or null: left as it is
        if (text->trimmed().isEmpty())
            profile.remove(key);
        else
            profile.insert(key, text->trimmed());
    }
    if (!body.ok())
        return invalidInput(body.error());
    user.profile = profile;
    return jsonResponse(userJson(user));
}

QHttpServerResponse AccountRoutes::resendVerification(User& user)
{
    if (user.isVerified)
        return errorResponse(Status::BadRequest, QStringLiteral("Email address is already verified."));
    // No mail is sent by this stand-in.
    return messageResponse(QStringLiteral("Verification email sent."));
}

QHttpServerResponse AccountRoutes::changePassword(User& user, const QString& sessionId, const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString oldPassword = body.required(QStringLiteral("old_password"));
    const QString newPassword = body.required(QStringLiteral("new_password"));
    if (!body.ok())
        return invalidInput(body.error());
    // A wrong current password is 400, not 401: a 401 would make the client refresh its session.
    if (!m_service.checkPassword(user, oldPassword))
        return errorResponse(Status::BadRequest, QStringLiteral("Current password is incorrect."));
    if (newPassword.size() < minimumPasswordLength)
        return invalidInput(passwordTooShort());
    if (newPassword == oldPassword)
        return errorResponse(Status::BadRequest, QStringLiteral("The new password must differ from the current one."));

    m_service.setPassword(user, newPassword);
    // The session that changed the password stays signed in; every other one must sign in again.
    m_service.revokeSessions(user.id, QStringLiteral("PASSWORD_CHANGED"),
                             QStringLiteral("Your password was changed. Please sign in again."), sessionId);
    return messageResponse(QStringLiteral("Password changed."));
}

QHttpServerResponse AccountRoutes::deactivate(User& user)
{
    user.isActive = false;
    m_service.revokeSessions(user.id, QStringLiteral("ACCOUNT_DEACTIVATED"),
                             QStringLiteral("This account has been deactivated."));
    return messageResponse(QStringLiteral("Account deactivated."));
}

QString AccountRoutes::freeUsername(const QString& wanted) const
{
    QString base = wanted;
    base.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    if (base.size() < 3)
        base = QStringLiteral("user_") + base;
    base.truncate(28);
    QString candidate = base;
    for (int n = 2; m_service.userByUsername(candidate); ++n)
        candidate = base + QString::number(n);
    return candidate;
}

} // namespace velmor::devservice
