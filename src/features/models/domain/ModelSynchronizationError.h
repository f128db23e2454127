#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// A failed model synchronisation of the local store (transport and decoding failures arrive as
// AuthError instead).
class ModelSynchronizationError : public Error {
public:
    enum class Kind { invalidSnapshot, invalidUserID, serializationFailed };

    static ModelSynchronizationError invalidSnapshot(QString reason)
    {
        return ModelSynchronizationError(Kind::invalidSnapshot, std::move(reason));
    }
    static ModelSynchronizationError invalidUserID() { return ModelSynchronizationError(Kind::invalidUserID, {}); }
    static ModelSynchronizationError serializationFailed()
    {
        return ModelSynchronizationError(Kind::serializationFailed, {});
    }

    Kind kind() const { return m_kind; }
    // The reason of `invalidSnapshot`; empty otherwise.
    const QString& reason() const { return m_reason; }
    QString localizedDescription() const override;

    bool operator==(const ModelSynchronizationError& other) const { return m_kind == other.m_kind && m_reason == other.m_reason; }

private:
    ModelSynchronizationError(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}

    Kind m_kind;
    QString m_reason;
};

} // namespace velmor
