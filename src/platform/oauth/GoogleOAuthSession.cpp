#include "platform/oauth/GoogleOAuthSession.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrl>

namespace velmor::platform {

namespace {

constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray randomToken(qsizetype bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toBase64(base64url);
}

// Compares without an early exit, so the time taken says nothing about where a guess went wrong.
bool equalInConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return difference == 0;
}

QString callbackValue(const QVariantMap& values, const QString& key)
{
    // The reply handler hands over raw query values; a value may still be percent-encoded.
    return QUrl::fromPercentEncoding(values.value(key).toString().toUtf8());
}

} // namespace

GoogleOAuthSession GoogleOAuthSession::create()
{
    // 48 bytes give a 64-character verifier (RFC 7636 asks for 43 to 128); 32 bytes of state.
    return GoogleOAuthSession(randomToken(48), randomToken(32));
}

GoogleOAuthSession::GoogleOAuthSession(QByteArray codeVerifier, QByteArray state)
    : m_codeVerifier(std::move(codeVerifier)), m_state(std::move(state))
{
}

QByteArray GoogleOAuthSession::codeChallengeS256(const QByteArray& codeVerifier)
{
    return QCryptographicHash::hash(codeVerifier, QCryptographicHash::Sha256).toBase64(base64url);
}

void GoogleOAuthSession::addAuthorizationParameters(QMultiMap<QString, QVariant>& parameters) const
{
    parameters.remove(QStringLiteral("code_challenge"));
    parameters.remove(QStringLiteral("code_challenge_method"));
    parameters.remove(QStringLiteral("state"));
    parameters.insert(QStringLiteral("code_challenge"), QString::fromLatin1(codeChallengeS256(m_codeVerifier)));
    parameters.insert(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
    parameters.insert(QStringLiteral("state"), QString::fromLatin1(m_state));
}

void GoogleOAuthSession::addTokenParameters(QMultiMap<QString, QVariant>& parameters) const
{
    parameters.remove(QStringLiteral("code_verifier"));
    parameters.insert(QStringLiteral("code_verifier"), QString::fromLatin1(m_codeVerifier));
    // Google's codes contain "/"; sent still encoded, the form encoding would encode the "%" again
    // and the exchange would fail.
    const auto code = parameters.constFind(QStringLiteral("code"));
    if (code != parameters.cend() && code.value().toString().contains(QLatin1Char('%'))) {
        const QString decoded = QUrl::fromPercentEncoding(code.value().toString().toUtf8());
        parameters.remove(QStringLiteral("code"));
        parameters.insert(QStringLiteral("code"), decoded);
    }
}

GoogleOAuthSession::CallbackCheck GoogleOAuthSession::checkCallback(const QVariantMap& values) const
{
    CallbackCheck check;
    const QString state = callbackValue(values, QStringLiteral("state"));
    if (!equalInConstantTime(state.toUtf8(), m_state)) {
        check.outcome = CallbackCheck::Outcome::stateMismatch;
        return check;
    }
    const QString error = callbackValue(values, QStringLiteral("error"));
    if (!error.isEmpty()) {
        check.outcome = CallbackCheck::Outcome::error;
        check.error = error;
        return check;
    }
    const QString code = callbackValue(values, QStringLiteral("code"));
    if (code.isEmpty()) {
        check.outcome = CallbackCheck::Outcome::missingCode;
        return check;
    }
    check.outcome = CallbackCheck::Outcome::code;
    check.code = code;
    return check;
}

std::optional<QString> GoogleOAuthSession::idTokenFrom(const QVariantMap& tokenFields)
{
    const QVariant value = tokenFields.value(QStringLiteral("id_token"));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace velmor::platform
