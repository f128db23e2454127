#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// The one vocabulary in which every call to the service fails.
class AuthError : public Error {
public:
    enum class Kind {
        networkError,
        serverError,
        badRequest,
        other,
        notFound,
        forbidden,
        conflict,
        gone,
        invalidCredentials,
        userExists,
        unverifiedEmail,
        unknown,
        encodingFailed,
        tooManyRequests,
        connectionTimeout,
        networkUnavailable,
        serverUnreachable,
        cancelled,
    };

    explicit AuthError(Kind kind, QString message = {});

    static AuthError networkError(QString message) { return AuthError(Kind::networkError, std::move(message)); }
    static AuthError serverError(QString message) { return AuthError(Kind::serverError, std::move(message)); }
    static AuthError badRequest(QString message) { return AuthError(Kind::badRequest, std::move(message)); }
    static AuthError other(QString message) { return AuthError(Kind::other, std::move(message)); }
    static AuthError notFound(QString message) { return AuthError(Kind::notFound, std::move(message)); }
    static AuthError forbidden(QString message) { return AuthError(Kind::forbidden, std::move(message)); }
    static AuthError conflict(QString message) { return AuthError(Kind::conflict, std::move(message)); }
    static AuthError gone(QString message) { return AuthError(Kind::gone, std::move(message)); }
    static AuthError invalidCredentials() { return AuthError(Kind::invalidCredentials); }
    static AuthError userExists() { return AuthError(Kind::userExists); }
    static AuthError unverifiedEmail() { return AuthError(Kind::unverifiedEmail); }
    static AuthError unknown() { return AuthError(Kind::unknown); }
    static AuthError encodingFailed() { return AuthError(Kind::encodingFailed); }
    static AuthError tooManyRequests() { return AuthError(Kind::tooManyRequests); }
    static AuthError connectionTimeout() { return AuthError(Kind::connectionTimeout); }
    static AuthError networkUnavailable() { return AuthError(Kind::networkUnavailable); }
    static AuthError serverUnreachable() { return AuthError(Kind::serverUnreachable); }
    static AuthError cancelled() { return AuthError(Kind::cancelled); }

    Kind kind() const { return m_kind; }
    // The carried message (empty for the cases that carry none).
    const QString& message() const { return m_message; }
    // Whether this case carries a message at all.
    static bool carriesMessage(Kind kind);

    // The carried message when not empty, else the case's default text (looked up in the
    // application's translations with the English text as key).
    QString errorDescription() const;
    QString localizedDescription() const override { return errorDescription(); }

    // The English default or fixed text of a case.
    static QString defaultText(Kind kind);
    static QString kindName(Kind kind);

    bool operator==(const AuthError& other) const { return m_kind == other.m_kind && m_message == other.m_message; }

private:
    Kind m_kind;
    QString m_message;
};

} // namespace velmor
