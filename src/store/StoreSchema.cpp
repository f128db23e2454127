#include "store/StoreSchema.h"

#include "store/SqlStatement.h"
#include "store/StoreEntity.h"
#include "store/StoreError.h"

#include <QSqlError>
#include <QSqlQuery>

#include <initializer_list>

namespace velmor {

namespace {

void runAll(const QSqlDatabase& database, std::initializer_list<SqlText> statements)
{
    for (const SqlText& statement : statements)
        SqlStatement::run(database, statement);
}

// Column types (see StoreCoding): dates are INTEGER milliseconds since the epoch in UTC,
// Booleans INTEGER 0/1, arrays of text and dictionaries JSON TEXT, binary data BLOB. Tables are
// STRICT so a value of the wrong type is refused instead of being stored and mis-ordered.
// `objectID` is the row's identity; AUTOINCREMENT keeps a deleted row's ID from being reused.
void createVersion1(const QSqlDatabase& database)
{
    runAll(database, {
        // One cached thread of one user.
        R"(CREATE TABLE ThreadEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            createdAt INTEGER,
            isVisible INTEGER NOT NULL DEFAULT 0 CHECK (isVisible IN (0, 1)),
            llmProvider TEXT,
            model TEXT,
            name TEXT,
            needSync INTEGER NOT NULL DEFAULT 0 CHECK (needSync IN (0, 1)),
            projectID TEXT,
            realtime_active INTEGER NOT NULL DEFAULT 0 CHECK (realtime_active IN (0, 1)),
            status TEXT,
            threadID TEXT,
            type TEXT,
            updatedAt INTEGER,
            userID TEXT
        ) STRICT)",
        // One thread per user and ID; also the lookup of a thread and the join of its messages.
        "CREATE UNIQUE INDEX ThreadEntity_byUserThread ON ThreadEntity (userID, threadID)",
        // The visible threads of a user, newest first, read straight off the index.
        "CREATE INDEX ThreadEntity_visibleByUpdate ON ThreadEntity (userID, isVisible, updatedAt DESC, threadID ASC)",

        // One cached message of one thread; it belongs to a user through its thread and goes
        // with it.
        R"(CREATE TABLE MessageEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            content TEXT,
            createdAt INTEGER,
            favoriteAt INTEGER,
            isFavorite INTEGER NOT NULL DEFAULT 0 CHECK (isFavorite IN (0, 1)),
            isRead INTEGER NOT NULL DEFAULT 0 CHECK (isRead IN (0, 1)),
            messageID TEXT,
            metadata BLOB,
            model TEXT,
            readAt INTEGER,
            reasoning TEXT,
            sender TEXT,
            threadID TEXT,
            timestamp TEXT,
            type TEXT,
            verbosity TEXT,
            toThread INTEGER REFERENCES ThreadEntity (objectID) ON DELETE CASCADE
        ) STRICT)",
        // Message pages (newest first, before a cursor) and the cascade from a thread.
        "CREATE INDEX MessageEntity_page ON MessageEntity (toThread, createdAt, messageID)",
        "CREATE INDEX MessageEntity_byMessage ON MessageEntity (toThread, messageID)",

        R"(CREATE TABLE ModelCatalogEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            createdAt INTEGER,
            globalVersion TEXT,
            isActive INTEGER NOT NULL DEFAULT 0 CHECK (isActive IN (0, 1)),
            modelDescription TEXT,
            modelID TEXT,
            name TEXT,
            provider TEXT,
            reasoningEffort TEXT,
            regionAvailable TEXT,
            sortOrder INTEGER NOT NULL DEFAULT 0 CHECK (sortOrder BETWEEN -2147483648 AND 2147483647),
            supportedFeatures TEXT,
            tips TEXT,
            type TEXT,
            updatedAt INTEGER,
            userID TEXT,
            verbosity TEXT
        ) STRICT)",
        "CREATE INDEX ModelCatalogEntity_ordered ON ModelCatalogEntity (userID, provider, sortOrder, name)",
        "CREATE INDEX ModelCatalogEntity_byModel ON ModelCatalogEntity (userID, modelID)",

        R"(CREATE TABLE ModelConfigEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            baseModelDescription TEXT,
            baseModelID TEXT,
            baseModelName TEXT,
            configID TEXT,
            createdAt INTEGER,
            descriptionText TEXT,
            isActive INTEGER NOT NULL DEFAULT 0 CHECK (isActive IN (0, 1)),
            name TEXT,
            paramsJSON TEXT,
            updatedAt INTEGER,
            userID TEXT
        ) STRICT)",
        "CREATE INDEX ModelConfigEntity_ordered ON ModelConfigEntity (userID, updatedAt DESC, name ASC)",
        "CREATE INDEX ModelConfigEntity_byConfig ON ModelConfigEntity (userID, configID)",

        R"(CREATE TABLE ModelEnablementEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            baseModelID TEXT,
            createdAt INTEGER,
            enableID TEXT,
            isEnabled INTEGER NOT NULL DEFAULT 0 CHECK (isEnabled IN (0, 1)),
            revision TEXT,
            updatedAt INTEGER,
            userID TEXT
        ) STRICT)",
        "CREATE INDEX ModelEnablementEntity_ordered ON ModelEnablementEntity (userID, updatedAt)",
        "CREATE INDEX ModelEnablementEntity_byBaseModel ON ModelEnablementEntity (userID, baseModelID)",

        R"(CREATE TABLE ModelRecentSelectionEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            baseModelDescriptionSnapshot TEXT,
            baseModelID TEXT,
            baseModelNameSnapshot TEXT,
            combinationKey TEXT,
            createdAt INTEGER,
            lastUsedAt INTEGER,
            localID TEXT,
            reasoningEffort TEXT,
            sourceConfigurationID TEXT,
            userID TEXT,
            verbosity TEXT
        ) STRICT)",
        "CREATE INDEX ModelRecentSelectionEntity_ordered ON ModelRecentSelectionEntity (userID, lastUsedAt)",
        "CREATE INDEX ModelRecentSelectionEntity_byCombination ON ModelRecentSelectionEntity (userID, combinationKey, lastUsedAt)",
        "CREATE INDEX ModelRecentSelectionEntity_byLocal ON ModelRecentSelectionEntity (userID, localID)",

        R"(CREATE TABLE ModelSyncMetadataEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            etag TEXT,
            lastAttemptAt INTEGER,
            lastSuccessfulSyncAt INTEGER,
            protocolVersion TEXT,
            revision TEXT,
            scope TEXT,
            serverTimeAtLastSync INTEGER,
            userID TEXT
        ) STRICT)",
        "CREATE INDEX ModelSyncMetadataEntity_byScope ON ModelSyncMetadataEntity (userID, scope, lastSuccessfulSyncAt)",

        // Declared for completeness of the model; nothing reads or writes these rows yet.
        R"(CREATE TABLE AssistantEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            assistantID TEXT,
            avatarURL TEXT,
            category TEXT,
            createdAt INTEGER,
            descriptions TEXT,
            instructions TEXT,
            isVisible INTEGER NOT NULL DEFAULT 0 CHECK (isVisible IN (0, 1)),
            models TEXT,
            name TEXT,
            type TEXT,
            updatedAt INTEGER,
            userID TEXT
        ) STRICT)",
        R"(CREATE TABLE ToolEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            created_at INTEGER,
            descriptions TEXT,
            functionName TEXT,
            isVisible INTEGER NOT NULL DEFAULT 0 CHECK (isVisible IN (0, 1)),
            name TEXT,
            parameters TEXT,
            toolID TEXT,
            updated_at INTEGER
        ) STRICT)",
        // The many-to-many relationship toTool / toAssistant.
        R"(CREATE TABLE AssistantEntity_toTool (
            assistant INTEGER NOT NULL REFERENCES AssistantEntity (objectID) ON DELETE CASCADE,
            tool INTEGER NOT NULL REFERENCES ToolEntity (objectID) ON DELETE CASCADE,
            PRIMARY KEY (assistant, tool)
        ) STRICT, WITHOUT ROWID)",
        "CREATE INDEX AssistantEntity_toTool_byTool ON AssistantEntity_toTool (tool)",
        R"(CREATE TABLE ModelEntity (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            createAt INTEGER,
            descriptions TEXT,
            globalVersion TEXT,
            isActive INTEGER NOT NULL DEFAULT 0 CHECK (isActive IN (0, 1)),
            isEnabled INTEGER NOT NULL DEFAULT 0 CHECK (isEnabled IN (0, 1)),
            modelID TEXT,
            name TEXT,
            provider TEXT,
            reasoningEffort TEXT,
            regionAvailable TEXT,
            sortOrder INTEGER NOT NULL DEFAULT 0 CHECK (sortOrder BETWEEN -32768 AND 32767),
            supportedFeatures TEXT,
            tips TEXT,
            type TEXT,
            updatedAt INTEGER,
            userID TEXT,
            verbosity TEXT
        ) STRICT)",
        R"(CREATE TABLE Item (
            objectID INTEGER PRIMARY KEY AUTOINCREMENT,
            timestamp INTEGER
        ) STRICT)",
    });
}

// A user has at most one enablement record per model: the newest one stands (then the latest
// written), the others go, and a unique index keeps it that way.
void createVersion2(const QSqlDatabase& database)
{
    runAll(database, {
        R"(DELETE FROM ModelEnablementEntity WHERE EXISTS (
            SELECT 1 FROM ModelEnablementEntity newer
            WHERE newer.userID = ModelEnablementEntity.userID
              AND newer.baseModelID = ModelEnablementEntity.baseModelID
              AND (newer.updatedAt > ModelEnablementEntity.updatedAt
                   OR (newer.updatedAt IS NOT NULL AND ModelEnablementEntity.updatedAt IS NULL)
                   OR (newer.updatedAt IS ModelEnablementEntity.updatedAt AND newer.objectID > ModelEnablementEntity.objectID))))",
        "DROP INDEX ModelEnablementEntity_byBaseModel",
        "CREATE UNIQUE INDEX ModelEnablementEntity_byBaseModel ON ModelEnablementEntity (userID, baseModelID)",
    });
}

void setUserVersion(const QSqlDatabase& database, int version)
{
    // PRAGMA takes no bound parameters; the number is one of our own migration steps.
    QSqlQuery query(database);
    if (!query.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)))
        throw StoreError::fromSqlError(QStringLiteral("Could not set the store version"), query.lastError());
}

} // namespace

std::vector<StoreMigration> StoreSchema::migrations()
{
    return {
        {1, createVersion1},
        {2, createVersion2},
    };
}

int StoreSchema::currentVersion()
{
    return migrations().back().version;
}

int StoreSchema::userVersion(const QSqlDatabase& database)
{
    SqlStatement statement(database, "PRAGMA user_version");
    statement.exec();
    if (!statement.next())
        throw StoreError(QStringLiteral("The store did not report its version"));
    return statement.value(0).toInt();
}

void StoreSchema::migrate(const QSqlDatabase& database, const std::vector<StoreMigration>& steps)
{
    const int stored = userVersion(database);
    const int latest = steps.empty() ? 0 : steps.back().version;
    if (stored > latest)
        throw StoreError(QStringLiteral("The store was written by a newer version of the program"),
                         {{QStringLiteral("storeVersion"), stored}, {QStringLiteral("knownVersion"), latest}});

    int previous = 0;
    for (const StoreMigration& step : steps) {
        if (step.version <= previous)
            throw StoreError(QStringLiteral("The store's migration steps are out of order"),
                             {{QStringLiteral("version"), step.version}});
        previous = step.version;
        if (step.version <= stored)
            continue;

        SqlStatement::run(database, "BEGIN IMMEDIATE");
        try {
            step.apply(database);
            setUserVersion(database, step.version);
            SqlStatement::run(database, "COMMIT");
        } catch (...) {
            QSqlQuery rollback(database);
            rollback.exec(QStringLiteral("ROLLBACK"));
            try {
                throw;
            } catch (const StoreError& error) {
                QVariantMap info = error.userInfo();
                info.insert(QStringLiteral("migrationVersion"), step.version);
                throw StoreError(QStringLiteral("The store migration failed: ") + error.localizedDescription(), info);
            } catch (const std::exception& error) {
                throw StoreError(QStringLiteral("The store migration failed: ") + localizedDescription(error),
                                 {{QStringLiteral("migrationVersion"), step.version}});
            }
        }
    }
}

void StoreSchema::verify(const QSqlDatabase& database)
{
    SqlStatement statement(database, "SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = :name");
    for (const StoreEntity entity : allStoreEntities) {
        statement.bind(QStringLiteral(":name"), entityName(entity)).exec();
        const bool present = statement.next();
        statement.finish();
        if (!present)
            throw StoreError(QStringLiteral("The store has no table for ") + entityName(entity));
    }
}

} // namespace velmor
