#include "app/shell/UpdaterModel.h"

#include "platform/UserDefaults.h"

#include <algorithm>

namespace velmor {

namespace {

bool storedBool(const platform::UserDefaults& defaults, const QString& key, bool fallback)
{
    const QVariant value = defaults.value(key);
    return value.typeId() == QMetaType::Bool ? value.toBool() : fallback;
}

qint64 storedInteger(const platform::UserDefaults& defaults, const QString& key, qint64 fallback)
{
    const QVariant value = defaults.value(key);
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return fallback;
    }
}

} // namespace

UpdaterModel::UpdaterModel(platform::UserDefaults& defaults, std::unique_ptr<platform::Updater> updater,
                           QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_updater(updater ? std::move(updater) : std::make_unique<platform::Updater>())
{
    m_autoUpdateEnabled = storedBool(m_defaults, autoUpdateEnabledKey, true);
    m_checkIntervalHours =
        std::max(minimumIntervalHours, storedInteger(m_defaults, intervalHoursKey, defaultIntervalHours));
    applyAutomaticUpdateSettings();
    applyCheckInterval();
}

UpdaterModel::~UpdaterModel() = default;

void UpdaterModel::setAutoUpdateEnabled(bool enabled)
{
    const bool changed = enabled != m_autoUpdateEnabled;
    m_autoUpdateEnabled = enabled;
    applyAutomaticUpdateSettings();
    m_defaults.setBool(autoUpdateEnabledKey, enabled);
    if (changed)
        emit autoUpdateEnabledChanged(enabled);
}

void UpdaterModel::setCheckIntervalHours(qint64 hours)
{
    hours = std::max(minimumIntervalHours, hours);
    const bool changed = hours != m_checkIntervalHours;
    m_checkIntervalHours = hours;
    applyCheckInterval();
    m_defaults.setInteger(intervalHoursKey, hours);
    if (changed)
        emit checkIntervalHoursChanged(hours);
}

platform::UpdateCheckResult UpdaterModel::checkForUpdates()
{
    return m_updater->checkForUpdates();
}

void UpdaterModel::applyAutomaticUpdateSettings()
{
    m_updater->setAutomaticallyChecksForUpdates(m_autoUpdateEnabled);
    m_updater->setAutomaticallyDownloadsUpdates(m_autoUpdateEnabled);
    m_updater->resetUpdateCycle();
}

void UpdaterModel::applyCheckInterval()
{
    m_updater->setUpdateCheckInterval(double(m_checkIntervalHours) * 3600.0);
    m_updater->resetUpdateCycle();
}

} // namespace velmor
