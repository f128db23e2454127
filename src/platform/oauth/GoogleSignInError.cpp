#include "platform/oauth/GoogleSignInError.h"

namespace velmor::platform {

QString GoogleSignInError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::notConfigured: return QStringLiteral("Google 登录未配置。");
    case Kind::cancelled: return QStringLiteral("Google 登录已取消。");
    case Kind::browserUnavailable: return QStringLiteral("无法打开浏览器完成 Google 登录。");
    case Kind::callbackUnavailable: return QStringLiteral("无法启动 Google 登录的本地回调。");
    case Kind::stateMismatch: return QStringLiteral("Google 登录校验失败，请重试。");
    case Kind::authorizationDenied: return QStringLiteral("Google 登录未获授权。");
    case Kind::tokenExchangeFailed: return QStringLiteral("无法完成 Google 登录，请重试。");
    case Kind::timedOut: return QStringLiteral("Google 登录超时，请重试。");
    }
    return QStringLiteral("无法完成 Google 登录，请重试。");
}

} // namespace velmor::platform
