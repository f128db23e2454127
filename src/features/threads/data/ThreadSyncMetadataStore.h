#pragma once

#include "platform/SerialExecutor.h"
#include "features/threads/domain/ThreadSyncMetadata.h"
#include "platform/Error.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

// A metadata file that could not be written (or its folder made).
class ThreadSyncMetadataFileError : public Error {
public:
    explicit ThreadSyncMetadataFileError(QString description) : m_description(std::move(description)) {}
    QString localizedDescription() const override { return m_description; }

private:
    QString m_description;
};

// Per user and thread, what local-first loading needs to know about the cached conversation:
// the service's latest change time, the change time the cache reflects, whether the cache is
// complete, when it was last synchronised, and which locally written messages are not confirmed.
//
// Each user's entries live in one JSON file, "thread-sync-metadata.json", in a folder named by
// the percent-encoded user ID. The file is read on the user's first operation and then held in
// memory; every change rewrites it whole, atomically, before the operation returns.
//
// Operations run one at a time, in call order, on a worker thread of the store's own; await
// them on a thread with an event loop. A file that cannot be read or does not hold what it
// should is moved aside (with a warning) and the user starts over with no entries, so one bad
// file cannot stop every later operation of its user. The store assumes it is the only writer
// of its files.
class ThreadSyncMetadataStore {
public:
    // `baseDirectory` holds one folder per user; without one, defaultBaseDirectory().
    explicit ThreadSyncMetadataStore(std::optional<QString> baseDirectory = std::nullopt);
    // Waits for the operations already started.
    ~ThreadSyncMetadataStore();
    ThreadSyncMetadataStore(const ThreadSyncMetadataStore&) = delete;
    ThreadSyncMetadataStore& operator=(const ThreadSyncMetadataStore&) = delete;

    static constexpr QLatin1StringView fileName {"thread-sync-metadata.json"};

    // "Velmor/ThreadModule" in the application-data folder.
    static QString defaultBaseDirectory();
    // The user ID with every character but letters and digits written as %XX per UTF-8 byte
    // ("u-1" is "u%2D1"); "unknown" for an empty ID. Never a path separator, "." or "..".
    static QString userFolderName(const QString& userID);
    // Where the user's file lives.
    QString filePath(const QString& userID) const;

    // The thread's entry, or an empty one; writes nothing.
    QCoro::Task<ThreadSyncMetadata> metadata(QString userID, QString threadID);
    // Keeps the later of the stored and the given change time (nothing given: unchanged). The
    // thread gets an entry either way.
    QCoro::Task<void> recordRemoteUpdatedAt(QString userID, QString threadID, std::optional<QDateTime> remoteUpdatedAt);
    // The cache now reflects `remoteUpdatedAt` (or, without one, the stored remote time), is
    // complete and was synchronised now. The given time replaces the stored one even when earlier.
    QCoro::Task<void> markSnapshotComplete(QString userID, QString threadID, std::optional<QDateTime> remoteUpdatedAt);
    QCoro::Task<void> setMessagePending(QString userID, QString threadID, QString messageID, bool pending);
    QCoro::Task<void> clearPendingMessage(QString userID, QString threadID, QString messageID);
    // Drops the thread's entry; the file is rewritten (or created) in every case.
    QCoro::Task<void> removeMetadata(QString userID, QString threadID);
    // Forgets what is held in memory for the user; the next operation reads the file again.
    QCoro::Task<void> unloadUser(QString userID);

private:
    struct State;
    std::shared_ptr<State> m_state;
    platform::SerialExecutor m_executor; // last: destroyed first, after its jobs have run
};

} // namespace velmor
