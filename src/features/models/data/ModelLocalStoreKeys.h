#pragma once

#include <QString>

#include <optional>

namespace velmor {

// The value rules of the model area's local rows.
namespace modelLocalStore {

// The ID trimmed of white space and newlines; ModelLocalStoreError::invalidUserID when blank.
QString normalizedUserID(const QString& userID);

// An effort or verbosity as a key: trimmed and lower-cased; blank gives nothing.
std::optional<QString> normalizedSelectionKey(const std::optional<QString>& value);

// Model ID (trimmed, case kept), effort and verbosity (normalised, or empty), joined by U+001F.
QString makeCombinationKey(const QString& baseModelID, const std::optional<QString>& reasoningEffort,
                           const std::optional<QString>& verbosity);

// The scope of the catalogue's bookkeeping row.
inline QString snapshotScope() { return QStringLiteral("modelSnapshot"); }

} // namespace modelLocalStore

} // namespace velmor
