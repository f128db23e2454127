#include "backend/JSONDecoding.h"
#include "features/account/data/UserAccountResponseDTOs.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

template<class T>
bool reads(const char* body)
{
    try {
        decodeJson<T>(QByteArray(body));
        return true;
    } catch (const DecodingError&) {
        return false;
    }
}

} // namespace

TEST(UserAccountResponseDTOsTest, StrictReadsTable)
{
    struct Case {
        const char* body;
        bool asSession;
        bool asUser;
        bool asMessage;
    };
    const Case cases[] = {
        // Sessions: four required strings.
        {R"({"access_token":"a","refresh_token":"r","token_type":"bearer","user_id":"u"})", true, false, true},
        {R"({"access_token":"a","refresh_token":"r","token_type":"bearer","user_id":12})", false, false, true},
        {R"({"access_token":"a","refresh_token":"r","user_id":"u"})", false, false, true},
        {R"({"access_token":"a","refresh_token":null,"token_type":"bearer","user_id":"u"})", false, false, true},
        // Users: user_id, is_active and is_verified required; the rest may be missing or null.
        {R"({"user_id":"u","is_active":true,"is_verified":false})", false, true, true},
        {R"({"user_id":"u","is_active":true,"is_verified":false,"profile":null,"role":null})", false, true, true},
        {R"({"user_id":"u","is_active":true,"is_verified":false,"created_at":"2024-01-01T00:00:00Z"})", false, true, true},
        {R"({"user_id":"u","is_verified":false})", false, false, true},
        {R"({"user_id":"u","is_active":true})", false, false, true},
        {R"({"user_id":null,"is_active":true,"is_verified":false})", false, false, true},
        {R"({"user_id":"u","is_active":1,"is_verified":false})", false, false, true},
        {R"({"user_id":"u","is_active":"true","is_verified":false})", false, false, true},
        {R"({"user_id":"u","is_active":true,"is_verified":false,"email":7})", false, false, true},
        {R"({"user_id":"u","is_active":true,"is_verified":false,"profile":[]})", false, false, true},
        {R"({"user_id":"u","is_active":true,"is_verified":false,"profile":{"bio":false}})", false, false, true},
        // Messages: any object whose "message" is a string, null or missing.
        {R"({})", false, false, true},
        {R"({"message":null})", false, false, true},
        {R"({"message":"ok"})", false, false, true},
        {R"({"message":1})", false, false, false},
        {R"([])", false, false, false},
        {R"("ok")", false, false, false},
        {"", false, false, false},
        {"null", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(reads<AuthSessionDTO>(c.body), c.asSession) << "session: " << c.body;
        EXPECT_EQ(reads<UserPublicDTO>(c.body), c.asUser) << "user: " << c.body;
        EXPECT_EQ(reads<MessageResponseDTO>(c.body), c.asMessage) << "message: " << c.body;
    }
}

TEST(UserAccountResponseDTOsTest, UserRecordKeepsValuesAsSent)
{
    const auto user = decodeJson<UserPublicDTO>(QByteArray(R"({
        "user_id":" 65a1b2c3d4e5f60718293a4b ","username":"  ","is_active":true,"is_verified":true,
        "role":"Admin\n","google_id":"g","profile":{"family_name":"","last_name":"Li","signup_source":"ios"}})"));
    EXPECT_EQ(user.userID, QStringLiteral(" 65a1b2c3d4e5f60718293a4b "));
    EXPECT_EQ(user.username, QStringLiteral("  "));
    EXPECT_EQ(user.role, QStringLiteral("Admin\n"));
    EXPECT_EQ(user.googleID, QStringLiteral("g"));
    EXPECT_EQ(user.appleID, std::nullopt);
    ASSERT_TRUE(user.profile);
    EXPECT_EQ(user.profile->familyName, QString());
    EXPECT_EQ(user.profile->lastName, QStringLiteral("Li"));
    EXPECT_EQ(user.profile->signupSource, QStringLiteral("ios"));
}

TEST(UserAccountResponseDTOsTest, ProfileMissingNullOrEmpty)
{
    const auto missing = decodeJson<UserPublicDTO>(QByteArray(R"({"user_id":"u","is_active":true,"is_verified":true})"));
    const auto null = decodeJson<UserPublicDTO>(
        QByteArray(R"({"user_id":"u","is_active":true,"is_verified":true,"profile":null})"));
    const auto empty = decodeJson<UserPublicDTO>(
        QByteArray(R"({"user_id":"u","is_active":true,"is_verified":true,"profile":{}})"));
    EXPECT_FALSE(missing.profile);
    EXPECT_FALSE(null.profile);
    ASSERT_TRUE(empty.profile);
    EXPECT_FALSE(empty.profile->fullName || empty.profile->familyName || empty.profile->lastName
                 || empty.profile->signupSource);
}

TEST(UserAccountResponseDTOsTest, FailureNamesTheKeyPath)
{
    try {
        decodeJson<UserPublicDTO>(QByteArray(R"({"user_id":"u","is_active":true,"is_verified":true,"profile":{"bio":1}})"));
        FAIL();
    } catch (const DecodingError& error) {
        EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
        EXPECT_EQ(error.path(), QStringLiteral("profile.bio"));
    }
}
