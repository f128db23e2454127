#pragma once

#include "features/models/domain/ModelRepositoryProtocols.h"

#include <QCoro/QCoroTimer>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace velmor::modeltest {

// A service stand-in: each call takes a little while, then succeeds or fails.
struct FakeSynchronization : ModelSynchronizationRepositoryProtocol {
    explicit FakeSynchronization(std::chrono::milliseconds delay = std::chrono::milliseconds(20)) : delay(delay) {}

    std::chrono::milliseconds delay;
    int calls = 0;
    QStringList users;
    bool fails = false;

    QCoro::Task<ModelSyncSnapshot> synchronize(QString userID) override
    {
        ++calls;
        users << userID;
        const bool failing = fails;
        co_await QCoro::sleepFor(delay);
        if (failing)
            throw std::runtime_error("service unavailable");
        co_return ModelSyncSnapshot {};
    }
};

// The stored catalogue, only as far as its freshness goes.
struct FakeSnapshot : ModelSelectionRepositoryProtocol {
    bool stale = true;
    bool unreadable = false;
    mutable int loads = 0;

    ModelSelectionSnapshot loadSnapshot(const QString&) const override
    {
        ++loads;
        if (unreadable)
            throw std::runtime_error("store unreadable");
        ModelSelectionSnapshot snapshot;
        snapshot.syncStatus.isStale = stale;
        return snapshot;
    }
};

} // namespace velmor::modeltest
