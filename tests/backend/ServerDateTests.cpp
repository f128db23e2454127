#include "backend/ServerDate.h"

#include <gtest/gtest.h>

using velmor::formatISO8601;
using velmor::formatServerDate;
using velmor::parseISO8601;
using velmor::parseServerDate;

namespace {

enum class Flag { either, utcOnly, localOnly };

struct Row {
    const char* input;
    Flag flag;
    const char* expected; // UTC, milliseconds; nullptr: no date
};

// Results are compared as text written independently of the parser under test.
QString utcText(const QDateTime& dt)
{
    return dt.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

TEST(ServerDate, ParsesTheServiceShapes)
{
    const Row rows[] = {
        {"2024-05-01T12:34:56Z", Flag::either, "2024-05-01 12:34:56.000"},
        {"2024-05-01T12:34:56.789Z", Flag::either, "2024-05-01 12:34:56.789"},
        {"2024-05-01T12:34:56.789+0800", Flag::either, "2024-05-01 04:34:56.789"},
        {"2024-05-01T12:34:56-05:00", Flag::either, "2024-05-01 17:34:56.000"},
        {"2024-05-01T12:34:56.123456", Flag::utcOnly, "2024-05-01 12:34:56.123"},
        {"2024-05-01T12:34:56.123456", Flag::localOnly, nullptr},
        {"2024-05-01T12:34:56.5-05:00", Flag::either, "2024-05-01 17:34:56.500"},
        {"2024-05-01T12:34:56.123456789012Z", Flag::either, "2024-05-01 12:34:56.123"},
        {" \t\n2024-05-01T12:34:56z \r\n", Flag::either, "2024-05-01 12:34:56.000"},
        {"2024-05-01T12:34:56+08", Flag::utcOnly, nullptr},
        {"2024-05-01", Flag::utcOnly, nullptr},
        {"", Flag::either, nullptr},
        {"   \n ", Flag::either, nullptr},
        // Beyond the service's shapes: what a lenient parser would wrongly let through.
        {"2024-05-01T12:34:56", Flag::localOnly, nullptr},
        {"2024-05-01T12:34:56", Flag::utcOnly, "2024-05-01 12:34:56.000"},
        {"2024-05-01T12:34:56.9999Z", Flag::either, "2024-05-01 12:34:56.999"},
        {"2024-05-01T12:34:56-0530", Flag::either, "2024-05-01 18:04:56.000"},
        {"2024-12-31T23:30:00-01:00", Flag::either, "2025-01-01 00:30:00.000"},
        {"2024-02-29T00:00:00Z", Flag::either, "2024-02-29 00:00:00.000"},
        {"1969-12-31T23:59:59.999Z", Flag::either, "1969-12-31 23:59:59.999"},
        {"2023-02-29T00:00:00Z", Flag::either, nullptr},
        {"2024-04-31T00:00:00Z", Flag::either, nullptr},
        {"2024-13-01T00:00:00Z", Flag::either, nullptr},
        {"2024-05-01T24:00:00Z", Flag::either, nullptr},
        {"2024-05-01T12:60:00Z", Flag::either, nullptr},
        {"2024-05-01T12:34:60Z", Flag::either, nullptr},
        {"2024-05-01t12:34:56Z", Flag::either, nullptr},
        {"2024-05-01 12:34:56Z", Flag::either, nullptr},
        {"2024-05-01T12:34Z", Flag::either, nullptr},
        {"2024-5-01T12:34:56Z", Flag::either, nullptr},
        {"2024-05-01T12:34:56.Z", Flag::either, nullptr},
        {"2024-05-01T12:34:56,5Z", Flag::either, nullptr},
        {"2024-05-01T12:34:56.5x5Z", Flag::either, nullptr},
        {"2024-05-01T12:34:56+25:00", Flag::either, nullptr},
        {"2024-05-01T12:34:56+08:60", Flag::either, nullptr},
        {"2024-05-01T12:34:56+08:00Z", Flag::either, nullptr},
        {"2024-05-01T12:34:56ZZ", Flag::either, nullptr},
        {"2024-05-01T12:34:56 Z", Flag::either, nullptr},
        {"+2024-05-01T12:34:56Z", Flag::either, nullptr},
        {"\u0662\u0660\u0662\u0664-05-01T12:34:56Z", Flag::either, nullptr}, // Arabic-Indic digits
        {"2024-05-01T12:34:56.\u0661Z", Flag::either, nullptr},
    };
    for (const Row& row : rows) {
        for (bool assumeUTC : {false, true}) {
            if ((row.flag == Flag::utcOnly && !assumeUTC) || (row.flag == Flag::localOnly && assumeUTC))
                continue;
            SCOPED_TRACE(testing::Message() << row.input << " assumeUTC=" << assumeUTC);
            const auto result = parseServerDate(QString::fromUtf8(row.input), assumeUTC);
            if (!row.expected) {
                EXPECT_FALSE(result.has_value()) << utcText(*result).toStdString();
                continue;
            }
            ASSERT_TRUE(result.has_value());
            EXPECT_EQ(result->timeSpec(), Qt::UTC);
            EXPECT_EQ(utcText(*result), QString::fromLatin1(row.expected));
        }
    }
    EXPECT_FALSE(parseServerDate(std::optional<QString>(), true));
    EXPECT_TRUE(parseServerDate(std::optional<QString>(QStringLiteral("2024-05-01T12:34:56Z")), false));
}

TEST(ServerDate, WriterOutputReadsBackToTheMillisecond)
{
    const QDateTime epoch = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
    EXPECT_EQ(formatServerDate(QDateTime::fromMSecsSinceEpoch(1714566896789, Qt::UTC)),
              QStringLiteral("2024-05-01T12:34:56.789Z"));
    // Another zone is written as the same instant in UTC.
    EXPECT_EQ(formatServerDate(QDateTime(QDate(2024, 5, 1), QTime(20, 34, 56, 7), Qt::OffsetFromUTC, 8 * 3600)),
              QStringLiteral("2024-05-01T12:34:56.007Z"));
    EXPECT_EQ(formatISO8601(QDateTime::fromMSecsSinceEpoch(1714566896789, Qt::UTC)),
              QStringLiteral("2024-05-01T12:34:56Z"));

    const QDateTime samples[] = {
        epoch,
        epoch.addMSecs(-1),
        QDateTime::fromMSecsSinceEpoch(1714566896789, Qt::UTC),
        QDateTime(QDate(2000, 2, 29), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(1900, 3, 1), QTime(1, 2, 3, 4), Qt::UTC),
    };
    for (const QDateTime& dt : samples) {
        SCOPED_TRACE(dt.toString(Qt::ISODateWithMs).toStdString());
        const QString written = formatServerDate(dt);
        EXPECT_EQ(written, dt.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + u'Z');
        for (bool assumeUTC : {false, true})
            EXPECT_EQ(parseServerDate(written, assumeUTC), dt);

        const QDateTime whole = dt.addMSecs(-dt.time().msec());
        EXPECT_EQ(parseISO8601(formatISO8601(dt)), whole);
    }
    EXPECT_TRUE(formatServerDate(QDateTime()).isEmpty());
    EXPECT_TRUE(formatServerDate(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)).isEmpty());
}

TEST(ServerDate, StrictInternetDateTime)
{
    EXPECT_EQ(parseISO8601(u"2024-05-01T12:34:56+02:00"), QDateTime::fromMSecsSinceEpoch(1714559696000, Qt::UTC));
    for (const char16_t* refused : {u"2024-05-01T12:34:56.789Z", u"2024-05-01T12:34:56", u" 2024-05-01T12:34:56Z",
                                    u"2024-05-01T12:34:56z", u"2024-05-01T12:34:56+0200", u""}) {
        EXPECT_FALSE(parseISO8601(refused)) << QString::fromUtf16(refused).toStdString();
    }
}
