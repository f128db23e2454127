#pragma once

// Modes the application view model holds for the views. ThreadInteractionMode and MessageMode,
// the two that thread state carries, live with the thread records.

namespace velmor {

enum class ThreadMode { chat, task, embedded };

// How chats reach the service; the application always uses the socket.
enum class ConnectionMode { websocket, sse };

} // namespace velmor
