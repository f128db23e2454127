#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QProcess;

namespace velmor::test {

// Runs the built velmor-devservice on a free loopback port for the life of this object.
// The constructor returns once the service listens (or throws std::runtime_error after 10 s or
// when the program exits early); the destructor kills the process.
class DevService {
public:
    // `extraArguments` are added after "--port 0", e.g. {"--token-lifetime", "2"}.
    explicit DevService(const QStringList& extraArguments = {});
    ~DevService();

    DevService(const DevService&) = delete;
    DevService& operator=(const DevService&) = delete;

    quint16 port() const { return m_port; }
    QUrl baseUrl() const;   // http://127.0.0.1:PORT
    QUrl wsBaseUrl() const; // ws://127.0.0.1:PORT
    // The seeded demo account, as the service announced it.
    const QString& email() const { return m_email; }
    const QString& password() const { return m_password; }

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_email;
    QString m_password;
};

} // namespace velmor::test
