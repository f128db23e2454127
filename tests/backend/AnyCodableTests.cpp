#include "backend/AnyCodable.h"
#include "backend/JSONDecoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <unordered_set>

using velmor::AnyCodable;
using Kind = AnyCodable::Kind;

namespace {

QJsonValue parsed(const char* text)
{
    return velmor::parseJsonText(QByteArrayView(text));
}

// Equal values must hash alike under every seed, not just by luck under one.
void expectEqualAndSameHash(const AnyCodable& a, const AnyCodable& b)
{
    EXPECT_TRUE(a == b);
    for (size_t seed : {size_t(0), size_t(1), size_t(0x9e3779b9), size_t(QHashSeed::globalSeed())})
        EXPECT_EQ(qHash(a, seed), qHash(b, seed)) << "seed " << seed;
    EXPECT_EQ(std::hash<AnyCodable>()(a), std::hash<AnyCodable>()(b));
}

} // namespace

TEST(AnyCodable, ReadsNullsAndMixedArrayAndWritesThemBack)
{
    const QJsonValue json = parsed(R"({"a": null, "b": [1, 1.5, "x", true, null]})");
    const AnyCodable value = AnyCodable::fromJson(json);

    ASSERT_TRUE(value.isObject());
    ASSERT_TRUE(value.contains(QStringLiteral("a")));
    EXPECT_TRUE(value[QStringLiteral("a")].isNull());

    const AnyCodable& b = value[QStringLiteral("b")];
    ASSERT_EQ(b.size(), 5);
    EXPECT_EQ(b[0].kind(), Kind::Int);
    EXPECT_EQ(b[0].intValue(), 1);
    EXPECT_EQ(b[1].kind(), Kind::Double);
    EXPECT_EQ(b[1].doubleValue(), 1.5);
    EXPECT_EQ(b[2].stringValue(), QStringLiteral("x"));
    EXPECT_EQ(b[3].boolValue(), true);
    EXPECT_TRUE(b[4].isNull());

    const AnyCodable built(AnyCodable::Object{
        {QStringLiteral("a"), nullptr},
        {QStringLiteral("b"), AnyCodable::Array{1, 1.5, "x", true, nullptr}},
    });
    expectEqualAndSameHash(value, built);
    EXPECT_EQ(value.toJson(), json);
    EXPECT_EQ(AnyCodable::fromJsonText(value.toJsonText()), value);
}

TEST(AnyCodable, NumbersFromJsonBecomeIntWhenWholeAndInRange)
{
    struct Case {
        const char* text;
        Kind kind;
        AnyCodable expected;
        const char* written;
    };
    const Case cases[] = {
        {"1", Kind::Int, 1, "1"},
        {"1.0", Kind::Int, 1, "1"},
        {"1e3", Kind::Int, 1000, "1000"},
        {"-0.0", Kind::Int, 0, "0"},
        {"9223372036854775807", Kind::Int, std::numeric_limits<qint64>::max(), "9223372036854775807"},
        {"-9223372036854775808", Kind::Int, std::numeric_limits<qint64>::min(), "-9223372036854775808"},
        {"9007199254740993", Kind::Int, qint64(9007199254740993), "9007199254740993"}, // beyond double precision
        {"9223372036854775808", Kind::Double, 9223372036854775808.0, nullptr},
        {"1.5", Kind::Double, 1.5, "1.5"},
        {"-2.25e-3", Kind::Double, -2.25e-3, nullptr},
        {"1e300", Kind::Double, 1e300, nullptr},
        {"true", Kind::Bool, true, "true"},
        {"false", Kind::Bool, false, "false"},
        {"\"1\"", Kind::String, "1", "\"1\""},
        {"null", Kind::Null, nullptr, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const AnyCodable value = AnyCodable::fromJsonText(QByteArrayView(c.text));
        EXPECT_EQ(value.kind(), c.kind);
        expectEqualAndSameHash(value, c.expected);
        if (c.written) {
            EXPECT_EQ(value.toJsonText(), QByteArray(c.written));
        }
        EXPECT_EQ(AnyCodable::fromJsonText(value.toJsonText()), value);
    }
}

TEST(AnyCodable, KindsStayApart)
{
    // A bool is never a number, and an Int never a Double, whatever they print as.
    EXPECT_FALSE(AnyCodable::fromJsonText("true") == AnyCodable(1));
    EXPECT_FALSE(AnyCodable::fromJsonText("false") == AnyCodable(0));
    EXPECT_FALSE(AnyCodable(1) == AnyCodable(1.0));
    EXPECT_FALSE(AnyCodable("1") == AnyCodable(1));
    EXPECT_FALSE(AnyCodable(nullptr) == AnyCodable(false));
    EXPECT_FALSE(AnyCodable(AnyCodable::Array{}) == AnyCodable(AnyCodable::Object{}));
    EXPECT_EQ(AnyCodable::fromJsonText("true").intValue(), std::nullopt);
    EXPECT_EQ(AnyCodable(1).boolValue(), std::nullopt);
}

TEST(AnyCodable, AbsentValuesFromEveryRouteAreEqualAndWriteNull)
{
    const AnyCodable routes[] = {
        AnyCodable(),
        AnyCodable(nullptr),
        AnyCodable(std::nullopt),
        AnyCodable(std::optional<QString>()),
        AnyCodable::fromJson(QJsonValue(QJsonValue::Null)),
        AnyCodable::fromJson(QJsonValue(QJsonValue::Undefined)),
    };
    for (const AnyCodable& value : routes) {
        expectEqualAndSameHash(value, AnyCodable());
        EXPECT_TRUE(value.toJson().isNull());
        EXPECT_EQ(value.toJsonText(), QByteArray("null"));
    }
    expectEqualAndSameHash(AnyCodable(std::optional<int>(3)), AnyCodable(3));
}

TEST(AnyCodable, NestedValuesEqualTheSameTreeBuiltFromPlainValues)
{
    const AnyCodable inner(AnyCodable::Array{AnyCodable(1), AnyCodable("x"), AnyCodable(AnyCodable::Array{})});
    const AnyCodable wrapped(AnyCodable::Array{inner, AnyCodable(inner)});
    const AnyCodable plain = AnyCodable::fromJsonText(R"([[1, "x", []], [1, "x", []]])");
    expectEqualAndSameHash(wrapped, plain);
}

TEST(AnyCodable, ObjectHashIgnoresKeyOrderButNotKeys)
{
    const AnyCodable ab = AnyCodable::fromJsonText(R"({"a": 1, "b": [true, {"x": null, "y": "z"}]})");
    const AnyCodable ba = AnyCodable::fromJsonText(R"({"b": [true, {"y": "z", "x": null}], "a": 1})");
    AnyCodable::Object reversed;
    reversed.emplace(QStringLiteral("b"), ba[QStringLiteral("b")]);
    reversed.emplace(QStringLiteral("a"), 1);
    expectEqualAndSameHash(ab, ba);
    expectEqualAndSameHash(ab, AnyCodable(reversed));
    EXPECT_EQ(AnyCodable::hash(reversed, 7), qHash(ab, 7));

    QSet<AnyCodable> set{ab, ba};
    EXPECT_EQ(set.size(), 1);
    std::unordered_set<AnyCodable> stdSet{ab, ba};
    EXPECT_EQ(stdSet.size(), 1u);

    // A key holding null is still a key: its absence makes the objects differ.
    EXPECT_FALSE(AnyCodable::fromJsonText(R"({"a": 1, "b": null})") == AnyCodable::fromJsonText(R"({"a": 1})"));
    EXPECT_FALSE(AnyCodable::fromJsonText(R"({"a": 1})") == AnyCodable::fromJsonText(R"({"b": 1})"));
    EXPECT_FALSE(AnyCodable::fromJsonText(R"([1, 2])") == AnyCodable::fromJsonText(R"([2, 1])"));
    EXPECT_FALSE(AnyCodable::fromJsonText(R"([1])") == AnyCodable::fromJsonText(R"([1, null])"));
}

TEST(AnyCodable, FloatingPointEqualityAndHash)
{
    expectEqualAndSameHash(AnyCodable(0.0), AnyCodable(-0.0));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(AnyCodable(nan) == AnyCodable(nan));
    // Non-finite values cannot be spelled in JSON: null, not a text that no reader accepts.
    EXPECT_EQ(AnyCodable(nan).toJsonText(), QByteArray("null"));
    EXPECT_EQ(AnyCodable(std::numeric_limits<double>::infinity()).toJsonText(), QByteArray("null"));
}

TEST(AnyCodable, StringsCompareByCanonicalEquivalence)
{
    const AnyCodable precomposed(QStringLiteral("caf\u00e9"));
    const AnyCodable decomposed(QStringLiteral("cafe\u0301"));
    expectEqualAndSameHash(precomposed, decomposed);
    expectEqualAndSameHash(AnyCodable(AnyCodable::Array{precomposed}), AnyCodable(AnyCodable::Array{decomposed}));
    EXPECT_FALSE(precomposed == AnyCodable("cafe"));
    EXPECT_FALSE(AnyCodable(QStringLiteral("e\u0301")) == AnyCodable(QStringLiteral("e\u0300")));
    // The text itself is kept as received.
    EXPECT_EQ(decomposed.toString(), QStringLiteral("cafe\u0301"));
}

TEST(AnyCodable, ReadsAnyTopLevelKindAndRefusesNonJson)
{
    EXPECT_EQ(AnyCodable::fromJsonText("  \"x\"\n"), AnyCodable("x"));
    EXPECT_EQ(AnyCodable::fromJsonText(" 42 "), AnyCodable(42));
    EXPECT_EQ(AnyCodable::fromJsonText("[]"), AnyCodable(AnyCodable::Array{}));

    for (const char* bad : {"", "   ", "{", "1 2", "1, 2", "[1,]", "\"a", "nul", "{\"a\" 1}", "[1]]", "NaN"}) {
        SCOPED_TRACE(bad);
        try {
            AnyCodable::fromJsonText(QByteArrayView(bad));
            ADD_FAILURE() << "accepted";
        } catch (const velmor::DecodingError& e) {
            EXPECT_EQ(e.kind(), velmor::DecodingError::Kind::dataCorrupted);
        }
    }
}

TEST(AnyCodable, TypedAccessors)
{
    const AnyCodable value = AnyCodable::fromJsonText(R"({"n": 3, "d": 2.5, "s": "t", "l": [1], "o": {"k": false}})");
    EXPECT_EQ(value[QStringLiteral("n")].toInt(), 3);
    EXPECT_EQ(value[QStringLiteral("n")].toDouble(), 3.0);
    EXPECT_EQ(value[QStringLiteral("d")].toInt(-1), -1);
    EXPECT_EQ(value[QStringLiteral("d")].toDouble(), 2.5);
    EXPECT_EQ(value[QStringLiteral("s")].toString(), QStringLiteral("t"));
    EXPECT_EQ(value[QStringLiteral("n")].toString(QStringLiteral("fallback")), QStringLiteral("fallback"));
    ASSERT_NE(value[QStringLiteral("l")].arrayValue(), nullptr);
    EXPECT_EQ(value[QStringLiteral("l")].toArray().size(), 1u);
    EXPECT_EQ(value[QStringLiteral("o")][QStringLiteral("k")].boolValue(), false);
    EXPECT_EQ(value[QStringLiteral("s")].objectValue(), nullptr);
    EXPECT_TRUE(value[QStringLiteral("s")].toObject().empty());
    // Missing members and out-of-range elements read as absent without throwing.
    EXPECT_TRUE(value[QStringLiteral("missing")][QStringLiteral("deeper")][5].isNull());
    EXPECT_EQ(value.find(QStringLiteral("missing")), nullptr);
    EXPECT_EQ(value[QStringLiteral("l")][-1].kind(), Kind::Null);
    EXPECT_EQ(value.size(), 5);
    EXPECT_EQ(AnyCodable(quint64(1) << 63).kind(), Kind::Double);
}

TEST(AnyCodable, WorksAsMemberOfWireTypes)
{
    // Free-form fields are read and written through the same toolkit as their records.
    const velmor::JsonDecoder decoder(parsed(R"({"metadata": {"k": [1, "v"]}, "payload": null})").toObject());
    const auto metadata = decoder.decodeIfPresent<AnyCodable::Object>("metadata");
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata->at(QStringLiteral("k")), AnyCodable(AnyCodable::Array{1, "v"}));
    EXPECT_EQ(decoder.decodeIfPresent<AnyCodable>("payload"), std::nullopt);
    EXPECT_TRUE(decoder.decode<AnyCodable>("payload").isNull());

    const QJsonObject written = velmor::JsonWriter()
                                    .set("metadata", metadata)
                                    .set("payload", std::optional<AnyCodable>())
                                    .set("value", AnyCodable(2.5))
                                    .object();
    EXPECT_EQ(QJsonValue(written), parsed(R"({"metadata": {"k": [1, "v"]}, "value": 2.5})"));
}
