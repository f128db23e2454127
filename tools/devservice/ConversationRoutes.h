#pragma once

#include "DevService.h"
#include "RouteTable.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <optional>

namespace velmor::devservice {

// The conversation paths of the signed-in user under "/conversations/": the thread catalogue in
// cursor pages, one thread with its messages, creating, renaming, moving and deleting threads, a
// thread's tasks, favourite messages, the share link, and messages with attachments. Another user's
// thread answers like a missing one. Besides them, the two public addresses these paths hand out:
// "/share/<token>" (a shared thread) and "/files/<id>" (an uploaded file).
class ConversationRoutes {
public:
    static constexpr int defaultPageSize = 20;
    static constexpr int maxPageSize = 100;
    static constexpr qint64 maxUploadBytes = 25 * 1024 * 1024; // a whole multipart body
    static constexpr int maxUploadFiles = 10;
    static constexpr qint64 maxShareSeconds = 10LL * 365 * 24 * 3600;

    explicit ConversationRoutes(DevService& service);
    void install(RouteTable& routes);

private:
    QHttpServerResponse listThreads(const User& user, const QHttpServerRequest& request);
    QHttpServerResponse createThread(const User& user, const QHttpServerRequest& request);
    QHttpServerResponse readThread(const User& user, const QString& threadId);
    QHttpServerResponse deleteThread(const User& user, const QString& threadId);
    QHttpServerResponse renameThread(const User& user, const QString& threadId, const QHttpServerRequest& request);
    QHttpServerResponse assignProject(const User& user, const QString& threadId, const QHttpServerRequest& request);
    QHttpServerResponse removeProject(const User& user, const QString& threadId);
    QHttpServerResponse listTasks(const User& user, const QString& threadId);
    QHttpServerResponse setFavorite(const User& user, const QString& threadId, const QString& messageId, bool favorite);
    QHttpServerResponse listFavorites(const User& user, const std::optional<QString>& threadId,
                                      const QHttpServerRequest& request);
    QHttpServerResponse createShareLink(const User& user, const QString& threadId, const QHttpServerRequest& request);
    QHttpServerResponse readShareLink(const User& user, const QString& threadId);
    QHttpServerResponse deleteShareLink(const User& user, const QString& threadId);
    // A message with attachments. `imagesOnly`: the image path, which takes image files only.
    QHttpServerResponse upload(const User& user, const QHttpServerRequest& request, bool imagesOnly);
    QHttpServerResponse readSharedThread(const QString& token);
    QHttpServerResponse readFile(const QString& fileId);

    QJsonObject shareLinkJson(const ConversationShareLink& link) const;
    QString fileUrl(const QString& fileId) const;

    DevService& m_service;
};

} // namespace velmor::devservice
