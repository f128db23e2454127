#pragma once

#include "features/threads/domain/ThreadModuleDependencies.h"

namespace velmor {

// What a chat needs to reach the thread module for one user: {userID, useCases}. The thread
// module already hands this record to everything it serves, so the chat takes it as it is.
using ChatThreadModuleDependencies = ThreadModuleDependencies;

} // namespace velmor
