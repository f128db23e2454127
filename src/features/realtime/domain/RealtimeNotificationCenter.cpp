#include "features/realtime/domain/RealtimeNotificationCenter.h"

namespace velmor {

RealtimeNotificationCenter& RealtimeNotificationCenter::instance()
{
    static RealtimeNotificationCenter* center = new RealtimeNotificationCenter; // lives as long as the process
    return *center;
}

void RealtimeNotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    emit posted(name, userInfo);
}

} // namespace velmor
