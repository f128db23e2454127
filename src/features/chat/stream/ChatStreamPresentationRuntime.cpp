#include "features/chat/stream/ChatStreamPresentationRuntime.h"

namespace velmor {

std::shared_ptr<ChatStreamAccumulator> ChatStreamPresentationRuntime::accumulator(const QString& streamKey,
                                                                                   bool createIfMissing)
{
    if (auto it = m_accumulators.constFind(streamKey); it != m_accumulators.cend())
        return it.value();
    if (!createIfMissing)
        return nullptr;
    auto created = std::make_shared<ChatStreamAccumulator>();
    m_accumulators.insert(streamKey, created);
    return created;
}

void ChatStreamPresentationRuntime::removeAccumulator(const QString& streamKey)
{
    m_accumulators.remove(streamKey);
}

void ChatStreamPresentationRuntime::cancelAllPendingTasks()
{
    for (const auto& accumulator : std::as_const(m_accumulators))
        accumulator->cancelPendingTasks();
}

ChatStreamPresentationRuntimeStore& ChatStreamPresentationRuntimeStore::shared()
{
    static auto* store = new ChatStreamPresentationRuntimeStore; // lives for the process
    return *store;
}

std::shared_ptr<ChatStreamPresentationRuntime> ChatStreamPresentationRuntimeStore::runtime(const QObject* owner)
{
    if (auto it = m_entries.constFind(owner); it != m_entries.cend()) {
        if (it->owner && it->owner.data() == owner)
            return it->runtime;
        it->runtime->cancelAllPendingTasks();
    }
    if (m_entries.size() >= 8)
        pruneReleasedOwners();
    // An entry under the same address whose owner died is replaced: it belonged to another object.
    OwnerEntry entry{QPointer<const QObject>(owner), std::make_shared<ChatStreamPresentationRuntime>()};
    auto runtime = entry.runtime;
    m_entries.insert(owner, std::move(entry));
    return runtime;
}

void ChatStreamPresentationRuntimeStore::pruneReleasedOwners()
{
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->owner.isNull()) {
            it->runtime->cancelAllPendingTasks();
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace velmor
