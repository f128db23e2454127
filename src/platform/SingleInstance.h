#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace velmor::platform {

// Keeps one running program per user and data folder. The first process to claim() listens on a
// local socket; a later launch connects, asks it to come forward and steps aside, so two processes
// never work over the same store.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `key` names what must not be shared by two processes: the application data folder, as a rule
    // (defaultKey()). The socket's name is derived from the key and the user, hashed, so another
    // user or a test's temporary home never meets this one.
    explicit SingleInstance(QString key, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first: it now listens, and a later launch makes it emit
    // activationRequested. False when a running instance answered; it has been asked to come
    // forward and this process should quit. A socket left behind by a crashed process is removed.
    bool claim();

    // The application data folder.
    static QString defaultKey();
    // The full path of the local socket for this key.
    QString serverPath() const { return m_serverPath; }

signals:
    void activationRequested();

private:
    bool askRunningInstance();
    void onNewConnection();

    QString m_serverPath;
    QLocalServer* m_server = nullptr;
};

} // namespace velmor::platform
