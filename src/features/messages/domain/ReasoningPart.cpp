#include "features/messages/domain/ReasoningPart.h"

#include "backend/JSONDecoding.h"

namespace velmor {

ReasoningPart::ReasoningSummary ReasoningPart::ReasoningSummary::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ReasoningSummary summary;
    summary.text = d.requiredString("text");
    summary.type = d.requiredString("type");
    return summary;
}

QJsonObject ReasoningPart::ReasoningSummary::toJson() const
{
    return JsonWriter().set("text", text).set("type", type).object();
}

ReasoningPart ReasoningPart::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ReasoningPart part;
    part.effort = d.requiredString("effort");
    part.summary = d.decode<ReasoningSummary>("summary");
    return part;
}

QJsonObject ReasoningPart::toJson() const
{
    return JsonWriter().set("effort", effort).set("summary", summary).object();
}

} // namespace velmor
