#include "features/chat/presentation/ChatConsoleLine.h"
#include "features/chat/presentation/ChatViewModel.h"

#include "backend/SessionManager.h"
#include "features/messages/domain/MessageStreamCoordinator.h"
#include "platform/Error.h"

namespace velmor {

void ChatViewModel::connectSocket()
{
    if (m_isConnectingSocket)
        return;
    m_isConnectingSocket = true;
    QCoro::Task<> task = runConnect(QPointer<ChatViewModel>(this));
    Q_UNUSED(task) // runs on; it holds the view model weakly
}

QCoro::Task<> ChatViewModel::runConnect(QPointer<ChatViewModel> self)
{
    // The socket gets a token that is not about to expire: the stored one, refreshed first when
    // it expires soon. Without a stored session there is nothing to connect with.
    std::optional<QString> token;
    QString failure;
    try {
        QPointer<SessionManager> sessionManager = self ? self->m_sessionManager : nullptr;
        if (sessionManager) {
            QString valid = co_await sessionManager->validAccessToken();
            token = std::move(valid);
        } else {
            failure = QStringLiteral("No session manager.");
        }
    } catch (const Error& error) {
        failure = error.localizedDescription();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (!token || token->trimmed().isEmpty() || !self->m_messageStreamCoordinator) {
        self->m_isConnectingSocket = false;
        self->setSocketConnected(false);
        printChatConsoleLine(QStringLiteral("WebSocket connection failed: ") + failure);
        co_return;
    }
    self->m_messageStreamCoordinator->streamService().connect(*token, [self](std::optional<AuthError> error) {
        if (!self)
            return;
        self->m_isConnectingSocket = false;
        if (!error) {
            self->setSocketConnected(true);
            printChatConsoleLine(QStringLiteral("WebSocket connected successfully"));
        } else {
            self->setSocketConnected(false);
            printChatConsoleLine(QStringLiteral("WebSocket connection failed: ") + error->localizedDescription());
        }
    });
}

void ChatViewModel::refreshAfterActivation()
{
    if (m_thread && !m_thread->threadID.isEmpty() && m_thread->status == QStringLiteral("intask"))
        loadThread(m_thread->threadID, true, true);
    if (!m_socketConnected)
        connectSocket();
}

} // namespace velmor
