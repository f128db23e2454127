#pragma once

#include <QString>

namespace velmor {

// What the streaming reply shows: the whole text published so far, not a delta.
struct ChatStreamPresentationSnapshot {
    QString content;
    QString reasoning;

    bool operator==(const ChatStreamPresentationSnapshot&) const = default;
};

} // namespace velmor
