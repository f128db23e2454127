#include "backend/TokenStorage.h"

#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using velmor::Token;
using velmor::TokenStorage;
using velmor::platform::MemorySecretStore;
using velmor::platform::UserDefaults;

namespace {

const QString service = QStringLiteral("com.velmor.auth.session");
const QString account = QStringLiteral("current-user");
const QString legacyKey = QStringLiteral("app_token");

const Token keychainToken{QStringLiteral("access-k"), QStringLiteral("refresh-k"), QStringLiteral("bearer"), QStringLiteral("user-k")};
const Token legacyToken{QStringLiteral("access-l"), QStringLiteral("refresh-l"), QStringLiteral("bearer"), QStringLiteral("user-l")};
// Legacy bytes as an older client may have written them: other member order, spacing, an extra member.
const QByteArray legacyBytes(
    R"({ "user_id": "user-l", "token_type": "bearer", "refresh_token": "refresh-l", "access_token": "access-l", "scope": "all" })");

class TokenStorageTest : public ::testing::Test {
protected:
    TokenStorageTest()
        : defaults(dir.filePath(QStringLiteral("defaults.json")))
        , store(std::make_shared<MemorySecretStore>())
        , storage(store, defaults)
    {
    }

    std::optional<QByteArray> item() { return store->read(service, account); }

    QTemporaryDir dir;
    UserDefaults defaults;
    std::shared_ptr<MemorySecretStore> store;
    TokenStorage storage;
};

TEST_F(TokenStorageTest, UsesTheSessionItemAndLegacyKeyByDefault)
{
    EXPECT_EQ(storage.keychainService(), service);
    EXPECT_EQ(storage.keychainAccount(), account);
    EXPECT_EQ(storage.legacyDefaultsKey(), legacyKey);
}

TEST_F(TokenStorageTest, NothingStoredLoadsNothingAndChangesNothing)
{
    EXPECT_EQ(storage.loadSession(), std::nullopt);
    EXPECT_EQ(store->itemCount(), 0);
    EXPECT_EQ(store->writeCount(), 0);
    EXPECT_TRUE(defaults.storedKeys().isEmpty());
    storage.clearSession(); // nothing to clear: fine
    EXPECT_EQ(storage.loadSession(), std::nullopt);
}

TEST_F(TokenStorageTest, ALegacySessionMovesIntoTheSecretStoreUnchanged)
{
    defaults.setData(legacyKey, legacyBytes);
    EXPECT_EQ(storage.loadSession(), legacyToken);
    EXPECT_EQ(item(), legacyBytes);
    EXPECT_FALSE(defaults.contains(legacyKey));

    EXPECT_EQ(storage.loadSession(), legacyToken); // now from the item
    EXPECT_EQ(store->writeCount(), 1);
}

TEST_F(TokenStorageTest, ALegacySessionStaysInTheDefaultsWhenTheStoreCannotKeepIt)
{
    defaults.setData(legacyKey, legacyBytes);
    store->setWritesFail(true);
    EXPECT_EQ(storage.loadSession(), legacyToken);
    EXPECT_EQ(defaults.data(legacyKey), legacyBytes);

    // A store that keeps items for this run only must not become the session's only copy.
    store->setWritesFail(false);
    store->setPersistent(false);
    EXPECT_EQ(storage.loadSession(), legacyToken);
    EXPECT_EQ(defaults.data(legacyKey), legacyBytes);
}

TEST_F(TokenStorageTest, AnUnusableLegacyValueYieldsNothingAndStays)
{
    defaults.setData(legacyKey, QByteArray(R"({"access_token":"a"})"));
    EXPECT_EQ(storage.loadSession(), std::nullopt);
    EXPECT_TRUE(defaults.data(legacyKey).has_value());
    // A string under the key is not a data value.
    defaults.setString(legacyKey, QString::fromUtf8(legacyBytes));
    EXPECT_EQ(storage.loadSession(), std::nullopt);
    EXPECT_EQ(store->itemCount(), 0);
}

TEST_F(TokenStorageTest, AValidItemWinsOverALegacyValueWhichTheNextSaveOrClearRemoves)
{
    store->write(service, account, keychainToken.encode());
    defaults.setData(legacyKey, legacyBytes);
    EXPECT_EQ(storage.loadSession(), keychainToken);
    EXPECT_EQ(defaults.data(legacyKey), legacyBytes);

    storage.saveSession(keychainToken);
    EXPECT_FALSE(defaults.contains(legacyKey));

    defaults.setData(legacyKey, legacyBytes);
    storage.clearSession();
    EXPECT_FALSE(defaults.contains(legacyKey));
    EXPECT_EQ(item(), std::nullopt);
    EXPECT_EQ(storage.loadSession(), std::nullopt);
}

TEST_F(TokenStorageTest, AnItemThatDoesNotDecodeIsReplacedByTheLegacySessionButNeverDeletedOnLoad)
{
    const QByteArray withoutType(R"({"access_token":"a","refresh_token":"r","user_id":"u"})");
    store->write(service, account, withoutType);
    EXPECT_EQ(storage.loadSession(), std::nullopt);
    EXPECT_EQ(item(), withoutType);

    defaults.setData(legacyKey, legacyBytes);
    EXPECT_EQ(storage.loadSession(), legacyToken);
    EXPECT_EQ(item(), legacyBytes);
    EXPECT_FALSE(defaults.contains(legacyKey));
}

TEST_F(TokenStorageTest, SaveAddsOrReplacesTheOneItemAndDropsUnknownMembers)
{
    defaults.setData(legacyKey, legacyBytes);
    storage.saveSession(keychainToken);
    EXPECT_EQ(store->itemCount(), 1);
    EXPECT_FALSE(defaults.contains(legacyKey));
    EXPECT_EQ(storage.loadSession(), keychainToken);

    store->write(service, account, legacyBytes); // has an extra member
    const auto loaded = storage.loadSession();
    ASSERT_EQ(loaded, legacyToken);
    storage.saveSession(*loaded);
    EXPECT_EQ(store->itemCount(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(*item()).object(), legacyToken.toJson());
}

TEST_F(TokenStorageTest, AFailedSaveLeavesTheOldItemAndStillRemovesTheLegacyValue)
{
    storage.saveSession(keychainToken);
    defaults.setData(legacyKey, legacyBytes);
    store->setWritesFail(true);
    storage.saveSession(legacyToken);
    EXPECT_FALSE(defaults.contains(legacyKey));
    EXPECT_EQ(storage.loadSession(), keychainToken);
    EXPECT_FALSE(defaults.contains(legacyKey)); // never written to the defaults
}

} // namespace
