// Applying a synchronised catalogue of 500 models to the local store, as one transaction on the
// model write context: each model is looked up by its key and then inserted or updated, the
// user's rows that the complete list no longer names are deleted, and the bookkeeping row is
// written. The floor inserts the same 500 rows with one prepared INSERT in one transaction on
// the same context, with no lookups. Both run against the same store file in the same run.
#include "features/models/data/ModelSyncResponseDTO.h"
#include "features/models/data/ModelSynchronizationRepository.h"
#include "store/PersistenceController.h"
#include "store/SqlStatement.h"
#include "store/StoreCoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>
#include "support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

using namespace velmor;

namespace {

constexpr int kModelCount = 500;
const QString kUser = QStringLiteral("6650a1b2c3d4e5f6a7b8c9d0");

PersistenceController* g_store = nullptr;

// A catalogue as the service sends it, decoded and turned into a snapshot the usual way.
ModelSyncSnapshot catalogue()
{
    const char* providers[] = {"openai", "anthropic", "google", "xai", "deepseek", "minimax", "zai"};
    QJsonArray models;
    for (int i = 0; i < kModelCount; ++i) {
        QJsonObject item {
            {"model_id", QStringLiteral("%1").arg(i, 24, 16, QLatin1Char('0'))},
            {"name", QStringLiteral("model-%1").arg(i)},
            {"provider", providers[i % 7]},
            {"usage_policy", QJsonObject {{"type", i % 3 ? "free" : "limited"}, {"details", QJsonObject {{"daily", 50}}}}},
            {"supportedFeatures", QJsonArray {"vision", "tools"}},
            {"description", QStringLiteral("Model number %1, for benchmarks").arg(i)},
            {"sortOrder", i % 40},
            {"is_active", i % 50 != 0},
            {"type", "chat"},
            {"global_version", "2025.06.1"},
            {"regionAvailable", QJsonArray {"global"}},
            {"tips", QJsonObject {{"en", "A tip."}, {"zh_CN", "提示。"}}},
            {"updated_at", "2025-03-01T08:30:00.250Z"},
        };
        if (i % 2)
            item.insert("reasoningEffort", QJsonArray {"low", "medium", "high"});
        if (i % 3 == 0)
            item.insert("verbosity", QJsonArray {"low", "medium", "high"});
        models.append(item);
    }
    const QJsonObject body {
        {"sync_version", "2025-03-01T08:30:00.250Z"}, {"models_complete", true}, {"configurations_complete", true},
        {"enablements_complete", true},              {"models", models},        {"configurations", QJsonArray {}},
        {"enablements", QJsonArray {}},
    };
    return ModelSyncResponseDTO::fromJson(body).toSnapshot();
}

template <typename Job>
void write(Job job)
{
    QCoro::waitFor(g_store->perform(WriteContext::modelSynchronization, [job](QSqlDatabase& db, StoreChangeSet&) {
        job(db);
        return true;
    }));
}

void clearCatalogue()
{
    write([](QSqlDatabase& db) {
        SqlStatement::run(db, "DELETE FROM ModelCatalogEntity WHERE userID = :userID", {{":userID", kUser}});
    });
}

int storedModels()
{
    SqlStatement count(g_store->viewContext(), "SELECT COUNT(*) FROM ModelCatalogEntity WHERE userID = :userID");
    count.bind(":userID", kUser).exec();
    return count.next() ? count.value(0).toInt() : -1;
}

// An empty store: every model is looked up, found missing, and inserted.
void BM_ApplySnapshotToEmptyStore(benchmark::State& state)
{
    const ModelSyncSnapshot snapshot = catalogue();
    ModelSynchronizationRepository repository(nullptr, *g_store);
    for (auto _ : state) {
        state.PauseTiming();
        clearCatalogue();
        state.ResumeTiming();
        QCoro::waitFor(repository.apply(snapshot, kUser));
    }
    if (storedModels() != kModelCount)
        state.SkipWithError("the snapshot did not land");
    state.SetItemsProcessed(state.iterations() * kModelCount);
}
BENCHMARK(BM_ApplySnapshotToEmptyStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The usual case: the same catalogue again, so every model is found and updated in place.
void BM_ApplySnapshotAgain(benchmark::State& state)
{
    const ModelSyncSnapshot snapshot = catalogue();
    ModelSynchronizationRepository repository(nullptr, *g_store);
    clearCatalogue();
    QCoro::waitFor(repository.apply(snapshot, kUser));
    for (auto _ : state)
        QCoro::waitFor(repository.apply(snapshot, kUser));
    if (storedModels() != kModelCount)
        state.SkipWithError("the snapshot did not land");
    state.SetItemsProcessed(state.iterations() * kModelCount);
}
BENCHMARK(BM_ApplySnapshotAgain)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// The floor: the same rows, one prepared INSERT each, no lookups, one transaction.
void BM_BareInsertFloor(benchmark::State& state)
{
    const ModelSyncSnapshot snapshot = catalogue();
    for (auto _ : state) {
        state.PauseTiming();
        clearCatalogue();
        state.ResumeTiming();
        write([&snapshot](QSqlDatabase& db) {
            SqlStatement insert(db,
                "INSERT INTO ModelCatalogEntity (modelID, userID, name, provider, modelDescription, isActive, "
                "supportedFeatures, reasoningEffort, verbosity, regionAvailable, tips, type, globalVersion, sortOrder, "
                "createdAt, updatedAt) VALUES (:modelID, :userID, :name, :provider, :modelDescription, :isActive, "
                ":supportedFeatures, :reasoningEffort, :verbosity, :regionAvailable, :tips, :type, :globalVersion, "
                ":sortOrder, :createdAt, :updatedAt)");
            for (const Model& model : snapshot.models) {
                insert.bind(":modelID", model.modelID)
                    .bind(":userID", kUser)
                    .bind(":name", model.name)
                    .bind(":provider", model.provider)
                    .bind(":modelDescription", StoreCoding::fromText(model.description))
                    .bind(":isActive", StoreCoding::fromBool(model.isActive.value_or(true)))
                    .bind(":supportedFeatures", StoreCoding::fromTextArray(model.supportedFeatures))
                    .bind(":reasoningEffort", StoreCoding::fromTextArray(model.reasoningEffort))
                    .bind(":verbosity", StoreCoding::fromTextArray(model.verbosity))
                    .bind(":regionAvailable", StoreCoding::fromTextArray(model.regionAvailable))
                    .bind(":tips", StoreCoding::fromTextDictionary(model.tips))
                    .bind(":type", StoreCoding::fromText(model.type))
                    .bind(":globalVersion", StoreCoding::fromText(model.globalVersion))
                    .bind(":sortOrder", model.sortOrder.value_or(0))
                    .bind(":createdAt", StoreCoding::fromDate(model.createdAt))
                    .bind(":updatedAt", StoreCoding::fromDate(model.updatedAt))
                    .exec();
            }
        });
    }
    if (storedModels() != kModelCount)
        state.SkipWithError("the rows did not land");
    state.SetItemsProcessed(state.iterations() * kModelCount);
}
BENCHMARK(BM_BareInsertFloor)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

// Prints each apply's cost relative to the floor after the usual table.
class RatioReporter : public velmor::bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        for (const char* name : {"BM_ApplySnapshotToEmptyStore", "BM_ApplySnapshotAgain"}) {
            if (const double r = ratio(name, "BM_BareInsertFloor"); r > 0)
                std::printf("%s / bare insert floor (medians): %.2fx\n", name, r);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    PersistenceController store(QDir(folder.path()).filePath(QStringLiteral("Tarvo.sqlite")));
    g_store = &store;
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    g_store = nullptr;
    return 0;
}
