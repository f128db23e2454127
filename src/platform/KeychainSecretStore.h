#pragma once

#include "platform/SecretStore.h"

#include <QMutex>

#include <chrono>
#include <map>
#include <utility>

namespace velmor::platform {

// Secrets in the desktop's secret service (Secret Service over D-Bus, through qtkeychain),
// behind a synchronous interface.
//
// Each operation runs as a qtkeychain job on one process-wide worker thread with its own event
// loop, and the caller waits for it (bounded by `timeout`); no event loop is spun in the
// caller's thread. Items are remembered after the first read or write, so that repeated reads
// do not go to D-Bus.
//
// When the secret service does not answer or fails, the store keeps its items in memory for
// the rest of this run: nothing is written to a plain file. `isPersistent` then turns false
// and `persistenceChanged(false)` is emitted once, so that the interface can tell the user
// that the session will not survive a restart.
class KeychainSecretStore : public SecretStore {
    Q_OBJECT
public:
    explicit KeychainSecretStore(std::chrono::milliseconds timeout = std::chrono::seconds(20), QObject* parent = nullptr);
    ~KeychainSecretStore() override;

    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;
    bool isPersistent() const override;

    // Why the store keeps its items in memory only (empty while it is persistent). Never
    // contains a secret.
    QString fallbackReason() const;

private:
    enum class Operation { read, write, remove };
    struct Outcome {
        enum class Status { ok, notFound, failed, timedOut };
        Status status = Status::failed;
        QByteArray data;
        QString errorText;
    };
    using Key = std::pair<QString, QString>;

    Outcome run(Operation operation, const QString& service, const QString& account, const QByteArray& data) const;
    // Returns whether this call switched the store to memory.
    bool fallBackLocked(const Outcome& outcome);

    const std::chrono::milliseconds m_timeout;
    mutable QMutex m_mutex;
    bool m_persistent = true;
    bool m_lastFailureTimedOut = false;
    QString m_fallbackReason;
    // Known state of each item: its bytes, or nothing when it is known to be absent.
    std::map<Key, std::optional<QByteArray>> m_known;
};

} // namespace velmor::platform
