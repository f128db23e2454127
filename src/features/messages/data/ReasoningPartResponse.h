#pragma once

#include <QJsonObject>
#include <QString>

namespace velmor {

// The model's reasoning on a wire message. Strict: a missing, null or non-text member anywhere
// fails the whole record (DecodingError), and the message then has no reasoning.
struct ReasoningPartResponse {
    struct ReasoningSummaryResponse {
        QString text;
        QString type;

        static ReasoningSummaryResponse fromJson(const QJsonObject& json);
        QJsonObject toJson() const;
    };

    QString effort;
    ReasoningSummaryResponse summary;

    static ReasoningPartResponse fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
};

} // namespace velmor
