#include "platform/Updater.h"

#include <QCoreApplication>

namespace velmor::platform {

Updater::Updater(QObject* parent)
    : QObject(parent)
{
}

Updater::~Updater() = default;

void Updater::resetUpdateCycle()
{
    // There is no schedule to restart on this system; the count lets callers see the request.
    ++m_cycleResets;
}

bool Updater::canUpdateItself() const
{
    return false;
}

QString Updater::unavailableMessage()
{
    return QCoreApplication::translate("Updater",
                                       "Updates for Velmor come from your system's package manager. "
                                       "Checking for updates is not available on this system.");
}

UpdateCheckResult Updater::checkForUpdates()
{
    UpdateCheckResult result{UpdateCheckResult::Status::unavailable, unavailableMessage()};
    emit checkFinished(result);
    return result;
}

} // namespace velmor::platform
