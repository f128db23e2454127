#pragma once

#include "DevService.h"
#include "RouteTable.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QAbstractHttpServer;
class QTimer;
class QWebSocket;

namespace velmor::devservice {

// The task socket, "/tasks/ws?token=<access token>", upgraded on the HTTP server's own port.
//
// A connection is accepted only for a token that the REST paths would accept; any other is closed at
// once with 1008 (policy violation), and so is a connection whose session ends later. Client frames are JSON text objects naming an "action":
// "send_message" starts a scripted reply streamed chunk by chunk, "cancel_thread" stops it. The frames
// of a reply go to every open socket of the thread's owner, so a client that reconnects mid-reply
// hears the rest; the reply runs to its end (and is stored) even when no socket is left to hear it.
// Problems with a frame are answered with {"error": text} on the socket that sent it.
class TaskSocket : public QObject {
public:
    static const QString path; // "/tasks/ws"

    TaskSocket(DevService& service, QAbstractHttpServer& server);
    ~TaskSocket() override;

    void install(RouteTable& routes);

private:
    struct Connection {
        QWebSocket* socket = nullptr; // owned; deleted later once it disconnects
        QString userId;
        QString sessionId;
    };

    // A reply being streamed into one thread.
    struct Reply {
        QString threadId;
        QString ownerId;
        QString taskId;
        QString messageId; // of the assistant's message, announced by "start_stream"
        QString model;
        std::optional<QString> reasoningEffort;
        std::optional<QString> verbosity;
        QString reasoning;
        QString content;
        QJsonArray extraParts; // stored after the text part
        bool generatesImage = false; // an image tool: a picture joins the stored reply
        bool incomplete = false; // ends "incomplete": no message is stored
        QString imagePrompt;
        // Frames sent before the text: a tool's notice, or the work steps of a task.
        QList<QJsonObject> prelude;
        int nextPrelude = 0;
        QStringList chunks; // reasoning chunks first, then content chunks
        int reasoningChunkCount = 0;
        int nextChunk = 0;
        std::optional<QString> newThreadName; // set when this reply names the thread
        QTimer* timer = nullptr; // owned; deleted later, as it may be the one calling
    };

    void acceptPending();
    void accept(QWebSocket* socket);
    // Closes with 1008 (policy violation) and the reason; the connection ends when the client answers.
    void refuse(QWebSocket* socket, const QString& reason);
    void forget(QWebSocket* socket);
    Connection* connectionOf(QWebSocket* socket);

    void handleFrame(QWebSocket* socket, const QString& text);
    void startReply(const Connection& connection, const QJsonObject& frame);
    void cancelReply(const Connection& connection, const QJsonObject& frame);
    void streamNextChunk(const QString& threadId);
    void finishReply(const QString& threadId);
    // The assistant's message of a reply with the given text, ready to be stored.
    ConversationMessage assistantMessage(const Reply& reply, const QString& content, const QString& reasoning) const;
    // The picture an image tool made for the reply, kept as a file of the thread; nothing when
    // there is no room left for it.
    std::optional<QJsonObject> generatedImagePart(const Reply& reply);
    std::unique_ptr<Reply> takeReply(const QString& threadId);

    // Sends a frame to every socket of the user whose session still stands; the others are closed.
    void sendToUser(const QString& userId, const QJsonObject& frame);
    void sendFrame(QWebSocket* socket, const QJsonObject& frame);
    void sendError(QWebSocket* socket, const QString& text);

    DevService& m_service;
    QAbstractHttpServer& m_server;
    std::vector<Connection> m_connections;
    std::map<QString, std::unique_ptr<Reply>> m_replies; // by thread ID: one reply at a time per thread
};

} // namespace velmor::devservice
