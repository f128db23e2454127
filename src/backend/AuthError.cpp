#include "backend/AuthError.h"

#include <QCoreApplication>

namespace velmor {

AuthError::AuthError(Kind kind, QString message)
    : m_kind(kind)
    , m_message(carriesMessage(kind) ? std::move(message) : QString())
{
}

bool AuthError::carriesMessage(Kind kind)
{
    switch (kind) {
    case Kind::networkError:
    case Kind::serverError:
    case Kind::badRequest:
    case Kind::other:
    case Kind::notFound:
    case Kind::forbidden:
    case Kind::conflict:
    case Kind::gone:
        return true;
    default:
        return false;
    }
}

QString AuthError::defaultText(Kind kind)
{
    switch (kind) {
    case Kind::networkError: return QStringLiteral("A network error occurred.");
    case Kind::serverError: return QStringLiteral("A server error occurred.");
    case Kind::badRequest: return QStringLiteral("The request was invalid.");
    case Kind::other: return QStringLiteral("The operation couldn\u2019t be completed.");
    case Kind::notFound: return QStringLiteral("The requested resource was not found.");
    case Kind::forbidden: return QStringLiteral("You don\u2019t have permission to perform this action.");
    case Kind::conflict: return QStringLiteral("The resource is in a conflicting state.");
    case Kind::gone: return QStringLiteral("The resource is no longer available.");
    case Kind::invalidCredentials: return QStringLiteral("Invalid credentials.");
    case Kind::userExists: return QStringLiteral("This user already exists.");
    case Kind::unverifiedEmail: return QStringLiteral("Please verify your email before continuing.");
    case Kind::unknown: return QStringLiteral("An unknown error occurred.");
    case Kind::encodingFailed: return QStringLiteral("Failed to encode the request.");
    case Kind::tooManyRequests: return QStringLiteral("Too many requests. Please try again later.");
    case Kind::connectionTimeout: return QStringLiteral("The connection timed out.");
    case Kind::networkUnavailable: return QStringLiteral("The network appears to be unavailable.");
    case Kind::serverUnreachable: return QStringLiteral("The server could not be reached.");
    case Kind::cancelled: return QStringLiteral("The operation was cancelled.");
    }
    return QStringLiteral("An unknown error occurred.");
}

QString AuthError::kindName(Kind kind)
{
    switch (kind) {
    case Kind::networkError: return QStringLiteral("networkError");
    case Kind::serverError: return QStringLiteral("serverError");
    case Kind::badRequest: return QStringLiteral("badRequest");
    case Kind::other: return QStringLiteral("other");
    case Kind::notFound: return QStringLiteral("notFound");
    case Kind::forbidden: return QStringLiteral("forbidden");
    case Kind::conflict: return QStringLiteral("conflict");
    case Kind::gone: return QStringLiteral("gone");
    case Kind::invalidCredentials: return QStringLiteral("invalidCredentials");
    case Kind::userExists: return QStringLiteral("userExists");
    case Kind::unverifiedEmail: return QStringLiteral("unverifiedEmail");
    case Kind::unknown: return QStringLiteral("unknown");
    case Kind::encodingFailed: return QStringLiteral("encodingFailed");
    case Kind::tooManyRequests: return QStringLiteral("tooManyRequests");
    case Kind::connectionTimeout: return QStringLiteral("connectionTimeout");
    case Kind::networkUnavailable: return QStringLiteral("networkUnavailable");
    case Kind::serverUnreachable: return QStringLiteral("serverUnreachable");
    case Kind::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("unknown");
}

QString AuthError::errorDescription() const
{
    if (carriesMessage(m_kind) && !m_message.isEmpty())
        return m_message;
    const QString english = defaultText(m_kind);
    // The English text is the translation key; without a translation it is shown as is.
    return QCoreApplication::translate("AuthError", english.toUtf8().constData());
}

} // namespace velmor
