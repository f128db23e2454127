#pragma once

#include <QObject>
#include <QString>

namespace velmor::platform {

// What a check for updates found out.
struct UpdateCheckResult {
    enum class Status { unavailable, upToDate, updateAvailable };
    Status status = Status::unavailable;
    QString message; // shown to the user as it stands
};

// The program's updater: the automatic-check settings, a reset of the check cycle and a
// check-for-updates action. On Linux the program is installed and updated by the system's
// package manager, so this updater keeps the settings (they survive a later packaging that
// does update itself) but never downloads anything, and every check answers honestly that
// updates are not available from inside the program.
class Updater : public QObject {
    Q_OBJECT
public:
    explicit Updater(QObject* parent = nullptr);
    ~Updater() override;

    bool automaticallyChecksForUpdates() const { return m_automaticallyChecks; }
    void setAutomaticallyChecksForUpdates(bool value) { m_automaticallyChecks = value; }
    bool automaticallyDownloadsUpdates() const { return m_automaticallyDownloads; }
    void setAutomaticallyDownloadsUpdates(bool value) { m_automaticallyDownloads = value; }
    // Seconds between automatic checks.
    double updateCheckInterval() const { return m_checkInterval; }
    void setUpdateCheckInterval(double seconds) { m_checkInterval = seconds; }

    // Starts the schedule again from now with the current settings.
    void resetUpdateCycle();
    int updateCycleResets() const { return m_cycleResets; }

    // Whether this system lets the program update itself.
    virtual bool canUpdateItself() const;
    // Checks now; the result is also emitted as checkFinished.
    virtual UpdateCheckResult checkForUpdates();

    static QString unavailableMessage();

signals:
    void checkFinished(const velmor::platform::UpdateCheckResult& result);

private:
    bool m_automaticallyChecks = true;
    bool m_automaticallyDownloads = true;
    double m_checkInterval = 86400.0;
    int m_cycleResets = 0;
};

} // namespace velmor::platform
