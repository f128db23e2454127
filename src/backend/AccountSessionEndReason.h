#pragma once

#include "backend/AuthenticationInvalidation.h"

#include <QString>

#include <optional>

namespace velmor {

// Why an account session ended.
class AccountSessionEndReason {
public:
    enum class Kind {
        authenticationInvalidated, // the service or the client found the session unusable
        manualSignOut,             // the user signed out
        accountDeactivated,        // the user deactivated the account
        sessionManagerLoggedOut,   // the session manager reports no session any more
    };

    static AccountSessionEndReason authenticationInvalidated(AuthenticationInvalidation invalidation)
    {
        return AccountSessionEndReason(Kind::authenticationInvalidated, std::move(invalidation));
    }
    static AccountSessionEndReason manualSignOut() { return AccountSessionEndReason(Kind::manualSignOut, {}); }
    static AccountSessionEndReason accountDeactivated() { return AccountSessionEndReason(Kind::accountDeactivated, {}); }
    static AccountSessionEndReason sessionManagerLoggedOut()
    {
        return AccountSessionEndReason(Kind::sessionManagerLoggedOut, {});
    }

    Kind kind() const { return m_kind; }
    // Present for `authenticationInvalidated` only.
    const std::optional<AuthenticationInvalidation>& invalidation() const { return m_invalidation; }

    // Whether ending the session must remove the stored credentials itself. For an invalidation
    // or a session manager that is already signed out they are gone before the end starts.
    bool requiresClearingCredentials() const
    {
        return m_kind == Kind::manualSignOut || m_kind == Kind::accountDeactivated;
    }

    static QString kindName(Kind kind)
    {
        switch (kind) {
        case Kind::authenticationInvalidated:
            return QStringLiteral("authenticationInvalidated");
        case Kind::manualSignOut:
            return QStringLiteral("manualSignOut");
        case Kind::accountDeactivated:
            return QStringLiteral("accountDeactivated");
        case Kind::sessionManagerLoggedOut:
            return QStringLiteral("sessionManagerLoggedOut");
        }
        return {};
    }

    bool operator==(const AccountSessionEndReason&) const = default;

private:
    AccountSessionEndReason(Kind kind, std::optional<AuthenticationInvalidation> invalidation)
        : m_kind(kind), m_invalidation(std::move(invalidation))
    {
    }

    Kind m_kind;
    std::optional<AuthenticationInvalidation> m_invalidation;
};

} // namespace velmor
