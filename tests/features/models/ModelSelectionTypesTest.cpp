// Configurations from stored rows, the chat's persisted choice, the snapshot's lists and the
// turning of a pick into what a chat runs with.
#include "ModelTestSupport.h"

#include "backend/JSONDecoding.h"
#include "features/models/data/ModelStoreEntities.h"
#include "features/models/domain/ModelSelection.h"
#include "features/models/domain/ModelSelectionSnapshot.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

ModelConfigEntity completeRow()
{
    ModelConfigEntity row;
    row.configID = QStringLiteral("c1");
    row.userID = QStringLiteral("u1");
    row.baseModelID = QStringLiteral("m1");
    row.baseModelName = QStringLiteral("old name");
    row.name = QStringLiteral("Terse");
    row.isActive = true;
    return row;
}

Model catalogModel(const QString& id, std::optional<bool> active = true)
{
    Model model;
    model.modelID = id;
    model.name = QStringLiteral("current ") + id;
    model.provider = QStringLiteral("openai");
    model.isActive = active;
    model.reasoningEffort = QStringList {QStringLiteral("low"), QStringLiteral("high")};
    model.verbosity = QStringList {QStringLiteral("low")};
    return model;
}

TEST(ModelSelectionTypesTest, AStoredRowGivesAConfigurationOnlyWithItsWholeIdentity)
{
    const auto config = modelConfigFromEntity(completeRow());
    ASSERT_TRUE(config);
    EXPECT_EQ(config->params, ModelConfigParams {});
    EXPECT_EQ(config->storageScope, ModelConfigStorageScope::remotePinned);

    ModelConfigEntity inactive = completeRow();
    inactive.isActive = false;
    inactive.paramsJSON = QStringLiteral(R"({"temperature": 0.7, "inference_strength": "high", "seed": 7})");
    const auto read = modelConfigFromEntity(inactive);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->storageScope, ModelConfigStorageScope::remoteInactive);
    EXPECT_EQ(read->params.temperature, 0.7f);
    EXPECT_EQ(read->params.inferenceStrength, QStringLiteral("high"));
    ASSERT_TRUE(read->params.additionalFields);
    EXPECT_EQ(read->params.additionalFields->at(QStringLiteral("seed")), AnyCodable(7));

    for (const char* broken : {"not json", R"({"temperature": "hot"})", "[1]"}) {
        ModelConfigEntity row = completeRow();
        row.paramsJSON = QString::fromUtf8(broken);
        const auto tolerated = modelConfigFromEntity(row);
        ASSERT_TRUE(tolerated) << broken;
        EXPECT_EQ(tolerated->params, ModelConfigParams {}) << broken;
    }

    const std::function<void(ModelConfigEntity&)> removals[] = {
        [](ModelConfigEntity& r) { r.configID.reset(); }, [](ModelConfigEntity& r) { r.userID.reset(); },
        [](ModelConfigEntity& r) { r.baseModelID.reset(); }, [](ModelConfigEntity& r) { r.baseModelName.reset(); },
        [](ModelConfigEntity& r) { r.name.reset(); },
    };
    for (const auto& remove : removals) {
        ModelConfigEntity row = completeRow();
        remove(row);
        EXPECT_EQ(modelConfigFromEntity(row), std::nullopt);
    }
}

TEST(ModelSelectionTypesTest, TheLastChoiceUsesItsOwnKeySpellings)
{
    EXPECT_EQ(ModelSelection {QStringLiteral("m1")}.toJson(), jsonObject(R"({"modelID": "m1"})"));
    EXPECT_EQ((ModelSelection {QStringLiteral("m1"), QStringLiteral("high"), QStringLiteral("low")}.toJson()),
              jsonObject(R"({"modelID": "m1", "selectreasoningEffort": "high", "selectVerbosity": "low"})"));

    const ModelSelection read =
        ModelSelection::fromJsonText(R"({"modelID": "m1", "selectreasoningEffort": null, "selectReasoningEffort": "x"})");
    EXPECT_EQ(read, ModelSelection {QStringLiteral("m1")});
    EXPECT_THROW(ModelSelection::fromJsonText(R"({"selectVerbosity": "low"})"), DecodingError);

    const ModelConfigParams params {QStringLiteral("high"), std::nullopt, std::nullopt, 0.25f};
    EXPECT_EQ(params.toJson(), jsonObject(R"({"inferenceStrength": "high", "topP": 0.25})"));
    EXPECT_EQ(ModelConfigParams::fromJson(params.toJson()), params);
    EXPECT_EQ(modelConfigStorageScopeFromString(QStringLiteral("enabled")), ModelConfigStorageScope::enabled);
    EXPECT_EQ(modelConfigStorageScopeFromString(QStringLiteral("Enabled")), std::nullopt);
}

TEST(ModelSelectionTypesTest, OnlyAnActiveConfigurationOfAnAvailableModelRuns)
{
    ModelConfig config;
    config.configID = QStringLiteral("c1");
    config.baseModelID = QStringLiteral("m1");
    config.baseModelName = QStringLiteral("saved name");
    config.name = QStringLiteral("Terse");
    config.isActive = true;
    config.params.inferenceStrength = QStringLiteral("high ");
    config.params.verbosity = QStringLiteral("verbose");
    config.params.temperature = 0.3f;

    const ResolvedModelConfiguration runs {config, catalogModel(QStringLiteral("m1")), ModelBaseAvailability::available};
    const auto selection = runs.executionSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->baseModelName, QStringLiteral("current m1"));
    EXPECT_EQ(selection->configurationID, QStringLiteral("c1"));
    EXPECT_EQ(selection->configurationName, QStringLiteral("Terse"));
    EXPECT_EQ(selection->reasoningEffort, QStringLiteral("high"));
    EXPECT_EQ(selection->verbosity, std::nullopt) << "the model does not offer that verbosity";
    EXPECT_EQ(selection->resolvedParameters, config.params);

    ModelConfig off = config;
    off.isActive = false;
    const struct {
        const char* name;
        ResolvedModelConfiguration entry;
        bool selectable;
        bool unavailable;
    } cases[] = {
        {"active on available", runs, true, false},
        {"switched off", {off, catalogModel("m1"), ModelBaseAvailability::available}, false, false},
        {"model disabled by user", {config, catalogModel("m1"), ModelBaseAvailability::disabledByUser}, false, true},
        {"model inactive", {config, catalogModel("m1", false), ModelBaseAvailability::inactiveInCatalog}, false, true},
        {"model gone", {config, std::nullopt, ModelBaseAvailability::missingFromCatalog}, false, true},
        {"switched off and gone", {off, std::nullopt, ModelBaseAvailability::missingFromCatalog}, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelSelectionSnapshot snapshot;
        snapshot.configurations = {c.entry};
        EXPECT_EQ(c.entry.executionSelection().has_value(), c.selectable);
        EXPECT_EQ(snapshot.selectableConfigurations().size(), c.selectable ? 1 : 0);
        EXPECT_EQ(snapshot.unavailableConfigurations().size(), c.unavailable ? 1 : 0);
    }
}

TEST(ModelSelectionTypesTest, ARecentChoiceRunsWithTheCatalogueNameAndNoParameters)
{
    RecentModelSelection recent;
    recent.localID = QStringLiteral("recent-1");
    recent.baseModelID = QStringLiteral("m1");
    recent.baseModelNameSnapshot = QStringLiteral("old");
    recent.sourceConfigurationID = QStringLiteral("c7");
    recent.reasoningEffort = QStringLiteral("LOW");
    const auto selection =
        ResolvedRecentModelSelection {recent, catalogModel(QStringLiteral("m1")), ModelBaseAvailability::available}
            .executionSelection();
    ASSERT_TRUE(selection);
    EXPECT_EQ(selection->baseModelName, QStringLiteral("current m1"));
    EXPECT_EQ(selection->configurationID, QStringLiteral("c7"));
    EXPECT_EQ(selection->configurationName, std::nullopt);
    EXPECT_EQ(selection->reasoningEffort, QStringLiteral("LOW"));
    EXPECT_EQ(selection->resolvedParameters, std::nullopt);

    EXPECT_EQ((ResolvedRecentModelSelection {recent, catalogModel(QStringLiteral("m1"), false),
                                             ModelBaseAvailability::inactiveInCatalog}
                   .executionSelection()),
              std::nullopt);

    ModelSelectionSnapshot snapshot;
    snapshot.baseModels = {{catalogModel("m1"), ModelBaseAvailability::disabledByUser},
                           {catalogModel("m2"), ModelBaseAvailability::available},
                           {catalogModel("m3", std::nullopt), ModelBaseAvailability::inactiveInCatalog}};
    const QList<Model> available = snapshot.availableModels();
    ASSERT_EQ(available.size(), 1);
    EXPECT_EQ(available.at(0).modelID, QStringLiteral("m2"));
    EXPECT_TRUE(ModelSelectionSnapshot::empty().availableModels().isEmpty());
    EXPECT_TRUE(ModelSelectionSnapshot::empty().syncStatus.isStale);
}

TEST(ModelSelectionTypesTest, ACatalogueIsStaleOnlyAfterSixHours)
{
    const QDateTime now = utc(2, 12);
    const struct {
        const char* name;
        std::optional<QDateTime> lastSuccess;
        bool stale;
    } cases[] = {
        {"never synchronised", std::nullopt, true},
        {"just now", now, false},
        {"exactly 21600 s ago", now.addSecs(-21600), false},
        {"a millisecond more", now.addSecs(-21600).addMSecs(-1), true},
        {"a day ago", now.addDays(-1), true},
        {"a clock that went back", now.addSecs(60), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModelSyncStatus::isStaleAt(c.lastSuccess, ModelSyncFreshnessPolicy::standard().maximumSnapshotAge, now),
                  c.stale)
            << c.name;
    EXPECT_EQ(ModelSyncFreshnessPolicy::standard().maximumSnapshotAge, 21600.0);
}

} // namespace
