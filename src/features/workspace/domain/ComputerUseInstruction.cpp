#include "features/workspace/domain/ComputerUseInstruction.h"

#include "backend/JSONDecoding.h"

#include <QHashFunctions>

namespace velmor {

namespace {

std::optional<AnyCodable::Object> optionalObject(const JsonDecoder& d, const char* key)
{
    if (const std::optional<QJsonObject> object = d.optionalObject(key))
        return AnyCodable::objectFromJson(*object);
    return std::nullopt;
}

template<class T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, 1, *value) : ::qHash(0, seed);
}

size_t hashOptionalObject(const std::optional<AnyCodable::Object>& object, size_t seed)
{
    return object ? AnyCodable::hash(*object, ::qHash(1, seed)) : ::qHash(0, seed);
}

} // namespace

ComputerUseDisplay ComputerUseDisplay::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalString("title"), d.optionalString("message")};
}

QJsonObject ComputerUseDisplay::toJson() const
{
    return JsonWriter().set("title", title).set("message", message).object();
}

ComputerUseInstruction ComputerUseInstruction::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ComputerUseInstruction instruction;
    instruction.version = d.optionalString("version");
    instruction.kind = d.optionalString("kind");
    instruction.status = d.optionalString("status");
    instruction.action = d.optionalString("action");
    instruction.domain = d.optionalString("domain");
    instruction.params = optionalObject(d, "params");
    instruction.summary = d.optionalString("summary");
    instruction.display = d.decodeIfPresent<ComputerUseDisplay>("display");
    instruction.requiresConfirmation = d.optionalBool("requires_confirmation");
    instruction.clientCapabilityHint = d.optionalString("client_capability_hint");
    instruction.idempotencyKey = d.optionalString("idempotency_key");
    instruction.metadata = optionalObject(d, "metadata");
    return instruction;
}

QJsonObject ComputerUseInstruction::toJson() const
{
    JsonWriter w;
    w.set("version", version).set("kind", kind).set("status", status).set("action", action).set("domain", domain);
    if (params)
        w.set("params", AnyCodable::toJson(*params));
    w.set("summary", summary)
        .set("display", display)
        .set("requires_confirmation", requiresConfirmation)
        .set("client_capability_hint", clientCapabilityHint)
        .set("idempotency_key", idempotencyKey);
    if (metadata)
        w.set("metadata", AnyCodable::toJson(*metadata));
    return std::move(w).object();
}

size_t qHash(const ComputerUseDisplay& display, size_t seed)
{
    return hashOptional(display.message, hashOptional(display.title, seed));
}

size_t qHash(const ComputerUseInstruction& i, size_t seed)
{
    seed = hashOptional(i.version, seed);
    seed = hashOptional(i.kind, seed);
    seed = hashOptional(i.status, seed);
    seed = hashOptional(i.action, seed);
    seed = hashOptional(i.domain, seed);
    seed = hashOptionalObject(i.params, seed);
    seed = hashOptional(i.summary, seed);
    seed = hashOptional(i.display, seed);
    seed = hashOptional(i.requiresConfirmation, seed);
    seed = hashOptional(i.clientCapabilityHint, seed);
    seed = hashOptional(i.idempotencyKey, seed);
    return hashOptionalObject(i.metadata, seed);
}

} // namespace velmor
