#include "features/chat/sending/PromptTemplates.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace velmor {

const QString quizCardInstruction = QStringLiteral(
    "        You must generate the quiz card according to user_prompt. \n"
    "        * If the user has already been given a quiz card on the same topic, the new quiz card must take that "
    "into account.");

const QString documentEditInstruction = QStringLiteral(
    "        You must generate the content according to user_prompt. \n"
    "        * If modifications to document_content are required, first review selected_text and apply the changes "
    "as requested by the user. \n"
    "        * After modifying document_content, you must return the full, updated content first. \n"
    "        * If additional explanations or information are truly necessary, they must come only after the updated "
    "content and never appear before it. \n"
    "        * If the user's request is unrelated to the current document content, you should not reference any of "
    "the document content.");

namespace {

QJsonValue orNull(const std::optional<QString>& text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

QJsonValue nullWhenEmpty(const QString& text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QString compact(const QJsonObject& object)
{
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Compact);
    return bytes.isEmpty() ? QStringLiteral("{}") : QString::fromUtf8(bytes);
}

} // namespace

QString buildQuizCardPrompt(const std::optional<QString>& userText)
{
    return compact({{QStringLiteral("develop_instruction"), quizCardInstruction},
                    {QStringLiteral("user_prompt"), orNull(userText)}});
}

QString buildDocumentEditPrompt(const QString& documentID, const QString& documentContent,
                                const QString& selectedText, const std::optional<QString>& userText)
{
    return compact({{QStringLiteral("develop_instruction"), documentEditInstruction},
                    {QStringLiteral("document_Id"), nullWhenEmpty(documentID)},
                    {QStringLiteral("document_content"), nullWhenEmpty(documentContent)},
                    {QStringLiteral("selected_text"), nullWhenEmpty(selectedText)},
                    {QStringLiteral("user_prompt"), orNull(userText)}});
}

QString condensedPromptSnippet(const QString& text, int limit)
{
    static const QRegularExpression whiteRuns(QStringLiteral("[\\s\\x{0085}\\x{2028}\\x{2029}]+"));
    const QString condensed = text.split(whiteRuns, Qt::SkipEmptyParts).join(QLatin1Char(' ')).trimmed();
    if (condensed.isEmpty())
        return condensed;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, condensed);
    int count = 0;
    qsizetype end = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count > limit)
            return condensed.left(end) + QChar(0x2026);
        end = finder.position();
    }
    return condensed;
}

QString browserChatActionDisplayText(BrowserChatAction action, const QString& selectedText)
{
    QString prefix;
    switch (action) {
    case BrowserChatAction::interpretCurrentPage:
        return QStringLiteral("解读当前页面");
    case BrowserChatAction::translateSelection:
        prefix = QStringLiteral("翻译选区");
        break;
    case BrowserChatAction::interpretSelection:
        prefix = QStringLiteral("解读选区");
        break;
    }
    const QString snippet = condensedPromptSnippet(selectedText, 120);
    if (snippet.isEmpty())
        return prefix;
    return prefix + QStringLiteral("：") + snippet;
}

} // namespace velmor
