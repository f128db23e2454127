// Start-up of the whole client, from starting the process until it exits right after its window
// (the sign-in screen, in a fresh home) was first exposed, next to the same measurement of a bare
// Qt Widgets window built in this tree. Both run offscreen with VELMOR_QUIT_AFTER_SHOWN=1.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int kTimeoutMs = 60000;

// A home of its own: no stored session, no preferences, no store, so the sign-in screen shows;
// and a session bus address that leads nowhere, so the desktop's keyring is neither read nor written.
QProcessEnvironment isolatedEnvironment(const QTemporaryDir& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "SESSION_MANAGER"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VELMOR_QUIT_AFTER_SHOWN"), QStringLiteral("1"));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    // Nothing at start-up should reach a service; if something does, it reaches nobody.
    env.insert(QStringLiteral("VELMOR_API_BASE_URL"), QStringLiteral("http://127.0.0.1:9"));
    env.insert(QStringLiteral("VELMOR_WS_BASE_URL"), QStringLiteral("ws://127.0.0.1:9"));
    return env;
}

// Starts the program once and returns the seconds until it exited, or a negative value on failure.
double timedRun(const QString& program, const QProcessEnvironment& env, std::string& failure)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProgram(program);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start();
    if (!process.waitForStarted(kTimeoutMs)) {
        failure = "cannot start " + program.toStdString();
        return -1;
    }
    if (!process.waitForFinished(kTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        failure = program.toStdString() + " did not quit after its window was shown";
        return -1;
    }
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        failure = program.toStdString() + " failed (exit code " + std::to_string(process.exitCode()) + ")";
        return -1;
    }
    return seconds;
}

// freshHome: every start gets an empty home (the very first start, the store created);
// otherwise one home serves the whole run, as on a machine where the program ran before.
void measureStartup(benchmark::State& state, const QString& program, bool freshHome)
{
    auto home = std::make_unique<QTemporaryDir>();
    for (auto _ : state) {
        if (freshHome)
            home = std::make_unique<QTemporaryDir>();
        std::string failure;
        const double seconds = timedRun(program, isolatedEnvironment(*home), failure);
        if (seconds < 0) {
            state.SkipWithError(failure.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_FloorBareWindowStartup(benchmark::State& state)
{
    measureStartup(state, QStringLiteral(VELMOR_BARE_WINDOW_PATH), false);
}
BENCHMARK(BM_FloorBareWindowStartup)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

#ifdef VELMOR_CLIENT_PATH
void BM_ClientStartupToSignIn(benchmark::State& state)
{
    measureStartup(state, QStringLiteral(VELMOR_CLIENT_PATH), false);
}
BENCHMARK(BM_ClientStartupToSignIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_ClientFirstStartToSignIn(benchmark::State& state)
{
    measureStartup(state, QStringLiteral(VELMOR_CLIENT_PATH), true);
}
BENCHMARK(BM_ClientFirstStartToSignIn)->UseManualTime()->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
#endif

// Prints the client's start-up relative to the bare window's after the usual table.
class RatioReporter : public velmor::bench::MedianReporter {
public:
    void Finalize() override
    {
        MedianReporter::Finalize();
        const double floor = milliseconds("BM_FloorBareWindowStartup");
        for (const char* name : {"BM_ClientStartupToSignIn", "BM_ClientFirstStartToSignIn"}) {
            if (const double r = ratio(name, "BM_FloorBareWindowStartup"); r > 0)
                std::printf("%s / bare window (medians): %.0f ms / %.0f ms = %.2fx\n", name, milliseconds(name), floor, r);
        }
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
