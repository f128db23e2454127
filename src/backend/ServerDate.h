#pragma once

// The service's timestamps. Every timestamp from outside goes through parseServerDate: Qt's own
// ISO parsing accepts texts without a zone, which must be refused unless the caller says that
// such texts are UTC.
//
// Accepted after trimming: "YYYY-MM-DDTHH:MM:SS", an optional fraction of one or more digits,
// and a zone: "Z" (or "z"), "+HH:MM" or "+HHMM". Results are UTC QDateTimes; a fraction is
// kept to the millisecond (QDateTime's precision), further digits are dropped, not rounded.
// All functions are pure and may run on any thread.

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

namespace velmor {

// No date for absent, blank or malformed text, and for text without a zone unless `assumeUTC`.
std::optional<QDateTime> parseServerDate(const std::optional<QString>& text, bool assumeUTC);
std::optional<QDateTime> parseServerDate(const QString& text, bool assumeUTC);

// "2024-05-01T12:34:56.789Z", which parseServerDate reads back to the same millisecond.
// Empty for an invalid date or a year outside 0000–9999.
QString formatServerDate(const QDateTime& dateTime);

// Internet date-time without fraction, for the few callers that need the plain form:
// "2024-05-01T12:34:56Z". Empty for an invalid date or a year outside 0000–9999.
QString formatISO8601(const QDateTime& dateTime);
// Strict internet date-time: exactly "YYYY-MM-DDTHH:MM:SS" and "Z" or "±HH:MM"; no fraction,
// no surrounding blanks, no missing zone.
std::optional<QDateTime> parseISO8601(QStringView text);

} // namespace velmor
