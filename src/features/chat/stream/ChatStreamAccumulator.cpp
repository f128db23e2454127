#include "features/chat/stream/ChatStreamAccumulator.h"

namespace velmor {

ChatStreamAccumulator::ChatStreamAccumulator()
    : m_presentationModel(std::make_shared<ChatStreamPresentationModel>())
{
}

void ChatStreamAccumulator::appendContent(const QString& chunk)
{
    m_contentStorage.append(chunk);
}

void ChatStreamAccumulator::appendReasoning(const QString& chunk)
{
    m_reasoningStorage.append(chunk);
}

void ChatStreamAccumulator::cancelPresentationTask()
{
    if (presentationTask)
        presentationTask->cancel();
    presentationTask.reset();
}

void ChatStreamAccumulator::cancelPendingTasks()
{
    cancelPresentationTask();
    if (resumeTask)
        resumeTask->cancel();
    resumeTask.reset();
}

void ChatStreamAccumulator::reset()
{
    cancelPendingTasks();
    m_contentStorage.clear();
    m_reasoningStorage.clear();
    lastPresentedAt.reset();
    m_presentationModel->publishSnapshot(QString(), QString());
}

} // namespace velmor
