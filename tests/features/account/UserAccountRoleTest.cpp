#include "features/account/domain/UserAccountRole.h"

#include <gtest/gtest.h>

using velmor::UserAccountRole;

TEST(UserAccountRoleTest, ReadsServiceText)
{
    struct Case {
        std::optional<QString> raw;
        UserAccountRole expected;
    };
    const Case cases[] = {
        {QStringLiteral("  GUEST  "), UserAccountRole::guest()},
        {QStringLiteral("Admin\n"), UserAccountRole::admin()},
        {QStringLiteral("free"), UserAccountRole::free()},
        {QStringLiteral("Paid"), UserAccountRole::paid()},
        {QStringLiteral("test"), UserAccountRole::test()},
        {QStringLiteral("user"), UserAccountRole::user()},
        {QStringLiteral("Owner"), UserAccountRole::other(QStringLiteral("owner"))},
        {QStringLiteral(" VIP "), UserAccountRole::other(QStringLiteral("vip"))},
        {QStringLiteral("   "), UserAccountRole::other(QStringLiteral("unknown"))},
        {QString(), UserAccountRole::other(QStringLiteral("unknown"))},
        {std::nullopt, UserAccountRole::other(QStringLiteral("unknown"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UserAccountRole::fromRaw(c.raw), c.expected) << c.raw.value_or(QStringLiteral("<none>")).toStdString();
}

TEST(UserAccountRoleTest, OtherRolesCompareByText)
{
    EXPECT_EQ(UserAccountRole::other(QStringLiteral("vip")), UserAccountRole::other(QStringLiteral("vip")));
    EXPECT_NE(UserAccountRole::other(QStringLiteral("vip")), UserAccountRole::other(QStringLiteral("owner")));
    EXPECT_NE(UserAccountRole::other(QStringLiteral("guest")), UserAccountRole::guest());
}
