#pragma once

#include "features/chat/stream/ChatStreamAccumulator.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

namespace velmor {

// The stream presentation state of one chat: whether its transcript shows its bottom, whether
// the user is scrolling it, and one accumulator per thread whose reply streams (keyed by thread
// ID). Pending jobs hold accumulators weakly, so dropping one here silences its jobs.
class ChatStreamPresentationRuntime final {
public:
    bool isAtBottom = true;
    bool isUserInteracting = false;

    // The thread's accumulator; when there is none, a fresh one stored under the key when
    // `createIfMissing`, else null.
    std::shared_ptr<ChatStreamAccumulator> accumulator(const QString& streamKey, bool createIfMissing);
    void removeAccumulator(const QString& streamKey);
    void cancelAllPendingTasks();

private:
    QHash<QString, std::shared_ptr<ChatStreamAccumulator>> m_accumulators;
};

// Gives every chat (the owner) its own runtime. Owners are held weakly; the runtimes of owners
// that are gone are dropped (their pending jobs cancelled) when a new owner arrives while eight
// or more entries are held. One process-wide instance; separate instances serve tests.
class ChatStreamPresentationRuntimeStore final {
public:
    static ChatStreamPresentationRuntimeStore& shared();

    std::shared_ptr<ChatStreamPresentationRuntime> runtime(const QObject* owner);
    int entryCount() const { return int(m_entries.size()); }

private:
    struct OwnerEntry {
        QPointer<const QObject> owner;
        std::shared_ptr<ChatStreamPresentationRuntime> runtime;
    };
    void pruneReleasedOwners();

    QHash<const QObject*, OwnerEntry> m_entries;
};

} // namespace velmor
