#pragma once

#include <QJsonObject>
#include <QString>

namespace velmor {

// The model's reasoning attached to a stored message.
struct ConversationThreadReasoning {
    QString effort;
    QString summaryText;
    QString summaryType;

    // {"effort", "summaryText", "summaryType"}: all three written, all three required as texts.
    // Throws DecodingError.
    static ConversationThreadReasoning fromJson(const QJsonObject& json);
    QJsonObject toJson() const;

    bool operator==(const ConversationThreadReasoning&) const = default;
};

} // namespace velmor
