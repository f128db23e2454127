#pragma once

#include <QString>

#include <optional>

class QLocale;
class QTimeZone;

namespace velmor {

// The device's language settings, sent with sign-in requests.
struct UserAccountLocaleContext {
    std::optional<QString> language; // ISO 639 language code
    std::optional<QString> country;  // ISO 3166 region code
    std::optional<QString> timeZone; // IANA zone name

    // The system locale and time zone at the moment of the call.
    static UserAccountLocaleContext current();
    // The same reading for a given locale and zone (what `current()` does with the system's).
    static UserAccountLocaleContext from(const QLocale& locale, const QTimeZone& zone);

    bool operator==(const UserAccountLocaleContext&) const = default;
};

} // namespace velmor
