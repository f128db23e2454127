#include "backend/DecodeAPIResponse.h"

#include "backend/AnyCodable.h"

#include <gtest/gtest.h>

using velmor::AuthError;
using velmor::decodeAPIResponse;
using velmor::JsonDecoder;

namespace {

struct Session {
    QString accessToken;
    QString userId;

    static Session fromJson(const QJsonObject& json)
    {
        const JsonDecoder d(json);
        return Session{d.requiredString("access_token"),
                       d.nested("user", [](const JsonDecoder& u) { return u.requiredString("id"); })};
    }
};

// A wire type that reads itself from any JSON value, not only from objects.
struct Tag {
    QString name;
    static Tag fromJson(const QJsonValue& json)
    {
        if (json.isString())
            return Tag{json.toString()};
        return Tag{JsonDecoder::fromValue(json).requiredString("name")};
    }
};

// Runs decodeAPIResponse<T> on `body`, expecting it to fail; returns what it wrote to stdout.
template<class T>
std::string failureOutput(const QByteArray& body)
{
    testing::internal::CaptureStdout();
    try {
        decodeAPIResponse<T>(body);
        ADD_FAILURE() << "decoded";
    } catch (const AuthError& e) {
        EXPECT_EQ(e.kind(), AuthError::Kind::unknown);
    } catch (...) {
        ADD_FAILURE() << "not an AuthError";
    }
    return testing::internal::GetCapturedStdout();
}

} // namespace

TEST(DecodeAPIResponse, ReadsObjectsArraysAndValues)
{
    const Session session = decodeAPIResponse<Session>(R"({"access_token": "t", "user": {"id": "u"}, "extra": 1})");
    EXPECT_EQ(session.accessToken, QStringLiteral("t"));
    EXPECT_EQ(session.userId, QStringLiteral("u"));

    const auto tags = decodeAPIResponse<QList<Tag>>(R"(["a", {"name": "b"}])");
    ASSERT_EQ(tags.size(), 2);
    EXPECT_EQ(tags[1].name, QStringLiteral("b"));

    EXPECT_EQ(decodeAPIResponse<velmor::AnyCodable>("  3 "), velmor::AnyCodable(3));
}

TEST(DecodeAPIResponse, FailureWritesOneLineAndBecomesUnknown)
{
    EXPECT_EQ(failureOutput<Session>(R"({"access_token": "sk-live-SECRET", "user": {}})"),
              "Decoding error: keyNotFound: user.id\n");
    EXPECT_EQ(failureOutput<Session>(R"({"access_token": 12, "user": {"id": "u"}})"),
              "Decoding error: typeMismatch: expected String at access_token\n");
    EXPECT_EQ(failureOutput<QList<Tag>>(R"(["a", {"label": "b"}])"), "Decoding error: keyNotFound: [1].name\n");
    EXPECT_EQ(failureOutput<Session>("[]"), "Decoding error: typeMismatch: expected Object at top level\n");

    // A body that is no JSON at all: the line tells why, and never echoes the body.
    const std::string garbled = failureOutput<Session>(R"({"access_token": "sk-live-SECRET)");
    EXPECT_EQ(garbled.rfind("Decoding error: dataCorrupted: ", 0), 0u) << garbled;
    EXPECT_EQ(garbled.find("SECRET"), std::string::npos);
    EXPECT_EQ(std::count(garbled.begin(), garbled.end(), '\n'), 1);
    EXPECT_EQ(garbled.back(), '\n');

    EXPECT_EQ(failureOutput<Session>(""), "Decoding error: dataCorrupted: The given data was not valid JSON (illegal value at offset 0).\n");
}
