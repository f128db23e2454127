#include "backend/UserStateManager.h"

namespace velmor {

QString UserStateManager::loginStateKey(const QString& userID)
{
    return userID + QStringLiteral("_loginstate");
}

std::optional<QString> UserStateManager::loginState(const QString& userID, platform::UserDefaults& defaults)
{
    return defaults.string(loginStateKey(userID));
}

std::optional<QString> UserStateManager::recordLogin(const QString& userID, platform::UserDefaults& defaults)
{
    const auto previous = loginState(userID, defaults);
    if (!previous)
        defaults.setString(loginStateKey(userID), firstLogin());
    else if (*previous == firstLogin())
        defaults.setString(loginStateKey(userID), hasLogin());
    return previous;
}

QString UserStateManager::playerThemePresetKey(const std::optional<QString>& userID)
{
    const QString trimmed = userID ? userID->trimmed() : QString();
    if (trimmed.isEmpty())
        return QStringLiteral("global_playerThemePreset");
    return trimmed + QStringLiteral("_playerThemePreset");
}

void UserStateManager::savePlayerThemePreset(PlayerThemePreset preset, const std::optional<QString>& userID,
                                             platform::UserDefaults& defaults)
{
    defaults.setString(playerThemePresetKey(userID), toString(preset));
}

std::optional<PlayerThemePreset> UserStateManager::playerThemePreset(const std::optional<QString>& userID,
                                                                     platform::UserDefaults& defaults)
{
    const auto raw = defaults.string(playerThemePresetKey(userID));
    return raw ? playerThemePresetFromString(*raw) : std::nullopt;
}

} // namespace velmor
