#include "backend/ServerDate.h"

#include <cstdio>

namespace velmor {

namespace {

constexpr qint64 msPerDay = 86'400'000;

bool isAsciiDigit(QChar c) noexcept
{
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The number written by `count` ASCII digits at `pos`, or -1.
int readDigits(QStringView s, qsizetype pos, int count) noexcept
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = s[pos + i];
        if (!isAsciiDigit(c))
            return -1;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool isLeapYear(int year) noexcept
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) noexcept
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date with astronomical year numbering
// (year 0 is 1 BC), after Howard Hinnant's days_from_civil.
qint64 daysFromCivil(qint64 y, int m, int d) noexcept
{
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

struct CivilDate {
    qint64 year;
    int month;
    int day;
};

CivilDate civilFromDays(qint64 z) noexcept
{
    z += 719468;
    const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (m <= 2), m, d};
}

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction ("." and one or more digits) and nothing else,
// as milliseconds since the epoch of the wall clock it names.
std::optional<qint64> parseWallClock(QStringView s, bool allowFraction) noexcept
{
    constexpr qsizetype fixedLength = 19;
    if (s.size() < fixedLength || s[4] != u'-' || s[7] != u'-' || s[10] != u'T' || s[13] != u':' || s[16] != u':')
        return std::nullopt;
    const int year = readDigits(s, 0, 4);
    const int month = readDigits(s, 5, 2);
    const int day = readDigits(s, 8, 2);
    const int hour = readDigits(s, 11, 2);
    const int minute = readDigits(s, 14, 2);
    const int second = readDigits(s, 17, 2);
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)
        || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;

    int millis = 0;
    if (s.size() > fixedLength) {
        if (!allowFraction || s[fixedLength] != u'.' || s.size() == fixedLength + 1)
            return std::nullopt;
        int scale = 100;
        for (qsizetype i = fixedLength + 1; i < s.size(); ++i) {
            if (!isAsciiDigit(s[i]))
                return std::nullopt;
            millis += scale * (s[i].unicode() - u'0'); // digits past the third add nothing
            scale /= 10;
        }
    }
    return daysFromCivil(year, month, day) * msPerDay
        + ((hour * 60 + minute) * 60 + second) * qint64(1000) + millis;
}

// "±HH:MM" (or "±HHMM" when `colon` is false) at the end of `s`, as seconds east of UTC.
// nullopt when the end of `s` has no such shape; -1 marks a shape with impossible numbers.
std::optional<int> trailingOffset(QStringView s, bool colon) noexcept
{
    const qsizetype length = colon ? 6 : 5;
    if (s.size() < length)
        return std::nullopt;
    const QStringView tail = s.last(length);
    if (tail[0] != u'+' && tail[0] != u'-')
        return std::nullopt;
    const int hours = readDigits(tail, 1, 2);
    if (colon && tail[3] != u':')
        return std::nullopt;
    const int minutes = readDigits(tail, colon ? 4 : 3, 2);
    if (hours < 0 || minutes < 0)
        return std::nullopt;
    if (hours > 23 || minutes > 59)
        return -1;
    const int seconds = (hours * 60 + minutes) * 60;
    return tail[0] == u'-' ? -seconds : seconds;
}

std::optional<QDateTime> toUtc(std::optional<qint64> wallClock, int offsetSeconds)
{
    if (!wallClock)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(*wallClock - offsetSeconds * qint64(1000), Qt::UTC);
}

std::optional<QDateTime> parseServerDateView(QStringView raw, bool assumeUTC)
{
    const QStringView s = raw.trimmed();
    if (s.isEmpty())
        return std::nullopt;

    QStringView wallClock;
    int offsetSeconds = 0;
    if (s.back() == u'Z' || s.back() == u'z') {
        wallClock = s.chopped(1);
    } else if (const auto offset = trailingOffset(s, false)) {
        if (*offset == -1)
            return std::nullopt;
        offsetSeconds = *offset;
        wallClock = s.chopped(5);
    } else if (const auto offset = trailingOffset(s, true)) {
        if (*offset == -1)
            return std::nullopt;
        offsetSeconds = *offset;
        wallClock = s.chopped(6);
    } else {
        // No zone: reading it as local time would shift it by the viewer's zone, so the caller
        // must say that the service wrote UTC here.
        if (!assumeUTC)
            return std::nullopt;
        wallClock = s;
    }
    return toUtc(parseWallClock(wallClock, true), offsetSeconds);
}

QString format(const QDateTime& dateTime, bool withMillis)
{
    if (!dateTime.isValid())
        return {};
    const qint64 ms = dateTime.toMSecsSinceEpoch();
    qint64 days = ms / msPerDay;
    qint64 msOfDay = ms % msPerDay;
    if (msOfDay < 0) {
        msOfDay += msPerDay;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    if (date.year < 0 || date.year > 9999)
        return {};
    const int secondsOfDay = static_cast<int>(msOfDay / 1000);
    char buffer[32];
    const int length = withMillis
        ? std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", int(date.year), date.month,
                        date.day, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60, int(msOfDay % 1000))
        : std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", int(date.year), date.month,
                        date.day, secondsOfDay / 3600, secondsOfDay / 60 % 60, secondsOfDay % 60);
    return QString::fromLatin1(buffer, length);
}

} // namespace

std::optional<QDateTime> parseServerDate(const std::optional<QString>& text, bool assumeUTC)
{
    if (!text)
        return std::nullopt;
    return parseServerDateView(*text, assumeUTC);
}

std::optional<QDateTime> parseServerDate(const QString& text, bool assumeUTC)
{
    return parseServerDateView(text, assumeUTC);
}

QString formatServerDate(const QDateTime& dateTime)
{
    return format(dateTime, true);
}

QString formatISO8601(const QDateTime& dateTime)
{
    return format(dateTime, false);
}

std::optional<QDateTime> parseISO8601(QStringView text)
{
    if (text.isEmpty())
        return std::nullopt;
    if (text.back() == u'Z')
        return toUtc(parseWallClock(text.chopped(1), false), 0);
    const auto offset = trailingOffset(text, true);
    if (!offset || *offset == -1)
        return std::nullopt;
    return toUtc(parseWallClock(text.chopped(6), false), *offset);
}

} // namespace velmor
