#pragma once

#include "features/messages/data/MessageStreamingServiceProtocol.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>

class QWebSocket;

namespace velmor {

struct ServerFrame;

// The chat WebSocket of one signed-in account: one socket at a time to the task socket,
// "send_message" and "cancel_thread" frames out, decoded server events in through the callbacks.
// It never reconnects by itself; a send that finds the socket down reconnects with the token of
// the last connection. Lives on the GUI thread.
//
// Frames sent while the socket is still opening are kept, in order, and go out as soon as it
// opens (QWebSocket would drop them). When an opening attempt closes or fails, or `disconnect`
// is called, the connect completions waiting for it are failed and the frames kept for it are
// dropped with an error report, so nothing goes out much later on another connection.
//
// The access token travels in the socket URL: neither the URL nor the token is ever logged.
class MessageStreamingService : public QObject, public MessageStreamingServiceProtocol {
    Q_OBJECT
public:
    // Milliseconds on a monotonic scale.
    using Clock = std::function<qint64()>;

    // How old the last pong may be, beyond the caller's tolerance, for the socket to count as alive.
    static constexpr std::chrono::milliseconds livenessAllowance = std::chrono::seconds(25);

    struct Options {
        // The socket base ("wss://host", no path); the build's configured endpoint when empty.
        std::function<QUrl()> socketBaseURL;
        Clock clock;
        std::chrono::milliseconds pingInterval = std::chrono::seconds(25);
        // Larger server messages close the socket (code 1009) instead of growing without bound.
        qint64 maxIncomingMessageSize = 16 * 1024 * 1024;
    };

    explicit MessageStreamingService(QObject* parent = nullptr);
    explicit MessageStreamingService(Options options, QObject* parent = nullptr);
    ~MessageStreamingService() override;

    void connect(const QString& token, ConnectCompletion completion) override;
    void disconnect() override;
    bool isConnectionAlive(double toleranceSeconds) const override;
    void sendMessage(const SendMessageRequest& request) override;
    void cancelThread(const QString& threadID, const QString& taskID) override;
    MessageStreamingCallbacks& callbacks() override { return m_callbacks; }

    bool isConnected() const { return m_isConnected; }
    // Decodes one text frame and reports it; the receive path calls this for every text frame.
    void handleIncomingMessage(const QString& text);
    void handleIncomingMessage(const QByteArray& utf8);

    // The socket URL: the base's absolute string + "/tasks/ws?token=" + the percent-encoded
    // token. Nothing when no ws/wss URL with a host results.
    static std::optional<QUrl> socketURL(const QUrl& base, const QString& token);

    // Texts of the reports.
    static QString noTokenMessage();
    static QString networkNotActiveMessage();

private:
    enum class FrameKind { chatRequest, stopRequest };
    struct OutgoingFrame {
        QString text;
        FrameKind kind;
    };

    bool isSocketRunning() const;
    // Starts a new socket with `token`; false when the URL cannot be formed.
    bool openSocket(const QString& token);
    void sendOrQueue(const QJsonObject& frame, FrameKind kind);
    void transmit(const OutgoingFrame& frame);
    void startPingTimer();
    void sendPing();
    void dispatch(const ServerFrame& frame);

    void handleSocketConnected(QWebSocket* socket);
    void handleSocketDisconnected(QWebSocket* socket);
    void handleSocketError(QWebSocket* socket);
    // A failure report: onError(message), then the teardown, then onDisconnected.
    void tearDown(const QString& message, const AuthError& pendingFailure);
    // Drops the socket and the connection state; fails the waiting completions with
    // `pendingFailure` and drops the kept frames, reporting them when `report` is set.
    void resetConnection(const AuthError& pendingFailure, bool report);
    void reportError(const QString& message);
    static void deliver(const ConnectCompletion& completion, std::optional<AuthError> result);

    Options m_options;
    MessageStreamingCallbacks m_callbacks;
    bool m_isConnected = false;
    QPointer<QWebSocket> m_socket;
    std::deque<ConnectCompletion> m_pendingConnectHandlers;
    std::deque<OutgoingFrame> m_outbox; // kept while the socket opens
    std::optional<QString> m_currentToken; // outlives a disconnect
    QTimer m_pingTimer;
    std::optional<qint64> m_lastPongAt;
};

} // namespace velmor
