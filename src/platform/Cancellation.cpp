#include "platform/Cancellation.h"

namespace velmor::platform {

void CancellationState::cancel()
{
    bool expected = false;
    if (m_cancelled.compare_exchange_strong(expected, true, std::memory_order_acq_rel))
        emit cancelled();
}

QMetaObject::Connection CancellationToken::onCancelled(QObject* context, std::function<void()> handler) const
{
    if (!m_state)
        return {};
    return QObject::connect(m_state.get(), &CancellationState::cancelled, context, std::move(handler));
}

CancellationSource::CancellationSource()
    : m_state(std::make_shared<CancellationState>())
{
}

} // namespace velmor::platform
