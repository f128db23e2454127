#pragma once

#include "features/chat/stream/ChatStreamPresentationSnapshot.h"

#include <QObject>

namespace velmor {

// The observable side of one streamed reply: the streaming reply view redraws on snapshotChanged.
class ChatStreamPresentationModel final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const ChatStreamPresentationSnapshot& snapshot() const { return m_snapshot; }
    // Observers hear only of a real change: the same texts again notify nobody.
    void publishSnapshot(const QString& content, const QString& reasoning);

signals:
    void snapshotChanged(const velmor::ChatStreamPresentationSnapshot& snapshot);

private:
    ChatStreamPresentationSnapshot m_snapshot;
};

} // namespace velmor
