#include "platform/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QSemaphore>
#include <QThread>

#include <qt6keychain/keychain.h>

#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcSecretStore, "velmor.secretstore")

namespace velmor::platform {

namespace {

// qtkeychain queues its jobs on an executor that lives in the thread of its first job and is
// never replaced, so every job of the process runs on this one long-lived thread.
class KeychainThread {
public:
    static KeychainThread& instance()
    {
        // Deliberately never destroyed: the executor and pending jobs live in this thread.
        static KeychainThread* thread = new KeychainThread;
        return *thread;
    }

    bool post(std::function<void()> work)
    {
        QMutexLocker locker(&m_mutex);
        if (m_stopped)
            return false;
        return QMetaObject::invokeMethod(m_context, std::move(work), Qt::QueuedConnection);
    }

    bool isCurrentThread() const { return QThread::currentThread() == m_thread; }

private:
    KeychainThread()
    {
        m_thread = new QThread;
        m_thread->setObjectName(QStringLiteral("velmor-keychain"));
        m_context = new QObject;
        m_context->moveToThread(m_thread);
        m_thread->start();
        if (QCoreApplication::instance())
            qAddPostRoutine(&KeychainThread::stopAtExit);
    }

    static void stopAtExit() { instance().stop(); }

    void stop()
    {
        {
            QMutexLocker locker(&m_mutex);
            m_stopped = true;
        }
        m_thread->quit();
        m_thread->wait(2000);
    }

    QMutex m_mutex;
    bool m_stopped = false;
    QThread* m_thread = nullptr;
    QObject* m_context = nullptr;
};

struct JobState {
    QSemaphore done;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorString;
    QByteArray data;
};

} // namespace

KeychainSecretStore::KeychainSecretStore(std::chrono::milliseconds timeout, QObject* parent)
    : SecretStore(parent), m_timeout(timeout)
{
}

KeychainSecretStore::~KeychainSecretStore() = default;

KeychainSecretStore::Outcome KeychainSecretStore::run(Operation operation, const QString& service,
                                                      const QString& account, const QByteArray& data) const
{
    using Status = Outcome::Status;
    if (KeychainThread::instance().isCurrentThread())
        return {Status::failed, {}, QStringLiteral("called from the keychain thread")};

    auto state = std::make_shared<JobState>();
    const bool posted = KeychainThread::instance().post([state, operation, service, account, data] {
        QKeychain::Job* job = nullptr;
        switch (operation) {
        case Operation::read:
            job = new QKeychain::ReadPasswordJob(service);
            break;
        case Operation::write: {
            auto* write = new QKeychain::WritePasswordJob(service);
            write->setBinaryData(data);
            job = write;
            break;
        }
        case Operation::remove:
            job = new QKeychain::DeletePasswordJob(service);
            break;
        }
        job->setAutoDelete(true);
        job->setInsecureFallback(false); // never a plain file
        job->setKey(account);
        QObject::connect(job, &QKeychain::Job::finished, job, [state, operation](QKeychain::Job* finished) {
            state->error = finished->error();
            state->errorString = finished->errorString();
            if (operation == Operation::read && state->error == QKeychain::NoError)
                state->data = static_cast<QKeychain::ReadPasswordJob*>(finished)->binaryData();
            state->done.release();
        });
        job->start();
    });
    if (!posted)
        return {Status::failed, {}, QStringLiteral("the keychain thread has stopped")};

    if (!state->done.tryAcquire(1, int(m_timeout.count())))
        return {Status::timedOut, {}, QStringLiteral("the secret service did not answer in time")};

    switch (state->error) {
    case QKeychain::NoError:
        return {Status::ok, state->data, {}};
    case QKeychain::EntryNotFound:
        return {Status::notFound, {}, {}};
    default:
        return {Status::failed, {},
                QStringLiteral("error %1: %2").arg(int(state->error)).arg(state->errorString)};
    }
}

bool KeychainSecretStore::fallBackLocked(const Outcome& outcome)
{
    m_lastFailureTimedOut = outcome.status == Outcome::Status::timedOut;
    if (!m_persistent)
        return false;
    m_persistent = false;
    m_fallbackReason = outcome.errorText;
    qCWarning(lcSecretStore).noquote()
        << "⚠️ The system's secret service is not available; the session is kept in memory for this run only:"
        << outcome.errorText;
    return true;
}

std::optional<QByteArray> KeychainSecretStore::read(const QString& service, const QString& account)
{
    bool switched = false;
    std::optional<QByteArray> result;
    {
        QMutexLocker locker(&m_mutex);
        const Key key{service, account};
        if (auto it = m_known.find(key); it != m_known.end())
            return it->second;
        if (!m_persistent)
            return std::nullopt;

        const Outcome outcome = run(Operation::read, service, account, {});
        switch (outcome.status) {
        case Outcome::Status::ok:
            m_known[key] = outcome.data;
            result = outcome.data;
            break;
        case Outcome::Status::notFound:
            m_known[key] = std::nullopt;
            break;
        case Outcome::Status::failed:
        case Outcome::Status::timedOut:
            // Unreadable: absent for this run.
            switched = fallBackLocked(outcome);
            m_known[key] = std::nullopt;
            break;
        }
    }
    if (switched)
        emit persistenceChanged(false);
    return result;
}

bool KeychainSecretStore::write(const QString& service, const QString& account, const QByteArray& data)
{
    bool switched = false;
    {
        QMutexLocker locker(&m_mutex);
        const Key key{service, account};
        if (m_persistent) {
            const Outcome outcome = run(Operation::write, service, account, data);
            if (outcome.status != Outcome::Status::ok)
                switched = fallBackLocked(outcome);
        }
        m_known[key] = data;
    }
    if (switched)
        emit persistenceChanged(false);
    return true;
}

void KeychainSecretStore::remove(const QString& service, const QString& account)
{
    bool switched = false;
    {
        QMutexLocker locker(&m_mutex);
        const Key key{service, account};
        // After a quick failure the service may still hold an older item that must not come back
        // at the next start, so the delete is still tried; after a time-out it is not, so that
        // signing out does not hang.
        if (m_persistent || !m_lastFailureTimedOut) {
            const Outcome outcome = run(Operation::remove, service, account, {});
            if (outcome.status != Outcome::Status::ok && outcome.status != Outcome::Status::notFound)
                switched = fallBackLocked(outcome);
        }
        m_known[key] = std::nullopt;
    }
    if (switched)
        emit persistenceChanged(false);
}

bool KeychainSecretStore::isPersistent() const
{
    QMutexLocker locker(&m_mutex);
    return m_persistent;
}

QString KeychainSecretStore::fallbackReason() const
{
    QMutexLocker locker(&m_mutex);
    return m_fallbackReason;
}

} // namespace velmor::platform
