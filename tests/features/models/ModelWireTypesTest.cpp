// The service's model records: strict reads of the sync body, catalogue timestamps,
// configuration parameters with their unknown keys, and the request bodies.
#include "ModelTestSupport.h"

#include "backend/JSONDecoding.h"
#include "features/models/data/ModelConfigParamsDTO.h"
#include "features/models/data/ModelConfigRequests.h"
#include "features/models/data/ModelEnableRequests.h"
#include "features/models/data/ModelSyncResponseDTO.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

QJsonObject validBody()
{
    return syncBody({catalogItem(QStringLiteral("m1")), catalogItem(QStringLiteral("m2"), QStringLiteral("google"))},
                    {configRecord(QStringLiteral("c1"), QStringLiteral("u1"), QStringLiteral("m1"))},
                    {enableRecord(QStringLiteral("e1"), QStringLiteral("m2"), false)});
}

// Replaces one member of the first element of an array of the body.
QJsonObject withFirst(QJsonObject body, const QString& list, const std::function<void(QJsonObject&)>& change)
{
    QJsonArray array = body.value(list).toArray();
    QJsonObject first = array.at(0).toObject();
    change(first);
    array.replace(0, first);
    body.insert(list, array);
    return body;
}

ModelSyncSnapshot snapshotOf(const QJsonObject& body)
{
    return decodeJson<ModelSyncResponseDTO>(jsonText(body)).toSnapshot();
}

TEST(ModelWireTypesTest, OneBadValueFailsTheWholeBodyNamingOnlyItsPathAndType)
{
    const QString secret = QStringLiteral("s3cr3t-value");
    const struct {
        const char* name;
        QJsonObject body;
        const char* description;
    } cases[] = {
        {"fractional sort order",
         withFirst(validBody(), "models", [](QJsonObject& m) { m.insert("sortOrder", 2.5); }),
         "typeMismatch: expected Int at models[0].sortOrder"},
        {"numeric active flag", withFirst(validBody(), "models", [](QJsonObject& m) { m.insert("is_active", 1); }),
         "typeMismatch: expected Bool at models[0].is_active"},
        {"text active flag",
         withFirst(validBody(), "models", [&](QJsonObject& m) { m.insert("is_active", secret); }),
         "typeMismatch: expected Bool at models[0].is_active"},
        {"numeric catalogue version",
         withFirst(validBody(), "models", [](QJsonObject& m) { m.insert("global_version", 3); }),
         "typeMismatch: expected String at models[0].global_version"},
        {"tip that is no text",
         withFirst(validBody(), "models", [](QJsonObject& m) { m.insert("tips", QJsonObject {{"en", 3}}); }),
         "typeMismatch: expected String at models[0].tips.*"},
        {"policy without type",
         withFirst(validBody(), "models", [](QJsonObject& m) { m.insert("usage_policy", QJsonObject {}); }),
         "keyNotFound: models[0].usage_policy.type"},
        {"temperature as text",
         withFirst(validBody(), "configurations",
                   [&](QJsonObject& c) { c.insert("params", QJsonObject {{"temperature", secret}}); }),
         "typeMismatch: expected Float at configurations[0].params.temperature"},
        {"temperature beyond a float",
         withFirst(validBody(), "configurations",
                   [](QJsonObject& c) { c.insert("params", QJsonObject {{"temperature", 1e39}}); }),
         "typeMismatch: expected Float at configurations[0].params.temperature"},
        {"extras as an array",
         withFirst(validBody(), "configurations",
                   [](QJsonObject& c) { c.insert("params", QJsonObject {{"extras", QJsonArray {1}}}); }),
         "typeMismatch: expected Object at configurations[0].params.extras"},
        {"enablement without ID", withFirst(validBody(), "enablements", [](QJsonObject& e) { e.remove("enable_id"); }),
         "keyNotFound: enablements[0].enable_id"},
        {"null configuration owner",
         withFirst(validBody(), "configurations", [](QJsonObject& c) { c.insert("user_id", QJsonValue::Null); }),
         "valueNotFound: expected String at configurations[0].user_id"},
        {"missing configurations", [] { auto b = validBody(); b.remove("configurations"); return b; }(),
         "keyNotFound: configurations"},
        {"numeric sync version", [] { auto b = validBody(); b.insert("sync_version", 42); return b; }(),
         "typeMismatch: expected String at sync_version"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decodeJson<ModelSyncResponseDTO>(jsonText(c.body));
            ADD_FAILURE() << "decoded";
        } catch (const DecodingError& error) {
            EXPECT_EQ(error.localizedDescription(), QString::fromUtf8(c.description));
            EXPECT_FALSE(error.localizedDescription().contains(secret));
        }
    }
}

TEST(ModelWireTypesTest, ASyncBodyBecomesASnapshotInBodyOrderWithNothingDropped)
{
    QJsonObject body = syncBody({catalogItem("m2", "google", jsonObject(R"({
            "supportedFeatures": null, "sortOrder": 3, "description": "two",
            "usage_policy": {"type": "Enterprise", "details": {"seats": 5, "limits": {"daily": [1, 2.5]}}},
            "tips": {"en": "hi"}, "regionAvailable": ["eu"], "global_version": "7", "type": "chat"})")),
                                 catalogItem("m1", "openai", jsonObject(R"({
            "supported_features": ["vision"], "reasoningEffort": ["low", "high"], "verbosity": [],
            "updated_at": "2025-03-01T16:30:00+08:00"})")),
                                 catalogItem("m3", "openai", jsonObject(R"({"updated_at": ""})"))},
                                {configRecord("c1", "u1", "m1", jsonObject(R"({"name": "__enabled__", "is_active": false})")),
                                 configRecord("c2", "u1", "m1", jsonObject(R"({"name": "__ENABLED__", "is_active": false})")),
                                 configRecord("c3", "u1", "m1", jsonObject(R"({"created_at": "2025-03-01T08:00:00"})"))},
                                {enableRecord("e1", "m2", false)}, false, QStringLiteral("42"));
    body.insert(QStringLiteral("enablements_complete"), true);
    const ModelSyncSnapshot snapshot = snapshotOf(body);

    EXPECT_EQ(snapshot.syncVersion, QStringLiteral("42"));
    EXPECT_EQ(snapshot.serverTime, std::nullopt);
    EXPECT_FALSE(snapshot.modelsComplete);
    EXPECT_TRUE(snapshot.enablementsComplete);

    ASSERT_EQ(snapshot.models.size(), 3);
    const Model& two = snapshot.models.at(0);
    EXPECT_EQ(two.modelID, QStringLiteral("m2"));
    EXPECT_TRUE(two.supportedFeatures.isEmpty());
    EXPECT_EQ(two.reasoningEffort, std::nullopt);
    EXPECT_EQ(two.sortOrder, 3);
    EXPECT_EQ(two.isActive, true);
    ASSERT_TRUE(two.usagePolicy);
    EXPECT_EQ(two.usagePolicy->type, UsagePolicyType::custom(QStringLiteral("Enterprise")));
    EXPECT_EQ(AnyCodable::toJson(*two.usagePolicy->details),
              jsonObject(R"({"seats": 5, "limits": {"daily": [1, 2.5]}})"));
    const Model& one = snapshot.models.at(1);
    EXPECT_TRUE(one.supportedFeatures.isEmpty()) << "the snake_case spelling is not the catalogue's key";
    EXPECT_EQ(one.reasoningEffort, (QStringList {"low", "high"}));
    EXPECT_EQ(one.verbosity, QStringList {});
    EXPECT_EQ(one.updatedAt, utc(1, 8, 30));
    EXPECT_EQ(snapshot.models.at(2).updatedAt, std::nullopt);
    for (const Model& model : snapshot.models)
        EXPECT_FALSE(model.selectedReasoningEffort || model.selectedVerbosity || model.createdAt || model.isEnabled);

    ASSERT_EQ(snapshot.configurations.size(), 3);
    EXPECT_EQ(snapshot.configurations.at(0).storageScope, ModelConfigStorageScope::enabled);
    EXPECT_EQ(snapshot.configurations.at(1).storageScope, ModelConfigStorageScope::remoteInactive);
    EXPECT_EQ(snapshot.configurations.at(2).storageScope, ModelConfigStorageScope::remotePinned);
    EXPECT_EQ(snapshot.configurations.at(2).createdAt, utc(1, 8)) << "a record time without a zone is UTC";
    ASSERT_EQ(snapshot.enablements.size(), 1);
    EXPECT_EQ(snapshot.enablements.at(0).userID, std::nullopt);
    EXPECT_FALSE(snapshot.enablements.at(0).isEnabled);
}

TEST(ModelWireTypesTest, TheSyncVersionIsAServerTimeOnlyWithAZone)
{
    const struct {
        const char* version;
        std::optional<QDateTime> time;
    } cases[] = {
        {"2025-03-01T08:30:00.250Z", utc(1, 8, 30, 0, 250)},
        {"2025-03-01T08:30:00Z", utc(1, 8, 30)},
        {"2025-03-01T16:30:00+08:00", utc(1, 8, 30)},
        {"2025-03-01 08:30:00Z", std::nullopt},
        {"2025-03-01T08:30:00", std::nullopt},
        {"42", std::nullopt},
    };
    for (const auto& c : cases) {
        const ModelSyncSnapshot snapshot = snapshotOf(syncBody({}, {}, {}, true, QString::fromUtf8(c.version)));
        EXPECT_EQ(snapshot.serverTime, c.time) << c.version;
        EXPECT_EQ(snapshot.syncVersion, QString::fromUtf8(c.version));
    }
}

TEST(ModelWireTypesTest, ParametersKeepTheServicesOwnKeysThroughARoundTrip)
{
    const QJsonObject sent = jsonObject(R"({"temperature": 0.7, "top_p": 0.9, "response_format": "markdown",
                                            "tool_choice": {"type": "auto", "max": 3}, "verbosity": null})");
    const ModelConfigParamsDTO dto = ModelConfigParamsDTO::fromJson(sent);
    EXPECT_EQ(dto.temperature, 0.7f);
    EXPECT_EQ(dto.top_p, 0.9f);
    EXPECT_EQ(dto.verbosity, std::nullopt);
    ASSERT_TRUE(dto.additionalFields);
    EXPECT_EQ(dto.additionalFields->size(), 2u);
    // Written back with the same values, 32-bit numbers in their short decimal form.
    EXPECT_EQ(dto.toJson(), jsonObject(R"({"temperature": 0.7, "top_p": 0.9, "response_format": "markdown",
                                          "tool_choice": {"type": "auto", "max": 3}})"));
    EXPECT_EQ(ModelConfigParamsDTO::fromJson(dto.toJson()), dto);
    EXPECT_EQ(toDTO(dto.toDomain()), dto);

    EXPECT_EQ(ModelConfigParamsDTO::fromJson(jsonObject(R"({"style": "plain"})")).additionalFields, std::nullopt);

    // An additional entry never speaks for a known key, present or not.
    ModelConfigParamsDTO shadowing;
    shadowing.additionalFields = AnyCodable::Object {{QStringLiteral("temperature"), AnyCodable(2)},
                                                     {QStringLiteral("seed"), AnyCodable(7)}};
    EXPECT_EQ(shadowing.toJson(), jsonObject(R"({"seed": 7})"));
    shadowing.temperature = 0.5f;
    EXPECT_EQ(shadowing.toJson(), jsonObject(R"({"temperature": 0.5, "seed": 7})"));
}

TEST(ModelWireTypesTest, RequestsWriteOnlyWhatIsPresent)
{
    ModelConfigCreateRequest create;
    create.name = QStringLiteral("Terse");
    create.is_active = false;
    EXPECT_EQ(create.toJson(), jsonObject(R"({"name": "Terse", "params": {}, "is_active": false})"));

    ModelConfigUpdateRequest toggle;
    toggle.is_active = true;
    EXPECT_EQ(toggle.toJson(), jsonObject(R"({"is_active": true})"));

    ModelEnableCreateRequest enable;
    enable.base_model_id = QStringLiteral("m1");
    enable.is_enabled = false;
    EXPECT_EQ(enable.toJson(), jsonObject(R"({"base_model_id": "m1", "is_enabled": false})"));
    EXPECT_EQ(ModelEnableUpdateRequest {}.toJson(), QJsonObject {});
}

TEST(ModelWireTypesTest, AnEnablementWithoutItsOwnIDKeepsOneIdentity)
{
    ModelEnable enable;
    enable.baseModelID = QStringLiteral("m1");
    EXPECT_EQ(enable.id(), enable.id());
    EXPECT_EQ(enable.id(), QStringLiteral("m1"));
    enable.enableID = QStringLiteral("e9");
    EXPECT_EQ(enable.id(), QStringLiteral("e9"));

    const ModelEnable read = ModelEnableResponse::fromJson(enableRecord("e1", "m1", true, jsonObject(
        R"({"updated_at": "2025-03-01T08:00:00", "created_at": "soon"})"))).toDomain();
    EXPECT_EQ(read.updatedAt, utc(1, 8));
    EXPECT_EQ(read.createdAt, std::nullopt);
}

} // namespace
