#pragma once

// The chat's thread-load tracing as the thread state reaches it: the running load trace of a
// thread, and the chat performance intervals marked on it.
//
// The trace registry and the chat performance log belong to the chat presentation, which installs
// its implementation here at start-up. Until one is installed nothing is traced, and an
// operation that would mark an interval costs only the look-up.

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmor {

class ThreadLoadTracing {
public:
    virtual ~ThreadLoadTracing() = default;

    // The ID of the running load trace of `threadID` (trimmed); none for a blank ID or a thread
    // that is not being traced.
    virtual std::optional<QString> activeTraceID(const QString& threadID) const = 0;

    // Opens an interval on the chat performance log. `phase` is the phase's raw name
    // ("mainActor", "store", …); the begin message is built from phase, trace and detail.
    // Returns the handle that ends it.
    virtual quint64 beginInterval(const QString& name, const QString& phase, const QString& detail,
                                  const QString& traceID) = 0;
    virtual void endInterval(quint64 interval, const QString& status, const QString& detail) = 0;

    // The process-wide tracing (one registry, like the traces it knows); null removes it.
    static void install(std::shared_ptr<ThreadLoadTracing> tracing);
    static std::shared_ptr<ThreadLoadTracing> installed();
};

} // namespace velmor
