#pragma once

#include "platform/Error.h"

#include <QHashFunctions>
#include <QString>

namespace velmor {

// The thread module's validation and cache errors. No display text of its own: the screen that
// reports a failed thread operation shows its own text for that operation.
class ThreadModuleDomainError : public Error {
public:
    enum class Kind {
        missingUserID,            // the user ID is blank once trimmed
        missingThreadID,          // the thread ID is blank once trimmed
        missingProjectID,         // a required project ID is blank
        invalidProvider,          // a new thread's model provider is blank
        invalidThreadName,        // a new thread name is blank once trimmed
        invalidPageSize,          // a page size below 1
        localSnapshotUnavailable, // the local cache holds no record of the thread or message
    };

    explicit ThreadModuleDomainError(Kind kind) : m_kind(kind) {}

    static ThreadModuleDomainError missingUserID() { return ThreadModuleDomainError(Kind::missingUserID); }
    static ThreadModuleDomainError missingThreadID() { return ThreadModuleDomainError(Kind::missingThreadID); }
    static ThreadModuleDomainError missingProjectID() { return ThreadModuleDomainError(Kind::missingProjectID); }
    static ThreadModuleDomainError invalidProvider() { return ThreadModuleDomainError(Kind::invalidProvider); }
    static ThreadModuleDomainError invalidThreadName() { return ThreadModuleDomainError(Kind::invalidThreadName); }
    static ThreadModuleDomainError invalidPageSize() { return ThreadModuleDomainError(Kind::invalidPageSize); }
    static ThreadModuleDomainError localSnapshotUnavailable()
    {
        return ThreadModuleDomainError(Kind::localSnapshotUnavailable);
    }

    Kind kind() const { return m_kind; }
    static QString kindName(Kind kind);

    // "ThreadModuleDomainError.missingThreadID".
    QString localizedDescription() const override;

    bool operator==(const ThreadModuleDomainError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

inline size_t qHash(const ThreadModuleDomainError& error, size_t seed = 0)
{
    return ::qHash(static_cast<int>(error.kind()), seed);
}

} // namespace velmor
