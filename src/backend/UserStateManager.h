#pragma once

#include "backend/PlayerThemePreset.h"
#include "platform/UserDefaults.h"

#include <QString>

#include <optional>

namespace velmor {

// Per-user values in the user defaults: whether this user has been seen on this machine (it
// decides the first-run guide) and the music player's theme. Signing out keeps them.
class UserStateManager {
public:
    static QString firstLogin() { return QStringLiteral("firstLogin"); }
    static QString hasLogin() { return QStringLiteral("hasLogin"); }

    // The user ID, unchanged, followed by "_loginstate".
    static QString loginStateKey(const QString& userID);
    // "firstLogin", "hasLogin", or nothing when this user has not been seen here.
    static std::optional<QString> loginState(const QString& userID,
                                             platform::UserDefaults& defaults = platform::UserDefaults::standard());
    // Advances the state for a signed-in user: unseen becomes "firstLogin", "firstLogin" becomes
    // "hasLogin". Returns the state as it was before.
    static std::optional<QString> recordLogin(const QString& userID,
                                              platform::UserDefaults& defaults = platform::UserDefaults::standard());

    // The trimmed user ID followed by "_playerThemePreset"; "global_playerThemePreset" without an ID
    // or with a blank one.
    static QString playerThemePresetKey(const std::optional<QString>& userID);
    static void savePlayerThemePreset(PlayerThemePreset preset, const std::optional<QString>& userID,
                                      platform::UserDefaults& defaults = platform::UserDefaults::standard());
    // The stored preset; nothing when none or an unknown text is stored.
    static std::optional<PlayerThemePreset> playerThemePreset(const std::optional<QString>& userID,
                                                              platform::UserDefaults& defaults = platform::UserDefaults::standard());
};

} // namespace velmor
