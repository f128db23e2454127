#pragma once

#include <QString>

#include <optional>

namespace velmor {

// The account's role. Only `guest` changes behaviour (no password change); the rest is carried.
class UserAccountRole {
public:
    enum class Kind { guest, free, paid, admin, test, user, other };

    static UserAccountRole guest() { return UserAccountRole(Kind::guest); }
    static UserAccountRole free() { return UserAccountRole(Kind::free); }
    static UserAccountRole paid() { return UserAccountRole(Kind::paid); }
    static UserAccountRole admin() { return UserAccountRole(Kind::admin); }
    static UserAccountRole test() { return UserAccountRole(Kind::test); }
    static UserAccountRole user() { return UserAccountRole(Kind::user); }
    static UserAccountRole other(QString text) { return UserAccountRole(Kind::other, std::move(text)); }

    // The service's free-text role: trimmed and lower-cased; unknown words are kept as `other`,
    // a missing or blank text becomes `other("unknown")`.
    static UserAccountRole fromRaw(const std::optional<QString>& rawRole);

    Kind kind() const { return m_kind; }
    // The carried text of `other`; empty for the plain cases.
    const QString& otherText() const { return m_other; }
    // The wire word of a plain case, or the carried text of `other`.
    QString rawValue() const;

    bool operator==(const UserAccountRole&) const = default;

private:
    explicit UserAccountRole(Kind kind, QString other = {}) : m_kind(kind), m_other(std::move(other)) {}

    Kind m_kind = Kind::other;
    QString m_other;
};

} // namespace velmor
