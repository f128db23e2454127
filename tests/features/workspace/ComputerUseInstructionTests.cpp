#include "backend/JSONDecoding.h"
#include "features/workspace/domain/ComputerUseInstruction.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(ComputerUseInstruction, EveryKeyOptionalNoOtherLeniency)
{
    const ComputerUseInstruction empty = ComputerUseInstruction::fromJson(object(R"({"action": null})"));
    EXPECT_EQ(empty, ComputerUseInstruction{});
    EXPECT_EQ(empty.toJson(), QJsonObject());

    for (const char* json : {R"({"version": 1.0})", R"({"requires_confirmation": 1})", R"({"params": []})",
                             R"({"display": {"title": 3}})", R"({"metadata": "m"})"})
        EXPECT_THROW(ComputerUseInstruction::fromJson(object(json)), DecodingError) << json;

    const QJsonObject full = object(R"({"version": "1.0", "kind": "computer_use_instruction",
        "status": "pending_client_execution", "action": "read_file", "domain": "filesystem",
        "params": {"path": "a.txt", "limit": 10, "nested": {"x": [1, "y"]}}, "summary": "Read a.txt",
        "display": {"title": "Read"}, "requires_confirmation": true, "client_capability_hint": "filesystem.read_file",
        "idempotency_key": "k1", "metadata": {"trace": "t"}})");
    const ComputerUseInstruction instruction = ComputerUseInstruction::fromJson(full);
    EXPECT_EQ(instruction.toJson(), full);
    EXPECT_EQ(ComputerUseInstruction::fromJson(instruction.toJson()), instruction);

    ComputerUseInstruction other = instruction;
    other.params->insert_or_assign("limit", 11);
    EXPECT_NE(other, instruction);
    EXPECT_EQ(QSet<ComputerUseInstruction>({instruction, instruction, other}).size(), 2);
}

} // namespace
