#pragma once

#include "backend/AuthError.h"
#include "backend/DecodeAPIResponse.h"
#include "backend/NetworkTransfer.h"
#include "backend/SessionManager.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace velmor {

// The older HTTP client that reports through completion handlers. Each handler is called exactly
// once, always later and on the application's (GUI) thread.
//
// A 401 starts one refresh through the session manager and resends once; a failed refresh, or a
// 401 to the resent request, reports AuthError::invalidCredentials. Transport failures (time-outs
// and cancellations included) report AuthError::networkError with their description; a 400 reports
// badRequest with the body's "detail" (or "Bad Request"); a 2xx body that does not decode prints
// "Decoding error: …" and reports unknown; any other status reports unknown. Work still pending
// when the client is destroyed reports unknown. As for APIAsyncClient, the bearer token goes only
// to the base URL's origin.
class APIClient {
public:
    template <typename T>
    using Completion = std::function<void(std::variant<T, AuthError>)>;
    // A 2xx body, or the failure.
    using RawCompletion = std::function<void(std::variant<QByteArray, AuthError>)>;

    APIClient(QUrl baseURL, QPointer<SessionManager> sessionManager);
    ~APIClient();
    APIClient(const APIClient&) = delete;
    APIClient& operator=(const APIClient&) = delete;

    const QUrl& baseURL() const;
    SessionManager* sessionManager() const;

    // Applies to requests started afterwards.
    void setTimeouts(TransferTimeouts timeouts);

    // Sends with "Authorization: Bearer <token>" when a token is given, and decodes a 2xx body as
    // T through decodeAPIResponse.
    template <typename T>
    void send(std::optional<QString> accessToken, QString path, QString method, std::optional<HeaderMap> headers,
              std::optional<QByteArray> body, Completion<T> completion)
    {
        sendRaw(std::move(accessToken), std::move(path), std::move(method), std::move(headers), std::move(body),
                [completion = std::move(completion)](std::variant<QByteArray, AuthError> outcome) {
                    if (auto* error = std::get_if<AuthError>(&outcome)) {
                        completion(*error);
                        return;
                    }
                    std::optional<T> value;
                    try {
                        value = decodeAPIResponse<T>(std::get<QByteArray>(outcome));
                    } catch (const AuthError& error) {
                        completion(error);
                        return;
                    }
                    completion(std::move(*value));
                });
    }

    void sendRaw(std::optional<QString> accessToken, QString path, QString method, std::optional<HeaderMap> headers,
                 std::optional<QByteArray> body, RawCompletion completion);

    // Calls `handler` later on the application's thread.
    static void deliver(std::function<void()> handler);

    struct Core;

private:
    std::shared_ptr<Core> m_core;
};

} // namespace velmor
