#pragma once

#include "rendering/presentation/ChatThreadLoadTrace.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <memory>

namespace velmor {

class ChatViewModel;

// Follows one traced thread opening inside a chat view model: from the moment its local load is
// scheduled until the chat has finished loading. It watches the chat's `isLoading` and `thread`
// and marks what it sees on the chat performance log ("ChatLocalConversationPipeline" interval,
// "ChatLocalConversationLoading" and "ChatConversationPublished" events). It only observes.
//
// An observation ends on the first of: loading seen and then finished ("ok", or "superseded" when
// a newer trace of the thread took over), the time-out ("timeout" or "superseded"), a newer
// observation of the same thread ("superseded", "replaced_by=<trace>"), or a chat that is already
// gone ("unavailable"). GUI thread only.
class ChatThreadLoadViewModelMonitor {
public:
    static constexpr std::chrono::milliseconds kTimeout{15000};

    static ChatThreadLoadViewModelMonitor& shared();

    void begin(ChatViewModel* viewModel, std::shared_ptr<ChatThreadLoadTrace> trace);

    // Trace IDs of the running observations.
    QList<QString> observedTraceIDs() const { return m_observations.keys(); }
    // Tests shorten the time-out; it applies to observations begun afterwards.
    void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

    class Observation;

private:
    ChatThreadLoadViewModelMonitor() = default;

    QHash<QString, std::shared_ptr<Observation>> m_observations;
    std::chrono::milliseconds m_timeout = kTimeout;
};

} // namespace velmor
