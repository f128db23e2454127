#pragma once

#include "platform/oauth/GoogleSignInProviding.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

namespace velmor::platform {

// Google sign-in for a desktop program: the OAuth 2 authorization-code flow with PKCE (S256)
// and a state check, a loopback redirect on 127.0.0.1, and the system browser. Yields the
// user's ID token. One sign-in at a time: starting another cancels the one under way.
class GoogleSignInClient : public QObject, public GoogleSignInProviding {
    Q_OBJECT
public:
    struct Configuration {
        QString clientID;
        // Google requires the (non-confidential) secret of a "Desktop app" client in the token
        // exchange; left empty it is not sent.
        QString clientSecret;
        QUrl authorizationURL = QUrl(QStringLiteral("https://accounts.google.com/o/oauth2/v2/auth"));
        QUrl tokenURL = QUrl(QStringLiteral("https://oauth2.googleapis.com/token"));
        QString scope = QStringLiteral("openid email profile");
        // How long the flow waits for the browser to come back.
        std::chrono::milliseconds timeout = std::chrono::minutes(5);
    };

    explicit GoogleSignInClient(Configuration configuration, QObject* parent = nullptr);
    ~GoogleSignInClient() override;

    // The process's client, configured from the build (`buildconfig::googleClientID`).
    static std::shared_ptr<GoogleSignInClient> shared();

    bool isConfigured() const override;
    QCoro::Task<std::optional<GoogleSignInResult>> signIn(QWindow* presentingWindow) override;

    // Ends the sign-in under way, if any, with GoogleSignInError::cancelled.
    void cancel();

    const Configuration& configuration() const { return m_configuration; }

private:
    struct Attempt;
    Configuration m_configuration;
    std::shared_ptr<Attempt> m_attempt;
};

} // namespace velmor::platform
