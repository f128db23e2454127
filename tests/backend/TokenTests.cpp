#include "backend/Token.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using velmor::Token;

namespace {

TEST(TokenTest, DecodingNeedsAllFourMembersAsStrings)
{
    const Token expected{QStringLiteral("a"), QStringLiteral("r"), QStringLiteral("bearer"), QStringLiteral("u")};
    struct Case {
        const char* json;
        bool decodes;
    };
    const Case cases[] = {
        {R"({"access_token":"a","refresh_token":"r","token_type":"bearer","user_id":"u"})", true},
        {R"({"user_id":"u","token_type":"bearer","refresh_token":"r","access_token":"a","extra":1})", true},
        {R"({"refresh_token":"r","token_type":"bearer","user_id":"u"})", false},
        {R"({"access_token":"a","token_type":"bearer","user_id":"u"})", false},
        {R"({"access_token":"a","refresh_token":"r","user_id":"u"})", false},
        {R"({"access_token":"a","refresh_token":"r","token_type":"bearer"})", false},
        {R"({"access_token":"a","refresh_token":"r","token_type":null,"user_id":"u"})", false},
        {R"({"access_token":"a","refresh_token":"r","token_type":"bearer","user_id":42})", false},
        {R"([{"access_token":"a","refresh_token":"r","token_type":"bearer","user_id":"u"}])", false},
        {R"({"access_token":"a",)", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto token = Token::decode(QByteArray(c.json));
        ASSERT_EQ(token.has_value(), c.decodes);
        if (token)
            EXPECT_EQ(*token, expected);
    }
}

TEST(TokenTest, EncodesExactlyTheFourMembers)
{
    const Token token{QStringLiteral(" a "), QStringLiteral("r\"x"), QStringLiteral("Bearer"), QStringLiteral("用户")};
    const QByteArray json = token.encode();
    EXPECT_FALSE(json.contains('\n'));
    const QJsonObject expected{{"access_token", " a "}, {"refresh_token", "r\"x"}, {"token_type", "Bearer"}, {"user_id", "用户"}};
    EXPECT_EQ(QJsonDocument::fromJson(json).object(), expected);
    EXPECT_EQ(Token::decode(json), token);
}

} // namespace
