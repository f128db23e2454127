#include "platform/MemorySecretStore.h"

namespace velmor::platform {

MemorySecretStore::MemorySecretStore(QObject* parent) : SecretStore(parent) {}

std::optional<QByteArray> MemorySecretStore::read(const QString& service, const QString& account)
{
    QMutexLocker locker(&m_mutex);
    auto it = m_items.find({service, account});
    if (it == m_items.end())
        return std::nullopt;
    return it->second;
}

bool MemorySecretStore::write(const QString& service, const QString& account, const QByteArray& data)
{
    QMutexLocker locker(&m_mutex);
    ++m_writeCount;
    if (m_writesFail)
        return false;
    m_items[{service, account}] = data;
    return true;
}

void MemorySecretStore::remove(const QString& service, const QString& account)
{
    QMutexLocker locker(&m_mutex);
    m_items.erase({service, account});
}

bool MemorySecretStore::isPersistent() const
{
    QMutexLocker locker(&m_mutex);
    return m_persistent;
}

void MemorySecretStore::setWritesFail(bool fail)
{
    QMutexLocker locker(&m_mutex);
    m_writesFail = fail;
}

void MemorySecretStore::setPersistent(bool persistent)
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_persistent == persistent)
            return;
        m_persistent = persistent;
    }
    emit persistenceChanged(persistent);
}

int MemorySecretStore::itemCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_items.size());
}

int MemorySecretStore::writeCount() const
{
    QMutexLocker locker(&m_mutex);
    return m_writeCount;
}

} // namespace velmor::platform
