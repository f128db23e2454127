// The five local stores over a real store file: per-user reads, recent choices with their
// five-row cap, the freshness of the catalogue, and the snapshot built from them.
#include "ModelTestSupport.h"

#include "features/models/data/CoreDataModelCatalogRepository.h"
#include "features/models/data/CoreDataModelConfigurationRepository.h"
#include "features/models/data/CoreDataModelEnablementRepository.h"
#include "features/models/data/CoreDataModelSelectionPreferencesRepository.h"
#include "features/models/data/CoreDataModelSyncStatusRepository.h"
#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/data/ModelSelectionRepository.h"
#include "features/models/domain/ModelLocalStoreError.h"
#include "store/StoreError.h"
#include "store/StoreSchema.h"

#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

void insertCatalog(QSqlDatabase& db, const QString& user, std::optional<QString> provider, const QString& modelID,
                   const QString& name, int sortOrder, bool active = true)
{
    SqlStatement insert(db, "INSERT INTO ModelCatalogEntity (userID, modelID, name, provider, sortOrder, isActive) "
                            "VALUES (:userID, :modelID, :name, :provider, :sortOrder, :isActive)");
    insert.bind(":userID", user)
        .bind(":modelID", modelID)
        .bind(":name", name)
        .bind(":provider", StoreCoding::fromText(provider))
        .bind(":sortOrder", sortOrder)
        .bind(":isActive", StoreCoding::fromBool(active))
        .exec();
}

void insertEnablement(QSqlDatabase& db, const QString& user, const QString& modelID, bool enabled,
                      const QDateTime& updatedAt)
{
    SqlStatement insert(db, "INSERT INTO ModelEnablementEntity (userID, baseModelID, isEnabled, updatedAt) "
                            "VALUES (:userID, :baseModelID, :isEnabled, :updatedAt)");
    insert.bind(":userID", user)
        .bind(":baseModelID", modelID)
        .bind(":isEnabled", StoreCoding::fromBool(enabled))
        .bind(":updatedAt", StoreCoding::fromDate(updatedAt))
        .exec();
}

// A clock the test moves by hand.
struct TestClock {
    QDateTime now = utc(1, 9);
    ModelClock function()
    {
        return [this] { return now; };
    }
};

RecordRecentModelSelectionInput choice(const QString& model, std::optional<QString> effort = std::nullopt,
                                       std::optional<QString> verbosity = std::nullopt)
{
    return RecordRecentModelSelectionInput {QStringLiteral("u1"), model, QStringLiteral("name ") + model,
                                            std::nullopt, std::nullopt, std::move(effort), std::move(verbosity)};
}

RecentModelSelection record(CoreDataModelSelectionPreferencesRepository& store, RecordRecentModelSelectionInput input)
{
    auto outcome = test::runTask(store.recordRecentSelection(std::move(input)));
    if (!outcome.succeeded())
        throw std::runtime_error(localizedDescription(outcome.error).toStdString());
    return *outcome.value;
}

TEST(ModelLocalStoresTest, CatalogueReadsBelongToTheTrimmedUserInProviderSortNameOrder)
{
    StoreFixture fixture;
    fixture.write([](QSqlDatabase& db) {
        insertCatalog(db, "u1", QStringLiteral("openai"), "m3", "b", 2);
        insertCatalog(db, "u1", QStringLiteral("openai"), "m2", "z", 1);
        insertCatalog(db, "u1", QStringLiteral("openai"), "m4", "a", 2);
        insertCatalog(db, "u1", QStringLiteral("anthropic"), "m1", "y", 9);
        insertCatalog(db, "u1", std::nullopt, "m5", "no provider", 0);
        insertCatalog(db, "u2", QStringLiteral("aaa"), "other", "other user's", 0);
    });
    CoreDataModelCatalogRepository catalog(*fixture.store);
    QStringList order;
    for (const Model& model : catalog.listModels(QStringLiteral("  u1\n"))) {
        order << model.modelID;
        EXPECT_FALSE(model.usagePolicy || model.isEnabled);
        EXPECT_TRUE(model.sortOrder && model.isActive);
        EXPECT_TRUE(model.supportedFeatures.isEmpty());
    }
    EXPECT_EQ(order, (QStringList {"m1", "m2", "m4", "m3"}));

    for (const QString& blank : {QString(), QStringLiteral(" \n\t")}) {
        try {
            catalog.listModels(blank);
            ADD_FAILURE() << "read for a blank user";
        } catch (const ModelLocalStoreError& error) {
            EXPECT_EQ(error.localizedDescription(), QStringLiteral("The current user ID is unavailable."));
        }
    }
}

TEST(ModelLocalStoresTest, TheSameCombinationIsOneRowWhateverTheSpellingOfItsOptions)
{
    EXPECT_EQ(modelLocalStore::makeCombinationKey(QStringLiteral(" m1 "), QStringLiteral(" High "), std::nullopt),
              QStringLiteral("m1\x1Fhigh\x1F"));
    EXPECT_EQ(modelLocalStore::makeCombinationKey(QStringLiteral("m1"), QStringLiteral("  "), QStringLiteral("LOW")),
              QStringLiteral("m1\x1F\x1Flow"));

    StoreFixture fixture;
    TestClock clock;
    CoreDataModelSelectionPreferencesRepository store(*fixture.store, clock.function());

    const RecentModelSelection first = record(store, choice("m1", QStringLiteral("HIGH")));
    EXPECT_TRUE(first.localID.startsWith(QStringLiteral("recent-")));
    EXPECT_EQ(first.localID.size(), 7 + 36);
    EXPECT_EQ(first.localID, first.localID.toUpper().replace(QStringLiteral("RECENT-"), QStringLiteral("recent-")));
    clock.now = clock.now.addSecs(60);
    auto again = choice("m1", QStringLiteral(" high "));
    again.sourceConfigurationID = QStringLiteral("c2");
    const RecentModelSelection second = record(store, again);
    EXPECT_EQ(second.localID, first.localID);
    EXPECT_EQ(second.createdAt, first.createdAt);
    EXPECT_EQ(second.lastUsedAt, clock.now);
    EXPECT_EQ(second.reasoningEffort, QStringLiteral("high"));
    EXPECT_EQ(second.sourceConfigurationID, QStringLiteral("c2"));

    record(store, choice("m2"));
    record(store, choice("m2", QStringLiteral("   ")));
    record(store, choice("M1", QStringLiteral("high")));
    QStringList models;
    for (const RecentModelSelection& recent : store.listRecentSelections(QStringLiteral("u1")))
        models << recent.baseModelID;
    EXPECT_EQ(models.size(), 3);
    EXPECT_TRUE(models.contains(QStringLiteral("M1")) && models.contains(QStringLiteral("m1")));
    EXPECT_TRUE(store.listRecentSelections(QStringLiteral("u2")).isEmpty());
}

TEST(ModelLocalStoresTest, OnlyTheFiveMostRecentChoicesStayAndTheNewestIsAlwaysOneOfThem)
{
    StoreFixture fixture;
    TestClock clock;
    CoreDataModelSelectionPreferencesRepository store(*fixture.store, clock.function());
    for (int i = 1; i <= 6; ++i) {
        clock.now = clock.now.addSecs(60);
        record(store, choice(QStringLiteral("m%1").arg(i)));
    }
    QStringList kept;
    for (const RecentModelSelection& recent : store.listRecentSelections(QStringLiteral("u1")))
        kept << recent.baseModelID;
    EXPECT_EQ(kept, (QStringList {"m6", "m5", "m4", "m3", "m2"}));

    // A clock set back (or two choices in one millisecond) must not cost the choice just made.
    clock.now = utc(1, 8);
    const RecentModelSelection late = record(store, choice("m7"));
    const QList<RecentModelSelection> after = store.listRecentSelections(QStringLiteral("u1"));
    EXPECT_EQ(after.size(), 5);
    EXPECT_TRUE(std::any_of(after.begin(), after.end(), [&](const auto& r) { return r.localID == late.localID; }));
    EXPECT_FALSE(std::any_of(after.begin(), after.end(), [](const auto& r) { return r.baseModelID == "m2"; }));
}

TEST(ModelLocalStoresTest, RefusedRecordingsAndRemovalsChangeNothing)
{
    StoreFixture fixture;
    CoreDataModelSelectionPreferencesRepository store(*fixture.store);
    const RecentModelSelection kept = record(store, choice("m1"));

    auto blankName = choice("m2");
    blankName.baseModelName = QStringLiteral(" \n");
    auto blankUser = choice("m2");
    blankUser.userID = QStringLiteral("   ");
    const struct {
        const char* name;
        RecordRecentModelSelectionInput input;
        ModelLocalStoreError::Kind error;
    } cases[] = {
        {"blank model name", blankName, ModelLocalStoreError::Kind::invalidRecentSelection},
        {"blank model ID", choice(" "), ModelLocalStoreError::Kind::invalidRecentSelection},
        {"blank user", blankUser, ModelLocalStoreError::Kind::invalidUserID},
    };
    for (const auto& c : cases) {
        const auto outcome = test::runTask(store.recordRecentSelection(c.input));
        const auto error = outcome.errorAs<ModelLocalStoreError>();
        ASSERT_TRUE(error) << c.name;
        EXPECT_EQ(error->kind(), c.error) << c.name;
    }
    EXPECT_EQ(store.listRecentSelections(QStringLiteral("u1")).size(), 1);

    EXPECT_TRUE(runVoidTask(store.removeRecentSelection(QStringLiteral("recent-none"), QStringLiteral("u1"))).succeeded());
    EXPECT_TRUE(runVoidTask(store.removeRecentSelection(kept.localID, QStringLiteral("u2"))).succeeded());
    EXPECT_EQ(store.listRecentSelections(QStringLiteral("u1")).size(), 1);
    EXPECT_TRUE(runVoidTask(store.removeRecentSelection(kept.localID, QStringLiteral(" u1 "))).succeeded());
    EXPECT_TRUE(store.listRecentSelections(QStringLiteral("u1")).isEmpty());
}

TEST(ModelLocalStoresTest, TheStatusTurnsStaleOnlyAfterSixHoursWithoutASuccess)
{
    StoreFixture fixture;
    TestClock clock;
    CoreDataModelSyncStatusRepository status(*fixture.store, clock.function());
    EXPECT_EQ(status.loadSyncStatus(QStringLiteral("u1"), 21600), ModelSyncStatus::empty());

    const QDateTime success = utc(1, 3);
    fixture.write([&](QSqlDatabase& db) {
        SqlStatement::run(db, "INSERT INTO ModelSyncMetadataEntity (userID, scope, lastAttemptAt) "
                              "VALUES ('u2', 'modelSnapshot', 0)");
        SqlStatement::run(db, "INSERT INTO ModelSyncMetadataEntity (userID, scope, revision, lastAttemptAt, "
                              "lastSuccessfulSyncAt) VALUES (:userID, 'modelSnapshot', 'v1', :at, :at)",
                          {{":userID", "u1"}, {":at", StoreCoding::fromDate(success)}});
    });
    const ModelSyncStatus attemptOnly = status.loadSyncStatus(QStringLiteral("u2"), 21600);
    EXPECT_TRUE(attemptOnly.isStale);
    EXPECT_TRUE(attemptOnly.lastAttemptAt);

    clock.now = success.addSecs(21600);
    const ModelSyncStatus fresh = status.loadSyncStatus(QStringLiteral("u1"), 21600);
    EXPECT_FALSE(fresh.isStale);
    EXPECT_EQ(fresh.revision, QStringLiteral("v1"));
    EXPECT_EQ(fresh.lastSuccessfulSyncAt, success);
    clock.now = clock.now.addMSecs(1);
    EXPECT_TRUE(status.loadSyncStatus(QStringLiteral("u1"), 21600).isStale);
}

// Enablement records in a fixed order, for the rule that decides between two of one model.
class FixedEnablements : public ModelEnablementLocalRepositoryProtocol {
public:
    explicit FixedEnablements(QList<ModelEnable> list) : m_list(std::move(list)) {}
    QList<ModelEnable> listEnablements(const QString&) const override { return m_list; }

private:
    QList<ModelEnable> m_list;
};

TEST(ModelLocalStoresTest, TheSnapshotResolvesEveryChoiceAndTheNewestEnablementDecides)
{
    StoreFixture fixture;
    const QDateTime older = utc(1, 8);
    const QDateTime newer = utc(1, 9);
    fixture.write([&](QSqlDatabase& db) {
        insertCatalog(db, "u1", QStringLiteral("a"), "on", "on", 0);
        insertCatalog(db, "u1", QStringLiteral("b"), "off", "off", 0);
        insertCatalog(db, "u1", QStringLiteral("c"), "retired", "retired", 0, false);
        insertCatalog(db, "u1", QStringLiteral("d"), "plain", "plain", 0);
        insertEnablement(db, "u1", "on", true, older);
        insertEnablement(db, "u1", "off", false, older);
        insertEnablement(db, "u1", "retired", false, newer);
        SqlStatement::run(db, "INSERT INTO ModelConfigEntity (configID, userID, baseModelID, baseModelName, name, "
                              "isActive, updatedAt) VALUES ('c-old', 'u1', 'on', 'on', 'b', 1, 1), "
                              "('c-new', 'u1', 'gone', 'gone', 'a', 1, 2)");
    });
    // A second record for a model cannot exist.
    EXPECT_THROW(fixture.write([&](QSqlDatabase& db) { insertEnablement(db, "u1", "on", false, newer); }),
                 std::runtime_error);

    auto catalog = std::make_shared<CoreDataModelCatalogRepository>(*fixture.store);
    auto enablements = std::make_shared<CoreDataModelEnablementRepository>(*fixture.store);
    auto configs = std::make_shared<CoreDataModelConfigurationRepository>(*fixture.store);
    auto recents = std::make_shared<CoreDataModelSelectionPreferencesRepository>(*fixture.store);
    auto status = std::make_shared<CoreDataModelSyncStatusRepository>(*fixture.store);
    record(*recents, choice("retired"));

    const ModelSelectionSnapshot snapshot =
        ModelSelectionRepository(catalog, enablements, configs, recents, status).loadSnapshot(QStringLiteral("u1"));
    QList<ModelBaseAvailability> availability;
    for (const ResolvedBaseModel& entry : snapshot.baseModels)
        availability << entry.availability;
    EXPECT_EQ(availability, (QList<ModelBaseAvailability> {ModelBaseAvailability::available,
                                                            ModelBaseAvailability::disabledByUser,
                                                            ModelBaseAvailability::inactiveInCatalog,
                                                            ModelBaseAvailability::available}));
    ASSERT_EQ(snapshot.configurations.size(), 2);
    EXPECT_EQ(snapshot.configurations.at(0).id(), QStringLiteral("c-new")) << "newest first";
    EXPECT_EQ(snapshot.configurations.at(0).baseModelAvailability, ModelBaseAvailability::missingFromCatalog);
    EXPECT_EQ(snapshot.configurations.at(0).baseModel, std::nullopt);
    EXPECT_EQ(snapshot.configurations.at(1).baseModelAvailability, ModelBaseAvailability::available);
    ASSERT_EQ(snapshot.recentSelections.size(), 1);
    EXPECT_EQ(snapshot.recentSelections.at(0).baseModelAvailability, ModelBaseAvailability::inactiveInCatalog);
    EXPECT_TRUE(snapshot.syncStatus.isStale);

    // Should two records of one model ever come from a store, the newest (listed first) holds.
    for (const bool newestEnabled : {false, true}) {
        ModelEnable newest {QStringLiteral("e2"), QStringLiteral("u1"), QStringLiteral("on"), {}, {}, newestEnabled, {}, newer};
        ModelEnable oldest {QStringLiteral("e1"), QStringLiteral("u1"), QStringLiteral("on"), {}, {}, !newestEnabled, {}, older};
        const ModelSelectionSnapshot decided =
            ModelSelectionRepository(catalog, std::make_shared<FixedEnablements>(QList<ModelEnable> {newest, oldest}),
                                     configs, recents, status)
                .loadSnapshot(QStringLiteral("u1"));
        EXPECT_EQ(decided.baseModels.at(0).availability,
                  newestEnabled ? ModelBaseAvailability::available : ModelBaseAvailability::disabledByUser);
    }
}

TEST(ModelLocalStoresTest, UpgradingAStoreKeepsOnlyTheNewestEnablementOfEachModel)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Tarvo.sqlite"));
    {
        PersistenceController first(path, {StoreSchema::migrations().front()});
        const auto seeded = test::runTask(first.perform(WriteContext::modelSynchronization, [](QSqlDatabase& db, StoreChangeSet&) {
            insertEnablement(db, "u1", "m1", true, utc(1, 8));
            insertEnablement(db, "u1", "m1", false, utc(1, 9));
            insertEnablement(db, "u1", "m1", true, utc(1, 7));
            insertEnablement(db, "u2", "m1", true, utc(1, 7));
            insertEnablement(db, "u1", "m2", true, utc(1, 7));
            insertEnablement(db, "u1", "m2", false, utc(1, 7));
            return true;
        }));
        ASSERT_TRUE(seeded.succeeded());
    }
    PersistenceController upgraded(path);
    CoreDataModelEnablementRepository enablements(upgraded);
    QList<std::pair<QString, bool>> u1;
    for (const ModelEnable& enable : enablements.listEnablements(QStringLiteral("u1")))
        u1.append({enable.baseModelID, enable.isEnabled});
    EXPECT_EQ(u1, (QList<std::pair<QString, bool>> {{"m1", false}, {"m2", false}}));
    EXPECT_EQ(enablements.listEnablements(QStringLiteral("u2")).size(), 1);
}

} // namespace
