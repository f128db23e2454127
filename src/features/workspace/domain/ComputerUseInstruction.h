#pragma once

#include "backend/AnyCodable.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmor {

// The texts the computer-use card shows for an instruction.
struct ComputerUseDisplay {
    std::optional<QString> title;
    std::optional<QString> message;

    static ComputerUseDisplay fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ComputerUseDisplay&) const = default;
};

// One local action the assistant asks the client to run. Every key is optional (null counts as
// absent); a present key of the wrong JSON type fails the whole instruction. The same value
// serves the wire content part and the domain content part.
struct ComputerUseInstruction {
    std::optional<QString> version;
    std::optional<QString> kind;
    std::optional<QString> status;
    std::optional<QString> action;
    std::optional<QString> domain;
    std::optional<AnyCodable::Object> params;
    std::optional<QString> summary;
    std::optional<ComputerUseDisplay> display;
    std::optional<bool> requiresConfirmation;
    std::optional<QString> clientCapabilityHint;
    std::optional<QString> idempotencyKey;
    std::optional<AnyCodable::Object> metadata;

    // Throws DecodingError.
    static ComputerUseInstruction fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ComputerUseInstruction&) const = default;
};

size_t qHash(const ComputerUseDisplay& display, size_t seed = 0);
size_t qHash(const ComputerUseInstruction& instruction, size_t seed = 0);

} // namespace velmor
