#pragma once

#include "platform/Cancellation.h"
#include "rendering/code/CodeSyntaxHighlighter.h"
#include "rendering/code/HighlightedText.h"
#include "platform/SerialExecutor.h"
#include "rendering/code/SyntaxHighlightRequest.h"

#include <QCoro/QCoroTask>
#include <QFont>
#include <QStringList>

#include <list>
#include <memory>
#include <optional>
#include <unordered_map>

namespace velmor {

// Turns code into highlighted text and keeps the results in a bounded least-recently-used cache,
// so that a block drawn again in the same theme and size is not highlighted twice. It drives one
// highlighter and serialises all use of it and of the cache on its own executor: one highlight
// at a time, off the caller's thread; callers co_await their turn. Nothing fails: every path ends
// in usable text, plain at worst.
class SyntaxHighlightService {
public:
    struct CacheEntry {
        HighlightedText attributedNS; // the highlighter's result, fonts and colours as formats
        qsizetype cost = 0;           // its length in UTF-16 units

        // The same text for the views that want a value: Qt has one form of attributed text.
        const HighlightedText& attributedValue() const { return attributedNS; }
    };

    struct CacheSnapshot {
        QList<SyntaxHighlightRequest> order; // least recently used first
        qsizetype cost = 0;
        qsizetype count = 0;
    };

    static constexpr qsizetype maximumCacheEntryCount = 80;
    static constexpr qsizetype maximumCacheCost = 2'000'000;
    static constexpr qsizetype maximumSingleEntryCost = 500'000;

    // `highlighter` may be null (no highlighter could be made): every request is then plain text
    // and nothing is cached. `baseFont` is the monospaced font sized per request; by default the
    // system's fixed-pitch font.
    explicit SyntaxHighlightService(std::unique_ptr<CodeSyntaxHighlighter> highlighter,
                                    std::optional<QFont> baseFont = std::nullopt);
    ~SyntaxHighlightService();

    SyntaxHighlightService(const SyntaxHighlightService&) = delete;
    SyntaxHighlightService& operator=(const SyntaxHighlightService&) = delete;

    // The one service of the process, made on first use (from the GUI thread) and never destroyed.
    static SyntaxHighlightService& shared();

    // The lines highlighted as one block (one highlighter run, one cache entry) and split again:
    // exactly one result per line, in order. A caller cancelled by the time its turn comes gets
    // its lines back plain.
    QCoro::Task<QList<HighlightedText>> highlightLines(QStringList lines, std::optional<QString> language, QString theme,
                                                       double fontSize, platform::CancellationToken cancellation = {});

    // The highlighted text for `request`, from the cache when it holds it. A caller cancelled by
    // the time its turn comes gets the plain code without a highlighter run (and nothing cached).
    QCoro::Task<CacheEntry> highlight(SyntaxHighlightRequest request, platform::CancellationToken cancellation = {});

    // The cache as it stands after the jobs handed in before this call.
    QCoro::Task<CacheSnapshot> cacheSnapshot();

private:
    // These run only as jobs of m_executor.
    CacheEntry highlightNow(const SyntaxHighlightRequest& request);
    void configureHighlighter(CodeSyntaxHighlighter& highlighter, const QString& theme, double fontSize);
    void storeInCache(const CacheEntry& entry, const SyntaxHighlightRequest& request);
    void touchCacheEntry(const SyntaxHighlightRequest& request);
    void evictIfNeeded();

    struct Slot {
        CacheEntry entry;
        std::list<SyntaxHighlightRequest>::iterator order;
    };

    std::unique_ptr<CodeSyntaxHighlighter> m_highlighter;
    QFont m_baseFont;
    std::optional<QString> m_configuredTheme;
    std::optional<double> m_configuredFontSize;
    std::unordered_map<SyntaxHighlightRequest, Slot, SyntaxHighlightRequestHash> m_cache;
    std::list<SyntaxHighlightRequest> m_cacheOrder; // least recently used first
    qsizetype m_cacheCost = 0;

    platform::SerialExecutor m_executor; // last: destroyed first, so no job outlives the state above
};

} // namespace velmor
