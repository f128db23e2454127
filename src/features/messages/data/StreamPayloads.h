#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// The payloads of the three stream frames, the hot path of the socket. They are typed records
// rather than JSON objects: every key the frame needs is already checked and read once, and the
// coordinator hands the same values on to listeners without rebuilding anything. Strings are
// taken as they arrive (no trimming).

// "start_stream": both keys required.
struct StreamStartPayload {
    QString threadID;
    QString messageID;
};

// "stream": "thread_id" and "type" required; "content" only when it is a string.
struct StreamContentPayload {
    QString threadID;
    QString type;
    QJsonObject event; // the whole server frame
    std::optional<QString> content;
};

// "end_stream": "thread_id" and "message_id" required; the others only when they are strings.
struct StreamEndPayload {
    QString threadID;
    std::optional<QString> threadName;
    QString messageID;
    std::optional<QString> model;
    std::optional<QString> reasoningEffort;
    std::optional<QString> verbosity;
    std::optional<QString> status;
};

} // namespace velmor
