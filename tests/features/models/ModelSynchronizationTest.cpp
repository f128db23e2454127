// Synchronising a user's model state: the request, the checks on the snapshot, and what the
// store holds afterwards.
#include "ModelTestSupport.h"

#include "backend/AuthError.h"
#include "features/models/data/CoreDataModelCatalogRepository.h"
#include "features/models/data/CoreDataModelConfigurationRepository.h"
#include "features/models/data/CoreDataModelEnablementRepository.h"
#include "features/models/data/CoreDataModelSelectionPreferencesRepository.h"
#include "features/models/data/CoreDataModelSyncStatusRepository.h"
#include "features/models/data/ModelSynchronizationRepository.h"
#include "features/models/domain/ModelSynchronizationError.h"
#include "features/models/domain/ModelUseCases.h"

#include <gtest/gtest.h>

#include <limits>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

struct SyncFixture : APIFixture, StoreFixture {
    QDateTime now = utc(2, 10);
    ModelSynchronizationRepository repository {std::make_shared<ModelSyncAPI>(client), *store, [this] { return now; }};

    test::TaskOutcome<ModelSyncSnapshot> synchronize(const QJsonObject& body, const QString& user = QStringLiteral("u1"))
    {
        server.enqueue(test::ScriptedResponse::json(200, jsonText(body)));
        return test::runTask(repository.synchronize(user));
    }

    QStringList modelIDs(const QString& user = QStringLiteral("u1"))
    {
        QStringList ids;
        for (const Model& model : CoreDataModelCatalogRepository(*store).listModels(user))
            ids << model.modelID;
        ids.sort();
        return ids;
    }
    QStringList enabledModelIDs(const QString& user = QStringLiteral("u1"))
    {
        QStringList ids;
        for (const ModelEnable& enable : CoreDataModelEnablementRepository(*store).listEnablements(user))
            ids << enable.baseModelID;
        ids.sort();
        return ids;
    }
    QStringList configIDs(const QString& user = QStringLiteral("u1"))
    {
        QStringList ids;
        for (const ModelConfig& config : CoreDataModelConfigurationRepository(*store).listConfigurations(user))
            ids << config.configID;
        ids.sort();
        return ids;
    }
    ModelSyncStatus status() { return CoreDataModelSyncStatusRepository(*store).loadSyncStatus(QStringLiteral("u1"), 21600); }
};

ModelSyncSnapshot snapshotWith(QList<QString> models, QList<QString> configs = {}, QList<QString> enabledModels = {})
{
    ModelSyncSnapshot snapshot;
    snapshot.syncVersion = QStringLiteral("v1");
    for (const QString& id : models) {
        Model model;
        model.modelID = id;
        snapshot.models.append(model);
    }
    for (const QString& id : configs) {
        ModelConfig config;
        config.configID = id;
        config.userID = QStringLiteral("u1");
        snapshot.configurations.append(config);
    }
    for (const QString& id : enabledModels) {
        ModelEnable enable;
        enable.baseModelID = id;
        snapshot.enablements.append(enable);
    }
    return snapshot;
}

TEST(ModelSynchronizationTest, ASnapshotIsCheckedBeforeAnythingIsWritten)
{
    ModelSyncSnapshot noVersion = snapshotWith({"m1"});
    noVersion.syncVersion.clear();
    ModelSyncSnapshot blankVersion = snapshotWith({"m1"});
    blankVersion.syncVersion = QStringLiteral("  ");
    ModelSyncSnapshot foreignConfig = snapshotWith({"m1"}, {"c1"});
    foreignConfig.configurations[0].userID = QStringLiteral("U1");
    ModelSyncSnapshot foreignEnable = snapshotWith({"m1"}, {}, {"m1"});
    foreignEnable.enablements[0].userID = QStringLiteral("u2");
    ModelSyncSnapshot ownEnable = snapshotWith({"m1"}, {}, {"m1"});
    ownEnable.enablements[0].userID = QStringLiteral("u1");

    const struct {
        const char* name;
        ModelSyncSnapshot snapshot;
        const char* reason; // empty: valid
    } cases[] = {
        {"no version", noVersion, "sync_version is missing."},
        {"blank version", blankVersion, ""},
        {"duplicate models", snapshotWith({"m1", "m2", "m1"}), "models contains duplicate identifiers."},
        {"blank model", snapshotWith({"m1", " \n"}), "models contains an empty identifier."},
        {"blank beats duplicate", snapshotWith({"m1", "m1", ""}), "models contains an empty identifier."},
        {"spaces make another ID", snapshotWith({"m1", " m1"}), ""},
        {"duplicate configurations", snapshotWith({"m1"}, {"c1", "c1"}), "configurations contains duplicate identifiers."},
        {"two records for one model", snapshotWith({"m1"}, {}, {"m1", "m1"}), "enablements contains duplicate identifiers."},
        {"configuration of another user", foreignConfig, "A configuration belongs to a different user."},
        {"enablement of another user", foreignEnable, "An enablement record belongs to a different user."},
        {"enablement of the user", ownEnable, ""},
        {"enablement without owner", snapshotWith({"m1"}, {}, {"m1"}), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            ModelSynchronizationRepository::validate(c.snapshot, QStringLiteral("u1"));
            EXPECT_STREQ(c.reason, "");
        } catch (const ModelSynchronizationError& error) {
            EXPECT_EQ(error.kind(), ModelSynchronizationError::Kind::invalidSnapshot);
            EXPECT_EQ(error.localizedDescription(),
                      QStringLiteral("The model synchronization snapshot is invalid: ") + QString::fromUtf8(c.reason));
        }
    }
}

TEST(ModelSynchronizationTest, CompleteListsReplaceTheUsersRowsAndPartialListsOnlyAdd)
{
    SyncFixture f;
    f.write([](QSqlDatabase& db) {
        SqlStatement::run(db, "INSERT INTO ModelCatalogEntity (userID, modelID, name, provider) "
                              "VALUES ('u2', 'm1', 'other user', 'x')");
        SqlStatement::run(db, "INSERT INTO ModelRecentSelectionEntity (localID, userID, combinationKey, baseModelID, "
                              "baseModelNameSnapshot, lastUsedAt) VALUES ('recent-1', 'u1', 'k', 'gone', 'gone', 1)");
    });

    const QJsonObject first = syncBody(
        {catalogItem("m1", "openai", jsonObject(R"({"sortOrder": 9999999999, "tips": {"en": "hi"}})")),
         catalogItem("m2"), catalogItem("m3")},
        {configRecord("c1", "u1", "m1", jsonObject(R"({"params": {"temperature": 0.7, "seed": 7}})")),
         configRecord("c2", "u1", "m2")},
        {enableRecord("e1", "m1", false, jsonObject(R"({"user_id": "u1"})")), enableRecord("e2", "m2", true),
         enableRecord("e9", "unknown", false)});
    const auto synced = f.synchronize(first);
    ASSERT_TRUE(synced.succeeded()) << localizedDescription(synced.error).toStdString();
    EXPECT_EQ(synced.value->models.size(), 3);
    EXPECT_EQ(f.modelIDs(), (QStringList {"m1", "m2", "m3"}));
    EXPECT_EQ(f.enabledModelIDs(), (QStringList {"m1", "m2"})) << "an enablement of a model the catalogue lacks";
    EXPECT_EQ(f.configIDs(), (QStringList {"c1", "c2"}));
    const QList<Model> stored = CoreDataModelCatalogRepository(*f.store).listModels(QStringLiteral("u1"));
    EXPECT_EQ(stored.at(0).sortOrder, 0) << "no sort order is stored as 0";
    EXPECT_EQ(stored.last().modelID, QStringLiteral("m1"));
    EXPECT_EQ(stored.last().sortOrder, 2147483647) << "clamped to the stored range";
    EXPECT_EQ(stored.last().tips, (QMap<QString, QString> {{"en", "hi"}}));
    const ModelConfig c1 = CoreDataModelConfigurationRepository(*f.store).listConfigurations(QStringLiteral("u1")).at(0);
    EXPECT_EQ(c1.params.temperature, 0.7f);
    EXPECT_TRUE(c1.params.additionalFields && c1.params.additionalFields->count(QStringLiteral("seed")));

    const ModelSyncStatus status = f.status();
    EXPECT_EQ(status.revision, QStringLiteral("2025-03-01T08:30:00.250Z"));
    EXPECT_EQ(status.serverTimeAtLastSync, utc(1, 8, 30, 0, 250));
    EXPECT_EQ(status.lastSuccessfulSyncAt, f.now);
    EXPECT_EQ(status.lastAttemptAt, f.now);

    // Partial lists: nothing goes, a new row comes.
    QJsonObject partial = syncBody({catalogItem("m4")}, {}, {enableRecord("e4", "m4", false)}, false, QStringLiteral("v2"));
    ASSERT_TRUE(f.synchronize(partial).succeeded());
    EXPECT_EQ(f.modelIDs(), (QStringList {"m1", "m2", "m3", "m4"}));
    EXPECT_EQ(f.configIDs(), (QStringList {"c1", "c2"}));
    EXPECT_EQ(f.enabledModelIDs(), (QStringList {"m1", "m2", "m4"}));
    EXPECT_EQ(f.status().serverTimeAtLastSync, std::nullopt) << "a version that is no time clears the server time";

    // A complete catalogue without m2 takes m2's enablement with it; complete empty lists clear.
    ASSERT_TRUE(f.synchronize(syncBody({catalogItem("m1"), catalogItem("m4")}, {}, {enableRecord("e1", "m1", true)}))
                    .succeeded());
    EXPECT_EQ(f.modelIDs(), (QStringList {"m1", "m4"}));
    EXPECT_EQ(f.enabledModelIDs(), (QStringList {"m1"}));
    EXPECT_TRUE(f.configIDs().isEmpty());
    ASSERT_TRUE(f.synchronize(syncBody({}, {}, {})).succeeded());
    EXPECT_TRUE(f.modelIDs().isEmpty());
    EXPECT_TRUE(f.enabledModelIDs().isEmpty());

    EXPECT_EQ(f.modelIDs(QStringLiteral("u2")), QStringList {"m1"}) << "another user's rows stay";
    EXPECT_EQ(CoreDataModelSelectionPreferencesRepository(*f.store).listRecentSelections(QStringLiteral("u1")).size(), 1);
}

TEST(ModelSynchronizationTest, TheRequestIsAPlainAuthorisedGet)
{
    SyncFixture f;
    ASSERT_TRUE(f.synchronize(syncBody({catalogItem("m1")}), QStringLiteral("  u1\n")).succeeded());
    ASSERT_EQ(f.server.requests().size(), 1);
    const test::RecordedRequest& request = f.server.requests().at(0);
    EXPECT_EQ(request.method, QByteArray("GET"));
    EXPECT_EQ(request.target, QByteArray("/models/sync"));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer access-1"));
    EXPECT_TRUE(request.body.isEmpty());
    EXPECT_FALSE(request.hasHeader("If-None-Match") || request.hasHeader("If-Modified-Since"));
    EXPECT_EQ(f.modelIDs(), QStringList {"m1"}) << "the trimmed user ID";
}

TEST(ModelSynchronizationTest, AFailedSynchronisationLeavesTheRowsAndRecordsOnlyTheAttempt)
{
    SyncFixture f;
    ASSERT_TRUE(f.synchronize(syncBody({catalogItem("m1")})).succeeded());
    const ModelSyncStatus before = f.status();
    f.now = f.now.addSecs(3600);

    QJsonObject undecodable = syncBody({catalogItem("m2")});
    undecodable.insert(QStringLiteral("models_complete"), 1);
    QJsonObject duplicate = syncBody({catalogItem("m2"), catalogItem("m2")});
    const struct {
        const char* name;
        test::ScriptedResponse response;
        std::function<bool(const std::exception_ptr&)> expected;
    } cases[] = {
        {"not modified", test::ScriptedResponse::json(304, {}),
         [](const std::exception_ptr& e) { return test::TaskOutcome<int> {{}, e}.errorAs<AuthError>().has_value(); }},
        {"server error", test::ScriptedResponse::json(500, R"({"detail": "down"})"),
         [](const std::exception_ptr& e) { return test::TaskOutcome<int> {{}, e}.errorAs<AuthError>().has_value(); }},
        {"undecodable body", test::ScriptedResponse::json(200, jsonText(undecodable)),
         [](const std::exception_ptr& e) {
             const auto error = test::TaskOutcome<int> {{}, e}.errorAs<AuthError>();
             return error && error->kind() == AuthError::Kind::unknown;
         }},
        {"duplicate models", test::ScriptedResponse::json(200, jsonText(duplicate)),
         [](const std::exception_ptr& e) { return test::TaskOutcome<int> {{}, e}.errorAs<ModelSynchronizationError>().has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.server.enqueue(c.response);
        const auto outcome = test::runTask(f.repository.synchronize(QStringLiteral("u1")));
        ASSERT_FALSE(outcome.succeeded());
        EXPECT_TRUE(c.expected(outcome.error)) << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(f.modelIDs(), QStringList {"m1"});
        EXPECT_TRUE(f.configIDs().isEmpty());
        const ModelSyncStatus after = f.status();
        EXPECT_EQ(after.lastAttemptAt, f.now);
        EXPECT_EQ(after.lastSuccessfulSyncAt, before.lastSuccessfulSyncAt);
        EXPECT_EQ(after.revision, before.revision);
    }

    const auto blank = test::runTask(f.repository.synchronize(QStringLiteral(" \t")));
    ASSERT_TRUE(blank.errorAs<ModelSynchronizationError>());
    EXPECT_EQ(blank.errorAs<ModelSynchronizationError>()->localizedDescription(),
              QStringLiteral("The current user ID is unavailable."));
    EXPECT_EQ(f.server.requests().size(), 1 + 4);

    // JSON has no spelling for an infinite parameter: the apply fails whole.
    ModelSyncSnapshot unstorable = snapshotWith({"m2"}, {"c1"});
    unstorable.configurations[0].params.temperature = std::numeric_limits<float>::infinity();
    const auto failed = runVoidTask(f.repository.apply(unstorable, QStringLiteral("u1")));
    ASSERT_TRUE(failed.errorAs<ModelSynchronizationError>());
    EXPECT_EQ(failed.errorAs<ModelSynchronizationError>()->kind(), ModelSynchronizationError::Kind::serializationFailed);
    EXPECT_EQ(f.modelIDs(), QStringList {"m1"});
}

} // namespace

TEST(ModelSynchronizationTest, ARunningSynchronisationKeepsItsRepositoryWhenTheOwnerGoesAway)
{
    // Signing out rebuilds the model module while a synchronisation may still be waiting for
    // the store or the service; it must finish on the objects it started with.
    struct Fixture : APIFixture, StoreFixture {} f;
    auto repository = std::make_shared<ModelSynchronizationRepository>(std::make_shared<ModelSyncAPI>(f.client), *f.store);
    SynchronizeModelsUseCase useCase{repository};
    f.server.enqueue(test::ScriptedResponse::json(200, jsonText(syncBody({catalogItem("m1")}, {}, {}))));

    QCoro::Task<ModelSyncSnapshot> running = useCase.execute(QStringLiteral("u1"));
    useCase.repository.reset();
    repository.reset();

    const auto synced = test::runTask(std::move(running));
    ASSERT_TRUE(synced.succeeded()) << localizedDescription(synced.error).toStdString();
    EXPECT_EQ(synced.value->models.size(), 1);
}
