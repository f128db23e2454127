#include "store/StoreChangeSet.h"

namespace velmor {

void StoreChangeSet::recordInsert(StoreEntity entity, StoreObjectID objectID)
{
    m_changes[entity].inserted.insert(objectID);
}

void StoreChangeSet::recordUpdate(StoreEntity entity, StoreObjectID objectID)
{
    Changes& changes = m_changes[entity];
    if (!changes.inserted.contains(objectID) && !changes.deleted.contains(objectID))
        changes.updated.insert(objectID);
}

void StoreChangeSet::recordDelete(StoreEntity entity, StoreObjectID objectID)
{
    Changes& changes = m_changes[entity];
    changes.updated.remove(objectID);
    // A row that never existed outside this transaction has nothing to report.
    if (!changes.inserted.remove(objectID))
        changes.deleted.insert(objectID);
}

QSet<StoreObjectID> StoreChangeSet::inserted(StoreEntity entity) const
{
    const auto it = m_changes.find(entity);
    return it == m_changes.end() ? QSet<StoreObjectID> {} : it->second.inserted;
}

QSet<StoreObjectID> StoreChangeSet::updated(StoreEntity entity) const
{
    const auto it = m_changes.find(entity);
    return it == m_changes.end() ? QSet<StoreObjectID> {} : it->second.updated;
}

QSet<StoreObjectID> StoreChangeSet::deleted(StoreEntity entity) const
{
    const auto it = m_changes.find(entity);
    return it == m_changes.end() ? QSet<StoreObjectID> {} : it->second.deleted;
}

bool StoreChangeSet::touches(StoreEntity entity) const
{
    const auto it = m_changes.find(entity);
    return it != m_changes.end() && !it->second.isEmpty();
}

bool StoreChangeSet::isEmpty() const
{
    for (const auto& [entity, changes] : m_changes) {
        if (!changes.isEmpty())
            return false;
    }
    return true;
}

QList<StoreEntity> StoreChangeSet::entities() const
{
    QList<StoreEntity> result;
    for (const auto& [entity, changes] : m_changes) {
        if (!changes.isEmpty())
            result << entity;
    }
    return result;
}

} // namespace velmor
