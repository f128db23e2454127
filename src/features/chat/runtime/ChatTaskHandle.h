#pragma once

#include "platform/Cancellation.h"

#include <memory>

namespace velmor {

// The handle of one running chat task: whoever holds it may cancel the task, and the task body
// watches the token. Copies refer to the same task; two handles are equal when they do.
class ChatTaskHandle {
public:
    ChatTaskHandle() : m_source(std::make_shared<platform::CancellationSource>()) {}

    void cancel() const { m_source->cancel(); }
    bool isCancelled() const { return m_source->isCancelled(); }
    platform::CancellationToken token() const { return m_source->token(); }

    bool operator==(const ChatTaskHandle& other) const { return m_source == other.m_source; }

private:
    std::shared_ptr<platform::CancellationSource> m_source;
};

} // namespace velmor
