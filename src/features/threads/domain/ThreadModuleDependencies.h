#pragma once

#include "features/threads/domain/ThreadModuleUseCases.h"

#include <QString>

namespace velmor {

// What a chat, the chat workspace or the realtime voice session works with while a user is
// signed in: that user's ID and the use cases of that user's thread module. Objects that hold
// none have no active user and must not touch the thread module.
struct ThreadModuleDependencies {
    QString userID;
    ThreadModuleUseCases useCases;
};

} // namespace velmor
