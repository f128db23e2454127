#pragma once

// The thread area's response bodies, exactly as the service sends them. Read only, strictly
// (backend/JSONDecoding): a missing or null required key, or any value of the wrong JSON type,
// fails the whole record with a DecodingError naming the key path; a missing or null optional
// key is absent; unknown keys are ignored. Timestamps stay texts and nothing is trimmed or
// defaulted here: that is the mapping's work (ThreadMapping).

#include "features/messages/data/MessageResponse.h"
#include "features/threads/data/ThreadSupplementalJSONValue.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

// One entry of the thread catalogue.
struct ConversationThreadSummaryResponseDTO {
    QString threadID;                    // "thread_id", required
    std::optional<QString> userID;       // "user_id"
    std::optional<QString> name;         // "name"
    QString llmProvider;                 // "llm_provider", required
    std::optional<QString> model;        // "model"
    std::optional<QString> type;         // "type"
    std::optional<QString> projectID;    // "project_id"
    std::optional<bool> isVisible;       // "is_visible"
    std::optional<bool> realtimeActive;  // "realtime_active"
    std::optional<QString> status;       // "status"
    std::optional<QString> createdAt;    // "created_at"
    std::optional<QString> updatedAt;    // "updated_at"

    static ConversationThreadSummaryResponseDTO fromJson(const QJsonObject& json);
};

// A full thread: the summary's fields and its messages.
struct ConversationThreadResponseDTO {
    QString threadID;
    std::optional<QString> userID;
    QString llmProvider;
    std::optional<QString> model;
    std::optional<QString> name;
    std::optional<QString> type;
    std::optional<QString> projectID;
    std::optional<bool> isVisible;
    std::optional<bool> realtimeActive;
    std::optional<QString> status;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    // "messages": absent when missing or null (not an empty list). Each element must be an
    // object; one that is not fails the thread.
    std::optional<QList<MessageResponse>> messages;

    static ConversationThreadResponseDTO fromJson(const QJsonObject& json);
};

// One page of the thread catalogue.
struct ConversationThreadCursorResponseDTO {
    QList<ConversationThreadSummaryResponseDTO> threads; // "threads", required
    qint64 limit = 0;                                    // "limit", required
    std::optional<QString> nextCursor;                   // "next_cursor"
    bool hasMore = false;                                // "has_more", required

    static ConversationThreadCursorResponseDTO fromJson(const QJsonObject& json);
};

// One agent task of a thread; every key optional.
struct ConversationThreadTaskResponseDTO {
    std::optional<QString> taskID;      // "task_id"
    std::optional<QString> status;      // "status"
    std::optional<QString> taskName;    // "task_name"
    std::optional<QString> createdAt;   // "created_at"
    std::optional<QString> startedAt;   // "started_at"
    std::optional<QString> completedAt; // "completed_at"
    std::optional<ThreadSupplementalJSONValue> summary; // "summary": any JSON value; null is absent

    static ConversationThreadTaskResponseDTO fromJson(const QJsonObject& json);
};

// The tasks of one thread.
struct ConversationThreadTasksResponseDTO {
    std::optional<QString> threadID;                                // "thread_id"
    std::optional<QList<ConversationThreadTaskResponseDTO>> tasks; // "tasks"

    static ConversationThreadTasksResponseDTO fromJson(const QJsonObject& json);
};

// The signed-in user's state of one message: the answer to (un)marking a favourite.
struct ConversationThreadMessageUserStateResponseDTO {
    QString userID;                    // "user_id", required
    QString threadID;                  // "thread_id", required
    QString messageID;                 // "message_id", required
    bool isRead = false;               // "is_read", required
    std::optional<QString> readAt;     // "read_at"
    bool isFavorite = false;           // "is_favorite", required
    std::optional<QString> favoriteAt; // "favorite_at"
    std::optional<QString> createdAt;  // "created_at"
    std::optional<QString> updatedAt;  // "updated_at"

    static ConversationThreadMessageUserStateResponseDTO fromJson(const QJsonObject& json);
};

// One page of favourite messages. Unlike a thread, a page without "messages" fails.
struct ConversationThreadFavoriteMessagesResponseDTO {
    QList<MessageResponse> messages;   // "messages", required
    qint64 limit = 0;                  // "limit", required
    std::optional<QString> nextCursor; // "next_cursor"
    bool hasMore = false;              // "has_more", required

    static ConversationThreadFavoriteMessagesResponseDTO fromJson(const QJsonObject& json);
};

// A share link of a thread.
struct ConversationThreadShareLinkResponseDTO {
    QString shareID;                  // "share_id", required
    QString shareToken;               // "share_token", required
    std::optional<QString> expiresAt; // "expires_at"
    std::optional<QString> shareURL;  // "share_url"

    static ConversationThreadShareLinkResponseDTO fromJson(const QJsonObject& json);
};

} // namespace velmor
