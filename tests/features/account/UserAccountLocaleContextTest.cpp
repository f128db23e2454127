#include "features/account/domain/UserAccountLocaleContext.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

using velmor::UserAccountLocaleContext;

TEST(UserAccountLocaleContextTest, ReadsLanguageRegionAndZone)
{
    const auto chinese = UserAccountLocaleContext::from(QLocale(QLocale::Chinese, QLocale::China),
                                                        QTimeZone("Asia/Shanghai"));
    EXPECT_EQ(chinese.language, QStringLiteral("zh"));
    EXPECT_EQ(chinese.country, QStringLiteral("CN"));
    EXPECT_EQ(chinese.timeZone, QStringLiteral("Asia/Shanghai"));

    // A locale without language or region leaves both out and still names a zone.
    const auto cLocale = UserAccountLocaleContext::from(QLocale::c(), QTimeZone());
    EXPECT_EQ(cLocale.language, std::nullopt);
    EXPECT_EQ(cLocale.country, std::nullopt);
    EXPECT_EQ(cLocale.timeZone, QStringLiteral("UTC"));

    EXPECT_TRUE(UserAccountLocaleContext::current().timeZone.has_value());
}
