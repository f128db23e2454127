#pragma once

#include "backend/APIAsyncClient.h"
#include "backend/SessionManager.h"
#include "backend/TokenStorage.h"
#include "backend/UserStorage.h"
#include "platform/MemorySecretStore.h"
#include "platform/UserDefaults.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreCoding.h"
#include "support/LoopbackServer.h"
#include "support/TaskOutcome.h"

#include <QDateTime>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace velmor::modeltest {

namespace detail {
inline QCoro::Task<bool> completed(QCoro::Task<> task)
{
    co_await task;
    co_return true;
}
} // namespace detail

// runTask for a task without a value.
inline test::TaskOutcome<bool> runVoidTask(QCoro::Task<> task, int timeoutMs = 15'000)
{
    return test::runTask(detail::completed(std::move(task)), timeoutMs);
}

// JSON test data; malformed text fails loudly.
inline QJsonObject jsonObject(const char* text)
{
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray(text), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw std::runtime_error(std::string("bad test JSON: ") + text);
    return document.object();
}

inline QByteArray jsonText(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

inline QDateTime utc(int day, int hour, int minute = 0, int second = 0, int millisecond = 0)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, minute, second, millisecond), QTimeZone::utc());
}

// A catalogue item with the required keys and whatever `extra` adds or replaces.
inline QJsonObject catalogItem(const QString& id, const QString& provider = QStringLiteral("openai"),
                               const QJsonObject& extra = {})
{
    QJsonObject item {
        {QStringLiteral("model_id"), id},
        {QStringLiteral("name"), QStringLiteral("name-") + id},
        {QStringLiteral("provider"), provider},
        {QStringLiteral("usage_policy"), QJsonObject {{QStringLiteral("type"), QStringLiteral("free")}}},
        {QStringLiteral("is_active"), true},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        item.insert(it.key(), it.value());
    return item;
}

inline QJsonObject configRecord(const QString& id, const QString& userID, const QString& baseModelID,
                                const QJsonObject& extra = {})
{
    QJsonObject record {
        {QStringLiteral("config_id"), id},
        {QStringLiteral("user_id"), userID},
        {QStringLiteral("base_model_id"), baseModelID},
        {QStringLiteral("base_model_name"), QStringLiteral("name-") + baseModelID},
        {QStringLiteral("name"), QStringLiteral("config ") + id},
        {QStringLiteral("params"), QJsonObject {}},
        {QStringLiteral("is_active"), true},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

inline QJsonObject enableRecord(const QString& id, const QString& baseModelID, bool isEnabled,
                                const QJsonObject& extra = {})
{
    QJsonObject record {
        {QStringLiteral("enable_id"), id},
        {QStringLiteral("base_model_id"), baseModelID},
        {QStringLiteral("is_enabled"), isEnabled},
    };
    for (auto it = extra.begin(); it != extra.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

inline QJsonObject syncBody(const QJsonArray& models, const QJsonArray& configurations = {},
                            const QJsonArray& enablements = {}, bool complete = true,
                            const QString& version = QStringLiteral("2025-03-01T08:30:00.250Z"))
{
    return QJsonObject {
        {QStringLiteral("sync_version"), version},
        {QStringLiteral("models_complete"), complete},
        {QStringLiteral("configurations_complete"), complete},
        {QStringLiteral("enablements_complete"), complete},
        {QStringLiteral("models"), models},
        {QStringLiteral("configurations"), configurations},
        {QStringLiteral("enablements"), enablements},
    };
}

// A store in a scratch folder (one per test: the store allows one controller per process).
struct StoreFixture {
    QTemporaryDir folder;
    std::unique_ptr<PersistenceController> store =
        std::make_unique<PersistenceController>(QDir(folder.path()).filePath(QStringLiteral("Tarvo.sqlite")));

    // Runs a job on the model write context and waits for it.
    template <typename Job>
    void write(Job job)
    {
        const auto outcome = test::runTask(store->perform(WriteContext::modelSynchronization,
                                                          [job](QSqlDatabase& db, StoreChangeSet&) {
                                                              job(db);
                                                              return true;
                                                          }));
        if (!outcome.succeeded())
            throw std::runtime_error("test write failed: " + localizedDescription(outcome.error).toStdString());
    }

    // How many rows of a table the user has.
    int count(SqlText sql, const QString& userID)
    {
        SqlStatement statement(store->viewContext(), sql);
        statement.bind(QStringLiteral(":userID"), userID).exec();
        return statement.next() ? statement.value(0).toInt() : -1;
    }
};

// A signed-in session and an API client on a loopback server.
struct APIFixture {
    QTemporaryDir folder;
    platform::UserDefaults defaults {folder.filePath(QStringLiteral("defaults.json"))};
    SessionManager sessionManager {
        std::make_shared<TokenStorage>(std::make_shared<platform::MemorySecretStore>(), defaults),
        std::make_shared<UserStorage>(defaults)};
    test::LoopbackServer server;
    std::shared_ptr<APIAsyncClient> client;

    APIFixture()
        : client(std::make_shared<APIAsyncClient>(server.baseUrl(), &sessionManager))
    {
        sessionManager.saveSession({QStringLiteral("access-1"), QStringLiteral("refresh-1"), QStringLiteral("bearer"),
                                    QStringLiteral("u1")});
    }
};

} // namespace velmor::modeltest
