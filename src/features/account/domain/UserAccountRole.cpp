#include "features/account/domain/UserAccountRole.h"

namespace velmor {

UserAccountRole UserAccountRole::fromRaw(const std::optional<QString>& rawRole)
{
    if (!rawRole)
        return other(QStringLiteral("unknown"));
    const QString normalized = rawRole->trimmed().toLower();
    if (normalized == u"guest")
        return guest();
    if (normalized == u"free")
        return free();
    if (normalized == u"paid")
        return paid();
    if (normalized == u"admin")
        return admin();
    if (normalized == u"test")
        return test();
    if (normalized == u"user")
        return user();
    if (normalized.isEmpty())
        return other(QStringLiteral("unknown"));
    return other(normalized);
}

QString UserAccountRole::rawValue() const
{
    switch (m_kind) {
    case Kind::guest: return QStringLiteral("guest");
    case Kind::free: return QStringLiteral("free");
    case Kind::paid: return QStringLiteral("paid");
    case Kind::admin: return QStringLiteral("admin");
    case Kind::test: return QStringLiteral("test");
    case Kind::user: return QStringLiteral("user");
    case Kind::other: return m_other;
    }
    return m_other;
}

} // namespace velmor
