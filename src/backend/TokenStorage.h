#pragma once

#include "backend/Token.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

namespace platform {
class SecretStore;
class UserDefaults;
}

// The signed-in session, kept as one secret-store item (service + account) holding the
// token's JSON. Sessions that older clients kept as data under a defaults key are moved into
// the secret store on first read. Never written to the defaults; never logged.
//
// Synchronous and callable from any thread: one lock covers every operation's secret-store
// and defaults work, so two loads cannot both migrate and a load cannot interleave with a
// save or a clear. It never calls back into its caller.
class TokenStorage {
public:
    static inline const QString defaultKeychainService = QStringLiteral("com.velmor.auth.session");
    static inline const QString defaultKeychainAccount = QStringLiteral("current-user");
    static inline const QString defaultLegacyDefaultsKey = QStringLiteral("app_token");

    TokenStorage(std::shared_ptr<platform::SecretStore> secretStore, platform::UserDefaults& defaults,
                 QString keychainService = defaultKeychainService, QString keychainAccount = defaultKeychainAccount,
                 QString legacyDefaultsKey = defaultLegacyDefaultsKey);

    // The stored session, or nothing. May move a legacy session into the secret store.
    std::optional<Token> loadSession();
    void saveSession(const Token& token);
    // Deletes the item and the legacy value.
    void clearSession();

    const QString& keychainService() const { return m_keychainService; }
    const QString& keychainAccount() const { return m_keychainAccount; }
    const QString& legacyDefaultsKey() const { return m_legacyDefaultsKey; }
    platform::SecretStore& secretStore() const { return *m_secretStore; }

private:
    std::optional<QByteArray> readKeychainItem();
    bool writeKeychainItem(const QByteArray& data);

    std::shared_ptr<platform::SecretStore> m_secretStore;
    platform::UserDefaults& m_defaults;
    QMutex m_lock;
    const QString m_legacyDefaultsKey;
    const QString m_keychainService;
    const QString m_keychainAccount;
};

} // namespace velmor
