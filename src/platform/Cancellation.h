#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace velmor::platform {

// The shared state behind a cancellation source and its tokens. Lives on the thread that made it;
// `cancelled` is emitted once, on the thread that calls cancel().
class CancellationState : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    // Marks the state cancelled and emits `cancelled` the first time; later calls do nothing.
    void cancel();

signals:
    void cancelled();

private:
    std::atomic<bool> m_cancelled{false};
};

// What an operation receives to learn that its caller gave up. A default token is never cancelled.
class CancellationToken {
public:
    CancellationToken() = default;

    bool isCancelled() const { return m_state && m_state->isCancelled(); }
    // Whether this token can be cancelled at all (false for a default token).
    bool canBeCancelled() const { return static_cast<bool>(m_state); }

    // Calls `handler` (in `context`'s thread) when the token is cancelled. Returns an invalid
    // connection for a token that can never be cancelled. The handler is not called for a
    // cancellation that happened before the connection: check isCancelled() first.
    QMetaObject::Connection onCancelled(QObject* context, std::function<void()> handler) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<CancellationState> state) : m_state(std::move(state)) {}
    std::shared_ptr<CancellationState> m_state;
};

// Owned by whoever may cancel; hands out tokens to the operations it starts.
class CancellationSource {
public:
    CancellationSource();

    void cancel() { m_state->cancel(); }
    bool isCancelled() const { return m_state->isCancelled(); }
    CancellationToken token() const { return CancellationToken(m_state); }

private:
    std::shared_ptr<CancellationState> m_state;
};

} // namespace velmor::platform
