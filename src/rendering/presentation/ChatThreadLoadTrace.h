#pragma once
// Signposts of thread loads: one "ChatThreadLoad" interval from choosing a thread to seeing
// its messages, known process-wide by the thread's ID so the later stages of the load (cache,
// view model, transcript) can find, annotate and finish it. A newer load of the same thread
// supersedes the running one; a load nobody finishes is closed as timed out after 15 s.
// Tracing never changes what the chat does.
#include "platform/Signposter.h"

#include <QMutex>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace velmor {

enum class ChatPerformancePhase { navigation, loading, network, store, mainActor, rendering, scrolling };

QString toString(ChatPerformancePhase phase);
std::optional<ChatPerformancePhase> chatPerformancePhaseFromString(const QString& text);

/// The shared signposter of every chat signpost (points of interest).
const platform::Signposter& chatPerformanceLog();

/// One open signpost interval.
struct ChatPerformanceInterval {
    const platform::Signposter* log = nullptr;
    platform::Signposter::IntervalState signpost;
    QString name;
    ChatPerformancePhase phase = ChatPerformancePhase::navigation;
    std::optional<QString> traceID;

    /// "phase=<raw>", "trace=<id>" when an ID is given, the detail when not empty; one blank
    /// between fields.
    static QString formatMessage(ChatPerformancePhase phase, const QString& detail, const std::optional<QString>& traceID);
    /// Ends the interval with "phase=", "status=", "trace=" (when present) and the detail.
    static void end(const std::optional<ChatPerformanceInterval>& interval, const QString& status, const QString& detail);
};

class ChatThreadLoadTrace {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    /// Begins the interval, registers the trace (finishing a running one of the same thread
    /// as "superseded") and arms the time-out. The time-out needs a running application
    /// event loop; `timeout` is for tests.
    static std::shared_ptr<ChatThreadLoadTrace> begin(const QString& threadID,
                                                      std::chrono::milliseconds timeout = kTimeout);
    static std::shared_ptr<ChatThreadLoadTrace> activeTrace(const std::optional<QString>& threadID);
    /// Ends the interval once (later calls only drop the trace from the registry).
    static void finish(const std::shared_ptr<ChatThreadLoadTrace>& trace, const QString& status,
                       std::optional<int> messageCount = std::nullopt, const QString& detail = {});

    bool isCurrent() const;

    const QString& traceID() const { return m_traceID; }
    const QString& threadID() const { return m_threadID; }
    QString correlationMetadata() const;

    ChatThreadLoadTrace(QString traceID, QString threadID, ChatPerformanceInterval interval);

private:
    QString m_traceID;
    QString m_threadID;
    ChatPerformanceInterval m_interval;
    mutable QMutex m_lock;
    bool m_didFinish = false;
};

} // namespace velmor
