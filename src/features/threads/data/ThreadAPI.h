#pragma once

#include "backend/APIAsyncClient.h"
#include "backend/MultipartFormData.h"
#include "features/threads/data/ThreadModuleAPIProtocol.h"

#include <QString>

#include <memory>

namespace velmor {

// The client side of the thread area of the service's REST API: paths, queries and bodies, sent
// through the account's APIAsyncClient (which adds the bearer token and maps failed statuses),
// answers read strictly into the wire records. No state beyond the client, no cache, no retry.
//
// Thread and message IDs go into paths through requestPathSegment: percent-encoded as one
// segment, and refused with AuthError::badRequest, before anything is sent, when empty, "." or
// "..", since those would address another path. Query values are percent-encoded whole, "+"
// included, so the service reads back exactly the text given.
class ThreadAPI : public ThreadModuleAPIProtocol {
public:
    explicit ThreadAPI(std::shared_ptr<APIAsyncClient> client);

    static inline const QString imageUploadPath = QStringLiteral("/conversations/image_interpret");
    static inline const QString fileUploadPath = QStringLiteral("/conversations/openai_file_interpret");

    const std::shared_ptr<APIAsyncClient>& client() const { return m_client; }
    // {"Content-Type": "application/json"}, sent with every JSON body and only then.
    const HeaderMap& jsonHeaders() const { return m_jsonHeaders; }

    QCoro::Task<ConversationThreadCursorResponseDTO> fetchThreadCursorPage(int limit, std::optional<QString> cursor,
                                                                           std::optional<QString> projectID,
                                                                           std::optional<QString> type) override;
    QCoro::Task<ConversationThreadResponseDTO> fetchThread(QString threadID) override;
    QCoro::Task<ConversationThreadResponseDTO> createThread(CreateConversationThreadRequestDTO request) override;
    QCoro::Task<ConversationThreadResponseDTO> renameThread(QString threadID, QString name) override;
    QCoro::Task<ConversationThreadResponseDTO> assignThreadToProject(QString threadID, QString projectID) override;
    QCoro::Task<ConversationThreadResponseDTO> removeThreadFromProject(QString threadID) override;
    QCoro::Task<void> deleteThread(QString threadID) override;
    QCoro::Task<ConversationThreadTasksResponseDTO> fetchThreadTasks(QString threadID) override;
    QCoro::Task<ConversationThreadMessageUserStateResponseDTO> favoriteMessage(QString threadID,
                                                                               QString messageID) override;
    QCoro::Task<ConversationThreadMessageUserStateResponseDTO> unfavoriteMessage(QString threadID,
                                                                                 QString messageID) override;
    QCoro::Task<ConversationThreadFavoriteMessagesResponseDTO> fetchFavoriteMessages(
        std::optional<QString> threadID, int limit, std::optional<QString> cursor) override;
    QCoro::Task<ConversationThreadShareLinkResponseDTO> createShareLink(QString threadID,
                                                                        std::optional<qint64> expiresIn) override;
    QCoro::Task<void> deleteShareLink(QString threadID) override;
    QCoro::Task<ConversationThreadResponseDTO> postMessageUpload(ThreadMessageUploadKind kind,
                                                                 MultipartFormData form) override;

    // "/conversations/" and the encoded thread ID. Throws AuthError::badRequest for an ID that
    // cannot be a path segment.
    static QString conversationPath(const QString& threadID);
    // The form of a message with attachments: a fresh "Boundary-<UUID>" boundary; the text fields
    // "thread_id", "model", "user_message", "user_wrapper", "thread_type", "project_id" in this
    // order, each only when present and not empty (not trimmed); then one "files" part per file.
    static MultipartFormData makeMessageUploadForm(const ConversationThreadUploadRequestDTO& request);

private:
    std::shared_ptr<APIAsyncClient> m_client;
    HeaderMap m_jsonHeaders;
};

} // namespace velmor
