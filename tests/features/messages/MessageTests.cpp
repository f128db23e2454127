#include "TestJson.h"

#include "features/messages/domain/Message.h"

#include <gtest/gtest.h>

using namespace velmor;
using Type = ContentPart::ContentType;

namespace {

ContentPart textPart(std::optional<QString> text, std::optional<QString> wrapper = std::nullopt)
{
    ContentPart part(Type::text);
    part.text = std::move(text);
    part.wrapper = std::move(wrapper);
    return part;
}

Message assistant(QList<ContentPart> content)
{
    Message m;
    m.id = QStringLiteral("m1");
    m.sender = MessageSender::assistant;
    m.content = std::move(content);
    return m;
}

TEST(MessageSender, ExactRawValues)
{
    EXPECT_EQ(messageSenderFromString("assistant"), MessageSender::assistant);
    EXPECT_FALSE(messageSenderFromString("Assistant"));
    EXPECT_EQ(toString(MessageSender::system), "system");
}

TEST(MessageEquality, MetadataComparesAsSortedJson)
{
    Message a = assistant({textPart("x")});
    Message b = a;
    a.metadata = AnyCodable::Object{{"a", 1}, {"b", AnyCodable::Object{{"y", "2"}, {"x", true}}}};
    b.metadata = AnyCodable::Object{{"b", AnyCodable::Object{{"x", true}, {"y", "2"}}}, {"a", 1}};
    EXPECT_EQ(a, b);

    b.metadata = AnyCodable::Object{};
    EXPECT_NE(a, b);
    a.metadata = std::nullopt;
    EXPECT_NE(a, b); // absent is not empty
    b.metadata = std::nullopt;
    EXPECT_EQ(a, b);

    b.stateUpdatedAt = QDateTime::fromSecsSinceEpoch(10, Qt::UTC);
    EXPECT_NE(a, b);
    a.stateUpdatedAt = QDateTime::fromSecsSinceEpoch(10, Qt::UTC).toOffsetFromUtc(3600);
    EXPECT_EQ(a, b); // the same instant

    Message c = a;
    c.content.first().item = QStringLiteral("i");
    EXPECT_NE(a, c);
}

struct TextCase {
    const char* name;
    MessageSender sender;
    QList<ContentPart> content;
    QString plain;
    QString body;
};

void PrintTo(const TextCase& c, std::ostream* os)
{
    *os << c.name;
}

class MessageTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(MessageTextTest, PlainAndBodyText)
{
    Message m = assistant(GetParam().content);
    m.sender = GetParam().sender;
    EXPECT_EQ(m.assistantPlainText(), GetParam().plain);
    EXPECT_EQ(m.assistantBodyText(), GetParam().body);
}

ContentPart imagePart()
{
    ContentPart part(Type::image_url);
    part.text = QStringLiteral("caption");
    part.imageURL = QUrl(QStringLiteral("https://x/1.png"));
    return part;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MessageTextTest,
    ::testing::Values(
        TextCase{"UserSenderGivesNothing", MessageSender::user, {textPart("hello")}, "", ""},
        TextCase{"SystemSenderGivesNothing", MessageSender::system, {textPart("hello")}, "", ""},
        TextCase{"OnlyTextPartsCount", MessageSender::assistant, {imagePart()}, "", ""},
        TextCase{"BlankPartAddsNoLine", MessageSender::assistant, {textPart("A"), textPart(" \n "), textPart("B")},
                 "A\nB", "A\nB"},
        TextCase{"BlankWrapperFallsBackToUntrimmedText", MessageSender::assistant, {textPart("  A  ", " \n")},
                 "  A  ", "A"},
        TextCase{"WrapperPreferredAndTrimmed", MessageSender::assistant, {textPart("raw", "  wrapped  ")}, "wrapped",
                 "wrapped"},
        TextCase{"DirectivesActionsAndGroupsLeaveBody", MessageSender::assistant,
                 {textPart("##SEARCH: cats\n##ACTION: Next"),
                  textPart("Look:\r\n##SEARCH: dogs\r\n##IMAGE_GROUP: {\"images\": [{\"url\": \"https://x/1\"}]}\r\n##ACTION: More")},
                 "##SEARCH: cats\n##ACTION: Next\nLook:\r\n##SEARCH: dogs\r\n##IMAGE_GROUP: {\"images\": [{\"url\": \"https://x/1\"}]}\r\n##ACTION: More",
                 "Look:"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
