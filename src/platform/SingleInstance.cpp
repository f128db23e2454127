#include "platform/SingleInstance.h"

#include "platform/AppFolders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QLoggingCategory>
#include <QTimer>

#include <unistd.h>

namespace velmor::platform {

namespace {

Q_LOGGING_CATEGORY(lcInstance, "velmor.instance")

constexpr QByteArrayView activateMessage = "activate\n";
constexpr int connectTimeoutMs = 1000;
constexpr int idleConnectionMs = 5000;
// Unix socket paths are limited to 108 bytes, the terminating zero included.
constexpr qsizetype maxSocketPathLength = 100;

QString socketFolder()
{
    // The runtime folder is the user's own (mode 0700); the temporary folder is shared, which the
    // user id in the hash and the socket's own permissions make up for.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir() && QFileInfo(runtime).isWritable())
        return runtime;
    return QDir::tempPath();
}

QString socketPathFor(const QString& key)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArray::number(static_cast<qulonglong>(::getuid())));
    hash.addData("\n");
    hash.addData(QDir::cleanPath(key).toUtf8());
    const QString name = QStringLiteral("velmor-%1.sock").arg(QString::fromLatin1(hash.result().toHex().left(16)));
    QString path = QDir(socketFolder()).filePath(name);
    if (path.toLocal8Bit().size() > maxSocketPathLength)
        path = QDir(QStringLiteral("/tmp")).filePath(name);
    return path;
}

} // namespace

SingleInstance::SingleInstance(QString key, QObject* parent)
    : QObject(parent)
    , m_serverPath(socketPathFor(key))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::defaultKey()
{
    return AppFolders::applicationData();
}

bool SingleInstance::claim()
{
    if (m_server && m_server->isListening())
        return true;

    // Two launches at the same moment must not both find no server and both listen (the second
    // would unlink the first's socket): the check and the listen happen under one lock. A lock
    // left by a crashed process is recognised as stale by its process id.
    QLockFile lock(m_serverPath + QStringLiteral(".lock"));
    if (!lock.tryLock(5000))
        qCWarning(lcInstance) << "could not take the start-up lock; going on without it";

    if (askRunningInstance())
        return false;

    // Nobody answered: whatever socket file is there was left by a process that is gone.
    QLocalServer::removeServer(m_serverPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(m_serverPath)) {
        // Still run: a missing second-launch hand-over is better than no program at all.
        qCWarning(lcInstance) << "cannot listen for later launches:" << m_server->errorString();
    }
    return true;
}

bool SingleInstance::askRunningInstance()
{
    QLocalSocket socket;
    socket.connectToServer(m_serverPath);
    if (!socket.waitForConnected(connectTimeoutMs))
        return false;
    socket.write(activateMessage.data(), activateMessage.size());
    socket.flush();
    socket.waitForBytesWritten(connectTimeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(connectTimeoutMs);
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer that connects and says nothing is not kept open for the rest of the run.
        QTimer::singleShot(idleConnectionMs, socket, [socket] { socket->abort(); });
        // A launch writes one short line; anything else connecting here is ignored.
        auto readRequest = [this, socket] {
            if (socket->bytesAvailable() < activateMessage.size())
                return;
            if (socket->read(activateMessage.size()) == activateMessage)
                emit activationRequested();
            socket->disconnectFromServer();
        };
        connect(socket, &QLocalSocket::readyRead, this, readRequest);
        if (socket->bytesAvailable() > 0)
            readRequest();
    }
}

} // namespace velmor::platform
