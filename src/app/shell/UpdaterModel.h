#pragma once

#include "platform/Updater.h"

#include <QObject>

#include <memory>

namespace velmor {

namespace platform {
class UserDefaults;
}

// The two update settings (automatic updates on or off, hours between automatic checks), kept in
// the defaults under "autoUpdateEnabled" and "autoUpdateIntervalHours" and handed to the updater.
// One instance lives for the process; "Check for Updates…" and the settings window use
// `checkForUpdates`.
class UpdaterModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool autoUpdateEnabled READ autoUpdateEnabled WRITE setAutoUpdateEnabled NOTIFY autoUpdateEnabledChanged)
    Q_PROPERTY(qint64 checkIntervalHours READ checkIntervalHours WRITE setCheckIntervalHours NOTIFY checkIntervalHoursChanged)
public:
    static inline const QString autoUpdateEnabledKey = QStringLiteral("autoUpdateEnabled");
    static inline const QString intervalHoursKey = QStringLiteral("autoUpdateIntervalHours");
    static constexpr qint64 defaultIntervalHours = 24;
    // Checking more often than hourly only loads the update feed; smaller (or negative) values
    // from the defaults or a caller are raised to this.
    static constexpr qint64 minimumIntervalHours = 1;

    // Reads the two settings (a value of another type counts as absent) without writing them,
    // then applies them to the updater. Without an updater the platform's own is made.
    explicit UpdaterModel(platform::UserDefaults& defaults, std::unique_ptr<platform::Updater> updater = {},
                          QObject* parent = nullptr);
    ~UpdaterModel() override;

    bool autoUpdateEnabled() const { return m_autoUpdateEnabled; }
    void setAutoUpdateEnabled(bool enabled);

    qint64 checkIntervalHours() const { return m_checkIntervalHours; }
    void setCheckIntervalHours(qint64 hours);

    platform::Updater& controller() const { return *m_updater; }
    platform::UpdateCheckResult checkForUpdates();

signals:
    void autoUpdateEnabledChanged(bool enabled);
    void checkIntervalHoursChanged(qint64 hours);

private:
    void applyAutomaticUpdateSettings();
    void applyCheckInterval();

    platform::UserDefaults& m_defaults;
    std::unique_ptr<platform::Updater> m_updater;
    bool m_autoUpdateEnabled = true;
    qint64 m_checkIntervalHours = defaultIntervalHours;
};

} // namespace velmor
