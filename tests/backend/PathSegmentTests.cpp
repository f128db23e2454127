#include "backend/AuthError.h"
#include "backend/PathSegment.h"

#include <gtest/gtest.h>

using namespace velmor;

TEST(PathSegment, EncodesEverythingButUnreservedCharactersAndDotSegments)
{
    const std::pair<const char*, const char*> cases[] = {
        {"AZaz09-._~", "AZaz09-._~"},
        {"a/b c", "a%2Fb%20c"},
        {"x?y#z", "x%3Fy%23z"},
        {"%2F", "%252F"},
        {"a;b=c&d+e", "a%3Bb%3Dc%26d%2Be"},
        {"é", "%C3%A9"},
        {".", "%2E"},
        {"..", "%2E%2E"},
        {"...", "..."},
        {"", ""},
    };
    for (const auto& [raw, encoded] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(encodePathSegment(QString::fromUtf8(raw)), QString::fromLatin1(encoded));
    }
}

TEST(PathSegment, RefusesSegmentsThatWouldAddressAnotherPath)
{
    for (const char* raw : {"", ".", ".."}) {
        SCOPED_TRACE(raw);
        EXPECT_FALSE(isSendablePathSegment(QString::fromLatin1(raw)));
        try {
            requestPathSegment(QString::fromLatin1(raw));
            ADD_FAILURE() << "accepted";
        } catch (const AuthError& error) {
            EXPECT_EQ(error.kind(), AuthError::Kind::badRequest);
        }
    }
    EXPECT_EQ(requestPathSegment(u"a/.."), QStringLiteral("a%2F.."));
}
