#pragma once

// A real session manager over in-memory secrets and a scratch defaults file.

#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"

#include <QTemporaryDir>

#include <memory>

namespace velmor::test {

struct SessionFixture {
    QTemporaryDir folder;
    std::unique_ptr<platform::UserDefaults> defaults =
        std::make_unique<platform::UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::shared_ptr<TokenStorage> tokenStorage = std::make_shared<TokenStorage>(secrets, *defaults);
    std::shared_ptr<UserStorage> userStorage = std::make_shared<UserStorage>(*defaults);
    std::unique_ptr<SessionManager> sessionManager = std::make_unique<SessionManager>(tokenStorage, userStorage);

    std::optional<QString> storedUserID() const { return userStorage->userID(); }
};

} // namespace velmor::test
