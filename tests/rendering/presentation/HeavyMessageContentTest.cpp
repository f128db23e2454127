#include "rendering/presentation/HeavyMessageContent.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QString lines(int count, const QString& line = QStringLiteral("x"))
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(line);
    return list.join(QLatin1Char('\n'));
}

} // namespace

TEST(HeavyMessageContentTest, CountsLines)
{
    const struct {
        QString text;
        qsizetype lines;
    } cases[] = {{"", 0}, {"abc", 1}, {"\n", 1}, {"a\nb\n", 2}, {"a\n\nb", 3}, {"a\r\nb\r\nc", 1},
                 {"a\r\n", 1}, {"\n\n\n", 3}};
    for (const auto& c : cases)
        EXPECT_EQ(countLines(c.text), c.lines) << c.text.toStdString();
}

TEST(HeavyMessageContentTest, Thresholds)
{
    const QString emoji = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // one character
    const struct {
        QString text;
        int suggestions;
        bool heavy;
    } cases[] = {
        {" \n\t\n ", 4, true},
        {" \n\t\n ", 3, false},
        {"", 0, false},
        {QString(7999, 'a'), 3, false},
        {QString(8000, 'a'), 0, true},
        {"\n\n  " + QString(7999, 'a') + "  \n\n", 0, false},
        {lines(179), 3, false},
        {lines(180), 0, true},
        {QString(3000, 'a'), 4, true},
        {QString(3000, 'a'), 3, false},
        {QString(2999, 'a'), 4, false},
        {emoji.repeated(7999), 0, false}, // many code points, few characters
        {emoji.repeated(8000), 0, true},
        {lines(179, "a\r\nb"), 0, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isHeavyMessageContent(c.text, c.suggestions), c.heavy)
            << c.text.left(20).toStdString() << " / " << c.suggestions;
    EXPECT_EQ(HeavyMessageContent::trimmedOfWhitespaceAndNewlines(QString::fromUtf8("\u2028\u00a0 x \u0085\u3000")), "x");
}
