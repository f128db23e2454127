#include "support/DevService.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <stdexcept>

namespace velmor::test {

namespace {

const QString emailPrefix = QStringLiteral("demo email: ");
const QString passwordPrefix = QStringLiteral("demo password: ");
const QString listeningPrefix = QStringLiteral("listening on 127.0.0.1:");

[[noreturn]] void startFailed(const QString& why)
{
    throw std::runtime_error(QStringLiteral("velmor-devservice did not start: %1").arg(why).toStdString());
}

} // namespace

DevService::DevService(const QStringList& extraArguments)
    : m_process(std::make_unique<QProcess>())
{
    // The service's request log goes to our stderr, where a failing test's output shows it.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process->start(QStringLiteral(VELMOR_DEVSERVICE_PATH), QStringList{QStringLiteral("--port"), QStringLiteral("0")} + extraArguments);
    if (!m_process->waitForStarted(10000))
        startFailed(m_process->errorString());

    const QDeadlineTimer deadline(10000);
    while (m_port == 0) {
        if (!m_process->canReadLine()) {
            if (m_process->state() != QProcess::Running)
                startFailed(QStringLiteral("it exited with code %1").arg(m_process->exitCode()));
            if (deadline.hasExpired())
                startFailed(QStringLiteral("no \"listening on\" line within 10 s"));
            m_process->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
            continue;
        }
        const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
        if (line.startsWith(emailPrefix))
            m_email = line.mid(emailPrefix.size());
        else if (line.startsWith(passwordPrefix))
            m_password = line.mid(passwordPrefix.size());
        else if (line.startsWith(listeningPrefix))
            m_port = line.mid(listeningPrefix.size()).toUShort();
    }
}

DevService::~DevService()
{
    m_process->kill();
    m_process->waitForFinished(5000);
}

QUrl DevService::baseUrl() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl DevService::wsBaseUrl() const
{
    return QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(m_port));
}

} // namespace velmor::test
