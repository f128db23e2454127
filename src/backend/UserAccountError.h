#pragma once

#include "backend/AuthenticationInvalidation.h"
#include "platform/Error.h"

#include <optional>

namespace velmor {

// The account feature's error; its texts exist in Chinese only.
class UserAccountError : public Error {
public:
    enum class Kind {
        invalidInput,
        invalidSessionContract,
        authenticationInvalidated,
        refreshProviderUnavailable,
        sessionEnded,
    };

    static UserAccountError invalidInput(QString message) { return UserAccountError(Kind::invalidInput, std::move(message), {}); }
    static UserAccountError invalidSessionContract(QString message) { return UserAccountError(Kind::invalidSessionContract, std::move(message), {}); }
    static UserAccountError authenticationInvalidated(AuthenticationInvalidation invalidation)
    {
        return UserAccountError(Kind::authenticationInvalidated, {}, std::move(invalidation));
    }
    // "TOKEN_MISSING" with the default message: no usable stored session.
    static UserAccountError tokenMissing()
    {
        return authenticationInvalidated({QStringLiteral("TOKEN_MISSING"), defaultInvalidationMessage(), true});
    }
    static UserAccountError refreshProviderUnavailable() { return UserAccountError(Kind::refreshProviderUnavailable, {}, {}); }
    static UserAccountError sessionEnded() { return UserAccountError(Kind::sessionEnded, {}, {}); }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    const std::optional<AuthenticationInvalidation>& invalidation() const { return m_invalidation; }

    QString localizedDescription() const override;

    bool operator==(const UserAccountError& other) const
    {
        return m_kind == other.m_kind && m_message == other.m_message && m_invalidation == other.m_invalidation;
    }

private:
    UserAccountError(Kind kind, QString message, std::optional<AuthenticationInvalidation> invalidation)
        : m_kind(kind), m_message(std::move(message)), m_invalidation(std::move(invalidation)) {}

    Kind m_kind;
    QString m_message;
    std::optional<AuthenticationInvalidation> m_invalidation;
};

} // namespace velmor
