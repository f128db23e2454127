#pragma once

#include "backend/AccountSessionEndReason.h"
#include "backend/SessionManager.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace velmor {

// Ends an account session: stops everything that works for the account and brings the
// application back signed out with fresh account-scoped objects, once per session and in a
// fixed order. The application supplies one step per concern; the coordinator decides when
// they run and which ones a reason needs. Lives on the GUI thread.
//
// It follows the session manager's authentication state (the current state first, then every
// change), each value delivered later on the event loop: `authenticated` re-arms it for the
// new session, `invalidated` ends the session, and `unauthenticated` ends it only when a
// session was seen and has not ended yet.
class AppSessionCoordinator : public QObject {
    Q_OBJECT
public:
    // Each step runs synchronously and reports nothing; an empty step is skipped.
    struct Steps {
        std::function<void()> stopMessageStreaming;
        std::function<void()> clearChatState;
        std::function<void()> stopRealtimeAudio;
        std::function<void()> resetBrowser;
        std::function<void()> clearAccountAuxiliaryState;
        std::function<void()> closeAccountScopedWindows;
        // Removes the stored credentials and publishes the signed-out state.
        std::function<void()> clearCredentials;
        std::function<void()> transitionToUnauthenticatedState;
        std::function<void()> rebuildAccountScopedRuntime;
        std::function<void(bool)> setEndingState;
        std::function<void(const AccountSessionEndReason&)> onSessionEnded;
    };

    AppSessionCoordinator(SessionManager* sessionManager, Steps steps, QObject* parent = nullptr);
    ~AppSessionCoordinator() override;

    bool isEndingSession() const { return m_isEndingSession; }
    const std::optional<AccountSessionEndReason>& lastEndReason() const { return m_lastEndReason; }

    // Ends the current session, or does nothing while one is ending or after it has ended
    // (until the session manager next reports `authenticated`).
    void endSession(const AccountSessionEndReason& reason);

signals:
    void isEndingSessionChanged(bool isEndingSession);
    void lastEndReasonChanged();

private:
    void observe(const SessionManager::AuthenticationState& state);
    void setIsEndingSession(bool value);

    QPointer<SessionManager> m_sessionManager;
    const Steps m_steps;
    bool m_isEndingSession = false;
    std::optional<AccountSessionEndReason> m_lastEndReason;
    bool m_hasEndedCurrentSession = false;
    bool m_hasObservedAuthenticatedState = false;
};

} // namespace velmor
