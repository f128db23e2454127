#include "platform/SingleInstance.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using velmor::platform::SingleInstance;

namespace {

// What a crashed process leaves behind: a socket file nobody listens on.
bool leaveDeadSocketAt(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= static_cast<qsizetype>(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, native.constData(), native.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

TEST(SingleInstanceTest, ALaterLaunchStepsAsideAndBringsTheFirstForward)
{
    QTemporaryDir dataFolder;
    SingleInstance first(dataFolder.path());
    QSignalSpy activations(&first, &SingleInstance::activationRequested);
    ASSERT_TRUE(first.claim());

    SingleInstance second(dataFolder.path());
    EXPECT_EQ(second.serverPath(), first.serverPath());
    EXPECT_FALSE(second.claim());
    ASSERT_TRUE(activations.wait(3000));

    // Every later launch asks again; the first keeps serving.
    SingleInstance third(dataFolder.path());
    EXPECT_FALSE(third.claim());
    EXPECT_TRUE(activations.wait(3000));
    EXPECT_EQ(activations.count(), 2);
}

TEST(SingleInstanceTest, AnotherDataFolderIsAnotherInstance)
{
    QTemporaryDir oneFolder;
    QTemporaryDir otherFolder;
    SingleInstance one(oneFolder.path());
    SingleInstance other(otherFolder.path());
    EXPECT_NE(one.serverPath(), other.serverPath());
    EXPECT_TRUE(one.claim());
    EXPECT_TRUE(other.claim());
    EXPECT_LT(one.serverPath().toLocal8Bit().size(), 104);
}

TEST(SingleInstanceTest, ASocketLeftByACrashedProcessIsTakenOver)
{
    QTemporaryDir dataFolder;
    SingleInstance crashed(dataFolder.path());
    QFile::remove(crashed.serverPath());
    ASSERT_TRUE(leaveDeadSocketAt(crashed.serverPath()));

    SingleInstance next(dataFolder.path());
    QSignalSpy activations(&next, &SingleInstance::activationRequested);
    ASSERT_TRUE(next.claim());

    SingleInstance later(dataFolder.path());
    EXPECT_FALSE(later.claim());
    EXPECT_TRUE(activations.wait(3000));
}

TEST(SingleInstanceTest, ClosingTheFirstLetsTheNextLaunchRun)
{
    QTemporaryDir dataFolder;
    {
        SingleInstance first(dataFolder.path());
        ASSERT_TRUE(first.claim());
    }
    SingleInstance next(dataFolder.path());
    EXPECT_TRUE(next.claim());
}
