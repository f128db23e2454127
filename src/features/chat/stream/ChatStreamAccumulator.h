#pragma once

#include "features/chat/stream/ChatStreamPresentationModel.h"
#include "features/chat/stream/StreamScheduler.h"

#include <QString>

#include <memory>
#include <optional>

namespace velmor {

// The buffers of one streamed reply. Chunks are appended in place and their UTF-16 lengths
// summed as they come, so a chunk costs its own length; the whole text is copied only when it is
// published. The presentation model is made with the accumulator and never replaced, so a view
// that holds it keeps seeing every later publication, also across a reset.
class ChatStreamAccumulator final {
public:
    ChatStreamAccumulator();
    ChatStreamAccumulator(const ChatStreamAccumulator&) = delete;
    ChatStreamAccumulator& operator=(const ChatStreamAccumulator&) = delete;

    const std::shared_ptr<ChatStreamPresentationModel>& presentationModel() const { return m_presentationModel; }

    const QString& contentStorage() const { return m_contentStorage; }
    const QString& reasoningStorage() const { return m_reasoningStorage; }
    qint64 contentUnitCount() const { return m_contentStorage.size(); }
    qint64 reasoningUnitCount() const { return m_reasoningStorage.size(); }

    void appendContent(const QString& chunk);
    void appendReasoning(const QString& chunk);

    std::optional<StreamScheduler::TimePoint> lastPresentedAt;
    std::optional<StreamTaskHandle> presentationTask;
    std::optional<StreamTaskHandle> resumeTask;

    // Cancels and clears both pending jobs.
    void cancelPendingTasks();
    void cancelPresentationTask();
    // Cancels the pending jobs, empties both buffers, forgets the last publication and
    // publishes the empty snapshot.
    void reset();

private:
    std::shared_ptr<ChatStreamPresentationModel> m_presentationModel;
    QString m_contentStorage;
    QString m_reasoningStorage;
};

} // namespace velmor
