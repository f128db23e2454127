#include "features/models/data/ModelSynchronizationRepository.h"

#include "features/models/data/ModelConfigParamsDTO.h"
#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/domain/ModelSynchronizationError.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreCoding.h"
#include "store/StoreFetches.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace velmor {

namespace {

constexpr SqlText insertCatalog {
    "INSERT INTO ModelCatalogEntity (modelID, userID, name, provider, modelDescription, isActive, supportedFeatures, "
    "reasoningEffort, verbosity, regionAvailable, tips, type, globalVersion, sortOrder, createdAt, updatedAt) "
    "VALUES (:modelID, :userID, :name, :provider, :modelDescription, :isActive, :supportedFeatures, :reasoningEffort, "
    ":verbosity, :regionAvailable, :tips, :type, :globalVersion, :sortOrder, :createdAt, :updatedAt)"};
constexpr SqlText updateCatalog {
    "UPDATE ModelCatalogEntity SET modelID = :modelID, userID = :userID, name = :name, provider = :provider, "
    "modelDescription = :modelDescription, isActive = :isActive, supportedFeatures = :supportedFeatures, "
    "reasoningEffort = :reasoningEffort, verbosity = :verbosity, regionAvailable = :regionAvailable, tips = :tips, "
    "type = :type, globalVersion = :globalVersion, sortOrder = :sortOrder, createdAt = :createdAt, "
    "updatedAt = :updatedAt WHERE objectID = :objectID"};
constexpr SqlText deleteCatalog {"DELETE FROM ModelCatalogEntity WHERE objectID = :objectID"};
constexpr SqlText catalogKeys {"SELECT objectID, modelID FROM ModelCatalogEntity WHERE userID = :userID"};

constexpr SqlText insertConfig {
    "INSERT INTO ModelConfigEntity (configID, userID, baseModelID, baseModelName, baseModelDescription, name, "
    "descriptionText, paramsJSON, isActive, createdAt, updatedAt) VALUES (:configID, :userID, :baseModelID, "
    ":baseModelName, :baseModelDescription, :name, :descriptionText, :paramsJSON, :isActive, :createdAt, :updatedAt)"};
constexpr SqlText updateConfig {
    "UPDATE ModelConfigEntity SET configID = :configID, userID = :userID, baseModelID = :baseModelID, "
    "baseModelName = :baseModelName, baseModelDescription = :baseModelDescription, name = :name, "
    "descriptionText = :descriptionText, paramsJSON = :paramsJSON, isActive = :isActive, createdAt = :createdAt, "
    "updatedAt = :updatedAt WHERE objectID = :objectID"};
constexpr SqlText deleteConfig {"DELETE FROM ModelConfigEntity WHERE objectID = :objectID"};
constexpr SqlText configKeys {"SELECT objectID, configID FROM ModelConfigEntity WHERE userID = :userID"};

constexpr SqlText insertEnablement {
    "INSERT INTO ModelEnablementEntity (userID, enableID, baseModelID, isEnabled, createdAt, updatedAt) "
    "VALUES (:userID, :enableID, :baseModelID, :isEnabled, :createdAt, :updatedAt)"};
constexpr SqlText updateEnablement {
    "UPDATE ModelEnablementEntity SET userID = :userID, enableID = :enableID, baseModelID = :baseModelID, "
    "isEnabled = :isEnabled, createdAt = :createdAt, updatedAt = :updatedAt WHERE objectID = :objectID"};
constexpr SqlText deleteEnablement {"DELETE FROM ModelEnablementEntity WHERE objectID = :objectID"};
constexpr SqlText enablementKeys {"SELECT objectID, baseModelID FROM ModelEnablementEntity WHERE userID = :userID"};

constexpr SqlText insertMetadata {
    "INSERT INTO ModelSyncMetadataEntity (userID, scope, lastAttemptAt) VALUES (:userID, :scope, :lastAttemptAt)"};
constexpr SqlText updateAttempt {
    "UPDATE ModelSyncMetadataEntity SET lastAttemptAt = :lastAttemptAt WHERE objectID = :objectID"};
constexpr SqlText updateSuccess {
    "UPDATE ModelSyncMetadataEntity SET revision = :revision, lastAttemptAt = :lastAttemptAt, "
    "lastSuccessfulSyncAt = :lastSuccessfulSyncAt, serverTimeAtLastSync = :serverTimeAtLastSync "
    "WHERE objectID = :objectID"};

const QString userKey = QStringLiteral(":userID");
const QString objectKey = QStringLiteral(":objectID");

// The object ID of the first row a point fetch finds, if any.
std::optional<StoreObjectID> findRow(SqlStatement& fetch)
{
    fetch.exec();
    std::optional<StoreObjectID> row;
    if (fetch.next())
        row = fetch.value(QStringLiteral("objectID")).toLongLong();
    fetch.finish();
    return row;
}

// Upserts through a prepared pair: runs `update` for a found row, else `insert`.
template <typename Bind>
void upsert(std::optional<StoreObjectID> row, SqlStatement& insert, SqlStatement& update, StoreEntity entity,
            StoreChangeSet& changes, Bind bind)
{
    if (row) {
        bind(update);
        update.bind(objectKey, *row).exec();
        changes.recordUpdate(entity, *row);
    } else {
        bind(insert);
        insert.exec();
        changes.recordInsert(entity, insert.lastInsertID());
    }
}

// Deletes each of the user's rows whose key `keep` refuses.
template <typename Keep>
void deleteRowsNotKept(QSqlDatabase& db, SqlText keys, SqlText remove, const QString& user, StoreEntity entity,
                       StoreChangeSet& changes, Keep keep)
{
    QList<StoreObjectID> doomed;
    {
        SqlStatement fetch(db, keys);
        fetch.bind(userKey, user).exec();
        while (fetch.next()) {
            if (!keep(StoreCoding::toText(fetch.value(1))))
                doomed.append(fetch.value(0).toLongLong());
        }
    }
    if (doomed.isEmpty())
        return;
    SqlStatement statement(db, remove);
    for (const StoreObjectID id : doomed) {
        statement.bind(objectKey, id).exec();
        changes.recordDelete(entity, id);
    }
}

// The bookkeeping row of the user, made when missing (with the attempt time set).
StoreObjectID bookkeepingRow(QSqlDatabase& db, StoreChangeSet& changes, const QString& user, const QDateTime& now)
{
    SqlStatement find(db, StoreFetches::syncMetadata);
    find.bind(userKey, user).bind(QStringLiteral(":scope"), modelLocalStore::snapshotScope());
    if (const auto row = findRow(find))
        return *row;
    SqlStatement insert(db, insertMetadata);
    insert.bind(userKey, user)
        .bind(QStringLiteral(":scope"), modelLocalStore::snapshotScope())
        .bind(QStringLiteral(":lastAttemptAt"), StoreCoding::fromDate(now))
        .exec();
    const StoreObjectID id = insert.lastInsertID();
    changes.recordInsert(StoreEntity::ModelSyncMetadataEntity, id);
    return id;
}

qint64 clampedSortOrder(const std::optional<qint64>& sortOrder)
{
    if (!sortOrder)
        return 0;
    return std::clamp<qint64>(*sortOrder, std::numeric_limits<qint32>::min(), std::numeric_limits<qint32>::max());
}

bool isStorable(const ModelConfigParams& params)
{
    for (const auto& value : {params.temperature, params.topP, params.frequencyPenalty, params.presencePenalty}) {
        if (value && !std::isfinite(*value))
            return false;
    }
    return true;
}

// The stored text of a configuration's parameters. JSON has no spelling for an infinite or
// undefined number, so such a value fails rather than turning into something else.
QString storedParamsText(const ModelConfigParams& params)
{
    if (!isStorable(params))
        throw ModelSynchronizationError::serializationFailed();
    return QString::fromUtf8(toDTO(params).toJsonText());
}

void checkIdentifiers(const QString& listName, const QStringList& identifiers)
{
    for (const QString& identifier : identifiers) {
        if (identifier.trimmed().isEmpty())
            throw ModelSynchronizationError::invalidSnapshot(listName + QStringLiteral(" contains an empty identifier."));
    }
    QSet<QString> seen;
    seen.reserve(identifiers.size());
    for (const QString& identifier : identifiers) {
        if (seen.contains(identifier))
            throw ModelSynchronizationError::invalidSnapshot(listName
                                                             + QStringLiteral(" contains duplicate identifiers."));
        seen.insert(identifier);
    }
}

} // namespace

ModelSynchronizationRepository::ModelSynchronizationRepository(std::shared_ptr<ModelSyncAPI> api,
                                                               PersistenceController& store, ModelClock clock)
    : m_api(std::move(api))
    , m_store(store)
    , m_clock(std::move(clock))
{
}

void ModelSynchronizationRepository::validate(const ModelSyncSnapshot& snapshot, const QString& userID)
{
    if (snapshot.syncVersion.isEmpty())
        throw ModelSynchronizationError::invalidSnapshot(QStringLiteral("sync_version is missing."));

    QStringList modelIDs;
    for (const Model& model : snapshot.models)
        modelIDs.append(model.modelID);
    checkIdentifiers(QStringLiteral("models"), modelIDs);

    QStringList configIDs;
    for (const ModelConfig& config : snapshot.configurations)
        configIDs.append(config.configID);
    checkIdentifiers(QStringLiteral("configurations"), configIDs);

    QStringList enabledModelIDs;
    for (const ModelEnable& enable : snapshot.enablements)
        enabledModelIDs.append(enable.baseModelID);
    checkIdentifiers(QStringLiteral("enablements"), enabledModelIDs);

    for (const ModelConfig& config : snapshot.configurations) {
        if (config.userID != userID)
            throw ModelSynchronizationError::invalidSnapshot(QStringLiteral("A configuration belongs to a different user."));
    }
    for (const ModelEnable& enable : snapshot.enablements) {
        if (enable.userID && *enable.userID != userID)
            throw ModelSynchronizationError::invalidSnapshot(
                QStringLiteral("An enablement record belongs to a different user."));
    }
}

QCoro::Task<ModelSyncSnapshot> ModelSynchronizationRepository::synchronize(QString userID)
{
    const QString user = userID.trimmed();
    if (user.isEmpty())
        throw ModelSynchronizationError::invalidUserID();

    co_await recordAttempt(user);
    const std::shared_ptr<ModelSyncAPI> api = m_api;
    const ModelSyncResponseDTO body = co_await api->fetchSnapshot();
    ModelSyncSnapshot snapshot = body.toSnapshot();
    validate(snapshot, user);
    co_await apply(snapshot, user);
    co_return snapshot;
}

QCoro::Task<> ModelSynchronizationRepository::recordAttempt(QString userID)
{
    const QDateTime now = m_clock();
    // A named job: GCC 12 may destroy a capturing temporary inside co_await twice.
    auto job = [userID, now](QSqlDatabase& db, StoreChangeSet& changes) {
        const StoreObjectID row = bookkeepingRow(db, changes, userID, now);
        SqlStatement update(db, updateAttempt);
        update.bind(QStringLiteral(":lastAttemptAt"), StoreCoding::fromDate(now)).bind(objectKey, row).exec();
        changes.recordUpdate(StoreEntity::ModelSyncMetadataEntity, row);
    };
    co_await m_store.perform(WriteContext::modelSynchronization, std::move(job));
}

QCoro::Task<> ModelSynchronizationRepository::apply(ModelSyncSnapshot snapshot, QString userID)
{
    // The clock is read here, on the caller's thread: the attempt, then the success.
    const QDateTime attemptAt = m_clock();
    const QDateTime succeededAt = m_clock();
    auto job = [snapshot = std::move(snapshot), user = std::move(userID), attemptAt,
                succeededAt](QSqlDatabase& db, StoreChangeSet& changes) {
        QSet<QString> modelIDs;
        for (const Model& model : snapshot.models)
            modelIDs.insert(model.modelID);
        QSet<QString> configIDs;
        for (const ModelConfig& config : snapshot.configurations)
            configIDs.insert(config.configID);
        QSet<QString> enabledModelIDs;
        for (const ModelEnable& enable : snapshot.enablements)
            enabledModelIDs.insert(enable.baseModelID);

        {
            SqlStatement find(db, StoreFetches::modelCatalogEntry);
            SqlStatement insert(db, insertCatalog);
            SqlStatement update(db, updateCatalog);
            for (const Model& model : snapshot.models) {
                find.bind(userKey, user).bind(QStringLiteral(":modelID"), model.modelID);
                upsert(findRow(find), insert, update, StoreEntity::ModelCatalogEntity, changes, [&](SqlStatement& s) {
                    s.bind(QStringLiteral(":modelID"), model.modelID)
                        .bind(userKey, user)
                        .bind(QStringLiteral(":name"), model.name)
                        .bind(QStringLiteral(":provider"), model.provider)
                        .bind(QStringLiteral(":modelDescription"), StoreCoding::fromText(model.description))
                        .bind(QStringLiteral(":isActive"), StoreCoding::fromBool(model.isActive.value_or(true)))
                        .bind(QStringLiteral(":supportedFeatures"), StoreCoding::fromTextArray(model.supportedFeatures))
                        .bind(QStringLiteral(":reasoningEffort"), StoreCoding::fromTextArray(model.reasoningEffort))
                        .bind(QStringLiteral(":verbosity"), StoreCoding::fromTextArray(model.verbosity))
                        .bind(QStringLiteral(":regionAvailable"), StoreCoding::fromTextArray(model.regionAvailable))
                        .bind(QStringLiteral(":tips"), StoreCoding::fromTextDictionary(model.tips))
                        .bind(QStringLiteral(":type"), StoreCoding::fromText(model.type))
                        .bind(QStringLiteral(":globalVersion"), StoreCoding::fromText(model.globalVersion))
                        .bind(QStringLiteral(":sortOrder"), clampedSortOrder(model.sortOrder))
                        .bind(QStringLiteral(":createdAt"), StoreCoding::fromDate(model.createdAt))
                        .bind(QStringLiteral(":updatedAt"), StoreCoding::fromDate(model.updatedAt));
                });
            }
        }

        {
            SqlStatement find(db, StoreFetches::modelConfig);
            SqlStatement insert(db, insertConfig);
            SqlStatement update(db, updateConfig);
            for (const ModelConfig& config : snapshot.configurations) {
                const QString params = storedParamsText(config.params);
                find.bind(userKey, user).bind(QStringLiteral(":configID"), config.configID);
                upsert(findRow(find), insert, update, StoreEntity::ModelConfigEntity, changes, [&](SqlStatement& s) {
                    s.bind(QStringLiteral(":configID"), config.configID)
                        .bind(userKey, config.userID)
                        .bind(QStringLiteral(":baseModelID"), config.baseModelID)
                        .bind(QStringLiteral(":baseModelName"), config.baseModelName)
                        .bind(QStringLiteral(":baseModelDescription"), StoreCoding::fromText(config.baseModelDescription))
                        .bind(QStringLiteral(":name"), config.name)
                        .bind(QStringLiteral(":descriptionText"), StoreCoding::fromText(config.description))
                        .bind(QStringLiteral(":paramsJSON"), params)
                        .bind(QStringLiteral(":isActive"), StoreCoding::fromBool(config.isActive))
                        .bind(QStringLiteral(":createdAt"), StoreCoding::fromDate(config.createdAt))
                        .bind(QStringLiteral(":updatedAt"), StoreCoding::fromDate(config.updatedAt));
                });
            }
        }

        {
            SqlStatement find(db, StoreFetches::modelEnablement);
            SqlStatement insert(db, insertEnablement);
            SqlStatement update(db, updateEnablement);
            for (const ModelEnable& enable : snapshot.enablements) {
                if (snapshot.modelsComplete && !modelIDs.contains(enable.baseModelID))
                    continue;
                find.bind(userKey, user).bind(QStringLiteral(":baseModelID"), enable.baseModelID);
                upsert(findRow(find), insert, update, StoreEntity::ModelEnablementEntity, changes, [&](SqlStatement& s) {
                    s.bind(userKey, user)
                        .bind(QStringLiteral(":enableID"), StoreCoding::fromText(enable.enableID))
                        .bind(QStringLiteral(":baseModelID"), enable.baseModelID)
                        .bind(QStringLiteral(":isEnabled"), StoreCoding::fromBool(enable.isEnabled))
                        .bind(QStringLiteral(":createdAt"), StoreCoding::fromDate(enable.createdAt))
                        .bind(QStringLiteral(":updatedAt"), StoreCoding::fromDate(enable.updatedAt));
                });
            }
        }

        if (snapshot.modelsComplete) {
            deleteRowsNotKept(db, catalogKeys, deleteCatalog, user, StoreEntity::ModelCatalogEntity, changes,
                              [&](const std::optional<QString>& id) { return id && modelIDs.contains(*id); });
        }
        if (snapshot.configurationsComplete) {
            deleteRowsNotKept(db, configKeys, deleteConfig, user, StoreEntity::ModelConfigEntity, changes,
                              [&](const std::optional<QString>& id) { return id && configIDs.contains(*id); });
        }
        deleteRowsNotKept(db, enablementKeys, deleteEnablement, user, StoreEntity::ModelEnablementEntity, changes,
                          [&](const std::optional<QString>& id) {
                              if (!id)
                                  return false;
                              if (snapshot.modelsComplete && !modelIDs.contains(*id))
                                  return false;
                              if (snapshot.enablementsComplete && !enabledModelIDs.contains(*id))
                                  return false;
                              return true;
                          });

        const StoreObjectID row = bookkeepingRow(db, changes, user, attemptAt);
        SqlStatement success(db, updateSuccess);
        success.bind(QStringLiteral(":revision"), snapshot.syncVersion)
            .bind(QStringLiteral(":lastAttemptAt"), StoreCoding::fromDate(attemptAt))
            .bind(QStringLiteral(":lastSuccessfulSyncAt"), StoreCoding::fromDate(succeededAt))
            .bind(QStringLiteral(":serverTimeAtLastSync"), StoreCoding::fromDate(snapshot.serverTime))
            .bind(objectKey, row)
            .exec();
        changes.recordUpdate(StoreEntity::ModelSyncMetadataEntity, row);
    };
    co_await m_store.perform(WriteContext::modelSynchronization, std::move(job));
}

} // namespace velmor
