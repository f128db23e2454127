// The highlight service: cache keys, the three cache limits, configuration memo, fallbacks,
// the line split, cancellation and one-at-a-time use of the highlighter.
#include "rendering/code/SyntaxHighlightService.h"

#include "platform/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

using namespace velmor;

namespace {

// Records what the service asks of it; marks every character bold so results are recognisable.
class RecordingHighlighter : public CodeSyntaxHighlighter {
public:
    struct Log {
        std::atomic<int> highlights{0};
        std::atomic<int> running{0};
        std::atomic<int> mostRunning{0};
        QStringList themes;
        QList<double> fontSizes;
        int delayMs = 0;
    };

    explicit RecordingHighlighter(std::shared_ptr<Log> log) : m_log(std::move(log)) {}

    bool setTheme(const QString& name) override
    {
        m_log->themes.append(name);
        return name != QLatin1String("bad");
    }
    void setCodeFont(const QFont& font) override { m_log->fontSizes.append(font.pointSizeF()); }
    std::optional<HighlightedText> highlight(const QString& code, const std::optional<QString>& language) override
    {
        const int now = ++m_log->running;
        int most = m_log->mostRunning;
        while (now > most && !m_log->mostRunning.compare_exchange_weak(most, now)) {
        }
        if (m_log->delayMs)
            QThread::msleep(m_log->delayMs);
        ++m_log->highlights;
        --m_log->running;
        if (language == QStringLiteral("unknown"))
            return std::nullopt;
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        HighlightedText text{code, {}};
        if (!code.isEmpty())
            text.formats.append({0, int(code.size()), bold});
        return text;
    }

private:
    std::shared_ptr<Log> m_log;
};

struct Fixture {
    std::shared_ptr<RecordingHighlighter::Log> log = std::make_shared<RecordingHighlighter::Log>();
    SyntaxHighlightService service{std::make_unique<RecordingHighlighter>(log), QFont()};

    SyntaxHighlightService::CacheEntry highlight(const QString& code, double size = 12, const QString& theme = QStringLiteral("xcode"),
                                                 std::optional<QString> language = QStringLiteral("cpp"))
    {
        return QCoro::waitFor(service.highlight({code, language, theme, size}));
    }
    SyntaxHighlightService::CacheSnapshot cache() { return QCoro::waitFor(service.cacheSnapshot()); }
};

bool isBold(const HighlightedText& text)
{
    return text.formats.size() == 1 && text.formats.first().format.fontWeight() == QFont::Bold;
}

QStringList codesOf(const SyntaxHighlightService::CacheSnapshot& snapshot)
{
    QStringList codes;
    for (const SyntaxHighlightRequest& request : snapshot.order)
        codes.append(request.code);
    return codes;
}

} // namespace

TEST(SyntaxHighlightRequestTest, EqualityAndHashFollowAllFourFields)
{
    const SyntaxHighlightRequest base{QStringLiteral("x"), QStringLiteral("cpp"), QStringLiteral("xcode"), 12};
    SyntaxHighlightRequest negativeZero = base, positiveZero = base;
    negativeZero.fontSize = -0.0;
    positiveZero.fontSize = 0.0;
    EXPECT_EQ(negativeZero, positiveZero);
    EXPECT_EQ(qHash(negativeZero), qHash(positiveZero));

    SyntaxHighlightRequest noLanguage = base, emptyLanguage = base;
    noLanguage.language.reset();
    emptyLanguage.language = QString();
    EXPECT_NE(noLanguage, emptyLanguage);
    EXPECT_NE(qHash(noLanguage), qHash(emptyLanguage));

    for (auto change : std::vector<std::function<void(SyntaxHighlightRequest&)>>{
             [](auto& r) { r.code += u' '; }, [](auto& r) { r.language = QStringLiteral("c"); },
             [](auto& r) { r.theme = QStringLiteral("atom-one-dark"); }, [](auto& r) { r.fontSize = 12.5; }}) {
        SyntaxHighlightRequest other = base;
        change(other);
        EXPECT_NE(other, base);
    }
    SyntaxHighlightRequest nan = base;
    nan.fontSize = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(nan == nan);
}

TEST(SyntaxHighlightServiceTest, FontSizeAloneMakesANewEntryAndReconfiguresOnlyTheFont)
{
    Fixture f;
    EXPECT_TRUE(isBold(f.highlight(QStringLiteral("int x;"), 12).attributedNS));
    f.highlight(QStringLiteral("int x;"), 14);
    EXPECT_EQ(f.cache().count, 2);
    EXPECT_EQ(f.log->themes, QStringList{QStringLiteral("xcode")});
    EXPECT_EQ(f.log->fontSizes, (QList<double>{12, 14}));

    // Hits touch neither the highlighter nor its configuration.
    f.highlight(QStringLiteral("int x;"), 12);
    f.highlight(QStringLiteral("int x;"), 14);
    EXPECT_EQ(f.log->highlights, 2);
    EXPECT_EQ(f.log->fontSizes.size(), 2);

    // A theme switch applies the font again on the new theme.
    f.highlight(QStringLiteral("int y;"), 14, QStringLiteral("atom-one-dark"));
    EXPECT_EQ(f.log->themes, (QStringList{QStringLiteral("xcode"), QStringLiteral("atom-one-dark")}));
    EXPECT_EQ(f.log->fontSizes, (QList<double>{12, 14, 14}));
}

TEST(SyntaxHighlightServiceTest, AThemeThatDoesNotLoadIsNotRetriedUntilAnotherWasAsked)
{
    Fixture f;
    f.highlight(QStringLiteral("a"), 12, QStringLiteral("bad"));
    f.highlight(QStringLiteral("b"), 12, QStringLiteral("bad"));
    f.highlight(QStringLiteral("c"), 12, QStringLiteral("xcode"));
    f.highlight(QStringLiteral("d"), 12, QStringLiteral("bad"));
    EXPECT_EQ(f.log->themes, (QStringList{QStringLiteral("bad"), QStringLiteral("xcode"), QStringLiteral("bad")}));
}

TEST(SyntaxHighlightServiceTest, AHitBecomesMostRecentlyUsed)
{
    Fixture f;
    for (int k = 0; k < 80; ++k)
        f.highlight(QStringLiteral("code %1").arg(k));
    EXPECT_EQ(f.cache().count, 80);
    f.highlight(QStringLiteral("code 0"));
    f.highlight(QStringLiteral("code 80"));

    const QStringList codes = codesOf(f.cache());
    EXPECT_EQ(codes.size(), 80);
    EXPECT_FALSE(codes.contains(QStringLiteral("code 1")));
    EXPECT_EQ(codes.first(), QStringLiteral("code 2"));
    EXPECT_EQ(codes.at(78), QStringLiteral("code 0"));
    EXPECT_EQ(codes.last(), QStringLiteral("code 80"));
    EXPECT_EQ(f.log->highlights, 81);
}

TEST(SyntaxHighlightServiceTest, EntriesAboveTheSingleEntryCapAreReturnedButNotCached)
{
    Fixture f;
    const QString tooLong(500'001, u'a');
    const auto entry = f.highlight(tooLong);
    EXPECT_EQ(entry.cost, 500'001);
    EXPECT_TRUE(isBold(entry.attributedNS));
    EXPECT_EQ(f.cache().count, 0);
    EXPECT_EQ(f.cache().cost, 0);

    f.highlight(QString(500'000, u'b'));
    EXPECT_EQ(f.cache().count, 1);
    EXPECT_EQ(f.cache().cost, 500'000);
}

TEST(SyntaxHighlightServiceTest, TheTotalCostCapEvictsTheOldest)
{
    Fixture f;
    for (char16_t c : u"abcde")
        if (c)
            f.highlight(QString(500'000, QChar(c)));
    const auto cache = f.cache();
    EXPECT_EQ(cache.count, 4);
    EXPECT_EQ(cache.cost, 2'000'000);
    EXPECT_EQ(cache.order.first().code.at(0), u'b');

    // Replacing an entry's text with the same key keeps one entry and one cost.
    f.highlight(QString(500'000, u'b'));
    EXPECT_EQ(f.cache().count, 4);
    EXPECT_EQ(f.cache().cost, 2'000'000);
}

TEST(SyntaxHighlightServiceTest, WithoutAHighlighterEverythingIsPlainAndNothingCached)
{
    SyntaxHighlightService service(nullptr, QFont());
    const SyntaxHighlightRequest request{QStringLiteral("int x;"), QStringLiteral("cpp"), QStringLiteral("xcode"), 12};
    for (int k = 0; k < 2; ++k) {
        const auto entry = QCoro::waitFor(service.highlight(request));
        EXPECT_EQ(entry.attributedNS, HighlightedText::plain(request.code));
        EXPECT_EQ(entry.attributedValue(), entry.attributedNS);
        EXPECT_EQ(entry.cost, 6);
    }
    EXPECT_EQ(QCoro::waitFor(service.cacheSnapshot()).count, 0);
}

TEST(SyntaxHighlightServiceTest, NothingFromTheHighlighterCachesThePlainCode)
{
    Fixture f;
    for (int k = 0; k < 2; ++k) {
        const auto entry = f.highlight(QStringLiteral("x"), 12, QStringLiteral("xcode"), QStringLiteral("unknown"));
        EXPECT_TRUE(entry.attributedNS.formats.isEmpty());
        EXPECT_EQ(entry.attributedNS.text, QStringLiteral("x"));
    }
    EXPECT_EQ(f.log->highlights, 1);
    EXPECT_EQ(f.cache().count, 1);
}

TEST(SyntaxHighlightServiceTest, ARequestThatEqualsNothingIsNotCached)
{
    Fixture f;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(isBold(f.highlight(QStringLiteral("x"), nan).attributedNS));
    f.highlight(QStringLiteral("x"), nan);
    EXPECT_EQ(f.cache().count, 0);
    EXPECT_EQ(f.log->highlights, 2);
}

TEST(SyntaxHighlightServiceTest, ACallerCancelledBeforeItsTurnGetsPlainCode)
{
    Fixture f;
    platform::CancellationSource source;
    source.cancel();
    const auto entry = QCoro::waitFor(f.service.highlight({QStringLiteral("x"), std::nullopt, QStringLiteral("xcode"), 12}, source.token()));
    EXPECT_EQ(entry.attributedNS, HighlightedText::plain(QStringLiteral("x")));
    EXPECT_EQ(f.log->highlights, 0);
    EXPECT_EQ(f.cache().count, 0);
}

TEST(SyntaxHighlightServiceTest, LinesAreHighlightedAsOneBlockAndSplitAgain)
{
    Fixture f;
    auto lines = [&](QStringList input, platform::CancellationToken token = {}) {
        return QCoro::waitFor(f.service.highlightLines(input, QStringLiteral("cpp"), QStringLiteral("xcode"), 12, token));
    };
    EXPECT_TRUE(lines({}).isEmpty());
    EXPECT_EQ(f.log->highlights, 0);

    const auto single = lines({QString()});
    ASSERT_EQ(single.size(), 1);
    EXPECT_TRUE(single.first().text.isEmpty());
    EXPECT_TRUE(single.first().formats.isEmpty());

    const QStringList input{QStringLiteral("int a;"), QString(), QStringLiteral("return 😀;")};
    const auto three = lines(input);
    ASSERT_EQ(three.size(), 3);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(three[k].text, input[k]);
        if (!input[k].isEmpty()) {
            EXPECT_TRUE(isBold(three[k])) << k;
            EXPECT_EQ(three[k].formats.first().start, 0);
            EXPECT_EQ(three[k].formats.first().length, input[k].size());
        }
    }
    // One highlighter run and one cache entry for the whole list.
    EXPECT_EQ(f.log->highlights, 2);
    EXPECT_EQ(codesOf(f.cache()).last(), QStringLiteral("int a;\n\nreturn 😀;"));

    platform::CancellationSource source;
    source.cancel();
    const QStringList other{QStringLiteral("x"), QStringLiteral("y")};
    const auto cancelled = lines(other, source.token());
    ASSERT_EQ(cancelled.size(), 2);
    EXPECT_EQ(cancelled[0], HighlightedText::plain(QStringLiteral("x")));
    EXPECT_EQ(cancelled[1], HighlightedText::plain(QStringLiteral("y")));
    EXPECT_EQ(f.log->highlights, 2);
}

TEST(SyntaxHighlightServiceTest, RunsOneHighlightAtATimeOffTheCallersThread)
{
    Fixture f;
    f.log->delayMs = 3;
    std::vector<QCoro::Task<SyntaxHighlightService::CacheEntry>> tasks;
    for (int k = 0; k < 12; ++k)
        tasks.push_back(f.service.highlight({QStringLiteral("job %1").arg(k), std::nullopt, QStringLiteral("xcode"), 12}));
    for (int k = 0; k < 12; ++k)
        EXPECT_EQ(QCoro::waitFor(std::move(tasks[size_t(k)])).attributedNS.text, QStringLiteral("job %1").arg(k));
    EXPECT_EQ(f.log->mostRunning, 1);
    EXPECT_EQ(f.cache().count, 12);
}

TEST(SyntaxHighlightServiceTest, TheSharedServiceHighlightsWithTheRealHighlighter)
{
    SyntaxHighlightService& service = SyntaxHighlightService::shared();
    EXPECT_EQ(&service, &SyntaxHighlightService::shared());
    const SyntaxHighlightRequest request{QStringLiteral("int main() { return 0; }"), QStringLiteral("cpp"),
                                         QStringLiteral("atom-one-dark"), 13};
    const auto first = QCoro::waitFor(service.highlight(request));
    EXPECT_EQ(first.attributedNS.text, request.code);
    ASSERT_FALSE(first.attributedNS.formats.isEmpty());
    EXPECT_EQ(first.attributedNS.formats.first().format.foreground().color(), QColor(u"#d19a66"));
    EXPECT_EQ(QCoro::waitFor(service.highlight(request)).attributedNS, first.attributedNS);

    const auto lines = QCoro::waitFor(service.highlightLines({QStringLiteral("x = 1"), QStringLiteral("# note")},
                                                             QStringLiteral("python"), QStringLiteral("xcode"), 13));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1].formats.first().format.foreground().color(), QColor(u"#007400"));
}
