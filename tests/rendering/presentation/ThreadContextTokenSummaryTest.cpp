#include "rendering/presentation/ThreadContextTokenSummary.h"

#include <gtest/gtest.h>

#include <vector>

using namespace velmor;

namespace {

// The shape of the chat's message type, kept small here.
struct Part {
    enum class ContentType { text, image_url };
    ContentType kind = ContentType::text;
    std::optional<QString> text;
    std::optional<QString> wrapper;
    ContentType type() const { return kind; }
};
struct FakeMessage {
    enum class Sender { user, assistant, system };
    Sender sender = Sender::user;
    std::vector<Part> content;
};

} // namespace

TEST(ThreadContextTokenSummaryTest, EstimatesTokens)
{
    const struct {
        QString text;
        qsizetype tokens;
    } cases[] = {
        {"Hello, world!", 6},
        {"abcd", 1},
        {"abcde", 2},
        {"abc123", 2},
        {QString::fromUtf8("\u4f60\u597d"), 2},
        {QString::fromUtf8("ab\u4f60cd"), 3},
        {QString::fromUtf8("\U0001F600"), 1},
        {QString::fromUtf8("cafe\u0301s"), 2}, // combining accent stays in the run
        {" \n\t", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(estimateTokenCount(c.text), c.tokens) << c.text.toStdString();
    EXPECT_FALSE(containsCJKScalar(""));
    EXPECT_TRUE(containsCJKScalar(QString::fromUtf8("a\uac00")));
}

TEST(ThreadContextTokenSummaryTest, SumsPerSender)
{
    using S = FakeMessage::Sender;
    const std::vector<FakeMessage> thread = {
        {S::user, {{Part::ContentType::text, QStringLiteral("shown text here"), QStringLiteral(" abcd ")}}},
        {S::assistant, {{Part::ContentType::image_url, QStringLiteral("abcd"), {}}, {Part::ContentType::text, QString(), {}}}},
        {S::assistant, {{Part::ContentType::text, QStringLiteral("abcde"), QStringLiteral("   ")}}},
        {S::system, {{Part::ContentType::text, QStringLiteral("!!"), {}}}},
    };
    EXPECT_EQ(ThreadContextTokenSummary::make(thread), (ThreadContextTokenSummary{2, 1, 2}));
    EXPECT_EQ(ThreadContextTokenSummary::make(std::vector<FakeMessage>{}), ThreadContextTokenSummary{});
    EXPECT_NE(ThreadContextTokenLoadState::loaded({1, 2, 3}), ThreadContextTokenLoadState::loaded({1, 2, 4}));
    EXPECT_EQ(ThreadContextTokenLoadState::failed("x"), ThreadContextTokenLoadState::failed("x"));
}
