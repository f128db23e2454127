#include "features/models/domain/ModelSelection.h"

#include "backend/JSONDecoding.h"

#include <QJsonDocument>

namespace velmor {

ModelSelection ModelSelection::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    return ModelSelection {d.requiredString("modelID"), d.optionalString("selectreasoningEffort"),
                           d.optionalString("selectVerbosity")};
}

ModelSelection ModelSelection::fromJsonText(const QByteArray& text)
{
    return decodeJson<ModelSelection>(text);
}

QJsonObject ModelSelection::toJson() const
{
    JsonWriter w;
    w.set("modelID", modelID);
    w.set("selectreasoningEffort", selectreasoningEffort);
    w.set("selectVerbosity", selectVerbosity);
    return std::move(w).object();
}

QByteArray ModelSelection::toJsonText() const
{
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace velmor
