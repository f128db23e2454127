#pragma once

#include <QJsonObject>
#include <QString>

namespace velmor {

// The model's reasoning summary of a reply. Its JSON form is stored in the local message cache:
// {"effort", "summary": {"text", "type"}}, every key written and required.
struct ReasoningPart {
    struct ReasoningSummary {
        QString text;
        QString type;

        static ReasoningSummary fromJson(const QJsonObject& json);
        QJsonObject toJson() const;
        bool operator==(const ReasoningSummary&) const = default;
    };

    QString effort;
    ReasoningSummary summary;

    // Throws DecodingError.
    static ReasoningPart fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ReasoningPart&) const = default;
};

} // namespace velmor
