#include "TaskSocket.h"

#include "GeneratedImage.h"
#include "ScriptedReply.h"

#include <QAbstractHttpServer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>
#include <QUrlQuery>
#include <QWebSocket>
#include <cstdio>

namespace velmor::devservice {

const QString TaskSocket::path = QStringLiteral("/tasks/ws");

namespace {

// A client frame is one user message with its context; browser pages make it large, but not this large.
constexpr qint64 maxIncomingMessageBytes = 8 * 1024 * 1024;
// A refused client that never answers our close frame is cut off after this long.
constexpr int closeGraceMs = 5000;

const QString providerName = QStringLiteral("Velmor Dev");

// One line on standard error, like the HTTP request log. Never the URL's query: it holds the token.
void logLine(const QString& line)
{
    std::fprintf(stderr, "WS %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

QString now()
{
    return serviceTimestamp(QDateTime::currentDateTimeUtc());
}

bool isBlank(const std::optional<QString>& text)
{
    return !text || text->trimmed().isEmpty();
}

// Reads the members of one client frame. The first problem met is kept for the error answer, so a
// handler reads every member it needs and then asks once whether the frame was acceptable.
class FrameReader {
public:
    FrameReader(const QJsonObject& frame, QString action)
        : m_frame(frame)
        , m_action(std::move(action))
    {
    }

    bool ok() const { return m_problem.isEmpty(); }
    const QString& problem() const { return m_problem; }

    // A string that must be present; it may be empty.
    QString text(const QString& key)
    {
        const QJsonValue value = m_frame.value(key);
        if (!value.isString())
            fail(QStringLiteral("%1 needs \"%2\" as a string").arg(m_action, key));
        return value.toString();
    }

    // A string that may be left out (or be null).
    std::optional<QString> optionalText(const QString& key)
    {
        const QJsonValue value = m_frame.value(key);
        if (value.isUndefined() || value.isNull())
            return std::nullopt;
        if (!value.isString()) {
            fail(QStringLiteral("%1 needs \"%2\" as a string when it is given").arg(m_action, key));
            return std::nullopt;
        }
        return value.toString();
    }

    bool flag(const QString& key)
    {
        const QJsonValue value = m_frame.value(key);
        if (!value.isBool())
            fail(QStringLiteral("%1 needs \"%2\" as true or false").arg(m_action, key));
        return value.toBool();
    }

private:
    void fail(const QString& problem)
    {
        if (m_problem.isEmpty())
            m_problem = problem;
    }

    const QJsonObject& m_frame;
    QString m_action;
    QString m_problem;
};

} // namespace

TaskSocket::TaskSocket(DevService& service, QAbstractHttpServer& server)
    : m_service(service)
    , m_server(server)
{
    // The HTTP server hands over only upgrades that a route took (see RouteTable::addUpgrade), and
    // only while this signal is connected. Taken at once, so that no frame sent right after the
    // handshake goes unheard.
    connect(&m_server, &QAbstractHttpServer::newWebSocketConnection, this, &TaskSocket::acceptPending);
}

void TaskSocket::install(RouteTable& routes)
{
    routes.addUpgrade(path);
}

TaskSocket::~TaskSocket()
{
    for (const Connection& connection : m_connections)
        connection.socket->disconnect(this);
    m_replies.clear();
}

void TaskSocket::acceptPending()
{
    while (m_server.hasPendingWebSocketConnections()) {
        if (std::unique_ptr<QWebSocket> socket = m_server.nextPendingWebSocketConnection())
            accept(socket.release());
    }
}

void TaskSocket::accept(QWebSocket* socket)
{
    socket->setParent(this);
    socket->setMaxAllowedIncomingMessageSize(maxIncomingMessageBytes);
    connect(socket, &QWebSocket::disconnected, this, [this, socket] { forget(socket); });
    if (socket->state() != QAbstractSocket::ConnectedState) {
        socket->deleteLater();
        return;
    }

    // Only the task socket's path is routed for upgrades; anything else is not ours to serve.
    const QUrl url = socket->requestUrl();
    if (url.path() != path) {
        refuse(socket, QStringLiteral("Not Found"));
        return;
    }
    const QString token = QUrlQuery(url).queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
    const auto outcome = m_service.authorizeToken(token);
    if (const auto* failure = std::get_if<AuthFailure>(&outcome)) {
        refuse(socket, failure->relogin ? failure->code : failure->message);
        return;
    }
    const auto& authorized = std::get<Authorized>(outcome);
    m_connections.push_back({socket, authorized.user->id, authorized.sessionId});
    connect(socket, &QWebSocket::textMessageReceived, this, [this, socket](const QString& text) {
        handleFrame(socket, text);
    });
    connect(socket, &QWebSocket::binaryMessageReceived, this, [this, socket] {
        sendError(socket, QStringLiteral("Frames must be JSON text"));
    });
    logLine(QStringLiteral("%1 -> 101").arg(path));
}

void TaskSocket::refuse(QWebSocket* socket, const QString& reason)
{
    static const char* closingProperty = "velmorClosing";
    if (socket->property(closingProperty).toBool())
        return;
    socket->setProperty(closingProperty, true);
    logLine(QStringLiteral("%1 -> 1008 %2").arg(socket->requestUrl().path(), reason));
    // Closed from the event loop: a new socket arrives from inside its handshake, which still reads
    // the connection after handing it over.
    QTimer::singleShot(0, socket, [socket, reason] {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, reason);
        QTimer::singleShot(closeGraceMs, socket, [socket] { socket->abort(); });
    });
}

void TaskSocket::forget(QWebSocket* socket)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->socket == socket) {
            m_connections.erase(it);
            break;
        }
    }
    // Possibly inside one of its own signals: delete it once that has returned.
    socket->deleteLater();
}

TaskSocket::Connection* TaskSocket::connectionOf(QWebSocket* socket)
{
    for (Connection& connection : m_connections)
        if (connection.socket == socket)
            return &connection;
    return nullptr;
}

void TaskSocket::handleFrame(QWebSocket* socket, const QString& text)
{
    const Connection* known = connectionOf(socket);
    if (!known)
        return;
    // A copy: answering may close sockets and so change the list of connections.
    const Connection connection = *known;
    if (!m_service.sessionActive(connection.sessionId)) {
        refuse(socket, QStringLiteral("Session ended"));
        return;
    }

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        sendError(socket, QStringLiteral("Frames must be JSON objects"));
        return;
    }
    const QJsonObject frame = document.object();
    const QJsonValue action = frame.value(QStringLiteral("action"));
    if (action == QJsonValue(QStringLiteral("send_message")))
        startReply(connection, frame);
    else if (action == QJsonValue(QStringLiteral("cancel_thread")))
        cancelReply(connection, frame);
    else if (action.isString())
        sendError(socket, QStringLiteral("Unknown action"));
    else
        sendError(socket, QStringLiteral("Frames need \"action\" as a string"));
}

void TaskSocket::startReply(const Connection& connection, const QJsonObject& frame)
{
    FrameReader reader(frame, QStringLiteral("send_message"));
    const QString threadId = reader.text(QStringLiteral("thread_id"));
    const QString model = reader.text(QStringLiteral("model"));
    reader.text(QStringLiteral("model_name"));
    const QString userMessage = reader.text(QStringLiteral("user_message"));
    const QString userWrapper = reader.text(QStringLiteral("user_wrapper"));
    reader.flag(QStringLiteral("summary_update_instant"));
    const std::optional<QString> reasoningEffort = reader.optionalText(QStringLiteral("reasoning_effort"));
    const std::optional<QString> verbosity = reader.optionalText(QStringLiteral("verbosity"));
    const std::optional<QString> threadType = reader.optionalText(QStringLiteral("thread_type"));
    const std::optional<QString> projectId = reader.optionalText(QStringLiteral("project_id"));
    const std::optional<QString> messageId = reader.optionalText(QStringLiteral("message_id"));
    if (!reader.ok()) {
        logLine(QStringLiteral("send_message -> refused"));
        sendError(connection.socket, reader.problem());
        return;
    }

    ConversationStore& store = m_service.conversations();
    ConversationThread* thread = nullptr;
    if (threadId.isEmpty()) {
        // No thread yet: the message opens one, which its reply then names.
        thread = &store.createThread(connection.userId);
        if (!isBlank(threadType))
            thread->type = *threadType;
        thread->projectId = projectId;
    } else {
        thread = store.thread(threadId, connection.userId);
        if (!thread) {
            logLine(QStringLiteral("send_message -> refused"));
            sendError(connection.socket, QStringLiteral("Thread not found"));
            return;
        }
        if (m_replies.count(thread->id)) {
            logLine(QStringLiteral("send_message -> refused"));
            sendError(connection.socket, QStringLiteral("A reply is already running in this thread"));
            return;
        }
    }

    if (!model.trimmed().isEmpty())
        thread->model = model.trimmed();
    const std::optional<QString> effort = isBlank(reasoningEffort) ? std::nullopt : reasoningEffort;
    const ScriptedReply script = ScriptedReply::forMessage(userMessage, userWrapper, model, effort);
    // After attachments were uploaded the frame carries no text: the upload stored the message.
    if (script.userPart) {
        ConversationMessage message;
        message.id = messageId.value_or(QString());
        message.sender = QStringLiteral("user");
        message.content = QJsonArray{*script.userPart};
        message.type = script.userMessageType;
        store.append(*thread, std::move(message));
    }
    const QDateTime startedAt = QDateTime::currentDateTimeUtc();
    ConversationTask& task = store.addTask(*thread, {{}, QStringLiteral("running"), startedAt, startedAt, {}, {}});
    if (script.kind == ScriptedReply::Kind::task)
        task.name = ScriptedReply::threadName(script.nameSource);
    const QString taskId = task.id;
    thread->status = QStringLiteral("intask");
    store.touch(*thread);

    auto reply = std::make_unique<Reply>();
    reply->threadId = thread->id;
    reply->ownerId = connection.userId;
    reply->taskId = taskId;
    reply->messageId = store.newId();
    reply->model = model;
    reply->reasoningEffort = effort;
    if (!isBlank(verbosity))
        reply->verbosity = verbosity;
    reply->reasoning = script.reasoning;
    reply->content = script.content;
    reply->extraParts = script.extraParts;
    reply->generatesImage = script.kind == ScriptedReply::Kind::imageGeneration;
    reply->incomplete = script.kind == ScriptedReply::Kind::incomplete;
    reply->imagePrompt = script.nameSource;
    const int chunkChars = m_service.config().replyChunkChars;
    reply->chunks = splitIntoChunks(reply->reasoning, chunkChars);
    reply->reasoningChunkCount = int(reply->chunks.size());
    reply->chunks += splitIntoChunks(reply->content, chunkChars);
    if (!thread->named)
        reply->newThreadName = ScriptedReply::threadName(script.nameSource);

    const auto streamFrame = [&](const QString& type, QJsonObject extra) {
        extra.insert(QStringLiteral("event"), QStringLiteral("stream"));
        extra.insert(QStringLiteral("thread_id"), reply->threadId);
        extra.insert(QStringLiteral("task_id"), taskId);
        extra.insert(QStringLiteral("type"), type);
        return extra;
    };
    if (!script.toolNotice.isEmpty()) {
        reply->prelude.append(streamFrame(script.toolNotice, {{QStringLiteral("tool_name"), script.toolName},
                                                              {QStringLiteral("status"), QStringLiteral("start")}}));
    }
    const bool runsAsTask = script.kind == ScriptedReply::Kind::task;
    if (runsAsTask) {
        // The work steps of a long job, as tool calls that start and complete.
        const QString toolCall = QStringLiteral("response.tool_call");
        for (const char* step : {"plan", "work"}) {
            reply->prelude.append(streamFrame(toolCall, {{QStringLiteral("tool_name"), QLatin1String(step)},
                                                         {QStringLiteral("status"), QStringLiteral("start")},
                                                         {QStringLiteral("arguments"), QJsonObject{{QStringLiteral("job"), script.nameSource}}}}));
            reply->prelude.append(streamFrame(toolCall, {{QStringLiteral("tool_name"), QLatin1String(step)},
                                                         {QStringLiteral("status"), QStringLiteral("completed")}}));
        }
    }

    const QString startTime = serviceTimestamp(startedAt);
    sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("task.created")},
                                {QStringLiteral("type"), QStringLiteral("task.created")},
                                {QStringLiteral("thread_id"), reply->threadId},
                                {QStringLiteral("task_id"), taskId},
                                {QStringLiteral("created_at"), startTime}});
    sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("task.started")},
                                {QStringLiteral("type"), QStringLiteral("task.started")},
                                {QStringLiteral("thread_id"), reply->threadId},
                                {QStringLiteral("task_id"), taskId},
                                {QStringLiteral("started_at"), startTime}});
    sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("start_stream")},
                                {QStringLiteral("thread_id"), reply->threadId},
                                {QStringLiteral("message_id"), reply->messageId}});

    reply->timer = new QTimer(this);
    reply->timer->setInterval(qMax(0, runsAsTask ? m_service.config().taskStepMs : m_service.config().replyChunkMs));
    const QString key = reply->threadId;
    connect(reply->timer, &QTimer::timeout, this, [this, key] { streamNextChunk(key); });
    reply->timer->start();
    m_replies.emplace(key, std::move(reply));
    logLine(QStringLiteral("send_message -> streaming"));
}

void TaskSocket::streamNextChunk(const QString& threadId)
{
    const auto it = m_replies.find(threadId);
    if (it == m_replies.end())
        return;
    Reply& reply = *it->second;
    // The thread was deleted meanwhile: the reply has nowhere to go.
    if (!m_service.conversations().thread(reply.threadId, reply.ownerId)) {
        const std::unique_ptr<Reply> dropped = takeReply(threadId);
        sendToUser(dropped->ownerId, {{QStringLiteral("event"), QStringLiteral("thread_cancelled")},
                                      {QStringLiteral("thread_id"), dropped->threadId}});
        logLine(QStringLiteral("reply -> dropped with its thread"));
        return;
    }
    if (reply.nextPrelude < reply.prelude.size()) {
        sendToUser(reply.ownerId, reply.prelude.at(reply.nextPrelude++));
        // The text that follows streams at the usual pace.
        if (reply.nextPrelude == reply.prelude.size())
            reply.timer->setInterval(qMax(0, m_service.config().replyChunkMs));
        return;
    }
    if (reply.nextChunk < reply.chunks.size()) {
        const int index = reply.nextChunk++;
        const bool reasoning = index < reply.reasoningChunkCount;
        sendToUser(reply.ownerId, {{QStringLiteral("event"), QStringLiteral("stream")},
                                   {QStringLiteral("thread_id"), reply.threadId},
                                   {QStringLiteral("type"), reasoning ? QStringLiteral("reasoning_content") : QStringLiteral("content")},
                                   {QStringLiteral("content"), reply.chunks.at(index)}});
    }
    if (reply.nextChunk >= reply.chunks.size())
        finishReply(threadId);
}

void TaskSocket::finishReply(const QString& threadId)
{
    const std::unique_ptr<Reply> reply = takeReply(threadId);
    ConversationStore& store = m_service.conversations();
    ConversationThread* thread = reply ? store.thread(threadId, reply->ownerId) : nullptr;
    if (!thread)
        return;

    // A reply that breaks off leaves no message: the client shows that it could not answer.
    std::optional<QJsonObject> stored;
    if (!reply->incomplete) {
        ConversationMessage message = assistantMessage(*reply, reply->content, reply->reasoning);
        if (reply->generatesImage) {
            if (const std::optional<QJsonObject> image = generatedImagePart(*reply))
                message.content.append(*image);
        }
        for (const QJsonValue& part : std::as_const(reply->extraParts))
            message.content.append(part);
        store.append(*thread, std::move(message));
        stored = thread->messages.back().toJson();
    }

    for (ConversationTask& task : thread->tasks) {
        if (task.id == reply->taskId) {
            task.status = QStringLiteral("completed");
            task.completedAt = QDateTime::currentDateTimeUtc();
        }
    }
    const QString endStatus = reply->incomplete ? QStringLiteral("incomplete") : QStringLiteral("completed");
    thread->status = endStatus;
    if (reply->newThreadName) {
        thread->name = *reply->newThreadName;
        thread->named = true;
    }
    store.touch(*thread);

    QJsonObject endStream{{QStringLiteral("event"), QStringLiteral("end_stream")},
                          {QStringLiteral("thread_id"), thread->id},
                          {QStringLiteral("message_id"), reply->messageId},
                          {QStringLiteral("thread_name"), thread->name},
                          {QStringLiteral("status"), endStatus}};
    if (!reply->model.isEmpty())
        endStream.insert(QStringLiteral("model"), reply->model);
    if (reply->reasoningEffort)
        endStream.insert(QStringLiteral("reasoning_effort"), *reply->reasoningEffort);
    if (reply->verbosity)
        endStream.insert(QStringLiteral("verbosity"), *reply->verbosity);
    sendToUser(reply->ownerId, endStream);
    if (stored) {
        sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("new_assistant_message")},
                                    {QStringLiteral("message"), *stored}});
    }
    if (reply->newThreadName) {
        sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("update_thread_name")},
                                    {QStringLiteral("thread_name"), thread->name}});
        sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("thread_name_created")},
                                    {QStringLiteral("thread_id"), thread->id},
                                    {QStringLiteral("thread_name"), thread->name}});
    }
    sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("task.completed")},
                                {QStringLiteral("type"), QStringLiteral("task.completed")},
                                {QStringLiteral("thread_id"), thread->id},
                                {QStringLiteral("task_id"), reply->taskId},
                                {QStringLiteral("completed_at"), now()}});
}

void TaskSocket::cancelReply(const Connection& connection, const QJsonObject& frame)
{
    FrameReader reader(frame, QStringLiteral("cancel_thread"));
    const QString threadId = reader.text(QStringLiteral("thread_id"));
    const QString taskId = reader.text(QStringLiteral("task_id"));
    QString problem = reader.problem();
    ConversationThread* thread = nullptr;
    if (problem.isEmpty()) {
        thread = m_service.conversations().thread(threadId, connection.userId);
        const auto running = m_replies.find(threadId);
        if (!thread)
            problem = QStringLiteral("Thread not found");
        else if (running == m_replies.end())
            problem = QStringLiteral("No reply is running in this thread");
        // A client that has not heard of the task yet may leave its ID empty.
        else if (!taskId.isEmpty() && taskId != running->second->taskId)
            problem = QStringLiteral("Task not found in this thread");
    }
    if (!problem.isEmpty()) {
        logLine(QStringLiteral("cancel_thread -> refused"));
        sendError(connection.socket, problem);
        return;
    }

    // What was streamed so far is kept under the message ID that "start_stream" announced, so the
    // client finds the text it showed when it reads the thread again.
    const std::unique_ptr<Reply> reply = takeReply(threadId);
    QString partialReasoning;
    QString partialContent;
    for (int i = 0; i < reply->nextChunk; ++i)
        (i < reply->reasoningChunkCount ? partialReasoning : partialContent) += reply->chunks.at(i);
    if (!partialContent.isEmpty() || !partialReasoning.isEmpty())
        m_service.conversations().append(*thread, assistantMessage(*reply, partialContent, partialReasoning));
    for (ConversationTask& task : thread->tasks) {
        if (task.id == reply->taskId) {
            task.status = QStringLiteral("cancelled");
            task.completedAt = QDateTime::currentDateTimeUtc();
        }
    }
    thread->status = QStringLiteral("completed");
    m_service.conversations().touch(*thread);
    sendToUser(reply->ownerId, {{QStringLiteral("event"), QStringLiteral("thread_cancelled")},
                                {QStringLiteral("thread_id"), thread->id}});
    logLine(QStringLiteral("cancel_thread -> cancelled"));
}

ConversationMessage TaskSocket::assistantMessage(const Reply& reply, const QString& content, const QString& reasoning) const
{
    ConversationMessage message;
    message.id = reply.messageId;
    message.sender = QStringLiteral("assistant");
    message.content = QJsonArray{QJsonObject{{QStringLiteral("type"), QStringLiteral("text")},
                                             {QStringLiteral("text"), content}}};
    if (reply.reasoningEffort) {
        message.reasoning = QJsonObject{{QStringLiteral("effort"), *reply.reasoningEffort},
                                        {QStringLiteral("summary"), QJsonObject{{QStringLiteral("text"), reasoning},
                                                                               {QStringLiteral("type"), QStringLiteral("summary_text")}}}};
    }
    message.model = reply.model;
    message.providerName = providerName;
    message.verbosity = reply.verbosity.value_or(QString());
    return message;
}

std::optional<QJsonObject> TaskSocket::generatedImagePart(const Reply& reply)
{
    ConversationAttachment image;
    image.ownerId = reply.ownerId;
    image.threadId = reply.threadId;
    image.fileName = QStringLiteral("generated-%1.png").arg(reply.messageId);
    image.mimeType = QStringLiteral("image/png");
    image.data = generatedImagePng(reply.imagePrompt);
    image.sha256 = QCryptographicHash::hash(image.data, QCryptographicHash::Sha256).toHex();
    const std::optional<QString> fileId = m_service.conversations().addAttachment(std::move(image));
    if (!fileId)
        return std::nullopt;
    const QString url = m_service.publicBaseUrl() + QStringLiteral("/files/") + *fileId;
    return QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                       {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), url}}}};
}

std::unique_ptr<TaskSocket::Reply> TaskSocket::takeReply(const QString& threadId)
{
    const auto it = m_replies.find(threadId);
    if (it == m_replies.end())
        return nullptr;
    std::unique_ptr<Reply> reply = std::move(it->second);
    m_replies.erase(it);
    if (reply->timer) {
        reply->timer->stop();
        // We may be inside its timeout signal.
        reply->timer->deleteLater();
        reply->timer = nullptr;
    }
    return reply;
}

void TaskSocket::sendToUser(const QString& userId, const QJsonObject& frame)
{
    // A copy: closing a socket can end its connection while we walk the list.
    const std::vector<Connection> connections = m_connections;
    for (const Connection& connection : connections) {
        if (connection.userId != userId || connection.socket->state() != QAbstractSocket::ConnectedState)
            continue;
        if (m_service.sessionActive(connection.sessionId))
            sendFrame(connection.socket, frame);
        else
            refuse(connection.socket, QStringLiteral("Session ended"));
    }
}

void TaskSocket::sendFrame(QWebSocket* socket, const QJsonObject& frame)
{
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact)));
}

void TaskSocket::sendError(QWebSocket* socket, const QString& text)
{
    sendFrame(socket, {{QStringLiteral("error"), text}});
}

} // namespace velmor::devservice
