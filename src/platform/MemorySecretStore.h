#pragma once

#include "platform/SecretStore.h"

#include <QMutex>

#include <map>
#include <utility>

namespace velmor::platform {

// Keeps its items in memory. Tests use it in place of the system's secret service; it can be
// told to refuse writes and to report itself as not persistent.
class MemorySecretStore : public SecretStore {
    Q_OBJECT
public:
    explicit MemorySecretStore(QObject* parent = nullptr);

    std::optional<QByteArray> read(const QString& service, const QString& account) override;
    bool write(const QString& service, const QString& account, const QByteArray& data) override;
    void remove(const QString& service, const QString& account) override;
    bool isPersistent() const override;

    void setWritesFail(bool fail);
    void setPersistent(bool persistent);
    int itemCount() const;
    int writeCount() const;

private:
    mutable QMutex m_mutex;
    std::map<std::pair<QString, QString>, QByteArray> m_items;
    bool m_writesFail = false;
    bool m_persistent = true;
    int m_writeCount = 0;
};

} // namespace velmor::platform
