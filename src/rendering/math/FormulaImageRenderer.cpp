#include "rendering/math/FormulaImageRenderer.h"

#include "rendering/math/FormulaSource.h"
#include "rendering/math/MathJaxTypesetter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLocale>
#include <QPointer>
#include <QThread>

#include <cmath>
#include <mutex>

namespace velmor {

namespace {

// How long one idle turn may typeset before it hands the event loop back.
constexpr std::chrono::milliseconds idleSlice{12};
constexpr qsizetype maxRememberedFailures = 256;

// The formula used to warm the typesetter: a fraction, a sum with limits and a root touch
// the parts of the engine and the font data that real formulas need first.
const QString warmUpFormula = QStringLiteral("\\sum_{i=1}^{n} \\frac{x_i}{\\sqrt{2}}");

// The shortest decimal that reads back to the same number, always with a fraction part.
QString shortestDecimal(qreal value)
{
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (!text.contains(u'.') && !text.contains(u'e') && !text.contains(u'n') && !text.contains(u'i'))
        text += QStringLiteral(".0");
    return text;
}

qreal effectiveFontSize(qreal size)
{
    return std::isfinite(size) ? std::max(size, FormulaImageRenderer::minimumFontSize)
                               : FormulaImageRenderer::minimumFontSize;
}

qreal effectivePixelRatio(qreal ratio)
{
    return std::isfinite(ratio) && ratio > 0 ? ratio : 1;
}

QString pendingKey(bool block, const QString& key)
{
    return (block ? QStringLiteral("block:") : QStringLiteral("inline:")) + key;
}

} // namespace

FormulaRenderBudget::FormulaRenderBudget(std::chrono::milliseconds limit)
    : m_limit(limit)
{
    m_clock.start();
}

bool FormulaRenderBudget::isExhausted() const
{
    return m_clock.elapsed() >= m_limit.count();
}

FormulaImageRenderer::FormulaImageRenderer(std::shared_ptr<FormulaTypesetter> typesetter, QObject* parent)
    : QObject(parent)
    , m_typesetter(std::move(typesetter))
{
    Q_ASSERT(m_typesetter);
    m_idleTimer.setSingleShot(true);
    m_idleTimer.setInterval(0);
    connect(&m_idleTimer, &QTimer::timeout, this, &FormulaImageRenderer::runIdleSlice);
}

FormulaImageRenderer::~FormulaImageRenderer() = default;

FormulaImageRenderer& FormulaImageRenderer::shared()
{
    static QPointer<FormulaImageRenderer> instance;
    if (!instance) {
        Q_ASSERT(QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread());
        instance = new FormulaImageRenderer(std::make_shared<MathJaxTypesetter>(), QCoreApplication::instance());
    }
    return *instance;
}

std::optional<qreal> FormulaImageRenderer::maximumBlockWidth(std::optional<qreal> availableWidth)
{
    if (!availableWidth || !std::isfinite(*availableWidth) || *availableWidth <= 0)
        return std::nullopt;
    return std::max<qreal>(std::floor(*availableWidth - 8), 1);
}

QString FormulaImageRenderer::blockCacheKey(const QString& cleanedFormula, qreal fontSize, const QColor& color,
                                            std::optional<qreal> maximumWidth, qreal devicePixelRatio)
{
    const QString widthPart = maximumWidth ? QString::asprintf("%.2f", *maximumWidth) : QStringLiteral("unbounded");
    return QStringList{cleanedFormula, QString::asprintf("%.2f", fontSize), QString::number(color.rgba()), widthPart,
                       shortestDecimal(devicePixelRatio)}
        .join(u'|');
}

QString FormulaImageRenderer::inlineCacheKey(const QString& cleanedFormula, qreal fontSize, const QColor& color,
                                             qreal devicePixelRatio)
{
    return QStringList{cleanedFormula, shortestDecimal(fontSize), QString::number(color.rgba()),
                       shortestDecimal(devicePixelRatio)}
        .join(u'|');
}

FormulaRenderResult FormulaImageRenderer::renderBlock(const QString& blockText, std::optional<qreal> availableWidth,
                                                      const FormulaAppearance& appearance, FormulaRenderBudget* budget)
{
    const std::optional<QString> formula = FormulaSource::extractDisplayFormula(blockText);
    if (!formula)
        return {};
    Job job{Kind::block, {}, {}, maximumBlockWidth(availableWidth)};
    job.request.formula = FormulaSource::replaceWideCommas(FormulaSource::padLaTeXLineBreaks(*formula));
    job.request.fontSize = effectiveFontSize(appearance.fontSize);
    job.request.color = appearance.color;
    job.request.displayStyle = false;
    job.request.inset = blockInset;
    job.request.devicePixelRatio = effectivePixelRatio(appearance.devicePixelRatio);
    job.key = blockCacheKey(job.request.formula, job.request.fontSize, job.request.color, job.maximumWidth,
                            job.request.devicePixelRatio);
    return render(std::move(job), budget);
}

FormulaRenderResult FormulaImageRenderer::renderInline(const QString& source, const FormulaAppearance& appearance,
                                                       FormulaRenderBudget* budget)
{
    const std::optional<QString> formula = FormulaSource::extractInlineFormula(source);
    if (!formula)
        return {};
    Job job{Kind::inline_, {}, {}, std::nullopt};
    job.request.formula = FormulaSource::replaceWideCommas(*formula);
    job.request.fontSize = effectiveFontSize(appearance.fontSize);
    job.request.color = appearance.color;
    job.request.displayStyle = false;
    job.request.inset = inlineInset;
    job.request.devicePixelRatio = effectivePixelRatio(appearance.devicePixelRatio);
    job.key = inlineCacheKey(job.request.formula, job.request.fontSize, job.request.color,
                             job.request.devicePixelRatio);
    return render(std::move(job), budget);
}

FormulaRenderResult FormulaImageRenderer::render(Job job, FormulaRenderBudget* budget)
{
    // The script engine and the caches belong to the renderer's thread. A split running
    // elsewhere gets the formulas' sources rather than a crash.
    if (QThread::currentThread() != thread()) {
        static std::once_flag warned;
        std::call_once(warned, [] { qWarning("Formula images were asked for off the GUI thread; showing sources"); });
        return {};
    }

    if (auto payload = cacheFor(job.kind).object(job.key))
        return {FormulaRenderStatus::rendered, std::move(payload)};

    const QString queued = pendingKey(job.kind == Kind::block, job.key);
    if (m_failedInIdle.remove(queued))
        return {};

    // Loading the typesetter alone would spend a split's budget: a split that arrives before
    // the warm-up leaves its formulas to idle time.
    if (budget && (budget->isExhausted() || !m_typesetter->isReady())) {
        enqueue(std::move(job));
        return {FormulaRenderStatus::pending, nullptr};
    }

    if (auto payload = typesetAndStore(job))
        return {FormulaRenderStatus::rendered, std::move(payload)};
    return {};
}

std::shared_ptr<const FormulaImagePayload> FormulaImageRenderer::typesetAndStore(const Job& job)
{
    TypesetFormula formula;
    try {
        formula = m_typesetter->typeset(job.request);
    } catch (const FormulaTypesetError&) {
        return nullptr;
    }
    const QSizeF size = formula.size();
    if (formula.image.isNull() || !std::isfinite(size.width()) || !std::isfinite(size.height()) || size.width() <= 0
        || size.height() <= 0 || !std::isfinite(formula.descent))
        return nullptr;

    const qreal width = std::ceil(size.width());
    const qreal height = std::ceil(size.height());
    auto payload = std::make_shared<FormulaImagePayload>();
    payload->image = std::move(formula.image);
    if (job.kind == Kind::block) {
        // Scaled down to the column, never up.
        const qreal scale = job.maximumWidth && *job.maximumWidth < width ? *job.maximumWidth / width : 1;
        payload->bounds = QRectF(0, -(scale * (formula.descent + blockInset)), std::ceil(width * scale),
                                 std::ceil(height * scale));
    } else {
        payload->bounds = QRectF(0, -(formula.descent + inlineInset), width, height);
    }
    std::shared_ptr<const FormulaImagePayload> stored = std::move(payload);
    cacheFor(job.kind).insert(job.key, stored);
    return stored;
}

void FormulaImageRenderer::enqueue(Job job)
{
    const QString queued = pendingKey(job.kind == Kind::block, job.key);
    if (!m_pendingKeys.contains(queued)) {
        m_pendingKeys.insert(queued);
        m_pending.append(std::move(job));
    }
    if (!m_idleTimer.isActive())
        m_idleTimer.start();
}

void FormulaImageRenderer::runIdleSlice()
{
    QElapsedTimer clock;
    clock.start();
    if (!m_typesetter->isReady()) {
        // Loading is one long step of its own; the formulas follow in the next turns.
        try {
            m_typesetter->prepare();
        } catch (const FormulaTypesetError&) {
            // Every pending formula fails at once below.
        }
        if (!m_pending.isEmpty())
            m_idleTimer.start();
        return;
    }
    while (!m_pending.isEmpty()) {
        const Job job = m_pending.takeFirst();
        const QString queued = pendingKey(job.kind == Kind::block, job.key);
        m_pendingKeys.remove(queued);
        if (!cacheFor(job.kind).contains(job.key) && !typesetAndStore(job)) {
            // Failures no split asks about again must not pile up.
            if (m_failedInIdle.size() >= maxRememberedFailures)
                m_failedInIdle.clear();
            m_failedInIdle.insert(queued);
        }
        if (clock.elapsed() >= idleSlice.count())
            break;
    }
    if (!m_pending.isEmpty()) {
        m_idleTimer.start();
        return;
    }
    emit pendingFormulasRendered();
}

std::chrono::milliseconds FormulaImageRenderer::warmUp()
{
    QElapsedTimer clock;
    clock.start();
    try {
        m_typesetter->prepare();
        FormulaTypesetRequest request;
        request.formula = warmUpFormula;
        m_typesetter->typeset(request);
    } catch (const FormulaTypesetError& error) {
        qWarning().noquote() << "Formula typesetter warm-up failed:" << error.localizedDescription();
    }
    return std::chrono::milliseconds(clock.elapsed());
}

void FormulaImageRenderer::warmUpWhenIdle()
{
    QTimer::singleShot(0, this, [this] { warmUp(); });
}

} // namespace velmor
