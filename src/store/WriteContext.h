#pragma once

#include <QString>

#include <array>

namespace velmor {

// The store's named write contexts. Each is one SQLite connection living on a thread of its own.
enum class WriteContext {
    accountRuntime,       // "Velmor.AccountRuntime.WriteContext", author "AccountRuntime"
    modelSynchronization, // "Velmor.ModelSynchronization.WriteContext", author "ModelSynchronization"
};

inline constexpr std::array<WriteContext, 2> allWriteContexts {WriteContext::accountRuntime,
                                                                WriteContext::modelSynchronization};

// The connection name, also the name of the context's thread.
QString connectionName(WriteContext context);
// The author carried by every change set the context commits.
QString transactionAuthor(WriteContext context);

} // namespace velmor
