// The model synchronisation against the development service, signed in with its demo account.
#include "ModelTestSupport.h"

#include "features/models/data/CoreDataModelCatalogRepository.h"
#include "features/models/data/CoreDataModelConfigurationRepository.h"
#include "features/models/data/CoreDataModelEnablementRepository.h"
#include "features/models/data/CoreDataModelSelectionPreferencesRepository.h"
#include "features/models/data/CoreDataModelSyncStatusRepository.h"
#include "features/models/data/ModelManagementRepository.h"
#include "features/models/data/ModelSelectionRepository.h"
#include "features/models/data/ModelSynchronizationRepository.h"
#include "features/models/domain/ModelUseCases.h"
#include "support/DevService.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

// A client of the development service: session manager, API client, and a sign-in.
struct SignedInClient {
    QTemporaryDir folder;
    platform::UserDefaults defaults {folder.filePath(QStringLiteral("defaults.json"))};
    std::shared_ptr<UserStorage> users = std::make_shared<UserStorage>(defaults);
    SessionManager sessionManager {
        std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults), users};
    std::shared_ptr<APIAsyncClient> client;

    explicit SignedInClient(const test::DevService& service)
        : client(std::make_shared<APIAsyncClient>(service.baseUrl(), &sessionManager))
    {
        const QJsonObject credentials {{QStringLiteral("username_or_email"), service.email()},
                                       {QStringLiteral("password"), service.password()}};
        const auto answer = test::runTask(client->sendRequest(
            QStringLiteral("/auth/login"), QStringLiteral("POST"),
            HeaderMap {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}, jsonText(credentials)));
        if (!answer.succeeded() || answer.value->response.statusCode != 200)
            throw std::runtime_error("demo sign-in failed");
        const QJsonObject session = QJsonDocument::fromJson(answer.value->body).object();
        sessionManager.saveSession({session.value(QStringLiteral("access_token")).toString(),
                                    session.value(QStringLiteral("refresh_token")).toString(),
                                    session.value(QStringLiteral("token_type")).toString(),
                                    session.value(QStringLiteral("user_id")).toString()});
    }

    QString userID() const { return users->userID().value_or(QString()); }
};

const ResolvedBaseModel* findModel(const ModelSelectionSnapshot& snapshot, const QString& name)
{
    const auto found = std::find_if(snapshot.baseModels.begin(), snapshot.baseModels.end(),
                                    [&](const ResolvedBaseModel& entry) { return entry.model.name == name; });
    return found == snapshot.baseModels.end() ? nullptr : &*found;
}

TEST(ModelSyncEndToEndTest, TheDemoAccountsCatalogueLandsInTheStoreAndResolves)
{
    test::DevService service;
    SignedInClient signedIn(service);
    ASSERT_TRUE(signedIn.sessionManager.isLoggedIn());
    const QString user = signedIn.userID();
    ASSERT_FALSE(user.isEmpty());

    StoreFixture fixture;
    ModelSynchronizationRepository repository(std::make_shared<ModelSyncAPI>(signedIn.client), *fixture.store);
    const auto synced = test::runTask(repository.synchronize(user));
    ASSERT_TRUE(synced.succeeded()) << localizedDescription(synced.error).toStdString();
    EXPECT_TRUE(synced.value->serverTime);

    auto catalog = std::make_shared<CoreDataModelCatalogRepository>(*fixture.store);
    auto configs = std::make_shared<CoreDataModelConfigurationRepository>(*fixture.store);
    const ModelSelectionSnapshot snapshot =
        ModelSelectionRepository(catalog, std::make_shared<CoreDataModelEnablementRepository>(*fixture.store), configs,
                                 std::make_shared<CoreDataModelSelectionPreferencesRepository>(*fixture.store),
                                 std::make_shared<CoreDataModelSyncStatusRepository>(*fixture.store))
            .loadSnapshot(user);

    EXPECT_EQ(snapshot.baseModels.size(), synced.value->models.size());
    EXPECT_GE(snapshot.baseModels.size(), 5);
    EXPECT_FALSE(snapshot.syncStatus.isStale);
    QSet<QString> providers;
    for (const ResolvedBaseModel& entry : snapshot.baseModels)
        providers.insert(entry.model.providerDisplayName());
    EXPECT_GE(providers.size(), 4);

    const ResolvedBaseModel* fallback = findModel(snapshot, Model::builtInFallback().name);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->model.modelID, Model::builtInFallback().modelID);
    EXPECT_EQ(fallback->availability, ModelBaseAvailability::available);
    EXPECT_TRUE(std::any_of(snapshot.baseModels.begin(), snapshot.baseModels.end(), [](const auto& entry) {
        return entry.availability == ModelBaseAvailability::inactiveInCatalog;
    }));
    EXPECT_TRUE(std::any_of(snapshot.baseModels.begin(), snapshot.baseModels.end(), [](const auto& entry) {
        return entry.availability == ModelBaseAvailability::disabledByUser;
    }));

    const QList<ResolvedModelConfiguration> selectable = snapshot.selectableConfigurations();
    ASSERT_FALSE(selectable.isEmpty());
    const auto selection = selectable.at(0).executionSelection();
    ASSERT_TRUE(selection);
    EXPECT_TRUE(selection->reasoningEffort) << "the seeded configuration asks for an effort its model offers";
    ASSERT_TRUE(selection->resolvedParameters);
    EXPECT_TRUE(selection->resolvedParameters->additionalFields) << "the service's own parameter keys survive";

    // A second run changes nothing but the bookkeeping.
    ASSERT_TRUE(test::runTask(repository.synchronize(user)).succeeded());
    EXPECT_EQ(catalog->listModels(user).size(), snapshot.baseModels.size());
    EXPECT_EQ(configs->listConfigurations(user).size(), snapshot.configurations.size());
}

// The model module's stores and repositories over one store, as the application wires them.
struct ModelStack {
    StoreFixture fixture;
    std::shared_ptr<CoreDataModelCatalogRepository> catalog = std::make_shared<CoreDataModelCatalogRepository>(*fixture.store);
    std::shared_ptr<CoreDataModelEnablementRepository> enablements =
        std::make_shared<CoreDataModelEnablementRepository>(*fixture.store);
    std::shared_ptr<CoreDataModelConfigurationRepository> configs =
        std::make_shared<CoreDataModelConfigurationRepository>(*fixture.store);
    std::shared_ptr<CoreDataModelSelectionPreferencesRepository> recents =
        std::make_shared<CoreDataModelSelectionPreferencesRepository>(*fixture.store);
    std::shared_ptr<ModelSynchronizationRepository> synchronization;
    ModelUseCases useCases;
    ModelManagementUseCases management;

    explicit ModelStack(const std::shared_ptr<APIAsyncClient>& client)
        : synchronization(std::make_shared<ModelSynchronizationRepository>(std::make_shared<ModelSyncAPI>(client), *fixture.store))
    {
        auto selection = std::make_shared<ModelSelectionRepository>(
            catalog, enablements, configs, recents, std::make_shared<CoreDataModelSyncStatusRepository>(*fixture.store));
        useCases = ModelUseCases::make(catalog, enablements, configs, recents, selection, synchronization);
        management = ModelManagementUseCases::make(std::make_shared<ModelManagementRepository>(
            std::make_shared<ModelManagementAPI>(client), catalog, enablements, configs, synchronization));
    }
};

TEST(ModelSyncEndToEndTest, ChangesMadeOnTheServiceComeBackThroughTheSynchronisation)
{
    test::DevService service;
    SignedInClient signedIn(service);
    const QString user = signedIn.userID();
    ModelStack stack(signedIn.client);
    ASSERT_TRUE(test::runTask(stack.useCases.synchronization.synchronize.execute(user)).succeeded());

    ModelSelectionSnapshot snapshot = stack.useCases.selection.snapshot.execute(user);
    const auto disabled = std::find_if(snapshot.baseModels.begin(), snapshot.baseModels.end(), [](const auto& entry) {
        return entry.availability == ModelBaseAvailability::disabledByUser;
    });
    ASSERT_NE(disabled, snapshot.baseModels.end());
    const QString disabledID = disabled->model.modelID;
    const QString fallbackID = Model::builtInFallback().modelID;

    // Switch the disabled model on (its record changes) and switch one without a record off.
    const Model* noRecord = nullptr;
    const QList<ModelEnable> records = stack.useCases.enablement.list.execute(user);
    for (const ResolvedBaseModel& entry : snapshot.baseModels) {
        const bool hasRecord = std::any_of(records.begin(), records.end(),
                                           [&](const ModelEnable& e) { return e.baseModelID == entry.model.modelID; });
        if (!hasRecord && entry.availability == ModelBaseAvailability::available) {
            noRecord = &entry.model;
            break;
        }
    }
    ASSERT_TRUE(noRecord);
    const QString noRecordID = noRecord->modelID;
    ASSERT_TRUE(runVoidTask(stack.management.setBaseModelEnabled.execute(user, disabledID, true)).succeeded());
    ASSERT_TRUE(runVoidTask(stack.management.setBaseModelEnabled.execute(user, noRecordID, false)).succeeded());

    // A configuration made, switched off, and deleted.
    ModelConfigCreateRequest create;
    create.base_model_id = fallbackID;
    create.name = QStringLiteral("Brief answers");
    create.params.verbosity = QStringLiteral("low");
    create.params.temperature = 0.3f;
    create.params.additionalFields = AnyCodable::Object {{QStringLiteral("seed"), AnyCodable(11)}};
    ASSERT_TRUE(runVoidTask(stack.management.createConfiguration.execute(user, create)).succeeded());

    snapshot = stack.useCases.selection.snapshot.execute(user);
    const auto availabilityOf = [&](const QString& id) {
        for (const ResolvedBaseModel& entry : snapshot.baseModels)
            if (entry.model.modelID == id)
                return entry.availability;
        return ModelBaseAvailability::missingFromCatalog;
    };
    EXPECT_EQ(availabilityOf(disabledID), ModelBaseAvailability::available);
    EXPECT_EQ(availabilityOf(noRecordID), ModelBaseAvailability::disabledByUser);
    const auto made = std::find_if(snapshot.configurations.begin(), snapshot.configurations.end(), [](const auto& entry) {
        return entry.configuration.name == QStringLiteral("Brief answers");
    });
    ASSERT_NE(made, snapshot.configurations.end());
    EXPECT_EQ(made->configuration.params.temperature, 0.3f);
    ASSERT_TRUE(made->configuration.params.additionalFields);
    EXPECT_EQ(made->configuration.params.additionalFields->at(QStringLiteral("seed")), AnyCodable(11));
    ASSERT_TRUE(made->executionSelection());
    const QString madeID = made->configuration.configID;

    ModelConfigUpdateRequest off;
    off.is_active = false;
    ASSERT_TRUE(runVoidTask(stack.management.updateConfiguration.execute(user, madeID, off)).succeeded());
    snapshot = stack.useCases.selection.snapshot.execute(user);
    const QList<ResolvedModelConfiguration> selectable = snapshot.selectableConfigurations();
    EXPECT_TRUE(std::none_of(selectable.begin(), selectable.end(), [&](const auto& entry) { return entry.id() == madeID; }));
    ASSERT_TRUE(runVoidTask(stack.management.deleteConfiguration.execute(user, madeID)).succeeded());
    for (const ModelConfig& config : stack.useCases.configurations.list.execute(user))
        EXPECT_NE(config.configID, madeID);
}

} // namespace
