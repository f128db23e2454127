#pragma once

// The chat's own storage operations on the thread module, over its runtime state: store one chat
// message in the local cache, find one stored message (newest page first, then older local
// pages), and write a local metadata change in the background. A change of user while one of
// them runs turns its result into a CancelledError, so nothing of one account reaches the chat
// of another. GUI thread only.

#include "features/chat/runtime/ChatThreadModuleDependencies.h"
#include "features/chat/runtime/ChatThreadModuleRuntimeState.h"
#include "features/messages/domain/Message.h"
#include "features/threads/domain/ConversationThreadLocalMetadataUpdate.h"
#include "platform/Cancellation.h"

#include <QCoro/QCoroTask>
#include <QPointer>

#include <memory>
#include <optional>

namespace velmor {

// Stores `message` (its own thread, else `threadID`); a pending one is recorded in the state as
// waiting to be marked synchronised. Without dependencies:
// ThreadModuleDomainError::localSnapshotUnavailable; blank IDs and mapping failures are thrown.
QCoro::Task<> persistChatThreadMessage(std::weak_ptr<ChatThreadModuleRuntimeState> state, Message message,
                                       QString threadID, bool pending);

// The stored message `messageID` (exact) of the thread, or none once the local pages run out.
// The first page comes through the conversation load (refreshed first when asked); older pages
// come from the local cache only, `pageSize` at a time. Cancelling between pages throws
// CancelledError.
QCoro::Task<std::optional<Message>> loadChatThreadMessage(std::weak_ptr<ChatThreadModuleRuntimeState> state,
                                                          QString threadID, QString messageID, bool refresh,
                                                          platform::CancellationToken cancel = {},
                                                          int pageSize = 100);

// Writes `update` into the cached thread record for the captured user, while `owner` lives.
// Never fails: every error, a refused ID included, is dropped.
QCoro::Task<> applyChatLocalMetadataUpdate(QPointer<QObject> owner, ChatThreadModuleDependencies dependencies,
                                           ConversationThreadLocalMetadataUpdate update);

} // namespace velmor
