#include "backend/LocalEmailCache.h"

#include <algorithm>

namespace velmor {

namespace {

// The stored list, normalised: lower case, first occurrence of each address kept, in stored order.
QStringList storedAddresses(platform::UserDefaults& defaults)
{
    QStringList result;
    for (const QString& entry : defaults.stringList(LocalEmailCache::storageKey()).value_or(QStringList())) {
        const QString address = entry.toLower();
        if (!address.isEmpty() && !result.contains(address))
            result << address;
    }
    return result;
}

} // namespace

void LocalEmailCache::addEmail(const QString& email, platform::UserDefaults& defaults)
{
    const QString address = email.toLower();
    if (address.isEmpty())
        return;
    QStringList addresses = storedAddresses(defaults);
    addresses.removeAll(address);
    addresses << address;
    while (addresses.size() > capacity)
        addresses.removeFirst();
    defaults.setStringList(storageKey(), addresses);
}

QStringList LocalEmailCache::suggestions(const QString& prefix, int limit, platform::UserDefaults& defaults)
{
    if (prefix.isEmpty() || limit <= 0)
        return {};
    const QString lowered = prefix.toLower();
    QStringList matches;
    for (const QString& address : storedAddresses(defaults))
        if (address.startsWith(lowered))
            matches << address;
    std::sort(matches.begin(), matches.end());
    return matches.mid(0, limit);
}

} // namespace velmor
