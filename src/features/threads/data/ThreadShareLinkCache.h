#pragma once

#include "features/threads/data/ShareLink.h"

#include <QString>

#include <optional>

namespace velmor {

namespace platform {
class UserDefaults;
}

// The last known share link of each thread, per user, kept in the defaults so that the share
// controls show it at once without asking the service. The entry's key is "sharelink." + user ID
// + "." + thread ID (both trimmed); its value is the link's JSON as a data value.
//
// Nothing here throws or logs: a blank ID, a link that does not encode or decode, and a missing
// entry all end with nothing stored or nothing loaded. Expired links are kept like any other.
// Note the argument order: the thread ID comes first, while the key puts the user ID first.
class ThreadShareLinkCache {
public:
    explicit ThreadShareLinkCache(platform::UserDefaults& defaults);

    // Nothing when either ID is blank once trimmed of white space and line breaks.
    static std::optional<QString> shareLinkDefaultsKey(const QString& threadID, const QString& userID);

    // Replaces the thread's entry. Without a link nothing happens: removing an entry is the
    // caller's, under shareLinkDefaultsKey.
    void storeCachedShareLink(const std::optional<ShareLink>& link, const QString& threadID,
                              const QString& userID) const;
    // An entry that does not read as a link gives nothing and is left in place.
    std::optional<ShareLink> loadCachedShareLink(const QString& threadID, const QString& userID) const;

private:
    platform::UserDefaults* m_defaults;
};

} // namespace velmor
