#include "rendering/presentation/ChatThreadLoadTrace.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <QUuid>

namespace velmor {

namespace {

struct Phase {
    ChatPerformancePhase phase;
    const char* raw;
};
constexpr Phase kPhases[] = {
    {ChatPerformancePhase::navigation, "navigation"}, {ChatPerformancePhase::loading, "loading"},
    {ChatPerformancePhase::network, "network"},       {ChatPerformancePhase::store, "store"},
    {ChatPerformancePhase::mainActor, "mainActor"},   {ChatPerformancePhase::rendering, "rendering"},
    {ChatPerformancePhase::scrolling, "scrolling"},
};

class Registry {
public:
    static Registry& shared()
    {
        static Registry registry;
        return registry;
    }

    std::shared_ptr<ChatThreadLoadTrace> registerTrace(const std::shared_ptr<ChatThreadLoadTrace>& trace)
    {
        QMutexLocker locker(&m_lock);
        std::shared_ptr<ChatThreadLoadTrace> previous = m_traces.value(trace->threadID());
        m_traces.insert(trace->threadID(), trace);
        if (previous && previous->traceID() != trace->traceID())
            return previous;
        return nullptr;
    }

    void remove(const ChatThreadLoadTrace* trace)
    {
        QMutexLocker locker(&m_lock);
        const auto it = m_traces.constFind(trace->threadID());
        if (it != m_traces.constEnd() && it->get() == trace)
            m_traces.erase(it);
    }

    std::shared_ptr<ChatThreadLoadTrace> find(const QString& threadID)
    {
        QMutexLocker locker(&m_lock);
        return m_traces.value(threadID);
    }

private:
    QMutex m_lock;
    QHash<QString, std::shared_ptr<ChatThreadLoadTrace>> m_traces;
};

} // namespace

QString toString(ChatPerformancePhase phase)
{
    for (const Phase& p : kPhases)
        if (p.phase == phase)
            return QString::fromLatin1(p.raw);
    return {};
}

std::optional<ChatPerformancePhase> chatPerformancePhaseFromString(const QString& text)
{
    for (const Phase& p : kPhases)
        if (text == QLatin1String(p.raw))
            return p.phase;
    return std::nullopt;
}

const platform::Signposter& chatPerformanceLog()
{
    static const platform::Signposter log;
    return log;
}

QString ChatPerformanceInterval::formatMessage(ChatPerformancePhase phase, const QString& detail,
                                               const std::optional<QString>& traceID)
{
    QStringList fields{QStringLiteral("phase=") + toString(phase)};
    if (traceID)
        fields.append(QStringLiteral("trace=") + *traceID);
    if (!detail.isEmpty())
        fields.append(detail);
    return fields.join(QLatin1Char(' '));
}

void ChatPerformanceInterval::end(const std::optional<ChatPerformanceInterval>& interval, const QString& status,
                                  const QString& detail)
{
    if (!interval || !interval->log)
        return;
    QStringList fields{QStringLiteral("phase=") + toString(interval->phase), QStringLiteral("status=") + status};
    if (interval->traceID)
        fields.append(QStringLiteral("trace=") + *interval->traceID);
    if (!detail.isEmpty())
        fields.append(detail);
    interval->log->endInterval(interval->signpost, fields.join(QLatin1Char(' ')));
}

ChatThreadLoadTrace::ChatThreadLoadTrace(QString traceID, QString threadID, ChatPerformanceInterval interval)
    : m_traceID(std::move(traceID)), m_threadID(std::move(threadID)), m_interval(std::move(interval))
{
}

QString ChatThreadLoadTrace::correlationMetadata() const
{
    return QStringLiteral("trace=") + m_traceID + QStringLiteral(" thread=") + m_threadID;
}

std::shared_ptr<ChatThreadLoadTrace> ChatThreadLoadTrace::begin(const QString& threadID,
                                                                std::chrono::milliseconds timeout)
{
    const QString traceID = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(8);
    QString thread = threadID.trimmed();
    if (thread.isEmpty())
        thread = QStringLiteral("nil");
    const platform::Signposter& log = chatPerformanceLog();
    const QString message =
        ChatPerformanceInterval::formatMessage(ChatPerformancePhase::navigation, QStringLiteral("thread=") + thread, traceID);
    ChatPerformanceInterval interval{&log, log.beginInterval(QStringLiteral("ChatThreadLoad"), message),
                                     QStringLiteral("ChatThreadLoad"), ChatPerformancePhase::navigation, traceID};
    auto trace = std::make_shared<ChatThreadLoadTrace>(traceID, thread, std::move(interval));

    if (auto previous = Registry::shared().registerTrace(trace))
        finish(previous, QStringLiteral("superseded"), std::nullopt, QStringLiteral("replaced_by=") + traceID);
    log.emitEvent(QStringLiteral("ChatThreadLoadRequested"), message);

    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Holds the trace like the load itself would; finishing earlier makes this a no-op.
        QTimer::singleShot(timeout, app, [trace] {
            finish(trace, QStringLiteral("timeout"), std::nullopt,
                   QStringLiteral("timeout_ms=%1").arg(kTimeout.count()));
        });
    }
    return trace;
}

std::shared_ptr<ChatThreadLoadTrace> ChatThreadLoadTrace::activeTrace(const std::optional<QString>& threadID)
{
    if (!threadID)
        return nullptr;
    const QString trimmed = threadID->trimmed();
    if (trimmed.isEmpty())
        return nullptr;
    return Registry::shared().find(trimmed);
}

bool ChatThreadLoadTrace::isCurrent() const
{
    const QString trimmed = m_threadID.trimmed();
    return !trimmed.isEmpty() && Registry::shared().find(trimmed).get() == this;
}

void ChatThreadLoadTrace::finish(const std::shared_ptr<ChatThreadLoadTrace>& trace, const QString& status,
                                 std::optional<int> messageCount, const QString& detail)
{
    if (!trace)
        return;
    std::optional<ChatPerformanceInterval> interval;
    {
        QMutexLocker locker(&trace->m_lock);
        if (!trace->m_didFinish) {
            trace->m_didFinish = true;
            interval = trace->m_interval;
        }
    }
    Registry::shared().remove(trace.get());
    if (!interval)
        return;
    QStringList fields{QStringLiteral("thread=") + trace->m_threadID};
    if (messageCount)
        fields.append(QStringLiteral("messages=%1").arg(*messageCount));
    if (!detail.isEmpty())
        fields.append(detail);
    ChatPerformanceInterval::end(interval, status, fields.join(QLatin1Char(' ')));
}

} // namespace velmor
