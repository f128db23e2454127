#pragma once

#include "app/shell/UpdaterModel.h"
#include "backend/SysConfig.h"
#include "features/account/presentation/UserAccountModuleCoordinator.h"
#include "features/models/presentation/ModelModuleCoordinator.h"

#include <QObject>
#include <QPointer>

namespace velmor {

// What the entry hands to the application delegate, which passes it on to the quick-chat
// panel's content. The application view model must offer a `bool isLoggedIn` property with a
// change signal (Q_PROPERTY … NOTIFY): the status item follows it. The quick-journal
// coordinator is optional until the journal exists.
struct ApplicationDependencies {
    QPointer<SysConfig> sysConfig;
    QPointer<QObject> appViewModel;
    QPointer<UserAccountModuleCoordinator> userAccountModule;
    QPointer<ModelModuleCoordinator> modelModule;
    QPointer<UpdaterModel> updaterModel;
    QPointer<QObject> quickJournalCoordinator;

    // Member by member, by object identity.
    bool operator==(const ApplicationDependencies& other) const
    {
        return sysConfig == other.sysConfig && appViewModel == other.appViewModel
            && userAccountModule == other.userAccountModule && modelModule == other.modelModule
            && updaterModel == other.updaterModel && quickJournalCoordinator == other.quickJournalCoordinator;
    }
};

} // namespace velmor
