#pragma once

#include "backend/MultipartFormData.h"
#include "features/threads/data/ThreadRequestDTOs.h"
#include "features/threads/data/ThreadResponseDTOs.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

namespace velmor {

// Which service endpoint interprets the attachments of a message upload.
enum class ThreadMessageUploadKind {
    images, // "/conversations/image_interpret"
    files,  // "/conversations/openai_file_interpret"
};

// The thread area of the service's REST API, as the repository and the thread runtime hold it.
// Every operation fails with the HTTP client's AuthError / UserAccountError, and with
// AuthError::unknown when a 2xx answer does not read as its record. Coroutine arguments are taken
// by value.
class ThreadModuleAPIProtocol {
public:
    virtual ~ThreadModuleAPIProtocol() = default;

    // One catalogue page. `cursor`, `projectID` and `type` are sent only when not blank.
    virtual QCoro::Task<ConversationThreadCursorResponseDTO> fetchThreadCursorPage(
        int limit, std::optional<QString> cursor, std::optional<QString> projectID, std::optional<QString> type) = 0;
    virtual QCoro::Task<ConversationThreadResponseDTO> fetchThread(QString threadID) = 0;
    virtual QCoro::Task<ConversationThreadResponseDTO> createThread(CreateConversationThreadRequestDTO request) = 0;
    virtual QCoro::Task<ConversationThreadResponseDTO> renameThread(QString threadID, QString name) = 0;
    virtual QCoro::Task<ConversationThreadResponseDTO> assignThreadToProject(QString threadID, QString projectID) = 0;
    virtual QCoro::Task<ConversationThreadResponseDTO> removeThreadFromProject(QString threadID) = 0;
    // Any 2xx answer is success; its body is not read.
    virtual QCoro::Task<void> deleteThread(QString threadID) = 0;
    virtual QCoro::Task<ConversationThreadTasksResponseDTO> fetchThreadTasks(QString threadID) = 0;
    virtual QCoro::Task<ConversationThreadMessageUserStateResponseDTO> favoriteMessage(QString threadID,
                                                                                       QString messageID) = 0;
    virtual QCoro::Task<ConversationThreadMessageUserStateResponseDTO> unfavoriteMessage(QString threadID,
                                                                                         QString messageID) = 0;
    // Across all threads without a thread ID. `cursor` is sent only when not blank.
    virtual QCoro::Task<ConversationThreadFavoriteMessagesResponseDTO> fetchFavoriteMessages(
        std::optional<QString> threadID, int limit, std::optional<QString> cursor) = 0;
    virtual QCoro::Task<ConversationThreadShareLinkResponseDTO> createShareLink(QString threadID,
                                                                                std::optional<qint64> expiresIn) = 0;
    // Any 2xx answer is success; its body is not read.
    virtual QCoro::Task<void> deleteShareLink(QString threadID) = 0;
    // Posts a message form (makeMessageUploadForm) to the endpoint of `kind`.
    virtual QCoro::Task<ConversationThreadResponseDTO> postMessageUpload(ThreadMessageUploadKind kind,
                                                                         MultipartFormData form) = 0;
};

} // namespace velmor
