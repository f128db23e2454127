// The pure translations from statuses, error bodies and transport failures into AuthError.
#include "backend/APIAsyncClient.h"
#include "backend/AuthenticationInvalidation.h"

#include <gtest/gtest.h>

using velmor::APIAsyncClient;
using velmor::AuthError;
using velmor::ReloginSignal;
using Kind = AuthError::Kind;

namespace {

std::optional<QByteArray> bytes(const char* text)
{
    return QByteArray(text);
}

} // namespace

TEST(ExtractServerErrorMessage, FollowsTheBodyRules)
{
    struct Case {
        const char* name;
        std::optional<QByteArray> body;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"no body", std::nullopt, std::nullopt},
        {"empty body is the empty text", bytes(""), QString()},
        {"not JSON: the body text", bytes("<html>Bad gateway</html>"), QStringLiteral("<html>Bad gateway</html>")},
        {"top-level fragment is not accepted", bytes("\"just text\""), QStringLiteral("\"just text\"")},
        {"array: the body text", bytes("[1,2]"), QStringLiteral("[1,2]")},
        {"object without detail", bytes("{\"error\":\"x\"}"), QStringLiteral("{\"error\":\"x\"}")},
        {"detail text", bytes("{\"detail\":\"Thread not found\"}"), QStringLiteral("Thread not found")},
        {"empty detail text", bytes("{\"detail\":\"\"}"), QString()},
        {"detail message", bytes("{\"detail\":{\"message\":\"m\",\"code\":\"C\"}}"), QStringLiteral("m")},
        {"detail code only", bytes("{\"detail\":{\"code\":\"C\"}}"), QStringLiteral("C")},
        {"detail message not text, code text", bytes("{\"detail\":{\"message\":5,\"code\":\"C\"}}"), QStringLiteral("C")},
        {"detail code number", bytes("{\"detail\":{\"code\":42}}"), std::nullopt},
        {"detail empty object", bytes("{\"detail\":{}}"), std::nullopt},
        {"detail number", bytes("{\"detail\":3}"), QStringLiteral("{\"detail\":3}")},
        {"detail null", bytes("{\"detail\":null}"), QStringLiteral("{\"detail\":null}")},
        {"detail array", bytes("{\"detail\":[{\"loc\":[\"body\"]}]}"), QStringLiteral("{\"detail\":[{\"loc\":[\"body\"]}]}")},
        {"invalid UTF-8 gives nothing", bytes("\xff\xfe oops"), std::nullopt},
        {"cut-off multi-byte character gives nothing", bytes("caf\xc3"), std::nullopt},
        {"valid multi-byte text", bytes("caf\xc3\xa9"), QStringLiteral("caf\u00e9")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(APIAsyncClient::extractServerErrorMessage(c.body), c.expected);
    }
}

TEST(MapHTTPStatus, MapsEveryStatusToItsCase)
{
    struct Case {
        int status;
        std::optional<QByteArray> body;
        AuthError expected;
    };
    const QByteArray text = "{\"detail\":\"said the server\"}";
    const QString said = QStringLiteral("said the server");
    const Case cases[] = {
        {400, text, AuthError::badRequest(said)},
        {401, text, AuthError::invalidCredentials()},
        {403, text, AuthError::forbidden(said)},
        {404, text, AuthError::notFound(said)},
        {408, text, AuthError::connectionTimeout()},
        {409, text, AuthError::conflict(said)},
        {410, text, AuthError::gone(said)},
        {422, text, AuthError::badRequest(said)},
        {429, text, AuthError::tooManyRequests()},
        {500, text, AuthError::serverError(said)},
        {503, text, AuthError::serverError(said)},
        {599, text, AuthError::serverError(said)},
        {302, text, AuthError::other(said)},
        {402, text, AuthError::other(said)},
        {418, text, AuthError::other(said)},
        {600, text, AuthError::other(said)},
        // No message from the body: the reason phrase.
        {500, std::nullopt, AuthError::serverError(QStringLiteral("Internal Server Error"))},
        {400, bytes("{\"detail\":{}}"), AuthError::badRequest(QStringLiteral("Bad Request"))},
        {400, bytes("{\"detail\":{\"code\":7}}"), AuthError::badRequest(QStringLiteral("Bad Request"))},
        {418, std::nullopt, AuthError::other(QStringLiteral("I'm a teapot"))},
        {404, bytes("\xff"), AuthError::notFound(QStringLiteral("Not Found"))},
        // Plain cases whatever the body.
        {401, bytes("{\"detail\":{\"relogin\":true}}"), AuthError::invalidCredentials()},
        {429, std::nullopt, AuthError::tooManyRequests()},
        {408, bytes(""), AuthError::connectionTimeout()},
        // Body rules carried through.
        {400, bytes("{\"detail\":{\"code\":\"EMAIL_TAKEN\"}}"), AuthError::badRequest(QStringLiteral("EMAIL_TAKEN"))},
        {400, bytes("{\"detail\":{\"code\":\"C\",\"message\":\"M\"}}"), AuthError::badRequest(QStringLiteral("M"))},
        {400, bytes("{\"other\":1}"), AuthError::badRequest(QStringLiteral("{\"other\":1}"))},
        {422, bytes("{\"detail\":[1]}"), AuthError::badRequest(QStringLiteral("{\"detail\":[1]}"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const AuthError mapped = APIAsyncClient::mapHTTPStatus(c.status, c.body);
        EXPECT_EQ(AuthError::kindName(mapped.kind()), AuthError::kindName(c.expected.kind()));
        EXPECT_EQ(mapped.message(), c.expected.message());
    }
}

TEST(MapHTTPStatus, EmptyBodyKeepsTheEmptyMessageSoTheDefaultTextShows)
{
    const AuthError error = APIAsyncClient::mapHTTPStatus(500, QByteArray());
    EXPECT_EQ(error.kind(), Kind::serverError);
    EXPECT_TRUE(error.message().isEmpty());
    EXPECT_EQ(error.errorDescription(), QStringLiteral("A server error occurred."));
}

TEST(MapHTTPStatus, HugeBodyIsCarriedWhole)
{
    const QByteArray page = "<html>" + QByteArray(200'000, 'x') + "</html>";
    EXPECT_EQ(APIAsyncClient::mapHTTPStatus(502, page).message().size(), page.size());
}

TEST(ParseReloginSignal, OnlyTheJSONValueTrueAsksForALogin)
{
    const QString fallback = velmor::defaultInvalidationMessage();
    struct Case {
        const char* name;
        std::optional<QByteArray> body;
        std::optional<ReloginSignal> expected;
    };
    const Case cases[] = {
        {"no body", std::nullopt, std::nullopt},
        {"not JSON", bytes("nope"), std::nullopt},
        {"no detail", bytes("{}"), std::nullopt},
        {"detail text", bytes("{\"detail\":\"expired\"}"), std::nullopt},
        {"no relogin", bytes("{\"detail\":{\"code\":\"X\"}}"), std::nullopt},
        {"relogin false", bytes("{\"detail\":{\"relogin\":false,\"code\":\"X\"}}"), std::nullopt},
        {"relogin text", bytes("{\"detail\":{\"relogin\":\"true\"}}"), std::nullopt},
        {"relogin number", bytes("{\"detail\":{\"relogin\":1}}"), std::nullopt},
        {"bare", bytes("{\"detail\":{\"relogin\":true}}"),
         ReloginSignal{QStringLiteral("TOKEN_INVALID"), fallback, true}},
        {"code and message", bytes("{\"detail\":{\"relogin\":true,\"code\":\"SESSION_REVOKED\",\"message\":\"Signed out elsewhere\"}}"),
         ReloginSignal{QStringLiteral("SESSION_REVOKED"), QStringLiteral("Signed out elsewhere"), true}},
        {"non-text code and message", bytes("{\"detail\":{\"relogin\":true,\"code\":5,\"message\":null}}"),
         ReloginSignal{QStringLiteral("TOKEN_INVALID"), fallback, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(APIAsyncClient::parseReloginSignal(c.body), c.expected);
    }
}

TEST(MapTransportError, DistinguishesTimeoutLossUnreachableAndCancel)
{
    struct Case {
        QNetworkReply::NetworkError error;
        Kind expected;
    };
    const Case cases[] = {
        {QNetworkReply::TimeoutError, Kind::connectionTimeout},
        {QNetworkReply::RemoteHostClosedError, Kind::networkUnavailable},
        {QNetworkReply::TemporaryNetworkFailureError, Kind::networkUnavailable},
        {QNetworkReply::NetworkSessionFailedError, Kind::networkUnavailable},
        {QNetworkReply::ConnectionRefusedError, Kind::serverUnreachable},
        {QNetworkReply::HostNotFoundError, Kind::serverUnreachable},
        {QNetworkReply::OperationCanceledError, Kind::cancelled},
        {QNetworkReply::SslHandshakeFailedError, Kind::networkError},
        {QNetworkReply::ProtocolFailure, Kind::networkError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.error));
        EXPECT_EQ(APIAsyncClient::mapTransportError(c.error, QStringLiteral("desc")).kind(), c.expected);
    }
    EXPECT_EQ(APIAsyncClient::mapTransportError(QNetworkReply::SslHandshakeFailedError, QStringLiteral("TLS broke")).message(),
              QStringLiteral("TLS broke"));
}

TEST(MapTransportError, CancellationAndOtherFailures)
{
    using velmor::TransportError;
    EXPECT_EQ(APIAsyncClient::mapTransportError(std::make_exception_ptr(velmor::CancelledError())).kind(), Kind::cancelled);
    // Our own time-out aborts the reply; it must never read as the caller's cancellation.
    EXPECT_EQ(APIAsyncClient::mapTransportError(std::make_exception_ptr(TransportError(
                  TransportError::Kind::timedOut, QNetworkReply::OperationCanceledError, QStringLiteral("t"))))
                  .kind(),
              Kind::connectionTimeout);
    const AuthError other = APIAsyncClient::mapTransportError(std::make_exception_ptr(std::runtime_error("disk on fire")));
    EXPECT_EQ(other.kind(), Kind::networkError);
    EXPECT_EQ(other.message(), QStringLiteral("disk on fire"));
}
