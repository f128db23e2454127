#include "features/account/data/UserAccountRequestDTOs.h"
#include "features/account/domain/UserProfile.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

using namespace velmor;

namespace {

QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

} // namespace

TEST(UserAccountRequestDTOsTest, AbsentFieldsAreLeftOut)
{
    struct Case {
        const char* name;
        QJsonObject written;
        QJsonObject expected;
    };
    const Case cases[] = {
        {"registration, minimal",
         RegisterRequestDTO{"ann", "ann@example.com", "pw", {}, {}, {}, {}}.toJson(),
         json(R"({"username":"ann","email":"ann@example.com","password":"pw"})")},
        {"registration, full",
         RegisterRequestDTO{"ann", "a@x", "pw", QStringLiteral("zh"), QStringLiteral("CN"),
                            QStringLiteral("Asia/Shanghai"), QStringLiteral("INV")}
             .toJson(),
         json(R"({"username":"ann","email":"a@x","password":"pw","language":"zh","country":"CN",
                  "time_zone":"Asia/Shanghai","invitation_code":"INV"})")},
        {"login",
         LoginRequestDTO{" ann ", "pw", {}, QStringLiteral("DE"), {}}.toJson(),
         json(R"({"username_or_email":" ann ","password":"pw","country":"DE"})")},
        {"google, token only",
         GoogleLoginRequestDTO{"tok", {}, {}, {}, {}, {}, {}}.toJson(), json(R"({"id_token":"tok"})")},
        {"google, source and user name",
         GoogleLoginRequestDTO{"tok", QStringLiteral("ann"), {}, {}, QStringLiteral("UTC"), QStringLiteral("ios"), {}}
             .toJson(),
         json(R"({"id_token":"tok","username":"ann","time_zone":"UTC","source":"ios"})")},
        {"refresh", RefreshTokenRequestDTO{"r"}.toJson(), json(R"({"refresh_token":"r"})")},
        {"forgot password", ForgotPasswordRequestDTO{"a@x"}.toJson(), json(R"({"email":"a@x"})")},
        {"change password", ChangePasswordRequestDTO{"old", "new"}.toJson(),
         json(R"({"old_password":"old","new_password":"new"})")},
        {"profile update, empty", UserProfileUpdateRequestDTO{}.toJson(), QJsonObject()},
        {"profile update, bio only",
         [] {
             UserProfileUpdateRequestDTO dto;
             dto.bio = QStringLiteral("hi");
             return dto.toJson();
         }(),
         json(R"({"bio":"hi"})")},
        {"profile update, names",
         [] {
             UserProfileUpdateRequestDTO dto;
             dto.lastName = QStringLiteral("Li");
             dto.avatarURL = QStringLiteral("https://x/a.png");
             return dto.toJson();
         }(),
         json(R"({"last_name":"Li","avatar_url":"https://x/a.png"})")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.written, c.expected) << c.name;
}

TEST(UserAccountRequestDTOsTest, UserProfileRoundTripsOnlyPresentFields)
{
    UserProfile profile;
    profile.fullName = QStringLiteral("Ann Li");
    profile.firstName = QStringLiteral("Ann");
    EXPECT_EQ(profile.toJson(), json(R"({"full_name":"Ann Li","first_name":"Ann"})"));
    EXPECT_EQ(UserProfile::fromJson(profile.toJson()), profile);

    EXPECT_EQ(UserProfile::fromJson(QJsonObject()), UserProfile());
    const UserProfile withNull = UserProfile::fromJson(json(R"({"bio":null,"avatar_url":"u"})"));
    EXPECT_EQ(withNull.bio, std::nullopt);
    EXPECT_EQ(withNull.avatarUrl, QStringLiteral("u"));

    UserProfile other = profile;
    other.bio = QString(); // present but empty differs from absent
    EXPECT_NE(other, profile);
    EXPECT_NE(qHash(other), qHash(profile));
}
