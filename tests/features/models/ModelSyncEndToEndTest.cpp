// The model synchronisation against the development service, signed in with its demo account.
#include "ModelTestSupport.h"

#include "features/models/data/CoreDataModelCatalogRepository.h"
#include "features/models/data/CoreDataModelConfigurationRepository.h"
#include "features/models/data/CoreDataModelEnablementRepository.h"
#include "features/models/data/CoreDataModelSelectionPreferencesRepository.h"
#include "features/models/data/CoreDataModelSyncStatusRepository.h"
#include "features/models/data/ModelSelectionRepository.h"
#include "features/models/data/ModelSynchronizationRepository.h"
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

} // namespace
