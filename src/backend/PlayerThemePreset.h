#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmor {

// The music player's theme; stored and exchanged as its raw value, the case's name.
enum class PlayerThemePreset { metal, silver, warmVintage, midnight, roseGold, stealth };

inline constexpr std::array<PlayerThemePreset, 6> allPlayerThemePresets{
    PlayerThemePreset::metal,    PlayerThemePreset::silver,   PlayerThemePreset::warmVintage,
    PlayerThemePreset::midnight, PlayerThemePreset::roseGold, PlayerThemePreset::stealth,
};

QString toString(PlayerThemePreset preset);
// The case whose raw value is exactly `rawValue`; nothing for any other text.
std::optional<PlayerThemePreset> playerThemePresetFromString(const QString& rawValue);

} // namespace velmor
