#include "ScriptedReply.h"

#include <QRegularExpression>

namespace velmor::devservice {

namespace {

// Every line of the user's text as a Markdown block quote.
QString quoted(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = normalised.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = line.isEmpty() ? QStringLiteral(">") : QStringLiteral("> ") + line;
    return lines.join(QLatin1Char('\n'));
}

int wordCount(const QString& text)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    return int(text.split(whitespace, Qt::SkipEmptyParts).size());
}

} // namespace

ScriptedReply ScriptedReply::answer(const QString& userText, const QString& model,
                                    const std::optional<QString>& reasoningEffort)
{
    const bool blank = userText.trimmed().isEmpty();
    const QString quote = blank ? QStringLiteral("> (no text, only attachments)") : quoted(userText);
    const QString modelName = model.trimmed().isEmpty() ? QStringLiteral("the stand-in") : model.trimmed();

    ScriptedReply reply;
    reply.content =
        QStringLiteral("## A scripted answer\n"
                       "\n"
                       "You wrote:\n"
                       "\n")
        + quote
        + QStringLiteral("\n"
                         "\n"
                         "### What this answer holds\n"
                         "\n"
                         "- **headings** of two levels and *emphasis* with `inline code`\n"
                         "- a table that counts your message\n"
                         "- a fenced block of C++\n"
                         "- an inline formula and a display formula\n"
                         "\n"
                         "| Measure | Value |\n"
                         "|---|---:|\n"
                         "| Characters | %1 |\n"
                         "| Words | %2 |\n"
                         "| Lines | %3 |\n"
                         "\n"
                         "### Code\n"
                         "\n"
                         "```cpp\n"
                         "#include <iostream>\n"
                         "#include <string>\n"
                         "\n"
                         "int main()\n"
                         "{\n"
                         "    const std::string greeting = \"Hello from Velmor\";\n"
                         "    for (int i = 0; i < 3; ++i)\n"
                         "        std::cout << greeting << \" #\" << i << '\\n';\n"
                         "    return 0;\n"
                         "}\n"
                         "```\n"
                         "\n"
                         "### Formulas\n"
                         "\n"
                         "Euler's identity $e^{i\\pi}+1=0$ sits inside a line, while the area under a parabola stands on its own:\n"
                         "\n"
                         "$$\\int_0^1 x^2\\,dx=\\frac{1}{3}$$\n"
                         "\n"
                         "Answered by %4.")
              // One multi-argument call: a "%2" inside the model name stays as it is.
              .arg(QString::number(userText.size()), QString::number(wordCount(userText)),
                   QString::number(blank ? 0 : int(userText.count(QLatin1Char('\n'))) + 1), modelName);

    if (reasoningEffort) {
        reply.reasoning = QStringLiteral("**Planning the answer** (effort: %1)\n\n"
                                         "The user sent %2 words. I will quote them, then show a list, a table, "
                                         "a C++ example and two formulas so that every kind of block is drawn.")
                              .arg(*reasoningEffort, QString::number(wordCount(userText)));
    }
    return reply;
}

QString ScriptedReply::threadName(const QString& userText)
{
    static const QRegularExpression whitespace(QStringLiteral("\\s+"));
    const QStringList words = userText.split(whitespace, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("Untitled conversation");
    QString name = QStringList(words.mid(0, 6)).join(QLatin1Char(' '));
    constexpr int maxLength = 40;
    if (name.size() > maxLength) {
        int cut = maxLength - 1;
        if (name.at(cut - 1).isHighSurrogate())
            --cut;
        name = name.left(cut) + QChar(0x2026);
    }
    return name;
}

QStringList splitIntoChunks(const QString& text, int size)
{
    size = qMax(1, size);
    QStringList chunks;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype length = qMin<qsizetype>(size, text.size() - start);
        // Never end a chunk between the two halves of a surrogate pair.
        if (start + length < text.size() && text.at(start + length - 1).isHighSurrogate())
            length += length > 1 ? -1 : 1;
        chunks.append(text.mid(start, length));
        start += length;
    }
    return chunks;
}

} // namespace velmor::devservice
