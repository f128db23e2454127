#pragma once

#include "store/StoreEntity.h"

#include <QList>
#include <QMetaType>
#include <QSet>
#include <QString>

#include <map>

namespace velmor {

// What one committed write changed: the object IDs inserted, updated and deleted per entity,
// and the transaction author of the write context that made the change. A write job fills it
// as it writes; the store hands it to every listener once the transaction has committed.
//
// Recording follows the life of a row within the one transaction: an update of a row inserted
// earlier is still an insert, a row inserted and deleted again is not reported at all, and a
// deleted row is no longer reported as updated.
class StoreChangeSet {
public:
    void recordInsert(StoreEntity entity, StoreObjectID objectID);
    void recordUpdate(StoreEntity entity, StoreObjectID objectID);
    void recordDelete(StoreEntity entity, StoreObjectID objectID);

    QSet<StoreObjectID> inserted(StoreEntity entity) const;
    QSet<StoreObjectID> updated(StoreEntity entity) const;
    QSet<StoreObjectID> deleted(StoreEntity entity) const;

    // True when any row of the entity was inserted, updated or deleted.
    bool touches(StoreEntity entity) const;
    bool isEmpty() const;
    // The entities with changes, in declaration order.
    QList<StoreEntity> entities() const;

    const QString& transactionAuthor() const { return m_transactionAuthor; }
    void setTransactionAuthor(const QString& author) { m_transactionAuthor = author; }

private:
    struct Changes {
        QSet<StoreObjectID> inserted;
        QSet<StoreObjectID> updated;
        QSet<StoreObjectID> deleted;
        bool isEmpty() const { return inserted.isEmpty() && updated.isEmpty() && deleted.isEmpty(); }
    };

    std::map<StoreEntity, Changes> m_changes;
    QString m_transactionAuthor;
};

} // namespace velmor

Q_DECLARE_METATYPE(velmor::StoreChangeSet)
