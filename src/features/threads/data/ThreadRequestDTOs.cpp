#include "features/threads/data/ThreadRequestDTOs.h"

#include "backend/JSONDecoding.h"
#include "features/threads/domain/UploadConversationThreadMessageInput.h"

namespace velmor {

QJsonObject CreateConversationThreadRequestDTO::toJson() const
{
    return JsonWriter()
        .set("llm_provider", llmProvider)
        .set("model", model)
        .set("name", name)
        .set("project_id", projectID)
        .set("realtime_active", realtimeActive)
        .object();
}

QJsonObject RenameConversationThreadRequestDTO::toJson() const
{
    return JsonWriter().set("name", name).object();
}

QJsonObject AssignConversationThreadProjectRequestDTO::toJson() const
{
    return JsonWriter().set("project_id", projectID).object();
}

QJsonObject ConversationThreadShareLinkCreateRequestDTO::toJson() const
{
    return JsonWriter().set("expires_in", expiresIn).object();
}

ConversationThreadUploadRequestDTO ConversationThreadUploadRequestDTO::fromInput(
    const UploadConversationThreadMessageInput& input)
{
    ConversationThreadUploadRequestDTO request;
    if (input.threadID)
        request.threadID = input.threadID->rawValue;
    request.model = input.modelID;
    request.userMessage = input.userMessage;
    request.userWrapper = input.userWrapper;
    if (input.threadKind)
        request.threadType = toString(*input.threadKind);
    request.projectID = input.projectID;
    request.files.reserve(input.files.size());
    for (const auto& file : input.files)
        request.files.append(ConversationThreadUploadFileDTO{file.fileName, file.mimeType, file.data});
    return request;
}

} // namespace velmor
