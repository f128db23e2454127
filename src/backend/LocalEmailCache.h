#pragma once

#include "platform/UserDefaults.h"

#include <QString>
#include <QStringList>

namespace velmor {

// E-mail addresses used on this machine when project members were added, offered as
// completions. Kept under "cached_member_emails" in lower case, without duplicates, at most
// `capacity` of them, oldest first: when full, the address used longest ago makes room.
class LocalEmailCache {
public:
    static constexpr int capacity = 200;
    static QString storageKey() { return QStringLiteral("cached_member_emails"); }

    // Records the address in lower case (otherwise as given); recording a known address again
    // makes it the most recent one. An empty text is not recorded.
    static void addEmail(const QString& email, platform::UserDefaults& defaults = platform::UserDefaults::standard());
    // The recorded addresses that begin with the prefix (in any case), sorted, at most `limit`;
    // nothing for an empty prefix.
    static QStringList suggestions(const QString& prefix, int limit,
                                   platform::UserDefaults& defaults = platform::UserDefaults::standard());
};

} // namespace velmor
