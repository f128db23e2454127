#pragma once

#include "features/chat/domain/CreateContentStatus.h"
#include "features/chat/domain/MessageProcessingStatus.h"
#include "features/messages/domain/Message.h"
#include "features/tasks/domain/TaskSummaryBuilder.h"
#include "features/threads/domain/MessageMode.h"
#include "features/threads/domain/ThreadInteractionMode.h"
#include "features/threads/domain/ThreadTaskInfo.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace velmor {

// The state of one thread as the chat holds it: identity and metadata, the loaded messages, the
// live streaming buffers and the attached agent task. A value, except for its task summary
// builder, which every copy shares.
//
// The service's task list of the thread (`tasks`, a list of `JobTask`) joins with the agent-task
// feature, which brings that type.
struct Thread {
    QString threadID;
    QString userID;
    QString llmProvider;
    std::optional<QString> model;
    QString name;
    std::optional<QString> type; // a raw value of ConversationThreadKind
    std::optional<QString> projectID;
    bool isVisible = true;
    std::optional<bool> needSync;
    std::optional<bool> realtime_active;
    std::optional<QString> status; // "intask" while the reply runs as a task
    QDateTime createdAt;
    QDateTime updatedAt;
    std::optional<QList<Message>> messages;
    QString incomingMessage;
    QString streamingContent;
    QString reasoningContent;
    QString reasoningShowing;
    QString streamingBuffer;
    QString reasoningBuffer;
    CreateContentStatus createContentStatus = CreateContentStatus::content;
    bool isReceivingStream = false;
    bool isTaskExecuting = false;
    MessageProcessingStatus messageProcessingStatus = MessageProcessingStatus::waitaction;
    std::optional<QString> messageID;
    std::optional<QString> errorMessage;
    std::optional<ThreadTaskInfo> taskInfo;
    std::shared_ptr<TaskSummaryBuilder> taskSummaryBuilder;
    MessageMode messageMode = MessageMode::task;
    ThreadInteractionMode threadInteractionMode = ThreadInteractionMode::text;

    // The empty thread: blank identity, an empty (present) message list, a builder of its own,
    // and the clock read once for each of the two times.
    Thread();

    // Whether any message has an image part (an "image_url" part; audio, video and files do not
    // count). Stops at the first one. While a load trace runs for the thread the scan is marked
    // as a "ChatContainsImageScan" interval on it.
    bool containsImages() const;

    // Threads are the same thread when their IDs are equal; nothing else takes part.
    bool operator==(const Thread& other) const { return threadID == other.threadID; }
};

} // namespace velmor
