#pragma once

#include "platform/Error.h"

namespace velmor {

// A refusal of the model area's local stores.
class ModelLocalStoreError : public Error {
public:
    enum class Kind { invalidUserID, invalidRecentSelection };

    explicit ModelLocalStoreError(Kind kind) : m_kind(kind) {}
    static ModelLocalStoreError invalidUserID() { return ModelLocalStoreError(Kind::invalidUserID); }
    static ModelLocalStoreError invalidRecentSelection() { return ModelLocalStoreError(Kind::invalidRecentSelection); }

    Kind kind() const { return m_kind; }
    QString localizedDescription() const override;

    bool operator==(const ModelLocalStoreError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace velmor
