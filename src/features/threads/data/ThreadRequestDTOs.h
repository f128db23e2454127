#pragma once

// The thread area's request bodies. Written only; an absent optional field is left out, never
// written as null.


#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace velmor {

struct UploadConversationThreadMessageInput;

// {"llm_provider", "model"?, "name"?, "project_id"?, "realtime_active"} — the flag always, false
// included.
struct CreateConversationThreadRequestDTO {
    QString llmProvider;
    std::optional<QString> model;
    std::optional<QString> name;
    std::optional<QString> projectID;
    bool realtimeActive = false;

    QJsonObject toJson() const;
};

// {"name"}.
struct RenameConversationThreadRequestDTO {
    QString name;

    QJsonObject toJson() const;
};

// {"project_id"}.
struct AssignConversationThreadProjectRequestDTO {
    QString projectID;

    QJsonObject toJson() const;
};

// {"expires_in"} with the lifetime as the caller gives it, or {} without one.
struct ConversationThreadShareLinkCreateRequestDTO {
    std::optional<qint64> expiresIn;

    QJsonObject toJson() const;
};

// One file of a message upload. In memory only: it becomes a "files" part of the multipart form.
struct ConversationThreadUploadFileDTO {
    QString fileName;
    QString mimeType;
    QByteArray data;
};

// A message with attachments, as the multipart form carries it (ThreadAPI::makeMessageUploadForm).
struct ConversationThreadUploadRequestDTO {
    std::optional<QString> threadID;    // "thread_id"
    std::optional<QString> model;       // "model"
    std::optional<QString> userMessage; // "user_message"
    std::optional<QString> userWrapper; // "user_wrapper"
    std::optional<QString> threadType;  // "thread_type"
    std::optional<QString> projectID;   // "project_id"
    QList<ConversationThreadUploadFileDTO> files; // one "files" part each, in order

    // The texts and files taken as they come: nothing trimmed or checked.
    static ConversationThreadUploadRequestDTO fromInput(const UploadConversationThreadMessageInput& input);
};

} // namespace velmor
