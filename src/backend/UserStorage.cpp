#include "backend/UserStorage.h"

#include "platform/UserDefaults.h"

namespace velmor {

UserStorage::UserStorage(platform::UserDefaults& defaults) : m_defaults(defaults) {}

std::optional<QString> UserStorage::userID() const
{
    return m_defaults.string(userIDKey);
}

void UserStorage::saveUserID(const QString& userID)
{
    m_defaults.setString(userIDKey, userID);
}

void UserStorage::clearUserID()
{
    m_defaults.remove(userIDKey);
}

} // namespace velmor
