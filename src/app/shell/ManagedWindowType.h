#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmor {

// The kinds of auxiliary window; each kind's text is the identifier its windows carry.
enum class ManagedWindowType {
    audio, // the image viewer
    settings,
    journal,
    calendar,
    reminder,
    projectLibrary,
    projectMembers,
    projectNotes,
    custom, // learning
};

inline constexpr std::array<ManagedWindowType, 9> allManagedWindowTypes{
    ManagedWindowType::audio,          ManagedWindowType::settings,       ManagedWindowType::journal,
    ManagedWindowType::calendar,       ManagedWindowType::reminder,       ManagedWindowType::projectLibrary,
    ManagedWindowType::projectMembers, ManagedWindowType::projectNotes,   ManagedWindowType::custom,
};

QString toString(ManagedWindowType type);
// Nothing for a text that names no kind.
std::optional<ManagedWindowType> managedWindowTypeFromString(const QString& identifier);

} // namespace velmor
