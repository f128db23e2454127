// Whole replies through the message-view splitter, compared as text with the snapshots in
// golden/macns-*.txt (set VELMOR_UPDATE_GOLDEN=1 to rewrite them after a deliberate change).
// The same replies, fed in growing pieces to the incremental splitter, must give exactly the
// chunks of a whole split at every step.
#include "MarkdownTestSupport.h"

#include "rendering/markdown/IncrementalMarkdownSplitter.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::markdowntest;

namespace {

QString goldenDir()
{
    return qEnvironmentVariable("VELMOR_SOURCE_DIR", QStringLiteral(VELMOR_SOURCE_DIR)) + QStringLiteral("/tests/rendering/markdown/golden");
}

QString readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QStringList goldenInputs()
{
    return QDir(goldenDir()).entryList({QStringLiteral("macns-*.md")}, QDir::Files, QDir::Name);
}

} // namespace

TEST(MarkdownSplitterMacNSGolden, WholeRepliesMatchTheirSnapshots)
{
    const QStringList inputs = goldenInputs();
    ASSERT_FALSE(inputs.isEmpty()) << goldenDir().toStdString();
    const bool update = qEnvironmentVariableIntValue("VELMOR_UPDATE_GOLDEN") == 1;
    for (const QString& name : inputs) {
        FakeFormulaRendering formulas;
        MarkdownRenderContext context{testStyle(), &formulas};
        const QString markdown = readFile(goldenDir() + QLatin1Char('/') + name);
        const QString actual = describe(MarkdownSplitterMacNS::split(markdown, 300, true, context), context.style);
        const QString expectedPath = goldenDir() + QLatin1Char('/') + QString(name).replace(QStringLiteral(".md"), QStringLiteral(".txt"));
        if (update) {
            QFile out(expectedPath);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(actual.toUtf8());
            continue;
        }
        EXPECT_EQ(actual.toStdString(), readFile(expectedPath).toStdString()) << name.toStdString();
    }
}

TEST(IncrementalMarkdownSplitter, GrowingRepliesSplitExactlyLikeWholeOnes)
{
    QStringList replies;
    for (const QString& name : goldenInputs())
        replies << readFile(goldenDir() + QLatin1Char('/') + name);
    // Cut points that are easy to get wrong.
    replies << QStringLiteral("Para one\n\n$$\nx\n\nPara two\n\nPara three\n\n$$\n\nafter")
            << QStringLiteral("a\n\n```\ncode\n\n- not a list\n```\n\nb\n\nc")
            << QStringLiteral("- a\n\n- b\n\n  more b\n\nnext\n\n1. x\n\n2. y\n\n---\n\nz")
            << QStringLiteral("Intro\n\n—\n\n# H\n—\n\nend")
            << QStringLiteral("see [x]\n\ntext\n\n[x]: https://a.io\n\nmore")
            << QStringLiteral("**a\n\nb** c\n\n**d")
            << QStringLiteral("one\r\n\r\ntwo\r\n\r\nthree")
            << QStringLiteral("a | b\n\n|---|---|\n\nx | y\n|---|---|\n| 1 | 2 |\n\ntail")
            // A lone "-" between blank lines is a break, but an item when an indented line follows.
            << QStringLiteral("x\n\n- a\n\n-\n   1. y\n\nz")
            // A line holding only a vertical tab is text to cmark-gfm, blank to the line passes.
            << QStringLiteral("# $\n\n\n\n\n\v\n\n\n\n\n[x]?\n\n\n\n9999")
            << QStringLiteral("\n\n\v\n\n\n\n\n$$\n\n$$\n\n")
            << QStringLiteral("A\n\n\v\n\n$$\nx\n\n$$\n\nB")
            // cmark-gfm gives a paragraph cut short by a table no source lines.
            << QStringLiteral("# Release notes\n\nVersion **2.1** brings *faster* sync, `offline` mode and a "
                              "[changelwww.example.org/help, pleased `$code$` is code.=\n| Quantity | Formula |\n"
                              "|---|---|\n| speed | $v = d/t$ |\n| $m$ | 3 |\n\n> Quoted with $\\alpha$ i");

    for (const QString& reply : replies) {
        FakeFormulaRendering formulas;
        MarkdownRenderContext context{testStyle(), &formulas};
        IncrementalMarkdownSplitter incremental(300, true, context);
        for (qsizetype length = 1; length <= reply.size(); length += reply.size() > 400 ? 3 : 1) {
            const QString prefix = reply.left(length);
            const QString whole = describe(MarkdownSplitterMacNS::split(prefix, 300, true, context), context.style);
            const QString grown = describe(incremental.update(prefix), context.style);
            ASSERT_EQ(grown.toStdString(), whole.toStdString()) << "after " << length << " of:\n" << reply.toStdString();
        }
        const QString full = describe(incremental.update(reply), context.style);
        EXPECT_EQ(full, describe(MarkdownSplitterMacNS::split(reply, 300, true, context), context.style));
        // Large steps, as a throttled publication makes them.
        IncrementalMarkdownSplitter quarters(300, true, context);
        for (int step = 1; step <= 4; ++step) {
            const QString prefix = reply.left(reply.size() * step / 4);
            ASSERT_EQ(describe(quarters.update(prefix), context.style).toStdString(),
                      describe(MarkdownSplitterMacNS::split(prefix, 300, true, context), context.style).toStdString())
                << "quarter " << step << " of:\n" << reply.toStdString();
        }
    }
}

TEST(IncrementalMarkdownSplitter, SettlesEverythingBeforeTheLastBlock)
{
    MarkdownRenderContext context{testStyle(), nullptr};
    IncrementalMarkdownSplitter splitter(300, true, context);
    QString reply;
    for (int i = 0; i < 50; ++i)
        reply += QStringLiteral("Paragraph %1 with some words.\n\n").arg(i);
    // The last line may still grow, so a block that starts on it is not a cut yet.
    splitter.update(reply + QStringLiteral("Last"));
    EXPECT_EQ(splitter.settledLength(), reply.size() - QStringLiteral("Paragraph 49 with some words.\n\n").size());
    splitter.update(reply + QStringLiteral("Last\nline"));
    EXPECT_EQ(splitter.settledLength(), reply.size());

    // An edited (not appended) text starts over.
    splitter.update(QStringLiteral("Different\n\ntext\n"));
    EXPECT_EQ(splitter.settledLength(), QStringLiteral("Different\n\n").size());
    ASSERT_EQ(splitter.chunks().size(), 1u);
    EXPECT_EQ(splitter.chunks()[0].inlineText().string(), QStringLiteral("Different\ntext"));

    // A display formula still waiting for its end holds the cut before it.
    splitter.update(QStringLiteral("A\n\n$$\nx\n\nB\n\nC\n"));
    EXPECT_EQ(splitter.settledLength(), QStringLiteral("A\n\n").size());
}
