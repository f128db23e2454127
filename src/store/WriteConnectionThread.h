#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QThread>

#include <functional>
#include <memory>

namespace velmor {

// A thread of its own that owns one named store connection; QtSql connections may be used
// only on the thread that opened them, so every use of this one is a job posted here. Jobs run
// one at a time in the order posted.
class WriteConnectionThread {
public:
    explicit WriteConnectionThread(QString connectionName);
    ~WriteConnectionThread();
    WriteConnectionThread(const WriteConnectionThread&) = delete;
    WriteConnectionThread& operator=(const WriteConnectionThread&) = delete;

    const QString& connectionName() const { return m_connectionName; }
    QThread* thread() { return &m_thread; }

    // Starts the thread and opens the connection there; blocks until it is open. Throws
    // `StoreError` when it cannot be opened (the thread is stopped again).
    void open(const QString& storePath);

    // Runs the job on the thread with the connection, after the jobs posted before it.
    void post(std::function<void(QSqlDatabase&)> job);

    // Lets the posted jobs finish, closes the connection and stops the thread. Blocks.
    void shutdown();

private:
    QString m_connectionName;
    QThread m_thread;
    std::unique_ptr<QObject> m_worker;
};

} // namespace velmor
