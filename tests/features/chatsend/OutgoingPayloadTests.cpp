#include "features/chat/sending/PreparedOutgoingPayload.h"
#include "features/chat/sending/PromptTemplates.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QJsonObject parsed(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

OutgoingBrowserContext pageContext()
{
    OutgoingBrowserContext c;
    c.urlString = QStringLiteral("https://example.com/a?b=1");
    c.normalizedURL = QStringLiteral("https://example.com/a?b=1");
    c.title = QStringLiteral("Example");
    c.host = QStringLiteral("example.com");
    c.scheme = QStringLiteral("https");
    c.isSecure = true;
    c.pageContent = QStringLiteral("  Page text\n");
    c.captureReason = QStringLiteral("send");
    c.captureTime = QDateTime(QDate(2025, 3, 1), QTime(9, 0, 0, 125), Qt::UTC);
    return c;
}


} // namespace

TEST(OutgoingPayload, PlainSendWithoutPage)
{
    const auto payload = makePreparedOutgoingPayload(QStringLiteral("hi"), std::nullopt, QString(), std::nullopt);
    EXPECT_EQ(payload, (PreparedOutgoingPayload{QStringLiteral("hi"), QString(), QString(), std::nullopt}));

    // A context without any text is as good as none.
    OutgoingBrowserContext empty = pageContext();
    empty.pageContent.reset();
    const auto unchanged = makePreparedOutgoingPayload(QStringLiteral("hi"), QStringLiteral("prompt"), QString(), empty);
    EXPECT_EQ(unchanged.userMessagePayload, QStringLiteral("prompt"));
    EXPECT_FALSE(unchanged.appliedBrowserContext);
}

TEST(OutgoingPayload, PlainPromptIsWrappedWithThePage)
{
    const auto payload = makePreparedOutgoingPayload(QStringLiteral(" hi "), QStringLiteral(" hi "), QString(), pageContext());
    EXPECT_EQ(payload.visibleUserText, QStringLiteral(" hi ")) << "the visible text never changes";
    EXPECT_EQ(payload.userWrapper, QStringLiteral(" hi "));

    const QJsonObject wrapped = parsed(payload.userMessagePayload);
    EXPECT_EQ(wrapped.value(QStringLiteral("context_type")), QStringLiteral("browser_page"));
    EXPECT_EQ(wrapped.value(QStringLiteral("user_prompt")), QStringLiteral("hi"));
    const QJsonObject expected = parsed(QStringLiteral(R"({
        "url": "https://example.com/a?b=1", "normalized_url": "https://example.com/a?b=1",
        "title": "Example", "host": "example.com", "scheme": "https", "is_secure": true,
        "page_content": "  Page text\n", "selected_text": null,
        "page_content_included": true, "selected_text_included": false,
        "page_content_hash": "%1", "selected_text_hash": null,
        "capture_reason": "send", "captured_at": "2025-03-01T09:00:00.125Z", "focused_element": null})")
                                           .arg(*sha256HexOfTrimmedText(QStringLiteral("Page text"))));
    EXPECT_EQ(wrapped.value(QStringLiteral("browser_context")).toObject(), expected);

    ASSERT_TRUE(payload.appliedBrowserContext);
    EXPECT_EQ(*payload.appliedBrowserContext,
              (AppliedBrowserContext{QStringLiteral("https://example.com/a?b=1"),
                                     sha256HexOfTrimmedText(QStringLiteral("Page text")), std::nullopt, true, false}));
}

TEST(OutgoingPayload, StructuredPromptKeepsItsOwnUserPrompt)
{
    OutgoingBrowserContext c = pageContext();
    c.pageContent.reset();
    c.selectedText = QStringLiteral("picked");
    c.title.clear();
    c.focusedElement = OutgoingBrowserContext::FocusedElement{QStringLiteral("INPUT"), QString(), QString(),
                                                              QStringLiteral("text"), QStringLiteral("#q")};

    const QString withNull = QStringLiteral(R"({"develop_instruction":"x","user_prompt":null})");
    const QJsonObject kept = parsed(prepareOutgoingPayload(withNull, QStringLiteral("visible"), c));
    EXPECT_TRUE(kept.value(QStringLiteral("user_prompt")).isNull());
    EXPECT_FALSE(kept.contains(QStringLiteral("context_type")));
    const QJsonObject context = kept.value(QStringLiteral("browser_context")).toObject();
    EXPECT_TRUE(context.value(QStringLiteral("page_content")).isNull());
    EXPECT_TRUE(context.value(QStringLiteral("page_content_hash")).isNull());
    EXPECT_TRUE(context.value(QStringLiteral("title")).isNull());
    EXPECT_EQ(context.value(QStringLiteral("selected_text_hash")), *sha256HexOfTrimmedText(QStringLiteral("picked")));
    EXPECT_EQ(context.value(QStringLiteral("focused_element")).toObject().value(QStringLiteral("name")), QString());

    const QJsonObject gained =
        parsed(prepareOutgoingPayload(QStringLiteral(R"({"a":1,"browser_context":"old"})"), QStringLiteral(" visible "), c));
    EXPECT_EQ(gained.value(QStringLiteral("user_prompt")), QStringLiteral("visible"));
    EXPECT_TRUE(gained.value(QStringLiteral("browser_context")).isObject());

    // A JSON array prompt is plain text; blank prompt and visible text give a null user prompt.
    EXPECT_EQ(parsed(prepareOutgoingPayload(QStringLiteral("[1]"), QString(), c)).value(QStringLiteral("user_prompt")),
              QStringLiteral("[1]"));
    EXPECT_TRUE(parsed(prepareOutgoingPayload(QStringLiteral("  "), QStringLiteral("\n"), c))
                    .value(QStringLiteral("user_prompt"))
                    .isNull());
}

TEST(OutgoingPayload, TruncationHashAndPageChecks)
{
    const QString longText(12001, QLatin1Char('x'));
    EXPECT_EQ(truncatedForSending(longText, browserPageContentLimit),
              QString(12000, QLatin1Char('x')) + QStringLiteral("\n\n[Truncated by client before sending]"));
    EXPECT_EQ(truncatedForSending(QString(4000, QLatin1Char('y')), browserSelectedTextLimit), QString(4000, QLatin1Char('y')));
    EXPECT_FALSE(truncatedForSending(QString(), 10));
    const QString emoji = QString::fromUcs4(U"\U0001F600");
    EXPECT_EQ(truncatedForSending(QStringLiteral("a") + emoji, 2), QStringLiteral("a") + browserTruncationNote)
        << "never half a character";

    EXPECT_EQ(sha256HexOfTrimmedText(QStringLiteral("abc")),
              QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(sha256HexOfTrimmedText(QStringLiteral(" \nabc\t\n")), sha256HexOfTrimmedText(QStringLiteral("abc")));
    EXPECT_FALSE(sha256HexOfTrimmedText(QStringLiteral(" \n ")));
    EXPECT_FALSE(sha256HexOfTrimmedText(std::nullopt));

    EXPECT_FALSE(shouldIncludeBrowserContext(QStringLiteral("  "), true, true, true));
    EXPECT_FALSE(shouldIncludeBrowserContext(QStringLiteral("hi"), true, true, false));
    EXPECT_TRUE(shouldIncludeBrowserContext(QStringLiteral("hi"), true, true, true));

    const QString page = QStringLiteral("https://a.example/");
    EXPECT_TRUE(snapshotMatchesPage(QStringLiteral(" https://a.example/ "), page));
    EXPECT_FALSE(snapshotMatchesPage(QStringLiteral("https://A.example/"), page));
    EXPECT_FALSE(snapshotMatchesPage(QStringLiteral(" About:Blank "), QStringLiteral("about:blank")));
    EXPECT_FALSE(snapshotMatchesPage(page, QString()));
}

TEST(PromptTemplates, TextsAndNulls)
{
    EXPECT_EQ(quizCardInstruction.size(), 189);
    EXPECT_EQ(documentEditInstruction.size(), 575);

    EXPECT_EQ(parsed(buildQuizCardPrompt(std::nullopt)),
              (QJsonObject{{QStringLiteral("develop_instruction"), quizCardInstruction},
                           {QStringLiteral("user_prompt"), QJsonValue::Null}}));
    EXPECT_EQ(parsed(buildQuizCardPrompt(QStringLiteral("cells"))).value(QStringLiteral("user_prompt")), QStringLiteral("cells"));

    const QJsonObject edit = parsed(buildDocumentEditPrompt(QString(), QStringLiteral("body"), QString(), QString()));
    EXPECT_EQ(edit, (QJsonObject{{QStringLiteral("develop_instruction"), documentEditInstruction},
                                 {QStringLiteral("document_Id"), QJsonValue::Null},
                                 {QStringLiteral("document_content"), QStringLiteral("body")},
                                 {QStringLiteral("selected_text"), QJsonValue::Null},
                                 {QStringLiteral("user_prompt"), QString()}}));
    EXPECT_TRUE(parsed(buildDocumentEditPrompt(QStringLiteral("d"), QString(), QString(), std::nullopt))
                    .value(QStringLiteral("user_prompt"))
                    .isNull());
}

TEST(PromptTemplates, BrowserActionDisplayTexts)
{
    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1%2").arg(i).arg(i % 7 == 0 ? QStringLiteral("\n\t ") : QStringLiteral("  "));
    const QString condensed = condensedPromptSnippet(words, 120);
    EXPECT_EQ(condensed.size(), 121);
    EXPECT_TRUE(condensed.endsWith(QChar(0x2026)));
    EXPECT_FALSE(condensed.contains(QLatin1Char('\n')));
    EXPECT_FALSE(condensed.contains(QStringLiteral("  ")));

    const QString exact(120, QLatin1Char('z'));
    EXPECT_EQ(condensedPromptSnippet(QStringLiteral("  ") + exact + QStringLiteral("\n"), 120), exact);

    EXPECT_EQ(browserChatActionDisplayText(BrowserChatAction::interpretCurrentPage, QStringLiteral("sel")),
              QStringLiteral("解读当前页面"));
    EXPECT_EQ(browserChatActionDisplayText(BrowserChatAction::translateSelection, QStringLiteral(" \n ")),
              QStringLiteral("翻译选区"));
    EXPECT_EQ(browserChatActionDisplayText(BrowserChatAction::interpretSelection, QStringLiteral("a\n b")),
              QStringLiteral("解读选区：a b"));
}
