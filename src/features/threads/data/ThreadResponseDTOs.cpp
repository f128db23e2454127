#include "features/threads/data/ThreadResponseDTOs.h"

#include "backend/JSONDecoding.h"

namespace velmor {

ConversationThreadSummaryResponseDTO ConversationThreadSummaryResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadSummaryResponseDTO dto;
    dto.threadID = d.requiredString("thread_id");
    dto.userID = d.optionalString("user_id");
    dto.name = d.optionalString("name");
    dto.llmProvider = d.requiredString("llm_provider");
    dto.model = d.optionalString("model");
    dto.type = d.optionalString("type");
    dto.projectID = d.optionalString("project_id");
    dto.isVisible = d.optionalBool("is_visible");
    dto.realtimeActive = d.optionalBool("realtime_active");
    dto.status = d.optionalString("status");
    dto.createdAt = d.optionalString("created_at");
    dto.updatedAt = d.optionalString("updated_at");
    return dto;
}

ConversationThreadResponseDTO ConversationThreadResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadResponseDTO dto;
    dto.threadID = d.requiredString("thread_id");
    dto.userID = d.optionalString("user_id");
    dto.llmProvider = d.requiredString("llm_provider");
    dto.model = d.optionalString("model");
    dto.name = d.optionalString("name");
    dto.type = d.optionalString("type");
    dto.projectID = d.optionalString("project_id");
    dto.isVisible = d.optionalBool("is_visible");
    dto.realtimeActive = d.optionalBool("realtime_active");
    dto.status = d.optionalString("status");
    dto.createdAt = d.optionalString("created_at");
    dto.updatedAt = d.optionalString("updated_at");
    dto.messages = d.optionalArray<MessageResponse>("messages");
    return dto;
}

ConversationThreadCursorResponseDTO ConversationThreadCursorResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadCursorResponseDTO dto;
    dto.threads = d.requiredArray<ConversationThreadSummaryResponseDTO>("threads");
    dto.limit = d.requiredInt("limit");
    dto.nextCursor = d.optionalString("next_cursor");
    dto.hasMore = d.requiredBool("has_more");
    return dto;
}

ConversationThreadTaskResponseDTO ConversationThreadTaskResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadTaskResponseDTO dto;
    dto.taskID = d.optionalString("task_id");
    dto.status = d.optionalString("status");
    dto.taskName = d.optionalString("task_name");
    dto.createdAt = d.optionalString("created_at");
    dto.startedAt = d.optionalString("started_at");
    dto.completedAt = d.optionalString("completed_at");
    dto.summary = d.decodeIfPresent<ThreadSupplementalJSONValue>("summary");
    return dto;
}

ConversationThreadTasksResponseDTO ConversationThreadTasksResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadTasksResponseDTO dto;
    dto.threadID = d.optionalString("thread_id");
    dto.tasks = d.optionalArray<ConversationThreadTaskResponseDTO>("tasks");
    return dto;
}

ConversationThreadMessageUserStateResponseDTO
ConversationThreadMessageUserStateResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadMessageUserStateResponseDTO dto;
    dto.userID = d.requiredString("user_id");
    dto.threadID = d.requiredString("thread_id");
    dto.messageID = d.requiredString("message_id");
    dto.isRead = d.requiredBool("is_read");
    dto.readAt = d.optionalString("read_at");
    dto.isFavorite = d.requiredBool("is_favorite");
    dto.favoriteAt = d.optionalString("favorite_at");
    dto.createdAt = d.optionalString("created_at");
    dto.updatedAt = d.optionalString("updated_at");
    return dto;
}

ConversationThreadFavoriteMessagesResponseDTO
ConversationThreadFavoriteMessagesResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadFavoriteMessagesResponseDTO dto;
    dto.messages = d.requiredArray<MessageResponse>("messages");
    dto.limit = d.requiredInt("limit");
    dto.nextCursor = d.optionalString("next_cursor");
    dto.hasMore = d.requiredBool("has_more");
    return dto;
}

ConversationThreadShareLinkResponseDTO ConversationThreadShareLinkResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadShareLinkResponseDTO dto;
    dto.shareID = d.requiredString("share_id");
    dto.shareToken = d.requiredString("share_token");
    dto.expiresAt = d.optionalString("expires_at");
    dto.shareURL = d.optionalString("share_url");
    return dto;
}

} // namespace velmor
