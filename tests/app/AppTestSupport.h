#pragma once

// An application view model over scratch defaults and in-memory secrets, and a way to let
// queued work run.

#include "app/core/AppViewModel.h"
#include "backend/SessionManager.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "support/LoopbackServer.h"

#include <QTemporaryDir>

#include <memory>

namespace velmor::test {

inline void settle(int ms = 30)
{
    LoopbackServer::waitUntil([] { return false; }, ms);
}

struct AppFixture {
    QTemporaryDir folder;
    std::unique_ptr<platform::UserDefaults> defaults =
        std::make_unique<platform::UserDefaults>(folder.filePath(QStringLiteral("defaults.json")));
    std::shared_ptr<platform::MemorySecretStore> secrets = std::make_shared<platform::MemorySecretStore>();
    std::unique_ptr<AppViewModel> app = makeApp();

    std::unique_ptr<AppViewModel> makeApp()
    {
        AppViewModel::Dependencies dependencies;
        dependencies.defaults = defaults.get();
        dependencies.secretStore = secrets;
        // Nothing here sends a request: any address will do.
        dependencies.runtimeEnvironment = {QUrl(QStringLiteral("http://127.0.0.1:9")),
                                           QUrl(QStringLiteral("ws://127.0.0.1:9")),
                                           folder.filePath(QStringLiteral("images"))};
        return std::make_unique<AppViewModel>(std::move(dependencies));
    }

    void signIn(const QString& userID)
    {
        app->sessionManager()->saveSession(
            {QStringLiteral("access-") + userID, QStringLiteral("refresh-") + userID, QStringLiteral("bearer"), userID});
        settle();
    }
};

} // namespace velmor::test
