#pragma once

#include <QString>

#include <optional>

namespace velmor {

namespace platform {
class UserDefaults;
}

// The signed-in user's ID in the defaults, under "user_id". Values are returned as stored
// (untrimmed); deciding that one is blank is the caller's business.
class UserStorage {
public:
    static inline const QString userIDKey = QStringLiteral("user_id");

    explicit UserStorage(platform::UserDefaults& defaults);

    std::optional<QString> userID() const;
    void saveUserID(const QString& userID);
    void clearUserID();

private:
    platform::UserDefaults& m_defaults;
};

} // namespace velmor
