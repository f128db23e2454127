#include "features/chat/presentation/ChatThreadLoadTracer.h"

#include "features/chat/presentation/ChatViewModel.h"

#include <QPointer>
#include <QTimer>

namespace velmor {

class ChatThreadLoadViewModelMonitor::Observation : public std::enable_shared_from_this<Observation> {
public:
    Observation(ChatViewModel* viewModel, std::shared_ptr<ChatThreadLoadTrace> trace,
                std::function<void(const QString&)> onFinish)
        : m_viewModel(viewModel), m_trace(std::move(trace)), m_onFinish(std::move(onFinish))
    {
        const platform::Signposter& log = chatPerformanceLog();
        const QString message = ChatPerformanceInterval::formatMessage(
            ChatPerformancePhase::loading,
            QStringLiteral("thread=") + m_trace->threadID() + QStringLiteral(" requested_remote=false"),
            m_trace->traceID());
        m_interval = ChatPerformanceInterval{&log, log.beginInterval(pipelineName(), message), pipelineName(),
                                             ChatPerformancePhase::loading, m_trace->traceID()};
    }

    const std::shared_ptr<ChatThreadLoadTrace>& trace() const { return m_trace; }

    void start(std::chrono::milliseconds timeout)
    {
        if (!m_viewModel) {
            finish(QStringLiteral("unavailable"), {});
            return;
        }
        std::weak_ptr<Observation> weak = weak_from_this();
        // Each value is handled on a later turn, after the change that produced it has landed.
        m_context = std::make_unique<QObject>();
        QObject::connect(m_viewModel.data(), &ChatViewModel::threadChanged, m_context.get(), [this, weak]() {
            const std::optional<Thread> value = m_viewModel ? m_viewModel->thread() : std::nullopt;
            QTimer::singleShot(0, m_context.get(), [weak, value]() {
                if (auto self = weak.lock())
                    self->handlePublication(value);
            });
        });
        QObject::connect(m_viewModel.data(), &ChatViewModel::isLoadingChanged, m_context.get(), [this, weak]() {
            postLoading(weak, m_viewModel && m_viewModel->isLoading());
        });
        postLoading(weak, m_viewModel->isLoading()); // the current value counts too

        std::shared_ptr<Observation> strong = shared_from_this();
        QTimer::singleShot(timeout, m_context.get(), [strong]() {
            strong->finish(strong->m_trace->isCurrent() ? QStringLiteral("timeout") : QStringLiteral("superseded"), {});
        });
    }

    void finish(const QString& status, const QString& detail)
    {
        if (m_didFinish)
            return;
        m_didFinish = true;
        ++m_completionGeneration;
        // Keeps this object alive through the end even when the monitor drops it below.
        std::shared_ptr<Observation> keep = shared_from_this();
        m_context.reset(); // drops the subscriptions, the pending checks and the time-out

        int count = 0;
        if (m_viewModel && m_viewModel->thread() && m_viewModel->thread()->messages)
            count = int(m_viewModel->thread()->messages->size());
        QStringList fields{QStringLiteral("thread=") + m_trace->threadID(), QStringLiteral("messages=%1").arg(count),
                           QStringLiteral("saw_loading=") + boolText(m_didSeeLoading),
                           QStringLiteral("published=") + boolText(m_didObserveConversationPublication)};
        if (!detail.isEmpty())
            fields.append(detail);
        ChatPerformanceInterval::end(m_interval, status, fields.join(QLatin1Char(' ')));
        if (m_onFinish)
            m_onFinish(m_trace->traceID());
    }

private:
    static QString pipelineName() { return QStringLiteral("ChatLocalConversationPipeline"); }
    static QString boolText(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

    void postLoading(const std::weak_ptr<Observation>& weak, bool loading)
    {
        QTimer::singleShot(0, m_context.get(), [weak, loading]() {
            if (auto self = weak.lock())
                self->handleLoading(loading);
        });
    }

    void handleLoading(bool loading)
    {
        if (m_didFinish)
            return;
        if (loading) {
            ++m_completionGeneration; // a pending completion check no longer counts
            if (m_didSeeLoading)
                return;
            m_didSeeLoading = true;
            chatPerformanceLog().emitEvent(
                QStringLiteral("ChatLocalConversationLoading"),
                ChatPerformanceInterval::formatMessage(ChatPerformancePhase::loading,
                                                       QStringLiteral("thread=") + m_trace->threadID(),
                                                       m_trace->traceID()));
            return;
        }
        if (!m_didSeeLoading)
            return; // the load has not begun yet
        const quint64 generation = ++m_completionGeneration;
        std::weak_ptr<Observation> weak = weak_from_this();
        QTimer::singleShot(0, m_context.get(), [weak, generation]() {
            auto self = weak.lock();
            if (!self || self->m_completionGeneration != generation)
                return;
            if (!self->m_viewModel || self->m_viewModel->isLoading())
                return;
            self->finish(self->m_trace->isCurrent() ? QStringLiteral("ok") : QStringLiteral("superseded"), {});
        });
    }

    void handlePublication(const std::optional<Thread>& value)
    {
        if (m_didFinish || m_didObserveConversationPublication)
            return;
        if (!value || value->threadID != m_trace->threadID())
            return;
        m_didObserveConversationPublication = true;
        const int count = value->messages ? int(value->messages->size()) : 0;
        chatPerformanceLog().emitEvent(
            QStringLiteral("ChatConversationPublished"),
            ChatPerformanceInterval::formatMessage(
                ChatPerformancePhase::mainActor,
                QStringLiteral("thread=") + m_trace->threadID() + QStringLiteral(" messages=%1").arg(count),
                m_trace->traceID()));
    }

    QPointer<ChatViewModel> m_viewModel;
    std::shared_ptr<ChatThreadLoadTrace> m_trace;
    ChatPerformanceInterval m_interval;
    std::function<void(const QString&)> m_onFinish;
    // Owns the subscriptions and the timers: dropping it ends them all.
    std::unique_ptr<QObject> m_context;
    quint64 m_completionGeneration = 0;
    bool m_didSeeLoading = false;
    bool m_didObserveConversationPublication = false;
    bool m_didFinish = false;
};

ChatThreadLoadViewModelMonitor& ChatThreadLoadViewModelMonitor::shared()
{
    static ChatThreadLoadViewModelMonitor* monitor = new ChatThreadLoadViewModelMonitor; // lives as long as the process
    return *monitor;
}

void ChatThreadLoadViewModelMonitor::begin(ChatViewModel* viewModel, std::shared_ptr<ChatThreadLoadTrace> trace)
{
    if (!trace)
        return;
    QList<std::shared_ptr<Observation>> replaced;
    for (const std::shared_ptr<Observation>& observation : std::as_const(m_observations))
        if (observation->trace()->threadID() == trace->threadID())
            replaced.append(observation);
    for (const std::shared_ptr<Observation>& observation : replaced)
        observation->finish(QStringLiteral("superseded"), QStringLiteral("replaced_by=") + trace->traceID());

    auto observation = std::make_shared<Observation>(viewModel, trace, [this](const QString& traceID) {
        m_observations.remove(traceID);
    });
    m_observations.insert(trace->traceID(), observation);
    observation->start(m_timeout);
}

} // namespace velmor
