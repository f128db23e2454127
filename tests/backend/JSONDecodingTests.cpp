#include "backend/JSONDecoding.h"

#include <gtest/gtest.h>

#include <functional>

using velmor::DecodingError;
using velmor::JsonDecoder;
using velmor::JsonWriter;

namespace {

struct Item {
    QString id;
    qint64 sortOrder = 0;
    std::optional<QString> note;

    static Item fromJson(const QJsonObject& json)
    {
        const JsonDecoder d(json);
        return Item{d.requiredString("id"), d.requiredInt("sort_order"), d.optionalString("note")};
    }
    QJsonObject toJson() const
    {
        return JsonWriter().set("id", id).set("sort_order", sortOrder).set("note", note).object();
    }
    bool operator==(const Item&) const = default;
};

struct Feed {
    QString ownerId;
    QList<Item> items;

    static Feed fromJson(const QJsonObject& json)
    {
        const JsonDecoder d(json);
        return Feed{d.nested("owner", [](const JsonDecoder& o) { return o.requiredString("id"); }),
                    d.requiredArray<Item>("items")};
    }
};

QJsonObject object(const char* text)
{
    return velmor::parseJsonText(QByteArrayView(text)).toObject();
}

QString failure(const std::function<void()>& read)
{
    try {
        read();
    } catch (const DecodingError& e) {
        return e.localizedDescription();
    }
    return QStringLiteral("<no error>");
}

} // namespace

TEST(JSONDecoding, ErrorsNameThePathAndTypeButNeverTheValue)
{
    struct Case {
        const char* json;
        std::function<void(const JsonDecoder&)> read;
        const char* expected;
    };
    const Case cases[] = {
        {R"({})", [](const JsonDecoder& d) { d.requiredString("user_id"); }, "keyNotFound: user_id"},
        {R"({"user": {"name": "n"}})",
         [](const JsonDecoder& d) { d.nested("user", [](const JsonDecoder& u) { return u.requiredString("id"); }); },
         "keyNotFound: user.id"},
        {R"({"feed": {"owner": {"id": "o"}, "items": [{"id": "a", "sort_order": 1}, {"id": "b", "sort_order": 2},
            {"id": "c", "sort_order": 3}, {"id": "sk-SECRET", "sort_order": 2.5}]}})",
         [](const JsonDecoder& d) { d.decode<Feed>("feed"); }, "typeMismatch: expected Int at feed.items[3].sort_order"},
        {R"({"feed": {"owner": {"id": 7}, "items": []}})", [](const JsonDecoder& d) { d.decode<Feed>("feed"); },
         "typeMismatch: expected String at feed.owner.id"},
        {R"({"feed": {"owner": {"id": "o"}, "items": [null]}})", [](const JsonDecoder& d) { d.decode<Feed>("feed"); },
         "valueNotFound: expected Object at feed.items[0]"},
        {R"({"items": {"id": "x"}})", [](const JsonDecoder& d) { d.requiredArray<Item>("items"); },
         "typeMismatch: expected Array at items"},
        {R"({"name": null})", [](const JsonDecoder& d) { d.requiredString("name"); },
         "valueNotFound: expected String at name"},
        {R"({"email": 5})", [](const JsonDecoder& d) { d.optionalString("email"); },
         "typeMismatch: expected String at email"},
        {R"({"grid": [[1, 2], [3, "password123"]]})", [](const JsonDecoder& d) { d.decode<QList<QList<int>>>("grid"); },
         "typeMismatch: expected Int32 at grid[1][1]"},
        {R"({"limits": {"a": 1, "b": "token-xyz"}})",
         [](const JsonDecoder& d) { d.decode<std::map<QString, qint64>>("limits"); },
         "typeMismatch: expected Int at limits.*"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const JsonDecoder decoder(object(c.json));
        const QString description = failure([&] { c.read(decoder); });
        EXPECT_EQ(description, QString::fromLatin1(c.expected));
        EXPECT_FALSE(description.contains(QLatin1StringView("SECRET")));
        EXPECT_FALSE(description.contains(QLatin1StringView("password")));
        EXPECT_FALSE(description.contains(QLatin1StringView("token")));
    }

    EXPECT_EQ(failure([] { velmor::decodeJson<Item>("[1]"); }), QStringLiteral("typeMismatch: expected Object at top level"));
    const QString notJson = failure([] { velmor::decodeJson<Item>(R"({"id": "sk-SECRET)"); });
    EXPECT_TRUE(notJson.startsWith(QLatin1StringView("dataCorrupted: The given data was not valid JSON"))) << notJson.toStdString();
    EXPECT_FALSE(notJson.contains(QLatin1StringView("SECRET")));
}

TEST(JSONDecoding, IntegersOnlyFromWholeNumbersInRange)
{
    struct Case {
        const char* value;
        std::optional<qint64> asInt64;
        std::optional<int> asInt32;
        std::optional<quint8> asUInt8;
    };
    const Case cases[] = {
        {"0", 0, 0, 0},
        {"-0", 0, 0, 0},
        {"1.0", 1, 1, 1},
        {"1e2", 100, 100, 100},
        {"255", 255, 255, 255},
        {"256", 256, 256, std::nullopt},
        {"-1", -1, -1, std::nullopt},
        {"3000000000", 3000000000, std::nullopt, std::nullopt},
        {"9223372036854775807", std::numeric_limits<qint64>::max(), std::nullopt, std::nullopt},
        {"9223372036854775808", std::nullopt, std::nullopt, std::nullopt},
        {"2.5", std::nullopt, std::nullopt, std::nullopt},
        {"-0.5", std::nullopt, std::nullopt, std::nullopt},
        {"1e-300", std::nullopt, std::nullopt, std::nullopt},
        {"true", std::nullopt, std::nullopt, std::nullopt},
        {"false", std::nullopt, std::nullopt, std::nullopt},
        {"\"3\"", std::nullopt, std::nullopt, std::nullopt},
        {"[3]", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const JsonDecoder d(object(QByteArray(R"({"n": )" + QByteArray(c.value) + "}").constData()));
        auto attempt = [&](auto read) -> std::optional<decltype(read())> {
            try {
                return read();
            } catch (const DecodingError& e) {
                EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
                EXPECT_EQ(e.path(), QStringLiteral("n"));
                return std::nullopt;
            }
        };
        EXPECT_EQ(attempt([&] { return d.requiredInt("n"); }), c.asInt64);
        EXPECT_EQ(attempt([&] { return d.requiredInt<int>("n"); }), c.asInt32);
        EXPECT_EQ(attempt([&] { return d.requiredInt<quint8>("n"); }), c.asUInt8);
    }
    // Above the signed range an unsigned 64-bit member still reads exactly when whole.
    const JsonDecoder big(object(R"({"n": 18446744073709549568})"));
    EXPECT_EQ(big.requiredInt<quint64>("n"), 18446744073709549568ull);
}

TEST(JSONDecoding, ScalarStrictnessAndOptionals)
{
    const JsonDecoder d(object(R"({"t": true, "one": 1, "s": "true", "x": 2.5, "i": 4, "nil": null})"));
    EXPECT_TRUE(d.requiredBool("t"));
    EXPECT_EQ(failure([&] { d.requiredBool("one"); }), QStringLiteral("typeMismatch: expected Bool at one"));
    EXPECT_EQ(failure([&] { d.requiredBool("s"); }), QStringLiteral("typeMismatch: expected Bool at s"));
    EXPECT_EQ(failure([&] { d.requiredString("one"); }), QStringLiteral("typeMismatch: expected String at one"));
    EXPECT_EQ(failure([&] { d.requiredDouble("t"); }), QStringLiteral("typeMismatch: expected Double at t"));
    EXPECT_EQ(d.requiredDouble("x"), 2.5);
    EXPECT_EQ(d.requiredDouble("i"), 4.0);

    EXPECT_EQ(d.optionalString("missing"), std::nullopt);
    EXPECT_EQ(d.optionalString("nil"), std::nullopt);
    EXPECT_EQ(d.optionalInt("nil"), std::nullopt);
    EXPECT_EQ(d.optionalBool("t"), true);
    EXPECT_EQ(d.optionalNested("nil", [](const JsonDecoder& n) { return n.requiredString("a"); }), std::nullopt);
    EXPECT_EQ(failure([&] { d.optionalNested("one", [](const JsonDecoder& n) { return n.requiredString("a"); }); }),
              QStringLiteral("typeMismatch: expected Object at one"));
    EXPECT_EQ(d.decode<std::optional<QString>>("nil"), std::nullopt);
    EXPECT_EQ(failure([&] { d.decode<std::optional<QString>>("missing"); }), QStringLiteral("keyNotFound: missing"));
}

TEST(JSONDecoding, ReadsNestedTypesAndTopLevelKinds)
{
    const Feed feed = velmor::decodeJson<Feed>(
        R"({"owner": {"id": "o1"}, "items": [{"id": "a", "sort_order": 2, "note": "n"}, {"id": "b", "sort_order": 1.0, "note": null}]})");
    EXPECT_EQ(feed.ownerId, QStringLiteral("o1"));
    ASSERT_EQ(feed.items.size(), 2);
    EXPECT_EQ(feed.items[0], (Item{QStringLiteral("a"), 2, QStringLiteral("n")}));
    EXPECT_EQ(feed.items[1], (Item{QStringLiteral("b"), 1, std::nullopt}));

    EXPECT_EQ(velmor::decodeJson<QList<Item>>(R"([{"id": "z", "sort_order": 0}])").size(), 1);
    EXPECT_EQ(velmor::decodeJson<QString>(R"("plain")"), QStringLiteral("plain"));
    EXPECT_EQ((velmor::decodeJson<std::vector<std::optional<int>>>("[1, null]")), (std::vector<std::optional<int>>{1, std::nullopt}));
}

TEST(JSONDecoding, WriterLeavesAbsentOptionalsOut)
{
    const Item item{QStringLiteral("a"), 3, std::nullopt};
    const QJsonObject written = JsonWriter()
                                    .set("item", item)
                                    .set("items", QList<Item>{item, Item{QStringLiteral("b"), 4, QStringLiteral("n")}})
                                    .set("flag", false)
                                    .set("ratio", 0.5)
                                    .set("role", "user")
                                    .set("name", QStringLiteral("名前"))
                                    .set("missing", std::optional<qint64>())
                                    .set("present", std::optional<qint64>(0))
                                    .set("sparse", QList<std::optional<int>>{1, std::nullopt})
                                    .setNull("cleared")
                                    .object();
    const QJsonValue expected = velmor::parseJsonText(R"({
        "item": {"id": "a", "sort_order": 3},
        "items": [{"id": "a", "sort_order": 3}, {"id": "b", "sort_order": 4, "note": "n"}],
        "flag": false, "ratio": 0.5, "role": "user", "name": "名前", "present": 0, "sparse": [1, null],
        "cleared": null})");
    EXPECT_EQ(QJsonValue(written), expected);
    EXPECT_FALSE(written.contains(QLatin1StringView("missing")));

    // What the writer writes, the reader reads back.
    EXPECT_EQ(velmor::readJson<QList<Item>>(written.value(QLatin1StringView("items"))).at(1).note, QStringLiteral("n"));
}
