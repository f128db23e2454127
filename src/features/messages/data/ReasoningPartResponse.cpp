#include "features/messages/data/ReasoningPartResponse.h"

#include "backend/JSONDecoding.h"

namespace velmor {

ReasoningPartResponse::ReasoningSummaryResponse ReasoningPartResponse::ReasoningSummaryResponse::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ReasoningSummaryResponse summary;
    summary.text = d.requiredString("text");
    summary.type = d.requiredString("type");
    return summary;
}

QJsonObject ReasoningPartResponse::ReasoningSummaryResponse::toJson() const
{
    return JsonWriter().set("text", text).set("type", type).object();
}

ReasoningPartResponse ReasoningPartResponse::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ReasoningPartResponse reasoning;
    reasoning.effort = d.requiredString("effort");
    reasoning.summary = d.decode<ReasoningSummaryResponse>("summary");
    return reasoning;
}

QJsonObject ReasoningPartResponse::toJson() const
{
    return JsonWriter().set("effort", effort).set("summary", summary).object();
}

} // namespace velmor
