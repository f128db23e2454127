#include "features/chat/stream/ChatStreamPresentationModel.h"

namespace velmor {

void ChatStreamPresentationModel::publishSnapshot(const QString& content, const QString& reasoning)
{
    if (m_snapshot.content == content && m_snapshot.reasoning == reasoning)
        return;
    m_snapshot.content = content;
    m_snapshot.reasoning = reasoning;
    emit snapshotChanged(m_snapshot);
}

} // namespace velmor
