#include "rendering/math/MathJaxTypesetter.h"

#include <QDebug>
#include <QFile>
#include <QJSEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace velmor {

// Stops a script that runs past its deadline. QJSEngine::setInterrupted is the one engine call
// that may come from another thread; the engine then aborts the running script.
class MathJaxTypesetter::Watchdog {
public:
    explicit Watchdog(QJSEngine* engine) : m_engine(engine), m_thread([this] { run(); }) {}

    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    void arm(std::chrono::milliseconds limit)
    {
        {
            std::lock_guard lock(m_mutex);
            m_deadline = std::chrono::steady_clock::now() + limit;
            m_fired = false;
        }
        m_wake.notify_all();
    }

    // Returns whether the deadline passed before disarming.
    bool disarm()
    {
        std::lock_guard lock(m_mutex);
        m_deadline.reset();
        return m_fired;
    }

private:
    void run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (!m_deadline) {
                m_wake.wait(lock);
                continue;
            }
            const auto deadline = *m_deadline;
            if (m_wake.wait_until(lock, deadline) == std::cv_status::timeout && m_deadline == deadline) {
                m_fired = true;
                m_deadline.reset();
                m_engine->setInterrupted(true);
            }
        }
    }

    QJSEngine* m_engine;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    bool m_fired = false;
    bool m_quit = false;
    std::thread m_thread;
};

namespace {

bool isUsable(qreal value)
{
    return std::isfinite(value);
}

// The engine's compiler lints every script it compiles and warns, among others, about each
// function a minified bundle calls before its declaration: dozens of lines per load that say
// nothing about our program. Only that category is silenced; every other filter stays.
QLoggingCategory::CategoryFilter previousLogFilter = nullptr;

void silenceScriptCompilerLint(QLoggingCategory* category)
{
    if (previousLogFilter)
        previousLogFilter(category);
    if (qstrcmp(category->categoryName(), "qt.qml.compiler") == 0)
        category->setEnabled(QtWarningMsg, false);
}

void installLogFilterOnce()
{
    static const bool installed = [] {
        previousLogFilter = QLoggingCategory::installFilter(silenceScriptCompilerLint);
        return true;
    }();
    Q_UNUSED(installed);
}

QString scriptError(const QJSValue& error)
{
    QString message = error.property(QStringLiteral("message")).toString();
    if (message.isEmpty())
        message = error.toString();
    return message;
}

} // namespace

QString MathJaxTypesetter::defaultScriptPath()
{
    return QStringLiteral(":/velmor/math/typesetter.js");
}

MathJaxTypesetter::MathJaxTypesetter(QString scriptPath, std::chrono::milliseconds timeLimit)
    : m_scriptPath(std::move(scriptPath))
    , m_timeLimit(timeLimit)
{
}

MathJaxTypesetter::~MathJaxTypesetter()
{
    // The watchdog refers to the engine, so it goes first.
    m_watchdog.reset();
    m_typeset = QJSValue();
    m_engine.reset();
}

bool MathJaxTypesetter::isReady() const
{
    return m_typeset.isCallable() || m_loadError.has_value();
}

void MathJaxTypesetter::prepare()
{
    if (m_typeset.isCallable())
        return;
    if (m_loadError)
        throw FormulaTypesetError(*m_loadError);

    auto fail = [this](const QString& message) {
        m_loadError = message;
        m_watchdog.reset();
        m_engine.reset();
        qWarning().noquote() << "Formula typesetter unavailable:" << message;
        throw FormulaTypesetError(message);
    };

    QFile file(m_scriptPath);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(m_scriptPath));
    const QString source = QString::fromUtf8(file.readAll());

    installLogFilterOnce();
    m_engine = std::make_unique<QJSEngine>();
    m_watchdog = std::make_unique<Watchdog>(m_engine.get());
    // Qt 6.4's engine has no globalThis, which the bundle reads to publish its entry point.
    m_engine->evaluate(QStringLiteral("var globalThis = this;"));
    m_watchdog->arm(loadTimeLimit);
    const QJSValue loaded = m_engine->evaluate(source, m_scriptPath);
    const bool timedOut = m_watchdog->disarm();
    m_engine->setInterrupted(false);
    if (timedOut)
        fail(QStringLiteral("loading the typesetter script took too long"));
    if (loaded.isError())
        fail(QStringLiteral("the typesetter script failed: %1").arg(scriptError(loaded)));
    const QJSValue entry = m_engine->globalObject().property(QStringLiteral("velmorTypeset"));
    if (!entry.isCallable())
        fail(QStringLiteral("the typesetter script has no entry point"));
    m_typeset = entry;
}

QJSValue MathJaxTypesetter::callGuarded(const QJSValueList& arguments)
{
    m_watchdog->arm(m_timeLimit);
    QJSValue result = m_typeset.call(arguments);
    const bool timedOut = m_watchdog->disarm();
    m_engine->setInterrupted(false);
    if (timedOut)
        throw FormulaTypesetError(QStringLiteral("typesetting took too long"));
    if (result.isError())
        throw FormulaTypesetError(scriptError(result));
    return result;
}

TypesetFormula MathJaxTypesetter::typeset(const FormulaTypesetRequest& request)
{
    if (request.formula.trimmed().isEmpty())
        throw FormulaTypesetError(QStringLiteral("empty formula"));
    if (request.formula.size() > maxFormulaLength)
        throw FormulaTypesetError(QStringLiteral("formula too long"));
    if (!isUsable(request.fontSize) || request.fontSize <= 0 || !isUsable(request.inset) || request.inset < 0
        || !isUsable(request.devicePixelRatio) || request.devicePixelRatio <= 0)
        throw FormulaTypesetError(QStringLiteral("unusable formula size"));

    prepare();
    const QJSValue result = callGuarded({QJSValue(request.formula), QJSValue(request.displayStyle)});

    const QByteArray svg = result.property(QStringLiteral("svg")).toString().toUtf8();
    // The viewBox is in thousandths of an em, its top at minus the height above the baseline.
    const qreal minX = result.property(QStringLiteral("minX")).toNumber();
    const qreal minY = result.property(QStringLiteral("minY")).toNumber();
    const qreal boxWidth = result.property(QStringLiteral("width")).toNumber();
    const qreal boxHeight = result.property(QStringLiteral("height")).toNumber();
    if (svg.isEmpty() || !isUsable(minX) || !isUsable(minY) || !isUsable(boxWidth) || !isUsable(boxHeight)
        || boxWidth <= 0 || boxHeight <= 0)
        throw FormulaTypesetError(QStringLiteral("nothing to draw"));

    const qreal unit = request.fontSize / 1000.0;
    // A formula that lies wholly above or below the baseline still gets an image that reaches
    // the baseline, so ascent and descent are never negative.
    const qreal top = std::max<qreal>(-minY, 0);
    const qreal bottom = std::max<qreal>(boxHeight + minY, 0);
    const qreal inset = request.inset;
    const qreal dpr = request.devicePixelRatio;
    const qreal width = boxWidth * unit + 2 * inset;
    const qreal height = (top + bottom) * unit + 2 * inset;

    // Whole device pixels; the rounding goes to the right and to the top, so the baseline
    // keeps its exact distance from the lower edge.
    const int pixelWidth = int(std::ceil(width * dpr - 1e-6));
    const int pixelHeight = int(std::ceil(height * dpr - 1e-6));
    // A formula can ask for any size (\rule{1000em}{1000em}); past this it is not drawn.
    if (pixelWidth <= 0 || pixelHeight <= 0 || qint64(pixelWidth) * pixelHeight > maxImagePixels)
        throw FormulaTypesetError(QStringLiteral("unusable formula size"));
    const qreal extraTop = pixelHeight / dpr - height;

    QByteArray coloured = svg;
    coloured.replace("currentColor", request.color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(coloured);
    if (!renderer.isValid())
        throw FormulaTypesetError(QStringLiteral("unreadable SVG output"));

    QImage image(pixelWidth, pixelHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(request.color.alphaF());
        const QRectF target(inset, inset + extraTop + (top + minY) * unit, boxWidth * unit, boxHeight * unit);
        renderer.render(&painter, target);
    }

    TypesetFormula formula;
    formula.image = std::move(image);
    formula.descent = bottom * unit;
    formula.ascent = top * unit + extraTop;
    return formula;
}

} // namespace velmor
