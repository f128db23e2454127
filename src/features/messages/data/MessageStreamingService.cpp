#include "features/messages/data/MessageStreamingService.h"

#include "backend/Endpoints.h"
#include "features/messages/data/ServerFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QWebSocket>

namespace velmor {

namespace {

qint64 monotonicMilliseconds()
{
    static const QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

} // namespace

MessageStreamingService::MessageStreamingService(QObject* parent)
    : MessageStreamingService(Options{}, parent)
{
}

MessageStreamingService::MessageStreamingService(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
{
    if (!m_options.socketBaseURL)
        m_options.socketBaseURL = [] { return webSocketBaseURL(); };
    if (!m_options.clock)
        m_options.clock = &monotonicMilliseconds;
    m_pingTimer.setInterval(m_options.pingInterval);
    QObject::connect(&m_pingTimer, &QTimer::timeout, this, &MessageStreamingService::sendPing);
}

MessageStreamingService::~MessageStreamingService()
{
    // Waiting callers still learn the outcome; no callback runs from a dying service.
    resetConnection(AuthError::cancelled(), false);
}

QString MessageStreamingService::noTokenMessage()
{
    return QStringLiteral("No token available to reconnect WebSocket.");
}

QString MessageStreamingService::networkNotActiveMessage()
{
    return QStringLiteral("Network is not active; message queued or dropped.");
}

std::optional<QUrl> MessageStreamingService::socketURL(const QUrl& base, const QString& token)
{
    // The base is taken as written; a trailing slash yields "//tasks".
    QUrl url(base.toString(QUrl::FullyEncoded) + QStringLiteral("/tasks/ws?token="), QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("ws") && scheme != QLatin1String("wss")))
        return std::nullopt;
    // Every character outside the unreserved set is encoded, "+", "&" and "=" included, so the
    // token reads back unchanged as one query value.
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(QUrl::toPercentEncoding(token)), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

void MessageStreamingService::deliver(const ConnectCompletion& completion, std::optional<AuthError> result)
{
    if (!completion)
        return;
    // Later, on the GUI thread, and independent of the service's own lifetime.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        completion(result);
        return;
    }
    QMetaObject::invokeMethod(
        app, [completion, result = std::move(result)] { completion(result); },
        Qt::QueuedConnection);
}

bool MessageStreamingService::isSocketRunning() const
{
    if (!m_socket)
        return false;
    switch (m_socket->state()) {
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
    case QAbstractSocket::ConnectedState:
        return true;
    default:
        return false;
    }
}

void MessageStreamingService::connect(const QString& token, ConnectCompletion completion)
{
    if (isSocketRunning()) {
        deliver(completion, std::nullopt);
        return;
    }
    if (!openSocket(token)) {
        deliver(completion, AuthError::unknown());
        return;
    }
    m_pendingConnectHandlers.push_back(std::move(completion));
}

bool MessageStreamingService::openSocket(const QString& token)
{
    const std::optional<QUrl> url = socketURL(m_options.socketBaseURL(), token);
    if (!url)
        return false;
    m_currentToken = token;

    if (m_socket) {
        // A socket that stopped running but has not reported yet is replaced; its late reports
        // are ignored, so its end is reported here.
        const bool wasOpen = m_isConnected;
        resetConnection(AuthError::networkError(QStringLiteral("The connection was closed.")), true);
        if (wasOpen && m_callbacks.onDisconnected)
            m_callbacks.onDisconnected();
    }

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    socket->setMaxAllowedIncomingMessageSize(m_options.maxIncomingMessageSize);
    socket->setMaxAllowedIncomingFrameSize(m_options.maxIncomingMessageSize);
    m_socket = socket;

    // Every report names its socket; reports of a socket that is no longer current are ignored.
    QObject::connect(socket, &QWebSocket::connected, this, [this, socket] { handleSocketConnected(socket); });
    QObject::connect(socket, &QWebSocket::disconnected, this, [this, socket] { handleSocketDisconnected(socket); });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                     [this, socket](QAbstractSocket::SocketError) { handleSocketError(socket); });
    QObject::connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        if (socket == m_socket)
            handleIncomingMessage(text);
    });
    QObject::connect(socket, &QWebSocket::pong, this, [this, socket](quint64, const QByteArray&) {
        if (socket == m_socket)
            m_lastPongAt = m_options.clock();
    });
    socket->open(*url);
    return true;
}

void MessageStreamingService::disconnect()
{
    resetConnection(AuthError::cancelled(), true);
}

void MessageStreamingService::resetConnection(const AuthError& pendingFailure, bool report)
{
    m_pingTimer.stop();
    if (QWebSocket* socket = m_socket.data()) {
        m_socket = nullptr;
        QObject::disconnect(socket, nullptr, this, nullptr);
        socket->abort();
        socket->deleteLater();
    }
    m_isConnected = false;
    m_lastPongAt.reset();

    std::deque<ConnectCompletion> handlers;
    handlers.swap(m_pendingConnectHandlers);
    for (const ConnectCompletion& handler : handlers)
        deliver(handler, pendingFailure);

    std::deque<OutgoingFrame> dropped;
    dropped.swap(m_outbox);
    if (report) {
        for (size_t i = 0; i < dropped.size(); ++i)
            reportError(networkNotActiveMessage());
    }
}

bool MessageStreamingService::isConnectionAlive(double toleranceSeconds) const
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState || !m_isConnected)
        return false;
    if (!m_lastPongAt)
        return true;
    const double allowedMs = (toleranceSeconds * 1000.0) + double(livenessAllowance.count());
    return double(m_options.clock() - *m_lastPongAt) <= allowedMs;
}

void MessageStreamingService::sendMessage(const SendMessageRequest& request)
{
    sendOrQueue(makeSendMessageFrame(request), FrameKind::chatRequest);
}

void MessageStreamingService::cancelThread(const QString& threadID, const QString& taskID)
{
    sendOrQueue(makeCancelThreadFrame(threadID, taskID), FrameKind::stopRequest);
}

void MessageStreamingService::sendOrQueue(const QJsonObject& object, FrameKind kind)
{
    OutgoingFrame frame{QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)), kind};

    if (m_isConnected && m_socket && m_socket->state() == QAbstractSocket::ConnectedState) {
        transmit(frame);
        return;
    }
    if (!m_currentToken) {
        reportError(noTokenMessage());
        return;
    }
    if (!isSocketRunning() && !openSocket(*m_currentToken)) {
        // Not silently: the user's message would otherwise vanish without a trace.
        if (kind == FrameKind::chatRequest)
            reportError(networkNotActiveMessage());
        return;
    }
    m_outbox.push_back(std::move(frame));
}

void MessageStreamingService::transmit(const OutgoingFrame& frame)
{
    if (!m_socket || m_socket->state() != QAbstractSocket::ConnectedState) {
        if (frame.kind == FrameKind::chatRequest)
            reportError(networkNotActiveMessage());
        return;
    }
    if (m_socket->sendTextMessage(frame.text) <= 0) {
        const QString description = m_socket->errorString();
        reportError(description.isEmpty() ? networkNotActiveMessage() : description);
    }
}

void MessageStreamingService::startPingTimer()
{
    m_pingTimer.start(m_options.pingInterval);
}

void MessageStreamingService::sendPing()
{
    if (!m_socket)
        return;
    if (m_socket->state() != QAbstractSocket::ConnectedState) {
        tearDown(QStringLiteral("Ping failed: ") + QStringLiteral("The socket is not connected."),
                 AuthError::networkError(QStringLiteral("The socket is not connected.")));
        return;
    }
    m_socket->ping();
}

void MessageStreamingService::handleSocketConnected(QWebSocket* socket)
{
    if (socket != m_socket)
        return;
    // What was sent while opening goes out first, in order, as if the socket had buffered it.
    std::deque<OutgoingFrame> early;
    early.swap(m_outbox);
    for (const OutgoingFrame& frame : early)
        transmit(frame);

    m_isConnected = true;
    if (m_callbacks.onConnected)
        m_callbacks.onConnected();
    if (socket != m_socket)
        return; // the handler tore the connection down or replaced it
    startPingTimer();
    m_lastPongAt = m_options.clock();

    std::deque<ConnectCompletion> handlers;
    handlers.swap(m_pendingConnectHandlers);
    for (const ConnectCompletion& handler : handlers)
        deliver(handler, std::nullopt);
}

void MessageStreamingService::handleSocketDisconnected(QWebSocket* socket)
{
    if (socket != m_socket)
        return;
    if (m_isConnected) {
        const QString message = QStringLiteral("Socket closed: ") + QString::number(int(socket->closeCode()));
        tearDown(message, AuthError::networkError(message));
    } else {
        const QString description = socket->errorString();
        tearDown(QStringLiteral("connection closed: ") + description, AuthError::networkError(description));
    }
}

void MessageStreamingService::handleSocketError(QWebSocket* socket)
{
    if (socket != m_socket)
        return;
    const QString description = socket->errorString();
    // While open, the failure ends the receive loop; while opening, the attempt itself.
    const QString prefix = m_isConnected ? QStringLiteral("receive error: ") : QStringLiteral("connection closed: ");
    tearDown(prefix + description, AuthError::networkError(description));
}

void MessageStreamingService::tearDown(const QString& message, const AuthError& pendingFailure)
{
    reportError(message);
    resetConnection(pendingFailure, true);
    if (m_callbacks.onDisconnected)
        m_callbacks.onDisconnected();
}

void MessageStreamingService::reportError(const QString& message)
{
    if (m_callbacks.onError)
        m_callbacks.onError(message);
}

void MessageStreamingService::handleIncomingMessage(const QString& text)
{
    handleIncomingMessage(text.toUtf8());
}

void MessageStreamingService::handleIncomingMessage(const QByteArray& utf8)
{
    if (const std::optional<ServerFrame> frame = ServerFrame::decode(utf8))
        dispatch(*frame);
}

void MessageStreamingService::dispatch(const ServerFrame& frame)
{
    const MessageStreamingCallbacks& c = m_callbacks;
    auto call = [](const auto& handler, const auto& argument) {
        if (handler)
            handler(argument);
    };
    std::visit(
        [&](const auto& f) {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, ServerFrame::CreateTask>)
                call(c.onCreateTask, f.payload);
            else if constexpr (std::is_same_v<F, ServerFrame::StartTask>)
                call(c.onStartTask, f.payload);
            else if constexpr (std::is_same_v<F, ServerFrame::EndTask>)
                call(c.onEndTask, f.payload);
            else if constexpr (std::is_same_v<F, StreamStartPayload>)
                call(c.onStartStream, f);
            else if constexpr (std::is_same_v<F, StreamContentPayload>)
                call(c.onStreamContent, f);
            else if constexpr (std::is_same_v<F, ServerFrame::UpdateThread>)
                call(c.onUpdateThread, f.payload);
            else if constexpr (std::is_same_v<F, StreamEndPayload>)
                call(c.onEndStream, f);
            else if constexpr (std::is_same_v<F, ServerFrame::UpdateThreadName>)
                call(c.onUpdateThreadName, f.name);
            else if constexpr (std::is_same_v<F, ServerFrame::NewAssistantMessage>)
                call(c.onNewAssistantMessage, f.message);
            else if constexpr (std::is_same_v<F, ServerFrame::ThreadCancelled>)
                call(c.onThreadCancelled, f.threadID);
            else if constexpr (std::is_same_v<F, ServerFrame::ThreadNameCreated>)
                call(c.onThreadNameCreated, f.payload);
            else if constexpr (std::is_same_v<F, ServerFrame::Error>)
                call(c.onError, f.message);
        },
        frame.value);
}

} // namespace velmor
