#include "backend/AppSessionCoordinator.h"

namespace velmor {

namespace {

template<typename Step, typename... Args>
void runStep(const Step& step, Args&&... args)
{
    if (step)
        step(std::forward<Args>(args)...);
}

} // namespace

AppSessionCoordinator::AppSessionCoordinator(SessionManager* sessionManager, Steps steps, QObject* parent)
    : QObject(parent), m_sessionManager(sessionManager), m_steps(std::move(steps))
{
    if (!sessionManager)
        return;
    // Delivered on a later turn of the event loop, never inside the publishing call: a state
    // that a step causes is seen only after the end that caused it has finished.
    QMetaObject::invokeMethod(
        this, [this, state = sessionManager->authenticationState()]() { observe(state); }, Qt::QueuedConnection);
    connect(sessionManager, &SessionManager::authenticationStateChanged, this,
            [this](const SessionManager::AuthenticationState& state) {
                QMetaObject::invokeMethod(this, [this, state]() { observe(state); }, Qt::QueuedConnection);
            });
}

AppSessionCoordinator::~AppSessionCoordinator() = default;

void AppSessionCoordinator::observe(const SessionManager::AuthenticationState& state)
{
    using Kind = SessionManager::AuthenticationState::Kind;
    switch (state.kind) {
    case Kind::authenticated:
        m_hasObservedAuthenticatedState = true;
        m_hasEndedCurrentSession = false;
        break;
    case Kind::invalidated:
        if (state.invalidation)
            endSession(AccountSessionEndReason::authenticationInvalidated(*state.invalidation));
        break;
    case Kind::unauthenticated:
        // Not at the start of a signed-out client, and not for the echo of an end already done.
        if (m_hasObservedAuthenticatedState && !m_isEndingSession && !m_hasEndedCurrentSession)
            endSession(AccountSessionEndReason::sessionManagerLoggedOut());
        break;
    }
}

void AppSessionCoordinator::endSession(const AccountSessionEndReason& requested)
{
    if (m_isEndingSession || m_hasEndedCurrentSession)
        return;
    const AccountSessionEndReason reason = requested;
    // Copies, so that a step that tears the application (and this object) down does not pull
    // the remaining steps from under the loop; each step is then skipped once we are gone.
    const Steps steps = m_steps;
    QPointer<AppSessionCoordinator> self(this);

    setIsEndingSession(true);
    m_hasEndedCurrentSession = true;
    if (m_lastEndReason != reason) {
        m_lastEndReason = reason;
        emit lastEndReasonChanged();
    }
    runStep(steps.setEndingState, true);

    const std::function<void()>* const ordered[] = {
        &steps.stopMessageStreaming,
        &steps.stopRealtimeAudio,
        &steps.clearChatState,
        &steps.resetBrowser,
        &steps.clearAccountAuxiliaryState,
        &steps.closeAccountScopedWindows,
    };
    for (const std::function<void()>* step : ordered) {
        if (!self)
            return;
        runStep(*step);
    }
    if (!self)
        return;
    if (reason.requiresClearingCredentials())
        runStep(steps.clearCredentials);
    if (!self)
        return;
    runStep(steps.transitionToUnauthenticatedState);
    if (!self)
        return;
    runStep(steps.rebuildAccountScopedRuntime);
    if (!self)
        return;
    runStep(steps.onSessionEnded, reason);
    if (!self)
        return;
    setIsEndingSession(false);
    runStep(steps.setEndingState, false);
}

void AppSessionCoordinator::setIsEndingSession(bool value)
{
    if (m_isEndingSession == value)
        return;
    m_isEndingSession = value;
    emit isEndingSessionChanged(value);
}

} // namespace velmor
