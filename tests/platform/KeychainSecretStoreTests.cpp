// The keychain store is tested against a real Secret Service: the test program re-runs one of
// its own tests inside a private D-Bus session with an unlocked gnome-keyring (scratch HOME and
// XDG_RUNTIME_DIR), so the user's own keyring is never touched. Without the tools it skips.
#include "platform/KeychainSecretStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>

using velmor::platform::KeychainSecretStore;
using namespace std::chrono_literals;

namespace {

const char childModeVariable[] = "VELMOR_KEYCHAIN_TEST_CHILD";
const QString service = QStringLiteral("com.velmor.auth.session.test");
const QString account = QStringLiteral("current-user");

QByteArray childMode()
{
    return qgetenv(childModeVariable);
}

struct ChildRun {
    bool finished = false;
    int exitCode = -1;
    QString output;
};

// Runs this test program again, limited to one test, in the given mode.
ChildRun runSelf(const QString& testName, const QByteArray& mode, bool underPrivateSecretService,
                 const QTemporaryDir& scratch)
{
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    QDir().mkpath(home);
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childModeVariable), QString::fromLatin1(mode));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    if (!underPrivateSecretService) {
        // A bus address that leads nowhere: the secret service cannot be reached.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-bus"));
    }

    const QString self = QCoreApplication::applicationFilePath();
    const QString filter = QStringLiteral("--gtest_filter=") + testName;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (underPrivateSecretService) {
        const QString script = QStringLiteral(
            "printf velmor | gnome-keyring-daemon --unlock --components=secrets >/dev/null 2>&1; exec \"$0\" \"$1\"");
        process.start(QStringLiteral("dbus-run-session"),
                      {QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script, self, filter});
    } else {
        process.start(self, {filter});
    }
    ChildRun run;
    run.finished = process.waitForFinished(60000);
    if (!run.finished)
        process.kill();
    run.exitCode = process.exitCode();
    run.output = QString::fromLocal8Bit(process.readAll());
    return run;
}

void expectChildPassed(const ChildRun& run)
{
    ASSERT_TRUE(run.finished) << run.output.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
    EXPECT_FALSE(run.output.contains(QStringLiteral("SKIPPED"))) << run.output.toStdString();
}

void checkAgainstRunningSecretService()
{
    {
        KeychainSecretStore store(10s);
        QSignalSpy persistence(&store, &KeychainSecretStore::persistenceChanged);
        EXPECT_EQ(store.read(service, account), std::nullopt);
        EXPECT_TRUE(store.write(service, account, QByteArray("{\"access_token\":\"one\"}")));
        EXPECT_TRUE(store.write(service, account, QByteArray("{\"access_token\":\"two\"}")));
        EXPECT_TRUE(store.write(service, QStringLiteral("other-user"), QByteArray("\x00\x01\xff", 3)));
        EXPECT_TRUE(store.isPersistent()) << store.fallbackReason().toStdString();
        EXPECT_EQ(persistence.count(), 0);
    }
    {
        // A new store knows nothing yet: these reads come from the secret service.
        KeychainSecretStore store(10s);
        EXPECT_EQ(store.read(service, account), QByteArray("{\"access_token\":\"two\"}"));
        EXPECT_EQ(store.read(service, QStringLiteral("other-user")), QByteArray("\x00\x01\xff", 3));
        store.remove(service, account);
        store.remove(service, account); // absent: fine
        EXPECT_EQ(store.read(service, account), std::nullopt);
        EXPECT_TRUE(store.isPersistent()) << store.fallbackReason().toStdString();
    }
    KeychainSecretStore fresh(10s);
    EXPECT_EQ(fresh.read(service, account), std::nullopt);
    EXPECT_EQ(fresh.read(service, QStringLiteral("other-user")), QByteArray("\x00\x01\xff", 3));
}

void checkWithoutSecretService()
{
    KeychainSecretStore store(5s);
    QSignalSpy persistence(&store, &KeychainSecretStore::persistenceChanged);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(store.read(service, account), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s) << "no service must fail fast, not time out";
    EXPECT_FALSE(store.isPersistent());
    EXPECT_FALSE(store.fallbackReason().isEmpty());
    ASSERT_EQ(persistence.count(), 1);
    EXPECT_FALSE(persistence.at(0).at(0).toBool());

    // The session still works for this run, in memory.
    EXPECT_TRUE(store.write(service, account, QByteArray("session")));
    EXPECT_EQ(store.read(service, account), QByteArray("session"));
    store.remove(service, account);
    EXPECT_EQ(store.read(service, account), std::nullopt);
    EXPECT_EQ(persistence.count(), 1);

    // Nothing went to a file in the scratch home or anywhere under it.
    const QString home = QDir::homePath();
    QStringList files;
    QDirIterator it(home, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    for (const QString& file : files) {
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            EXPECT_FALSE(f.readAll().contains("session")) << file.toStdString();
    }
}

TEST(KeychainSecretStoreTest, KeepsItemsInTheSecretService)
{
    if (childMode() == "live") {
        checkAgainstRunningSecretService();
        return;
    }
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-run-session")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("gnome-keyring-daemon")).isEmpty())
        GTEST_SKIP() << "dbus-run-session and gnome-keyring-daemon are needed for this test";
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    expectChildPassed(runSelf(QStringLiteral("KeychainSecretStoreTest.KeepsItemsInTheSecretService"), "live", true, scratch));
}

TEST(KeychainSecretStoreTest, KeepsItemsInMemoryOnlyWhenNoSecretServiceAnswers)
{
    if (childMode() == "nobus") {
        checkWithoutSecretService();
        return;
    }
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    expectChildPassed(runSelf(QStringLiteral("KeychainSecretStoreTest.KeepsItemsInMemoryOnlyWhenNoSecretServiceAnswers"),
                              "nobus", false, scratch));
}

} // namespace
