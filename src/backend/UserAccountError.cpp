#include "backend/UserAccountError.h"

namespace velmor {

QString UserAccountError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::invalidInput:
    case Kind::invalidSessionContract:
        return m_message;
    case Kind::authenticationInvalidated:
        return m_invalidation ? m_invalidation->message : defaultInvalidationMessage();
    case Kind::refreshProviderUnavailable:
        return QStringLiteral("登录会话刷新服务不可用。");
    case Kind::sessionEnded:
        return QStringLiteral("当前登录会话已结束。");
    }
    return m_message;
}

} // namespace velmor
