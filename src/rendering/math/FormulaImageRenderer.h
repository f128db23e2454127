#pragma once

#include "rendering/math/FormulaImageCache.h"
#include "rendering/math/FormulaTypesetter.h"

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

namespace velmor {

// Font and colour of the text a formula stands in. Sizes are device-independent pixels.
struct FormulaAppearance {
    qreal fontSize = 15;
    QColor color = Qt::black;
    qreal devicePixelRatio = 1;
};

enum class FormulaRenderStatus {
    rendered, // the payload is set
    pending,  // left for idle time; show the source for now and render again after pendingFormulasRendered()
    failed,   // no formula, or the typesetter refused it: show the source
};

struct FormulaRenderResult {
    FormulaRenderStatus status = FormulaRenderStatus::failed;
    std::shared_ptr<const FormulaImagePayload> payload;

    bool isRendered() const { return status == FormulaRenderStatus::rendered; }
};

// The time one split may spend typesetting formulas that are not cached yet. Counting starts
// when the budget is made; a formula is started only while time is left.
class FormulaRenderBudget {
public:
    explicit FormulaRenderBudget(std::chrono::milliseconds limit);
    bool isExhausted() const;

private:
    QElapsedTimer m_clock;
    std::chrono::milliseconds m_limit;
};

// Typesets display and inline formulas into images that sit on the text's baseline, and
// keeps the images in two count-limited caches: a formula shown again at the same size,
// colour, pixel ratio and (for blocks) width is not typeset again. A formula that cannot be
// typeset is never cached, so it is tried again on the next render; the caller shows its
// source meanwhile.
//
// Typesetting runs on the GUI thread. Two things keep it off the user's way: warmUp() loads
// the typesetter in idle time after start-up, and a split may pass a FormulaRenderBudget, in
// which case formulas that no longer fit come back pending and are typeset one after another
// in idle time; pendingFormulasRendered() then tells the caller to split again (the images
// are cached by then).
class FormulaImageRenderer : public QObject {
    Q_OBJECT

public:
    static constexpr int blockCacheLimit = 48;
    static constexpr int inlineCacheLimit = 160;
    static constexpr qreal blockInset = 4;
    static constexpr qreal inlineInset = 1;
    static constexpr qreal minimumFontSize = 8;

    explicit FormulaImageRenderer(std::shared_ptr<FormulaTypesetter> typesetter, QObject* parent = nullptr);
    ~FormulaImageRenderer() override;

    // The process-wide renderer over MathJax, made on first use on the GUI thread and owned by
    // the application object.
    static FormulaImageRenderer& shared();

    // One display block (Markdown block text with its delimiters). `availableWidth` is the
    // width of the text column: a wider image is scaled down to fit it less a margin of 8.
    FormulaRenderResult renderBlock(const QString& blockText, std::optional<qreal> availableWidth,
                                    const FormulaAppearance& appearance, FormulaRenderBudget* budget = nullptr);
    // One inline formula source, "$…$" or "\(…\)". Never scaled.
    FormulaRenderResult renderInline(const QString& source, const FormulaAppearance& appearance,
                                     FormulaRenderBudget* budget = nullptr);

    // Loads the typesetter and typesets one formula, so the first real formula is quick.
    // Returns the time it took. Meant for an idle timer after start-up (warmUpWhenIdle()).
    std::chrono::milliseconds warmUp();
    void warmUpWhenIdle();

    int pendingCount() const { return int(m_pending.size()); }

    const FormulaImageCache& blockCache() const { return m_blockCache; }
    const FormulaImageCache& inlineCache() const { return m_inlineCache; }
    FormulaTypesetter& typesetter() const { return *m_typesetter; }

    // Cache keys, exposed so that callers and tests can tell entries apart.
    static QString blockCacheKey(const QString& cleanedFormula, qreal fontSize, const QColor& color,
                                 std::optional<qreal> maximumWidth, qreal devicePixelRatio);
    static QString inlineCacheKey(const QString& cleanedFormula, qreal fontSize, const QColor& color,
                                  qreal devicePixelRatio);
    // The widest a block image may be drawn for a column width; nothing means unbounded.
    static std::optional<qreal> maximumBlockWidth(std::optional<qreal> availableWidth);

signals:
    // Every formula left pending has been typeset (or has failed): split again.
    void pendingFormulasRendered();

private:
    enum class Kind { block, inline_ };
    struct Job {
        Kind kind;
        QString key;
        FormulaTypesetRequest request;
        std::optional<qreal> maximumWidth;
    };

    FormulaRenderResult render(Job job, FormulaRenderBudget* budget);
    std::shared_ptr<const FormulaImagePayload> typesetAndStore(const Job& job);
    FormulaImageCache& cacheFor(Kind kind) { return kind == Kind::block ? m_blockCache : m_inlineCache; }
    void enqueue(Job job);
    void runIdleSlice();

    std::shared_ptr<FormulaTypesetter> m_typesetter;
    FormulaImageCache m_blockCache{blockCacheLimit};
    FormulaImageCache m_inlineCache{inlineCacheLimit};
    QList<Job> m_pending;
    QSet<QString> m_pendingKeys;
    // Formulas that failed in idle time: the next render reports the failure instead of
    // typesetting them again at once, so a split is not sent round the idle queue forever.
    QSet<QString> m_failedInIdle;
    QTimer m_idleTimer;
};

} // namespace velmor
