// Changing a user's model set: the checks against the local store, the request each change
// sends, and the synchronisation that follows an accepted change.
#include "ModelTestSupport.h"

#include "backend/AuthError.h"
#include "backend/JSONDecoding.h"
#include "features/models/data/CoreDataModelCatalogRepository.h"
#include "features/models/data/CoreDataModelConfigurationRepository.h"
#include "features/models/data/CoreDataModelEnablementRepository.h"
#include "features/models/data/ModelManagementRepository.h"
#include "features/models/data/ModelSynchronizationRepository.h"
#include "features/models/domain/ModelManagementError.h"
#include "features/models/domain/ModelUseCases.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

struct ManagementFixture : StoreFixture, APIFixture {
    test::ScriptedResponse changeReply = test::ScriptedResponse::json(200, "{}");
    ModelManagementRepository repository {
        std::make_shared<ModelManagementAPI>(client), std::make_shared<CoreDataModelCatalogRepository>(*store),
        std::make_shared<CoreDataModelEnablementRepository>(*store),
        std::make_shared<CoreDataModelConfigurationRepository>(*store),
        std::make_shared<ModelSynchronizationRepository>(std::make_shared<ModelSyncAPI>(client), *store)};

    ManagementFixture()
    {
        // m1 active with a record that has no ID of its own, m2 inactive, m3 active with a record.
        write([](QSqlDatabase& db) {
            SqlStatement::run(db, "INSERT INTO ModelCatalogEntity (userID, modelID, name, provider, isActive) VALUES "
                                  "('u1', 'm1', 'one', 'openai', 1), ('u1', 'm2', 'two', 'openai', 0), "
                                  "('u1', 'm3', 'three', 'openai', 1), ('u2', 'm4', 'other', 'openai', 1)");
            SqlStatement::run(db, "INSERT INTO ModelEnablementEntity (userID, baseModelID, enableID, isEnabled, updatedAt) "
                                  "VALUES ('u1', 'm1', NULL, 0, 1), ('u1', 'm3', 'e/3', 1, 2)");
            SqlStatement::run(db, "INSERT INTO ModelConfigEntity (userID, configID, baseModelID, baseModelName, name, "
                                  "isActive) VALUES ('u1', 'c1', 'm2', 'two', 'on retired', 0), "
                                  "('u1', 'a/b', 'm1', 'one', 'slashed', 1)");
        });
        // The refresh adds and updates only, so the seeded rows stay for the next case.
        const QByteArray sync = jsonText(syncBody({catalogItem("m1"), catalogItem("m3")}, {}, {}, false));
        server.setHandler([this, sync](const test::RecordedRequest& request) {
            return request.path() == QStringLiteral("/models/sync") ? test::ScriptedResponse::json(200, sync)
                                                                     : changeReply;
        });
    }

    // The requests since the last call, as "METHOD target body".
    QStringList take()
    {
        QStringList lines;
        for (qsizetype i = m_seen; i < server.requests().size(); ++i) {
            const test::RecordedRequest& r = server.requests().at(i);
            QString line = QString::fromUtf8(r.method + ' ' + r.target);
            if (!r.body.isEmpty())
                line += QLatin1Char(' ') + QString::fromUtf8(jsonText(QJsonDocument::fromJson(r.body).object()));
            lines << line;
        }
        m_seen = server.requests().size();
        return lines;
    }

private:
    qsizetype m_seen = 0;
};

std::exception_ptr failureOf(test::TaskOutcome<bool> outcome)
{
    return outcome.error;
}

template <typename E>
std::optional<E> errorAs(const std::exception_ptr& error)
{
    return test::TaskOutcome<bool> {{}, error}.errorAs<E>();
}

TEST(ModelManagementTest, SwitchingAModelSendsOnlyWhatChangesThenSynchronises)
{
    ManagementFixture f;
    const QString sync = QStringLiteral("GET /models/sync");
    const struct {
        const char* name;
        const char* model;
        bool enabled;
        QStringList requests;
    } cases[] = {
        {"a record without its own ID is replaced", " m1 ", true,
         {R"(POST /models/enables {"base_model_id":"m1","is_enabled":true})", sync}},
        {"a record with an ID is changed in place", "m3", false,
         {R"(PUT /models/enables/e%2F3 {"is_enabled":false})", sync}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runVoidTask(f.repository.setModelEnabled(QStringLiteral(" u1 "), c.model, c.enabled));
        ASSERT_TRUE(outcome.succeeded()) << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(f.take(), c.requests);
    }

    // Already in that state, or without a record and switched on: nothing is sent.
    f.write([](QSqlDatabase& db) { SqlStatement::run(db, "DELETE FROM ModelEnablementEntity WHERE baseModelID = 'm1'"); });
    ASSERT_TRUE(runVoidTask(f.repository.setModelEnabled("u1", "m1", true)).succeeded());
    ASSERT_TRUE(runVoidTask(f.repository.setModelEnabled("u1", "m3", true)).succeeded());
    EXPECT_EQ(f.take(), QStringList {});
    ASSERT_TRUE(runVoidTask(f.repository.setModelEnabled("u1", "m1", false)).succeeded());
    EXPECT_EQ(f.take(), (QStringList {R"(POST /models/enables {"base_model_id":"m1","is_enabled":false})", sync}));
}

TEST(ModelManagementTest, ChangesThatCannotHoldAreRefusedBeforeAnythingIsSent)
{
    ManagementFixture f;
    ModelConfigUpdateRequest activate;
    activate.is_active = true;
    ModelConfigUpdateRequest renameToRetired;
    renameToRetired.base_model_id = QStringLiteral(" m2 ");
    ModelConfigUpdateRequest activateOnRetired = renameToRetired;
    activateOnRetired.is_active = true;
    ModelConfigCreateRequest onOtherUsersModel;
    onOtherUsersModel.name = QStringLiteral("x");
    onOtherUsersModel.base_model_id = QStringLiteral("m4");
    ModelConfigCreateRequest infinite;
    infinite.name = QStringLiteral("x");
    infinite.params.temperature = std::numeric_limits<float>::infinity();

    using Kind = ModelManagementError::Kind;
    const struct {
        const char* name;
        std::function<QCoro::Task<>()> change;
        std::optional<Kind> kind; // none: another error
        const char* identifier;
    } cases[] = {
        {"blank user", [&] { return f.repository.setModelEnabled(" \n", "m1", false); }, Kind::invalidUserID, ""},
        {"model missing from the catalogue, switched off",
         [&] { return f.repository.setModelEnabled("u1", "m9", false); }, Kind::unavailableModel, "m9"},
        {"inactive model, switched off", [&] { return f.repository.setModelEnabled("u1", " m2", false); },
         Kind::unavailableModel, "m2"},
        {"another user's model", [&] { return f.repository.createConfiguration("u1", onOtherUsersModel); },
         Kind::unavailableModel, "m4"},
        {"configuration the store lacks", [&] { return f.repository.updateConfiguration("u1", " c9 ", activate); },
         Kind::unavailableConfiguration, "c9"},
        {"activating on a retired model", [&] { return f.repository.updateConfiguration("u1", "c1", activate); },
         Kind::cannotActivateUnavailableConfiguration, "c1"},
        {"activating while naming the retired model",
         [&] { return f.repository.updateConfiguration("u1", "a/b", activateOnRetired); },
         Kind::cannotActivateUnavailableConfiguration, "a/b"},
        {"moving to the retired model", [&] { return f.repository.updateConfiguration("u1", "a/b", renameToRetired); },
         Kind::unavailableModel, "m2"},
        {"parameters JSON cannot spell", [&] { return f.repository.createConfiguration("u1", infinite); },
         std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::exception_ptr error = failureOf(runVoidTask(c.change()));
        ASSERT_TRUE(error);
        if (c.kind) {
            const auto refused = errorAs<ModelManagementError>(error);
            ASSERT_TRUE(refused) << localizedDescription(error).toStdString();
            EXPECT_EQ(refused->kind(), *c.kind);
            EXPECT_EQ(refused->identifier(), QString::fromUtf8(c.identifier));
        } else {
            EXPECT_EQ(errorAs<AuthError>(error), AuthError::encodingFailed());
        }
        EXPECT_EQ(f.take(), QStringList {});
    }
    EXPECT_EQ(ModelManagementError::invalidUserID().localizedDescription(), QStringLiteral("The current user is unavailable."));
}

TEST(ModelManagementTest, ConfigurationChangesReachTheServiceAsSent)
{
    ManagementFixture f;
    const QString sync = QStringLiteral("GET /models/sync");
    ModelConfigUpdateRequest deactivate;
    deactivate.is_active = false;
    ModelConfigCreateRequest blankBase;
    blankBase.name = QStringLiteral("Terse");
    blankBase.base_model_id = QStringLiteral("  ");
    blankBase.params.temperature = 0.7f;

    const struct {
        const char* name;
        std::function<QCoro::Task<>()> change;
        QStringList requests;
    } cases[] = {
        {"switching off a configuration of a retired model",
         [&] { return f.repository.updateConfiguration("u1", "c1", deactivate); },
         {R"(PUT /models/configs/c1 {"is_active":false})", sync}},
        {"an ID with a slash stays one segment",
         [&] { return f.repository.updateConfiguration("u1", "a/b", deactivate); },
         {R"(PUT /models/configs/a%2Fb {"is_active":false})", sync}},
        {"a blank base model goes unchecked and unchanged",
         [&] { return f.repository.createConfiguration("u1", blankBase); },
         {R"(POST /models/configs {"base_model_id":"  ","is_active":true,"name":"Terse","params":{"temperature":0.7}})", sync}},
        {"deleting what the store does not hold", [&] { return f.repository.deleteConfiguration("u1", " c9 "); },
         {"DELETE /models/configs/c9", sync}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto outcome = runVoidTask(c.change());
        ASSERT_TRUE(outcome.succeeded()) << localizedDescription(outcome.error).toStdString();
        EXPECT_EQ(f.take(), c.requests);
    }
    EXPECT_EQ(f.server.requests().at(0).header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(f.server.requests().at(0).header("Authorization"), QByteArray("Bearer access-1"));

    // An ID that would leave its segment is refused before sending.
    const auto dots = failureOf(runVoidTask(f.repository.deleteConfiguration("u1", "..")));
    EXPECT_TRUE(errorAs<AuthError>(dots));
    EXPECT_EQ(f.take(), QStringList {});
}

TEST(ModelManagementTest, AnAcceptedChangeSucceedsWhateverItsReplySaysAndARefusedOneDoesNotSynchronise)
{
    ManagementFixture f;
    ModelConfigUpdateRequest deactivate;
    deactivate.is_active = false;
    const struct {
        const char* name;
        test::ScriptedResponse reply;
        bool succeeds;
    } cases[] = {
        {"a record that does not read", test::ScriptedResponse::json(200, R"({"config_id": 5})"), true},
        {"no JSON at all", test::ScriptedResponse::text(201, "created"), true},
        {"refused", test::ScriptedResponse::json(409, R"({"detail": "conflict"})"), false},
        {"not found", test::ScriptedResponse::json(404, R"({"detail": "gone"})"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.changeReply = c.reply;
        const auto outcome = runVoidTask(f.repository.updateConfiguration("u1", "c1", deactivate));
        EXPECT_EQ(outcome.succeeded(), c.succeeds);
        if (!c.succeeds)
            EXPECT_TRUE(errorAs<AuthError>(outcome.error));
        EXPECT_EQ(f.take().size(), c.succeeds ? 2 : 1) << "the synchronisation follows only an accepted change";
    }
    // A DELETE's reply is never read.
    f.changeReply = test::ScriptedResponse::text(200, "<html>deleted</html>", "text/html");
    EXPECT_TRUE(runVoidTask(f.repository.deleteConfiguration("u1", "c1")).succeeded());

    // The API itself reports the unreadable reply.
    f.changeReply = test::ScriptedResponse::json(200, R"({"config_id": 5})");
    const auto direct = test::runTask(ModelManagementAPI(f.client).updateConfiguration("c1", deactivate));
    EXPECT_TRUE(direct.errorAs<DecodingError>());
}

TEST(ModelManagementTest, TheUseCasesForwardUnchanged)
{
    ManagementFixture f;
    auto repository = std::shared_ptr<ModelManagementRepository>(&f.repository, [](auto*) {});
    const ModelManagementUseCases management = ModelManagementUseCases::make(repository);
    const auto refused = runVoidTask(management.setBaseModelEnabled.execute(" ", "m1", false));
    EXPECT_EQ(errorAs<ModelManagementError>(refused.error), ModelManagementError::invalidUserID());
    ASSERT_TRUE(runVoidTask(management.deleteConfiguration.execute("u1", "c1")).succeeded());
    EXPECT_EQ(f.take(), (QStringList {"DELETE /models/configs/c1", "GET /models/sync"}));

    Model model;
    model.modelID = QStringLiteral("m1");
    model.name = QStringLiteral("one");
    const MakeModelExecutionSelectionUseCase make;
    const auto plain = make.execute(model, QStringLiteral("high"), QStringLiteral("  "));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->reasoningEffort, std::nullopt) << "the model has no effort options";
    EXPECT_EQ(plain->verbosity, std::nullopt);
    EXPECT_EQ(plain->configurationID, std::nullopt);
    EXPECT_EQ(plain->resolvedParameters, std::nullopt);
    model.verbosity = QStringList {QStringLiteral("low")};
    EXPECT_EQ(make.execute(model, std::nullopt, QStringLiteral(" Low "))->verbosity, QStringLiteral("Low"));
}

} // namespace
