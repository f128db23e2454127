#include "features/models/presentation/ModelModuleCoordinator.h"

#include "ModelTestSupport.h"

#include <QJsonArray>
#include <QTest>

#include <gtest/gtest.h>

namespace velmor {
namespace {

using namespace modeltest;

// Signed in as "u1", a scratch store, and a service that answers every synchronisation with
// the same catalogue.
struct ModuleFixture : APIFixture, StoreFixture {
    ModuleFixture()
    {
        const QJsonArray models {
            catalogItem(QStringLiteral("low"), QStringLiteral("openai"), QJsonObject {{QStringLiteral("sortOrder"), 0}}),
            catalogItem(QStringLiteral("top"), QStringLiteral(" OpenAI "), QJsonObject {{QStringLiteral("sortOrder"), 1}}),
            catalogItem(QStringLiteral("far"), QStringLiteral("openai"), QJsonObject {{QStringLiteral("sortOrder"), 5}}),
            catalogItem(QStringLiteral("other"), QStringLiteral("anthropic"), QJsonObject {{QStringLiteral("sortOrder"), 1}}),
        };
        const QByteArray body = jsonText(syncBody(models));
        server.setHandler([body](const test::RecordedRequest&) { return test::ScriptedResponse::json(200, body); });
    }
    int syncRequests() const
    {
        int count = 0;
        for (const auto& request : server.requests())
            count += request.path() == QStringLiteral("/models/sync") ? 1 : 0;
        return count;
    }
};

TEST(ModelModuleCoordinator, SignedInAtStartSynchroniseOnceAndAnswerTheChat)
{
    ModuleFixture f;
    ModelModuleCoordinator module(f.sessionManager, *f.store, f.server.baseUrl());
    EXPECT_EQ(f.syncRequests(), 0); // nothing before the run loop turns
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.syncRequests() == 1; }, 5000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !module.runtime().synchronizationCoordinator().isSynchronizing(); }, 5000));
    EXPECT_FALSE(module.runtime().synchronizationCoordinator().lastErrorMessage().has_value());

    const auto chosen = test::runTask(module.defaultModel());
    ASSERT_TRUE(chosen.succeeded());
    ASSERT_TRUE(chosen.value->has_value());
    EXPECT_EQ((*chosen.value)->modelID, QStringLiteral("top"));

    const auto named = test::runTask(module.model(QStringLiteral(" low ")));
    ASSERT_TRUE(named.value->has_value());
    EXPECT_EQ((*named.value)->modelID, QStringLiteral("low"));
    const auto blank = test::runTask(module.model(QStringLiteral("   ")));
    EXPECT_FALSE(blank.value->has_value());

    // A fresh catalogue: neither lookup went back to the service.
    EXPECT_EQ(f.syncRequests(), 1);

    f.sessionManager.signOut();
    EXPECT_FALSE(module.runtime().synchronizationCoordinator().isSynchronizing());
    const auto none = test::runTask(module.defaultModel());
    EXPECT_FALSE(none.value->has_value());
}

} // namespace
} // namespace velmor
