#include "features/chat/sending/PreparedOutgoingPayload.h"

#include "backend/ServerDate.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonParseError>

namespace velmor {

namespace {

QJsonValue stringOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue optionalOrNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

bool isAboutBlank(const QString& text)
{
    return text.trimmed().compare(QLatin1StringView("about:blank"), Qt::CaseInsensitive) == 0;
}

} // namespace

std::optional<QString> truncatedForSending(const QString& text, int limit)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.size() <= limit)
        return text;
    qsizetype cut = limit;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + browserTruncationNote;
}

std::optional<QString> sha256HexOfTrimmedText(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return QString::fromLatin1(QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex());
}

std::optional<QJsonObject> jsonObjectFromText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(trimmed.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool shouldIncludeBrowserContext(const QString& visibleText, bool isBrowserPaneVisible, bool hasBrowser,
                                 bool attachmentEnabled)
{
    return !visibleText.trimmed().isEmpty() && isBrowserPaneVisible && hasBrowser && attachmentEnabled;
}

bool snapshotMatchesPage(const QString& snapshotURLString, const QString& pageAddress)
{
    const QString snapshot = snapshotURLString.trimmed();
    if (pageAddress.isEmpty() || snapshot.isEmpty() || isAboutBlank(snapshot) || isAboutBlank(pageAddress))
        return false;
    return snapshot == pageAddress;
}

QJsonObject makeBrowserContextJSON(const OutgoingBrowserContext& c)
{
    QJsonObject object;
    object.insert(QStringLiteral("url"), c.urlString);
    object.insert(QStringLiteral("normalized_url"), c.normalizedURL);
    object.insert(QStringLiteral("title"), stringOrNull(c.title));
    object.insert(QStringLiteral("host"), stringOrNull(c.host));
    object.insert(QStringLiteral("scheme"), stringOrNull(c.scheme));
    object.insert(QStringLiteral("is_secure"), c.isSecure);
    object.insert(QStringLiteral("page_content"), optionalOrNull(c.pageContent));
    object.insert(QStringLiteral("selected_text"), optionalOrNull(c.selectedText));
    object.insert(QStringLiteral("page_content_included"), c.pageContent.has_value());
    object.insert(QStringLiteral("selected_text_included"), c.selectedText.has_value());
    // Hashes cover the texts as embedded, truncation note included.
    object.insert(QStringLiteral("page_content_hash"), optionalOrNull(sha256HexOfTrimmedText(c.pageContent)));
    object.insert(QStringLiteral("selected_text_hash"), optionalOrNull(sha256HexOfTrimmedText(c.selectedText)));
    object.insert(QStringLiteral("capture_reason"), stringOrNull(c.captureReason));
    object.insert(QStringLiteral("captured_at"), formatServerDate(c.captureTime.toUTC()));
    if (c.focusedElement) {
        const auto& e = *c.focusedElement;
        object.insert(QStringLiteral("focused_element"), QJsonObject{{QStringLiteral("tag_name"), e.tagName},
                                                                     {QStringLiteral("name"), e.name},
                                                                     {QStringLiteral("title"), e.title},
                                                                     {QStringLiteral("type"), e.type},
                                                                     {QStringLiteral("selector_hint"), e.selectorHint}});
    } else {
        object.insert(QStringLiteral("focused_element"), QJsonValue(QJsonValue::Null));
    }
    return object;
}

QString prepareOutgoingPayload(const QString& prompt, const QString& visibleText, const OutgoingBrowserContext& context)
{
    const QJsonObject browserContext = makeBrowserContextJSON(context);
    const QString trimmedPrompt = prompt.trimmed();
    const QString trimmedVisible = visibleText.trimmed();
    auto firstNonEmpty = [](const QString& a, const QString& b) {
        if (!a.isEmpty())
            return QJsonValue(a);
        if (!b.isEmpty())
            return QJsonValue(b);
        return QJsonValue(QJsonValue::Null);
    };

    QJsonObject result;
    if (auto object = jsonObjectFromText(prompt)) {
        // A structured prompt keeps its own user prompt, even a null one.
        result = *object;
        result.insert(QStringLiteral("browser_context"), browserContext);
        if (!result.contains(QStringLiteral("user_prompt")))
            result.insert(QStringLiteral("user_prompt"), firstNonEmpty(trimmedVisible, trimmedPrompt));
    } else {
        result.insert(QStringLiteral("context_type"), QStringLiteral("browser_page"));
        result.insert(QStringLiteral("browser_context"), browserContext);
        result.insert(QStringLiteral("user_prompt"), firstNonEmpty(trimmedPrompt, trimmedVisible));
    }
    const QByteArray bytes = QJsonDocument(result).toJson(QJsonDocument::Compact);
    if (bytes.isEmpty())
        return prompt;
    return QString::fromUtf8(bytes);
}

PreparedOutgoingPayload makePreparedOutgoingPayload(const QString& visibleText, const std::optional<QString>& prompt,
                                                    const QString& wrapperText,
                                                    const std::optional<OutgoingBrowserContext>& context)
{
    const QString promptText = prompt.value_or(QString());
    if (!context || (!context->pageContent && !context->selectedText))
        return {visibleText, promptText, wrapperText, std::nullopt};

    QString wrapper = wrapperText;
    if (wrapperText.trimmed().isEmpty() && !visibleText.trimmed().isEmpty())
        wrapper = visibleText;
    return {visibleText, prepareOutgoingPayload(promptText, visibleText, *context), wrapper,
            AppliedBrowserContext{context->normalizedURL, sha256HexOfTrimmedText(context->pageContent),
                                  sha256HexOfTrimmedText(context->selectedText), context->pageContent.has_value(),
                                  context->selectedText.has_value()}};
}

} // namespace velmor
