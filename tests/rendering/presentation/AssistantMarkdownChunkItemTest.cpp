#include "rendering/markdown/MarkdownSplitter.h"
#include "rendering/presentation/AssistantMarkdownChunkItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace velmor;

namespace {

QStringList ids(const std::vector<MarkdownChunk>& chunks)
{
    QStringList list;
    for (const auto& item : makeChunkItems(chunks))
        list.append(item.id);
    return list;
}

MarkdownChunk inlineChunk(const QString& text, StyledAttributes attributes = {})
{
    return MarkdownChunk::makeInline(StyledText(text, attributes));
}

} // namespace

TEST(AssistantMarkdownChunkItemTest, DigestIsFnv1a64)
{
    const struct {
        QString text;
        const char* digest;
    } cases[] = {
        {QString(), "cbf29ce484222325"},
        {QStringLiteral("a"), "af63dc4c8601ec8c"},
        {QStringLiteral("foobar"), "85944171f73967e8"},
        {QString::fromUtf8("\u00e9"), "ac21707b7181e01"}, // two UTF-8 bytes, 15 digits
    };
    for (const auto& c : cases)
        EXPECT_EQ(fnv1aHexDigest(c.text), c.digest) << c.text.toStdString();
    EXPECT_EQ(stableHashHex(QString()), "cbf29ce484222325");
    // No leading zeros: some short input hashes to fewer than 16 digits.
    bool shorter = false;
    for (int i = 0; i < 5000 && !shorter; ++i)
        shorter = fnv1aHexDigest(QString::number(i)).size() < 16;
    EXPECT_TRUE(shorter);
}

TEST(AssistantMarkdownChunkItemTest, OccurrencesKeepEqualChunksApart)
{
    EXPECT_TRUE(makeChunkItems(std::vector<MarkdownChunk>{}).empty());

    const QString para = fnv1aHexDigest("inline:same");
    EXPECT_EQ(ids({inlineChunk("same"), inlineChunk("same")}), QStringList({para + "#0", para + "#1"}));

    // Attributes play no part.
    StyledAttributes bold;
    bold.font = QFont();
    EXPECT_EQ(ids({inlineChunk("same", bold), inlineChunk("same")}), QStringList({para + "#0", para + "#1"}));

    // Streaming: only the growing last chunk changes its id.
    const auto before = ids({inlineChunk("a"), MarkdownChunk::makeCode("py", "x"), inlineChunk("tail")});
    const auto after = ids({inlineChunk("a"), MarkdownChunk::makeCode("py", "x"), inlineChunk("tail grows")});
    EXPECT_EQ(before.mid(0, 2), after.mid(0, 2));
    EXPECT_NE(before[2], after[2]);

    // Inserting an equal chunk in front shifts the later one's occurrence.
    const auto inserted = ids({inlineChunk("x"), inlineChunk("b"), inlineChunk("x")});
    EXPECT_EQ(inserted[2], fnv1aHexDigest("inline:x") + "#1");

    // Identity texts by kind.
    const struct {
        MarkdownChunk chunk;
        const char* identity;
    } kinds[] = {
        {inlineChunk("t"), "inline:t"},
        {MarkdownChunk::makeStandalone("t"), "standalone:t"},
        {MarkdownChunk::makeCode(std::nullopt, "c"), "code::c"},
        {MarkdownChunk::makeCode(QString(), "c"), "code::c"},
        {MarkdownChunk::makeCode("x", "y:z"), "code:x:y:z"},
        {MarkdownChunk::makeCode("x:y", "z"), "code:x:y:z"},
        {MarkdownChunk::makeTable(DynamicDataset{"a", {}, "| a |\n|---|", true}), "table:| a |\n|---|"},
    };
    for (const auto& k : kinds)
        EXPECT_EQ(chunkIdentityText(k.chunk), k.identity);
    EXPECT_EQ(ids({MarkdownChunk::makeCode("x", "y:z"), MarkdownChunk::makeCode("x:y", "z")})[1],
              fnv1aHexDigest("code:x:y:z") + "#1");
}

TEST(AssistantMarkdownChunkItemTest, NormalizedLayoutWidths)
{
    const struct {
        double width;
        double normalized;
    } cases[] = {{std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 0},
                 {-std::numeric_limits<double>::infinity(), 0}, {0, 0}, {-0.0, 0}, {-3, 0}, {0.4, 0},
                 {0.5, 1}, {2.49, 2}, {2.5, 3}, {640.2, 640}};
    for (const auto& c : cases)
        EXPECT_EQ(normalizedLayoutWidth(c.width), c.normalized) << c.width;
}
