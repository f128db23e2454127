#include "features/models/data/CoreDataModelSelectionPreferencesRepository.h"

#include "features/models/data/ModelLocalStoreKeys.h"
#include "features/models/data/ModelStoreEntities.h"
#include "features/models/domain/ModelLocalStoreError.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreCoding.h"
#include "store/StoreFetches.h"

#include <QUuid>

namespace velmor {

namespace {

using namespace modelLocalStore;

constexpr SqlText insertRecent {
    "INSERT INTO ModelRecentSelectionEntity (localID, userID, combinationKey, baseModelID, baseModelNameSnapshot, "
    "baseModelDescriptionSnapshot, sourceConfigurationID, reasoningEffort, verbosity, createdAt, lastUsedAt) "
    "VALUES (:localID, :userID, :combinationKey, :baseModelID, :baseModelNameSnapshot, :baseModelDescriptionSnapshot, "
    ":sourceConfigurationID, :reasoningEffort, :verbosity, :createdAt, :lastUsedAt)"};
constexpr SqlText updateRecent {
    "UPDATE ModelRecentSelectionEntity SET localID = :localID, userID = :userID, combinationKey = :combinationKey, "
    "baseModelID = :baseModelID, baseModelNameSnapshot = :baseModelNameSnapshot, "
    "baseModelDescriptionSnapshot = :baseModelDescriptionSnapshot, sourceConfigurationID = :sourceConfigurationID, "
    "reasoningEffort = :reasoningEffort, verbosity = :verbosity, createdAt = :createdAt, lastUsedAt = :lastUsedAt "
    "WHERE objectID = :objectID"};
constexpr SqlText deleteRecent {"DELETE FROM ModelRecentSelectionEntity WHERE objectID = :objectID"};
constexpr SqlText recentByObjectID {"SELECT * FROM ModelRecentSelectionEntity WHERE objectID = :objectID"};
constexpr SqlText recentObjectIDsByLocalID {
    "SELECT objectID FROM ModelRecentSelectionEntity WHERE userID = :userID AND localID = :localID"};

QString newLocalID()
{
    return QStringLiteral("recent-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

QList<RecentModelSelection> CoreDataModelSelectionPreferencesRepository::listRecentSelections(const QString& userID) const
{
    const QString user = normalizedUserID(userID);
    SqlStatement fetch(m_store.viewContext(), StoreFetches::recentSelections);
    fetch.bind(QStringLiteral(":userID"), user).exec();
    QList<RecentModelSelection> selections;
    while (fetch.next()) {
        if (auto selection = recentModelSelectionFromEntity(ModelRecentSelectionEntity::read(fetch)))
            selections.append(std::move(*selection));
    }
    return selections;
}

QCoro::Task<RecentModelSelection>
CoreDataModelSelectionPreferencesRepository::recordRecentSelection(RecordRecentModelSelectionInput input)
{
    const QString user = normalizedUserID(input.userID);
    const QString modelID = input.baseModelID.trimmed();
    const QString modelName = input.baseModelName.trimmed();
    if (modelID.isEmpty() || modelName.isEmpty())
        throw ModelLocalStoreError::invalidRecentSelection();
    const QString combinationKey = makeCombinationKey(modelID, input.reasoningEffort, input.verbosity);
    const QDateTime now = m_clock();
    const QString candidateLocalID = newLocalID();

    auto job = [=](QSqlDatabase& db, StoreChangeSet& changes) -> RecentModelSelection {
        constexpr StoreEntity entity = StoreEntity::ModelRecentSelectionEntity;

        std::optional<ModelRecentSelectionEntity> existing;
        {
            SqlStatement find(db, StoreFetches::recentSelectionByCombination);
            find.bind(QStringLiteral(":userID"), user).bind(QStringLiteral(":combinationKey"), combinationKey).exec();
            if (find.next())
                existing = ModelRecentSelectionEntity::read(find);
        }

        const QString localID = existing && existing->localID ? *existing->localID : candidateLocalID;
        const QDateTime createdAt = existing && existing->createdAt ? *existing->createdAt : now;
        auto bindValues = [&](SqlStatement& statement) {
            statement.bind(QStringLiteral(":localID"), localID)
                .bind(QStringLiteral(":userID"), user)
                .bind(QStringLiteral(":combinationKey"), combinationKey)
                .bind(QStringLiteral(":baseModelID"), modelID)
                .bind(QStringLiteral(":baseModelNameSnapshot"), modelName)
                .bind(QStringLiteral(":baseModelDescriptionSnapshot"), StoreCoding::fromText(input.baseModelDescription))
                .bind(QStringLiteral(":sourceConfigurationID"), StoreCoding::fromText(input.sourceConfigurationID))
                .bind(QStringLiteral(":reasoningEffort"), StoreCoding::fromText(normalizedSelectionKey(input.reasoningEffort)))
                .bind(QStringLiteral(":verbosity"), StoreCoding::fromText(normalizedSelectionKey(input.verbosity)))
                .bind(QStringLiteral(":createdAt"), StoreCoding::fromDate(createdAt))
                .bind(QStringLiteral(":lastUsedAt"), StoreCoding::fromDate(now));
        };

        StoreObjectID rowID = 0;
        if (existing) {
            rowID = existing->objectID;
            SqlStatement update(db, updateRecent);
            bindValues(update);
            update.bind(QStringLiteral(":objectID"), rowID).exec();
            changes.recordUpdate(entity, rowID);
        } else {
            SqlStatement insert(db, insertRecent);
            bindValues(insert);
            insert.exec();
            rowID = insert.lastInsertID();
            changes.recordInsert(entity, rowID);
        }

        // Keep the row just written and the user's most recent others, five in all.
        QList<StoreObjectID> surplus;
        {
            SqlStatement all(db, StoreFetches::recentSelections);
            all.bind(QStringLiteral(":userID"), user).exec();
            int kept = 1;
            while (all.next()) {
                const StoreObjectID id = all.value(QStringLiteral("objectID")).toLongLong();
                if (id == rowID)
                    continue;
                if (kept < maximumRecentSelections)
                    ++kept;
                else
                    surplus.append(id);
            }
        }
        if (!surplus.isEmpty()) {
            SqlStatement remove(db, deleteRecent);
            for (const StoreObjectID id : surplus) {
                remove.bind(QStringLiteral(":objectID"), id).exec();
                changes.recordDelete(entity, id);
            }
        }

        SqlStatement readBack(db, recentByObjectID);
        readBack.bind(QStringLiteral(":objectID"), rowID).exec();
        if (!readBack.next())
            throw ModelLocalStoreError::invalidRecentSelection();
        auto stored = recentModelSelectionFromEntity(ModelRecentSelectionEntity::read(readBack));
        if (!stored)
            throw ModelLocalStoreError::invalidRecentSelection();
        return *stored;
    };
    RecentModelSelection stored = co_await m_store.perform(WriteContext::modelSynchronization, std::move(job));
    co_return stored;
}

QCoro::Task<> CoreDataModelSelectionPreferencesRepository::removeRecentSelection(QString localID, QString userID)
{
    const QString user = normalizedUserID(userID);
    auto job = [user, localID](QSqlDatabase& db, StoreChangeSet& changes) {
        QList<StoreObjectID> rows;
        {
            SqlStatement find(db, recentObjectIDsByLocalID);
            find.bind(QStringLiteral(":userID"), user).bind(QStringLiteral(":localID"), localID).exec();
            while (find.next())
                rows.append(find.value(0).toLongLong());
        }
        if (rows.isEmpty())
            return;
        SqlStatement remove(db, deleteRecent);
        for (const StoreObjectID id : rows) {
            remove.bind(QStringLiteral(":objectID"), id).exec();
            changes.recordDelete(StoreEntity::ModelRecentSelectionEntity, id);
        }
    };
    co_await m_store.perform(WriteContext::modelSynchronization, std::move(job));
}

} // namespace velmor
