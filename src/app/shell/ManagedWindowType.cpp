#include "app/shell/ManagedWindowType.h"

namespace velmor {

QString toString(ManagedWindowType type)
{
    switch (type) {
    case ManagedWindowType::audio:
        return QStringLiteral("AudioWindow");
    case ManagedWindowType::settings:
        return QStringLiteral("SettingsWindow");
    case ManagedWindowType::journal:
        return QStringLiteral("JournalWindow");
    case ManagedWindowType::calendar:
        return QStringLiteral("CalendarWindow");
    case ManagedWindowType::reminder:
        return QStringLiteral("ReminderWindow");
    case ManagedWindowType::projectLibrary:
        return QStringLiteral("ProjectLibraryWindow");
    case ManagedWindowType::projectMembers:
        return QStringLiteral("ProjectMembersWindow");
    case ManagedWindowType::projectNotes:
        return QStringLiteral("ProjectNotesWindow");
    case ManagedWindowType::custom:
        return QStringLiteral("CustomWindow");
    }
    return {};
}

std::optional<ManagedWindowType> managedWindowTypeFromString(const QString& identifier)
{
    for (ManagedWindowType type : allManagedWindowTypes) {
        if (toString(type) == identifier)
            return type;
    }
    return std::nullopt;
}

} // namespace velmor
