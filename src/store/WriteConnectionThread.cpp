#include "store/WriteConnectionThread.h"

#include "store/StoreConnection.h"

#include <QMetaObject>

#include <exception>

namespace velmor {

WriteConnectionThread::WriteConnectionThread(QString connectionName)
    : m_connectionName(std::move(connectionName))
{
    m_thread.setObjectName(m_connectionName);
}

WriteConnectionThread::~WriteConnectionThread()
{
    shutdown();
}

void WriteConnectionThread::open(const QString& storePath)
{
    m_worker = std::make_unique<QObject>();
    m_worker->moveToThread(&m_thread);
    m_thread.start();

    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        m_worker.get(),
        [this, storePath, &failure] {
            try {
                StoreConnection::open(m_connectionName, storePath);
            } catch (...) {
                failure = std::current_exception();
                StoreConnection::close(m_connectionName);
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure) {
        shutdown();
        std::rethrow_exception(failure);
    }
}

void WriteConnectionThread::post(std::function<void(QSqlDatabase&)> job)
{
    // After shutdown the job is dropped; whoever waits on it learns so from its own state.
    if (!m_worker)
        return;
    QMetaObject::invokeMethod(
        m_worker.get(),
        [name = m_connectionName, job = std::move(job)] {
            QSqlDatabase database = QSqlDatabase::database(name, false);
            job(database);
        },
        Qt::QueuedConnection);
}

void WriteConnectionThread::shutdown()
{
    if (!m_worker)
        return;
    if (m_thread.isRunning()) {
        // Queued behind every job posted so far, so those still run.
        QMetaObject::invokeMethod(
            m_worker.get(),
            [this] {
                StoreConnection::close(m_connectionName);
                m_thread.quit();
            },
            Qt::QueuedConnection);
        m_thread.wait();
    }
    m_worker.reset();
}

} // namespace velmor
