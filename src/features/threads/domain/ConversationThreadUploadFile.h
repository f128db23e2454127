#pragma once

#include <QByteArray>
#include <QString>

namespace velmor {

// One file to upload with a message.
struct ConversationThreadUploadFile {
    QString fileName;
    QString mimeType;
    QByteArray data;

    bool operator==(const ConversationThreadUploadFile&) const = default;
};

} // namespace velmor
