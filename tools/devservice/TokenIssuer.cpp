#include "TokenIssuer.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <cmath>
#include <optional>

namespace velmor::devservice {

namespace {

constexpr auto base64url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray randomBytes(int count)
{
    QList<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), count);
}

std::optional<QByteArray> decodePiece(const QByteArray& piece)
{
    auto result = QByteArray::fromBase64Encoding(piece, base64url | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return *result;
}

double nowSeconds()
{
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

} // namespace

QString randomHex(int byteCount)
{
    return QString::fromLatin1(randomBytes(byteCount).toHex());
}

QString randomUrlSafe(int byteCount)
{
    return QString::fromLatin1(randomBytes(byteCount).toBase64(base64url));
}

bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

TokenIssuer::TokenIssuer(qint64 lifetimeSeconds)
    : m_key(randomBytes(32))
    , m_lifetime(lifetimeSeconds)
{
}

QString TokenIssuer::issue(const QString& userId, const QString& sessionId) const
{
    const double now = nowSeconds();
    // "exp" is rounded up so that a token is good for at least its whole lifetime, even a
    // lifetime of one second.
    const QJsonObject header{{QStringLiteral("alg"), QStringLiteral("HS256")}, {QStringLiteral("typ"), QStringLiteral("JWT")}};
    const QJsonObject payload{
        {QStringLiteral("sub"), userId},
        {QStringLiteral("sid"), sessionId},
        {QStringLiteral("iat"), static_cast<qint64>(std::floor(now))},
        {QStringLiteral("exp"), static_cast<qint64>(std::ceil(now)) + m_lifetime},
        {QStringLiteral("jti"), randomHex(16)},
        {QStringLiteral("type"), QStringLiteral("access")},
    };
    const QByteArray signingInput = QJsonDocument(header).toJson(QJsonDocument::Compact).toBase64(base64url) + '.'
        + QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(base64url);
    return QString::fromLatin1(signingInput + '.' + sign(signingInput).toBase64(base64url));
}

TokenIssuer::Check TokenIssuer::verify(const QString& token) const
{
    Check check;
    const QByteArray bytes = token.toLatin1();
    if (QString::fromLatin1(bytes) != token)
        return check;
    const QList<QByteArray> pieces = bytes.split('.');
    if (pieces.size() != 3)
        return check;
    const std::optional<QByteArray> signature = decodePiece(pieces[2]);
    // The header's "alg" is never consulted: every token is checked as HS256 with our key.
    if (!signature || !constantTimeEquals(*signature, sign(pieces[0] + '.' + pieces[1])))
        return check;
    const std::optional<QByteArray> payloadBytes = decodePiece(pieces[1]);
    if (!payloadBytes)
        return check;
    const QJsonObject payload = QJsonDocument::fromJson(*payloadBytes).object();
    const QJsonValue exp = payload.value(QStringLiteral("exp"));
    const QJsonValue sub = payload.value(QStringLiteral("sub"));
    const QJsonValue sid = payload.value(QStringLiteral("sid"));
    if (!exp.isDouble() || !sub.isString() || !sid.isString()
        || payload.value(QStringLiteral("type")).toString() != QLatin1String("access"))
        return check;
    check.subject = sub.toString();
    check.sessionId = sid.toString();
    check.verdict = nowSeconds() >= exp.toDouble() ? Verdict::Expired : Verdict::Valid;
    return check;
}

QByteArray TokenIssuer::sign(const QByteArray& signingInput) const
{
    return QMessageAuthenticationCode::hash(signingInput, m_key, QCryptographicHash::Sha256);
}

} // namespace velmor::devservice
