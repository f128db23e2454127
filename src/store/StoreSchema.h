#pragma once

#include <QSqlDatabase>

#include <functional>
#include <vector>

namespace velmor {

// One forward step of the schema: it brings a store at version `version - 1` to `version`.
// The steps run in order, each in its own transaction together with the new `user_version`,
// so a store is always at one whole version.
struct StoreMigration {
    int version = 0;
    std::function<void(const QSqlDatabase&)> apply;
};

// The schema of the "Tarvo" store and its history.
class StoreSchema {
public:
    // Every step from an empty file to the current schema, oldest first.
    static std::vector<StoreMigration> migrations();
    // The version the current program writes.
    static int currentVersion();

    // The store's `PRAGMA user_version` (0 for a new file).
    static int userVersion(const QSqlDatabase& database);

    // Runs the steps newer than the store's version. A store newer than the last step, a
    // list that is not in ascending order, or a failing step throws `StoreError`; a failed
    // step leaves the store at the version before it.
    static void migrate(const QSqlDatabase& database, const std::vector<StoreMigration>& steps);

    // Throws `StoreError` when a table of an entity is missing (a file of another program
    // that happens to carry a version number).
    static void verify(const QSqlDatabase& database);
};

} // namespace velmor
