#include "features/chat/stream/ChatStreamAccumulator.h"

namespace velmor {

ChatStreamAccumulator::ChatStreamAccumulator()
    : m_presentationModel(std::make_shared<ChatStreamPresentationModel>())
{
}

void ChatStreamAccumulator::appendContent(const QString& chunk)
{
    m_contentStorage.append(chunk);
    m_contentUnitCount += chunk.size();
}

void ChatStreamAccumulator::appendReasoning(const QString& chunk)
{
    m_reasoningStorage.append(chunk);
    m_reasoningUnitCount += chunk.size();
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
    m_contentUnitCount = 0;
    m_reasoningUnitCount = 0;
    lastPresentedAt.reset();
    m_presentationModel->publishSnapshot(QString(), QString());
}

} // namespace velmor
