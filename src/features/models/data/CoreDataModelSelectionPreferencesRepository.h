#pragma once

#include "features/models/domain/ModelClock.h"
#include "features/models/domain/ModelRepositoryProtocols.h"

namespace velmor {

class PersistenceController;

// The user's recent model choices: one row per combination of model, effort and verbosity, at
// most five per user. Reads use the view context; each write is one transaction on the model
// write context.
class CoreDataModelSelectionPreferencesRepository : public ModelSelectionPreferencesRepositoryProtocol {
public:
    static constexpr int maximumRecentSelections = 5;

    explicit CoreDataModelSelectionPreferencesRepository(PersistenceController& store,
                                                         ModelClock clock = systemModelClock())
        : m_store(store), m_clock(std::move(clock))
    {
    }

    QList<RecentModelSelection> listRecentSelections(const QString& userID) const override;
    // Inserts the combination or moves it to the front, keeping its local ID and creation date,
    // then keeps the user's five most recent rows. The row just recorded is always among them,
    // whatever the clock says about the others.
    QCoro::Task<RecentModelSelection> recordRecentSelection(RecordRecentModelSelectionInput input) override;
    // Removing a local ID that no row has succeeds.
    QCoro::Task<> removeRecentSelection(QString localID, QString userID) override;

private:
    PersistenceController& m_store;
    ModelClock m_clock;
};

} // namespace velmor
