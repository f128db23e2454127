#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace velmor {

// How old the local catalogue may grow before it is synchronised again.
struct ModelSyncFreshnessPolicy {
    double maximumSnapshotAge = 21600; // seconds (6 hours)

    static ModelSyncFreshnessPolicy standard() { return {}; }
};

// The freshness of a user's local catalogue, fixed when it is read.
struct ModelSyncStatus {
    std::optional<QString> revision;
    std::optional<QDateTime> lastSuccessfulSyncAt;
    std::optional<QDateTime> lastAttemptAt;
    std::optional<QDateTime> serverTimeAtLastSync;
    bool isStale = true;

    // A user who was never synchronised.
    static ModelSyncStatus empty() { return {}; }

    // Stale without a successful synchronisation, or when it lies more than `maximumAge`
    // seconds before `now`; exactly `maximumAge` old is still fresh.
    static bool isStaleAt(const std::optional<QDateTime>& lastSuccessfulSyncAt, double maximumAge, const QDateTime& now);

    bool operator==(const ModelSyncStatus&) const = default;
};

inline bool ModelSyncStatus::isStaleAt(const std::optional<QDateTime>& lastSuccessfulSyncAt, double maximumAge,
                                       const QDateTime& now)
{
    if (!lastSuccessfulSyncAt || !lastSuccessfulSyncAt->isValid())
        return true;
    const double ageSeconds = double(lastSuccessfulSyncAt->msecsTo(now)) / 1000.0;
    return ageSeconds > maximumAge;
}

} // namespace velmor
