#include "backend/PlayerThemePreset.h"

namespace velmor {

QString toString(PlayerThemePreset preset)
{
    switch (preset) {
    case PlayerThemePreset::metal: return QStringLiteral("metal");
    case PlayerThemePreset::silver: return QStringLiteral("silver");
    case PlayerThemePreset::warmVintage: return QStringLiteral("warmVintage");
    case PlayerThemePreset::midnight: return QStringLiteral("midnight");
    case PlayerThemePreset::roseGold: return QStringLiteral("roseGold");
    case PlayerThemePreset::stealth: return QStringLiteral("stealth");
    }
    return QStringLiteral("metal");
}

std::optional<PlayerThemePreset> playerThemePresetFromString(const QString& rawValue)
{
    for (PlayerThemePreset preset : allPlayerThemePresets)
        if (toString(preset) == rawValue)
            return preset;
    return std::nullopt;
}

} // namespace velmor
