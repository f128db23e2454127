#include "backend/TokenStorage.h"

#include "platform/SecretStore.h"
#include "platform/UserDefaults.h"

namespace velmor {

TokenStorage::TokenStorage(std::shared_ptr<platform::SecretStore> secretStore, platform::UserDefaults& defaults,
                           QString keychainService, QString keychainAccount, QString legacyDefaultsKey)
    : m_secretStore(std::move(secretStore))
    , m_defaults(defaults)
    , m_legacyDefaultsKey(std::move(legacyDefaultsKey))
    , m_keychainService(std::move(keychainService))
    , m_keychainAccount(std::move(keychainAccount))
{
}

std::optional<QByteArray> TokenStorage::readKeychainItem()
{
    return m_secretStore->read(m_keychainService, m_keychainAccount);
}

bool TokenStorage::writeKeychainItem(const QByteArray& data)
{
    // The store creates or replaces the one item of this service and account in place.
    return m_secretStore->write(m_keychainService, m_keychainAccount, data);
}

std::optional<Token> TokenStorage::loadSession()
{
    QMutexLocker locker(&m_lock);
    if (const auto data = readKeychainItem()) {
        if (auto token = Token::decode(*data))
            return token;
    }

    const auto legacy = m_defaults.data(m_legacyDefaultsKey);
    if (!legacy)
        return std::nullopt;
    auto token = Token::decode(*legacy);
    if (!token)
        return std::nullopt;

    // The legacy bytes move unchanged. They are dropped from the defaults only once the
    // secret store keeps them beyond this run; otherwise the next start would lose the session.
    if (writeKeychainItem(*legacy) && m_secretStore->isPersistent())
        m_defaults.remove(m_legacyDefaultsKey);
    return token;
}

void TokenStorage::saveSession(const Token& token)
{
    const QByteArray data = token.encode();
    if (data.isEmpty())
        return;
    QMutexLocker locker(&m_lock);
    writeKeychainItem(data);
    m_defaults.remove(m_legacyDefaultsKey);
}

void TokenStorage::clearSession()
{
    QMutexLocker locker(&m_lock);
    m_secretStore->remove(m_keychainService, m_keychainAccount);
    m_defaults.remove(m_legacyDefaultsKey);
}

} // namespace velmor
