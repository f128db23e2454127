#include "features/replytext/domain/AssistantStructuredContentParser.h"

#include <gtest/gtest.h>

using namespace velmor;

namespace {

StructuredImageGroup::Item item(const char* url)
{
    return {QUrl(QString::fromUtf8(url)), std::nullopt, std::nullopt, std::nullopt};
}

QString md(const AssistantStructuredContentBlock& block)
{
    return block.markdownText() ? *block.markdownText() : QStringLiteral("<group>");
}

TEST(AssistantStructuredContentParser, EmptyAndPlainReplies)
{
    const auto empty = AssistantStructuredContentParser::parse(u"");
    EXPECT_TRUE(empty.bodyText.isEmpty());
    EXPECT_TRUE(empty.blocks.isEmpty());
    EXPECT_TRUE(empty.actions.isEmpty());

    const auto plain = AssistantStructuredContentParser::parse(u"Hello\n\n\n\nworld\r\n##ACTION: Next");
    EXPECT_EQ(plain.bodyText, QStringLiteral("Hello\n\nworld"));
    ASSERT_EQ(plain.blocks.size(), 1);
    EXPECT_EQ(md(plain.blocks[0]), plain.bodyText);
    EXPECT_EQ(plain.actions, QStringList{QStringLiteral("Next")});
}

TEST(AssistantStructuredContentParser, GroupsBetweenTextKeepReadingOrder)
{
    const QString reply = QStringLiteral(
        "Intro\n"
        "##IMAGE_GROUP: {\"id\": \" g1 \", \"images\": [{\"url\": \"https://a.example/1.png\", \"alt\": \" A \", \"link\": \"mailto:x@y\"}]}\n"
        "Middle\n"
        "   ### image_group\uFF1A\n"
        "{\n  \"images\": [\n    {\"url\": \"HTTPS://b.example/2.png\", \"caption\": \"a } and { inside \\\" quotes\"},\n"
        "    {\"url\": \"ftp://c.example/3.png\"}, {\"url\": \"  \"}, {\"url\": null}\n  ]\n} trailing words\n"
        "Outro");
    const auto result = AssistantStructuredContentParser::parse(reply);

    ASSERT_EQ(result.blocks.size(), 5);
    EXPECT_EQ(md(result.blocks[0]), QStringLiteral("Intro"));
    EXPECT_EQ(md(result.blocks[2]), QStringLiteral("Middle"));
    EXPECT_EQ(md(result.blocks[4]), QStringLiteral("Outro"));
    EXPECT_EQ(result.bodyText, QStringLiteral("Intro\nMiddle\nOutro"));

    ASSERT_EQ(result.imageGroups.size(), 2);
    EXPECT_EQ(*result.blocks[1].group(), result.imageGroups[0]);
    EXPECT_EQ(*result.blocks[3].group(), result.imageGroups[1]);

    const StructuredImageGroup& first = result.imageGroups[0];
    EXPECT_EQ(first.id, QStringLiteral("g1"));
    ASSERT_EQ(first.images.size(), 1);
    EXPECT_EQ(first.images[0].alt, QStringLiteral("A"));
    EXPECT_FALSE(first.images[0].linkURL); // mailto is not a web link, the image stays

    const StructuredImageGroup& second = result.imageGroups[1];
    ASSERT_EQ(second.images.size(), 1); // ftp, blank and null URLs are skipped
    EXPECT_EQ(second.id, second.images[0].url.toString());
    EXPECT_EQ(second.images[0].caption, QStringLiteral("a } and { inside \" quotes"));
}

struct FallbackCase {
    const char* name;
    QString reply;
    QString bodyText;
    QStringList blocks; // "<group>" for a group block
};

void PrintTo(const FallbackCase& c, std::ostream* os) { *os << c.name; }

class ParserOutcomeTest : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(ParserOutcomeTest, FixedOutcomeForMalformedBlocks)
{
    const FallbackCase& c = GetParam();
    const auto result = AssistantStructuredContentParser::parse(c.reply);
    EXPECT_EQ(result.bodyText, c.bodyText);
    QStringList blocks;
    for (const auto& block : result.blocks)
        blocks.append(md(block));
    EXPECT_EQ(blocks, c.blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParserOutcomeTest,
    ::testing::Values(
        // Undecodable objects fall back to text, joined with what follows.
        FallbackCase{"NumericIdFallsBackToText", "A\n##IMAGE_GROUP: {\"id\": 7, \"images\": []}\nB",
                     "A\n##IMAGE_GROUP: {\"id\": 7, \"images\": []}\nB",
                     {"A", "##IMAGE_GROUP: {\"id\": 7, \"images\": []}\nB"}},
        FallbackCase{"MissingImagesFallsBackToText", "##IMAGE_GROUP: {\"layout\": \"grid\"}",
                     "##IMAGE_GROUP: {\"layout\": \"grid\"}", {"##IMAGE_GROUP: {\"layout\": \"grid\"}"}},
        FallbackCase{"TypographicQuotesInsideCaption",
                     QString::fromUtf8("##IMAGE_GROUP: {\"images\": [{\"url\": \"https://x/1\", \"caption\": \"say \u201Chi\u201D\"}]}"),
                     QString::fromUtf8("##IMAGE_GROUP: {\"images\": [{\"url\": \"https://x/1\", \"caption\": \"say \u201Chi\u201D\"}]}"),
                     {QString::fromUtf8("##IMAGE_GROUP: {\"images\": [{\"url\": \"https://x/1\", \"caption\": \"say \u201Chi\u201D\"}]}")}},
        // Decodes but yields no image: vanishes, the text around it stays as two blocks.
        FallbackCase{"EmptyImagesVanish", "A\n##IMAGE_GROUP: {\"images\": []}\nB", "A\nB", {"A", "B"}},
        // No object after the heading: the reply is cut at the heading.
        FallbackCase{"FenceAfterHeadingCuts", "A\n##IMAGE_GROUP:\n```json\n{\"images\": []}\n```\nB", "A", {"A"}},
        FallbackCase{"HeadingOnLastLine", "A\n## IMAGE_GROUP :", "A", {"A"}},
        FallbackCase{"UnclosedObjectCuts", "A\n##IMAGE_GROUP: {\"images\": [\nB", "A", {"A"}},
        // Not headings.
        FallbackCase{"SingleHashIsText", "#IMAGE_GROUP: {\"images\": []}", "#IMAGE_GROUP: {\"images\": []}",
                     {"#IMAGE_GROUP: {\"images\": []}"}},
        FallbackCase{"PluralIsText", "##IMAGE_GROUPS: x", "##IMAGE_GROUPS: x", {"##IMAGE_GROUPS: x"}},
        FallbackCase{"SpaceForUnderscoreIsText", "##IMAGE GROUP: x", "##IMAGE GROUP: x", {"##IMAGE GROUP: x"}},
        // Typographic quotes used as delimiters decode like ASCII quotes.
        FallbackCase{"TypographicDelimiters",
                     QString::fromUtf8("##IMAGE_GROUP: {\u201Cimages\u201D: [{\u201Curl\u201D: \u201Chttps://x/1\u201D}]}\nB"),
                     "B", {"<group>", "B"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(AssistantStructuredContentParser, DuplicateImagesStay)
{
    const auto result = AssistantStructuredContentParser::extractImageGroups(
        u"##IMAGE_GROUP:{\"images\":[{\"url\":\"https://x/1\"},{\"url\":\"https://x/1\"}]}");
    ASSERT_EQ(result.imageGroups.size(), 1);
    EXPECT_EQ(result.imageGroups[0].images, (QList<StructuredImageGroup::Item>{item("https://x/1"), item("https://x/1")}));
    EXPECT_EQ(result.imageGroups[0].id, QStringLiteral("https://x/1"));
}

} // namespace
