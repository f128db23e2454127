#include "rendering/markdown/MarkDownToHtml.h"

#include <gtest/gtest.h>

using namespace velmor;

TEST(MarkDownToHtmlTest, BlocksTablesAndCode)
{
    const struct {
        const char* markdown;
        const char* html;
    } cases[] = {
        {"| a | b |\n|---|:-:|\n| 1 | 2 |",
         "<table>\n<thead>\n<tr><td>a</td><td>b</td></tr>\n</thead>\n<tbody>\n<tr><td>1</td><td>2</td></tr>\n</tbody>\n</table>\n"},
        {"# Hi", "<h1>Hi</h1>"},
        {"Hi", "<p>Hi</p>\n"},
        {"```json\na < b\n```", "<pre><code class=\"language-json\">a &lt; b\n</code></pre>\n"},
        {"```\nx\n```", "<pre><code>x\n</code></pre>\n"},
        {"`say \"hi\"`", "<p><code>say &quot;hi&quot;</code></p>\n"},
        {"**bold** and [link](x)", "<p>bold and link</p>\n"},
        {"a & b", "<p>a &amp; b</p>\n"},
        {"- x", "<ul>\n<li><p>x</p>\n</li>\n</ul>\n"},
        {"3. x", "<ol>\n<li><p>x</p>\n</li>\n</ol>\n"},
        {"a  \nb", "<p>a<br/>b</p>\n"},
        {"a\nb", "<p>a\nb</p>\n"},
        {"***", "<hr/>\n"},
        {"> ![alt](i.png) it's", "<p>alt it’s</p>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkDownToHtml::fromMarkdown(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.html)) << c.markdown;
}

TEST(MarkDownToHtmlTest, HostileTextNeverBecomesMarkup)
{
    const struct {
        const char* markdown;
        const char* html;
    } cases[] = {
        {"<script>alert(1)</script>", ""},
        {"<div onclick=\"x()\">\n\ntext\n\n</div>", "<p>text</p>\n"},
        {"hi <img src=x onerror=alert(1)> there", "<p>hi  there</p>\n"},
        {"&lt;script&gt;", "<p>&lt;script&gt;</p>\n"},
        {"\\<b\\>", "<p>&lt;b&gt;</p>\n"},
        {"[x](javascript:alert(1))", "<p>x</p>\n"},
        {"```\"><script>x</script>\n<i>\n```",
         "<pre><code class=\"language-&quot;&gt;&lt;script&gt;x&lt;/script&gt;\">&lt;i&gt;\n</code></pre>\n"},
        {"| <b>a</b> | `<`&amp; |\n|---|---|", "<table>\n<thead>\n<tr><td>a</td><td><code>&lt;</code>&amp;</td></tr>\n</thead>\n<tbody>\n</tbody>\n</table>\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MarkDownToHtml::fromMarkdown(QString::fromUtf8(c.markdown)), QString::fromUtf8(c.html)) << c.markdown;
    EXPECT_EQ(MarkDownToHtml::escapeHTML("&amp; <'\">"), "&amp;amp; &lt;'&quot;&gt;");

    // Deep nesting keeps its text, escaped.
    const QString deep = QString(5000, QLatin1Char('>')) + QStringLiteral(" <b>x</b> & y");
    const QString html = MarkDownToHtml::fromMarkdown(deep);
    EXPECT_FALSE(html.contains(QLatin1String("<b>")));
    EXPECT_TRUE(html.contains(QLatin1String("&amp; y")));
}
