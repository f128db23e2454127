#include "backend/AuthError.h"

#include <gtest/gtest.h>

using velmor::AuthError;
using Kind = AuthError::Kind;

TEST(AuthError, DescriptionsAreTheFixedTextsOrTheCarriedMessage)
{
    struct Case {
        Kind kind;
        const char16_t* text;
    };
    const Case cases[] = {
        {Kind::networkError, u"A network error occurred."},
        {Kind::serverError, u"A server error occurred."},
        {Kind::badRequest, u"The request was invalid."},
        {Kind::other, u"The operation couldn\u2019t be completed."},
        {Kind::notFound, u"The requested resource was not found."},
        {Kind::forbidden, u"You don\u2019t have permission to perform this action."},
        {Kind::conflict, u"The resource is in a conflicting state."},
        {Kind::gone, u"The resource is no longer available."},
        {Kind::invalidCredentials, u"Invalid credentials."},
        {Kind::userExists, u"This user already exists."},
        {Kind::unverifiedEmail, u"Please verify your email before continuing."},
        {Kind::unknown, u"An unknown error occurred."},
        {Kind::encodingFailed, u"Failed to encode the request."},
        {Kind::tooManyRequests, u"Too many requests. Please try again later."},
        {Kind::connectionTimeout, u"The connection timed out."},
        {Kind::networkUnavailable, u"The network appears to be unavailable."},
        {Kind::serverUnreachable, u"The server could not be reached."},
        {Kind::cancelled, u"The operation was cancelled."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(AuthError::kindName(c.kind).toStdString());
        const QString text = QString::fromUtf16(c.text);
        // An empty message falls back to the default text.
        EXPECT_EQ(AuthError(c.kind).errorDescription(), text);
        const AuthError withMessage(c.kind, QStringLiteral("from the service"));
        if (AuthError::carriesMessage(c.kind))
            EXPECT_EQ(withMessage.errorDescription(), QStringLiteral("from the service"));
        else
            EXPECT_EQ(withMessage.errorDescription(), text) << "a case without payload drops the message";
    }
}

TEST(AuthError, TypographicApostropheIsKept)
{
    EXPECT_TRUE(AuthError::other({}).errorDescription().contains(QChar(0x2019)));
    EXPECT_TRUE(AuthError::forbidden({}).errorDescription().contains(QChar(0x2019)));
    EXPECT_FALSE(AuthError::other({}).errorDescription().contains(u'\''));
}
