#include "rendering/code/SyntaxHighlightService.h"

#include "rendering/code/RuleBasedHighlighter.h"

#include <QCoro/QCoroFuture>
#include <QFontDatabase>
#include <QGuiApplication>

#include <cmath>

namespace velmor {

namespace {

SyntaxHighlightService::CacheEntry plainEntry(const QString& code)
{
    return {HighlightedText::plain(code), code.size()};
}

QFont systemFixedFont()
{
    QFont font = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
        : QFont();
    font.setStyleHint(QFont::Monospace);
    font.setWeight(QFont::Normal);
    return font;
}

// The lines of `joined` (the lines joined with '\n'), each cut from the highlighted text; a line
// whose range falls outside it is plain.
QList<HighlightedText> splitLines(const QStringList& lines, const HighlightedText& joined)
{
    QList<HighlightedText> result;
    result.reserve(lines.size());
    const qsizetype total = joined.text.size();
    qsizetype position = 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const qsizetype length = lines[k].size();
        if (position <= total && length <= total - position)
            result.append(joined.mid(position, length));
        else
            result.append(HighlightedText::plain(lines[k]));
        position += length + (k + 1 < lines.size() ? 1 : 0);
    }
    return result;
}

} // namespace

SyntaxHighlightService::SyntaxHighlightService(std::unique_ptr<CodeSyntaxHighlighter> highlighter,
                                               std::optional<QFont> baseFont)
    : m_highlighter(std::move(highlighter))
    , m_baseFont(baseFont ? *baseFont : systemFixedFont())
{
}

SyntaxHighlightService::~SyntaxHighlightService() = default;

SyntaxHighlightService& SyntaxHighlightService::shared()
{
    // Never destroyed: a job may still be running while the process exits.
    static SyntaxHighlightService* const service = [] {
        const QFont font = systemFixedFont();
        return new SyntaxHighlightService(RuleBasedHighlighter::create(font), font);
    }();
    return *service;
}

QCoro::Task<QList<HighlightedText>> SyntaxHighlightService::highlightLines(QStringList lines, std::optional<QString> language,
                                                                           QString theme, double fontSize,
                                                                           platform::CancellationToken cancellation)
{
    if (lines.isEmpty())
        co_return QList<HighlightedText>{};
    // The job and its future are named locals: GCC 12 destroys temporaries of a co_await
    // expression twice, which would drop the captured strings' references twice.
    auto job = [this, lines, language, theme, fontSize, cancellation] {
        if (cancellation.isCancelled()) {
            QList<HighlightedText> plain;
            plain.reserve(lines.size());
            for (const QString& line : lines)
                plain.append(HighlightedText::plain(line));
            return plain;
        }
        const CacheEntry entry = highlightNow({lines.join(u'\n'), language, theme, fontSize});
        return splitLines(lines, entry.attributedNS);
    };
    QFuture<QList<HighlightedText>> result = m_executor.submit(std::move(job));
    co_return co_await result;
}

QCoro::Task<SyntaxHighlightService::CacheEntry> SyntaxHighlightService::highlight(SyntaxHighlightRequest request,
                                                                                  platform::CancellationToken cancellation)
{
    auto job = [this, request = std::move(request), cancellation] {
        if (cancellation.isCancelled())
            return plainEntry(request.code);
        return highlightNow(request);
    };
    QFuture<CacheEntry> result = m_executor.submit(std::move(job));
    co_return co_await result;
}

QCoro::Task<SyntaxHighlightService::CacheSnapshot> SyntaxHighlightService::cacheSnapshot()
{
    auto job = [this] {
        CacheSnapshot snapshot;
        snapshot.order = QList<SyntaxHighlightRequest>(m_cacheOrder.begin(), m_cacheOrder.end());
        snapshot.cost = m_cacheCost;
        snapshot.count = qsizetype(m_cache.size());
        return snapshot;
    };
    QFuture<CacheSnapshot> result = m_executor.submit(std::move(job));
    co_return co_await result;
}

SyntaxHighlightService::CacheEntry SyntaxHighlightService::highlightNow(const SyntaxHighlightRequest& request)
{
    if (!m_cache.empty()) {
        const auto it = m_cache.find(request);
        if (it != m_cache.end()) {
            touchCacheEntry(request);
            return it->second.entry;
        }
    }
    if (!m_highlighter)
        return plainEntry(request.code);

    configureHighlighter(*m_highlighter, request.theme, request.fontSize);
    std::optional<HighlightedText> highlighted = m_highlighter->highlight(request.code, request.language);
    // What is shown must be the code itself, whatever a highlighter returns.
    if (!highlighted || highlighted->text != request.code)
        highlighted = HighlightedText::plain(request.code);

    const CacheEntry entry{std::move(*highlighted), request.code.size()};
    storeInCache(entry, request);
    return entry;
}

void SyntaxHighlightService::configureHighlighter(CodeSyntaxHighlighter& highlighter, const QString& theme, double fontSize)
{
    if (!m_configuredTheme || *m_configuredTheme != theme) {
        // An unknown theme leaves the highlighter's theme as it was; it is not retried until
        // another theme has been asked for in between.
        highlighter.setTheme(theme);
        m_configuredTheme = theme;
        m_configuredFontSize.reset(); // the font goes onto the newly loaded theme
    }
    if (m_configuredFontSize && *m_configuredFontSize == fontSize)
        return;
    QFont font = m_baseFont;
    if (std::isfinite(fontSize) && fontSize > 0)
        font.setPointSizeF(fontSize);
    highlighter.setCodeFont(font);
    m_configuredFontSize = fontSize;
}

void SyntaxHighlightService::storeInCache(const CacheEntry& entry, const SyntaxHighlightRequest& request)
{
    if (entry.cost > maximumSingleEntryCost)
        return;
    // A key that equals nothing, itself included (a NaN font size), could never be found again.
    if (!(request == request))
        return;
    const auto existing = m_cache.find(request);
    if (existing != m_cache.end()) {
        m_cacheCost -= existing->second.entry.cost;
        m_cacheOrder.erase(existing->second.order);
        m_cache.erase(existing);
    }
    m_cacheOrder.push_back(request);
    m_cache.emplace(request, Slot{entry, std::prev(m_cacheOrder.end())});
    m_cacheCost += entry.cost;
    evictIfNeeded();
}

void SyntaxHighlightService::touchCacheEntry(const SyntaxHighlightRequest& request)
{
    const auto it = m_cache.find(request);
    if (it != m_cache.end())
        m_cacheOrder.splice(m_cacheOrder.end(), m_cacheOrder, it->second.order);
}

void SyntaxHighlightService::evictIfNeeded()
{
    while (qsizetype(m_cache.size()) > maximumCacheEntryCount || m_cacheCost > maximumCacheCost) {
        if (m_cacheOrder.empty()) {
            m_cache.clear();
            m_cacheCost = 0;
            return;
        }
        const auto it = m_cache.find(m_cacheOrder.front());
        if (it != m_cache.end()) {
            m_cacheCost -= it->second.entry.cost;
            m_cache.erase(it);
        }
        m_cacheOrder.pop_front();
    }
}

} // namespace velmor
