#pragma once

#include "store/StoreChangeSet.h"
#include "store/StoreError.h"
#include "store/StoreSchema.h"
#include "store/WriteContext.h"

#include "platform/Error.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QSqlDatabase>
#include <QString>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace velmor {

class WriteConnectionThread;

namespace detail {

// The outcome of one write job, handed from the context's thread to the awaiting coroutine.
template <typename T>
struct WriteJobOutcome {
    std::optional<T> value;
    std::exception_ptr error;
    bool committed = false;

    template <typename Job>
    void run(Job& job, QSqlDatabase& database, StoreChangeSet& changes)
    {
        value.emplace(job(database, changes));
    }
    T take()
    {
        if (error)
            std::rethrow_exception(error);
        if (!committed || !value)
            throw CancelledError();
        return std::move(*value);
    }
};

template <>
struct WriteJobOutcome<void> {
    std::exception_ptr error;
    bool committed = false;

    template <typename Job>
    void run(Job& job, QSqlDatabase& database, StoreChangeSet& changes)
    {
        job(database, changes);
    }
    void take()
    {
        if (error)
            std::rethrow_exception(error);
        if (!committed)
            throw CancelledError();
    }
};

// Wakes the caller of a write job. Finishing (rather than leaving the promise to its own
// destructor, which cancels without a "finished" notice in Qt 6.4) happens at the latest when
// the last holder lets go, so a caller always resumes, even when the job's completion was
// dropped with the controller.
class WriteJobSignal {
public:
    WriteJobSignal() { m_promise.start(); }
    ~WriteJobSignal() { m_promise.finish(); }
    WriteJobSignal(const WriteJobSignal&) = delete;
    WriteJobSignal& operator=(const WriteJobSignal&) = delete;

    QFuture<void> future() { return m_promise.future(); }
    void finish() { m_promise.finish(); }

private:
    QPromise<void> m_promise;
};

} // namespace detail

// The owner of the local store: one SQLite file for the container "Tarvo", opened once per
// process by the composition root, with its three named connections:
// - "Velmor.ViewContext", on the thread that builds the controller (the GUI thread), for reads
//   only (`PRAGMA query_only`);
// - "Velmor.AccountRuntime.WriteContext" and "Velmor.ModelSynchronization.WriteContext", each on
//   a thread of its own, reached through `perform`.
// Every connection sees what another has committed as soon as it starts its next read, so no
// merging between contexts is needed.
//
// The store is a cache. A file that cannot be opened (corrupt, not a store, written by a newer
// program, failed migration) is moved aside with a time-stamp suffix and a new one is made;
// only when that fails too does the process stop with the "Unresolved error" message.
class PersistenceController : public QObject {
    Q_OBJECT
public:
    static QString containerName() { return QStringLiteral("Tarvo"); }
    static QString viewContextName() { return QStringLiteral("Velmor.ViewContext"); }
    // "Tarvo.sqlite" in the application-data folder.
    static QString defaultStorePath();

    // Opens the store at the default path.
    explicit PersistenceController(QObject* parent = nullptr);
    // Opens the store at `storePath` (tests use a temporary folder). `migrations` is the schema
    // history, `StoreSchema::migrations()` unless a test brings its own. One controller at a
    // time per process: while one is open, constructing another throws `StoreError`.
    explicit PersistenceController(QString storePath, QObject* parent = nullptr);
    PersistenceController(QString storePath, std::vector<StoreMigration> migrations, QObject* parent = nullptr);
    // Lets the queued write jobs finish and closes every connection. Jobs whose results were
    // not delivered yet end in `CancelledError` for their awaiting callers.
    ~PersistenceController() override;

    const QString& storePath() const { return m_storePath; }
    // The file a broken store was moved to during this start, if one was.
    const std::optional<QString>& movedAsidePath() const { return m_movedAsidePath; }

    // The read connection; use it only on the controller's own thread.
    QSqlDatabase viewContext() const;

    // Runs `job(QSqlDatabase&, StoreChangeSet&)` on the write context's thread inside one
    // transaction (BEGIN IMMEDIATE … COMMIT) and returns its result. A job that throws, or a
    // commit that fails, rolls everything back and rethrows here. The job records its
    // inserted, updated and deleted rows in the change set; after the commit `didSave`
    // carries them, and it has been emitted by the time this returns. Await it on the
    // controller's thread.
    template <typename Job>
    auto perform(WriteContext context, Job job)
        -> QCoro::Task<std::invoke_result_t<Job&, QSqlDatabase&, StoreChangeSet&>>
    {
        using Result = std::invoke_result_t<Job&, QSqlDatabase&, StoreChangeSet&>;
        auto outcome = std::make_shared<detail::WriteJobOutcome<Result>>();
        auto ownedJob = std::make_shared<Job>(std::move(job));
        // Only the completion holds the signal: dropped unrun (the controller went away), it
        // still wakes the caller, who then finds no outcome and gets CancelledError.
        auto signal = std::make_shared<detail::WriteJobSignal>();
        QFuture<void> done = signal->future();
        submit(
            context,
            [outcome, ownedJob](QSqlDatabase& database, StoreChangeSet& changes) {
                outcome->run(*ownedJob, database, changes);
            },
            [outcome, signal](std::exception_ptr error) {
                outcome->error = error;
                outcome->committed = !error;
                signal->finish();
            });
        signal.reset();
        co_await done;
        co_return outcome->take();
    }

signals:
    // A write context committed changes (emitted on the controller's thread; never for a
    // write that changed nothing or was rolled back).
    void didSave(const velmor::StoreChangeSet& changes);

private:
    using Body = std::function<void(QSqlDatabase&, StoreChangeSet&)>;
    using Completion = std::function<void(std::exception_ptr)>;

    void submit(WriteContext context, Body body, Completion completion);
    void openOrRecover();
    void openStore();
    void closeStore();
    QString moveStoreAside();

    QString m_storePath;
    std::vector<StoreMigration> m_migrations;
    std::optional<QString> m_movedAsidePath;
    std::map<WriteContext, std::unique_ptr<WriteConnectionThread>> m_writers;
};

} // namespace velmor
