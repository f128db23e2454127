// Values going into the store and coming back: bound parameters, column codings, change sets.
#include "StoreTestSupport.h"

#include "store/PersistenceController.h"
#include "store/StoreFetches.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::storetest;

namespace {

TEST(SqlStatementTest, HostileTextRoundTripsUnchangedThroughBoundParameters)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));

    const QStringList hostile {
        QStringLiteral("'; DROP TABLE ThreadEntity; --"),
        QStringLiteral("Robert\"); DELETE FROM MessageEntity WHERE (1=1"),
        QStringLiteral("it's a \"quoted\" name; with semicolons;;"),
        QStringLiteral(":userID ? ?1 @x $y %@"),
        QStringLiteral("line\nbreak\ttab \\ backslash"),
        QStringLiteral("nul\u0000inside"),
        QStringLiteral("emoji 🧵 and ümlaut"),
        QStringLiteral(""),
    };
    for (const QString& text : hostile) {
        SCOPED_TRACE(text.toStdString());
        // The text serves as user ID, thread ID and name at once.
        QCoro::waitFor(controller.perform(WriteContext::accountRuntime, [text](QSqlDatabase& db, StoreChangeSet& changes) {
            const StoreObjectID thread = insertThread(db, changes, text, text);
            SqlStatement::run(db, "UPDATE ThreadEntity SET name = :name WHERE objectID = :id", {{":name", text}, {":id", thread}});
        }));
        SqlStatement read(controller.viewContext(), StoreFetches::thread);
        read.bind(":userID", text).bind(":threadID", text).exec();
        ASSERT_TRUE(read.next());
        EXPECT_EQ(read.value("userID").toString(), text);
        EXPECT_EQ(read.value("threadID").toString(), text);
        EXPECT_EQ(read.value("name").toString(), text);
        EXPECT_FALSE(read.next());
    }
    EXPECT_EQ(scalar(controller.viewContext(), "SELECT count(*) FROM ThreadEntity").toInt(), hostile.size());
    EXPECT_EQ(scalar(controller.viewContext(), "SELECT count(*) FROM sqlite_schema WHERE name = 'MessageEntity'").toInt(), 1);
}

TEST(StoreCodingTest, EveryAttributeTypeComesBackAsItWentIn)
{
    QTemporaryDir folder;
    PersistenceController controller(storePath(folder));

    struct Values {
        std::optional<QString> text;
        std::optional<QDateTime> date;
        bool flag = false;
        std::optional<QStringList> array;
        std::optional<QMap<QString, QString>> dictionary;
        std::optional<QByteArray> data;
    };
    const QDateTime withOffset(QDate(2025, 3, 1), QTime(11, 15, 30, 250), QTimeZone(7200));
    const std::vector<Values> cases {
        {QStringLiteral("gpt"), withOffset, true, QStringList {QStringLiteral("low"), QStringLiteral("hi\"gh")},
         QMap<QString, QString> {{QStringLiteral("en"), QStringLiteral("Fast; cheap")}}, QByteArray("\x00\x01\xff", 3)},
        // Present but empty stays distinct from absent.
        {QString(), QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()), false, QStringList {},
         QMap<QString, QString> {}, QByteArray()},
        {std::nullopt, std::nullopt, false, std::nullopt, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const Values& in = cases[i];
        const StoreObjectID id = QCoro::waitFor(controller.perform(WriteContext::modelSynchronization, [in](QSqlDatabase& db, StoreChangeSet&) {
            SqlStatement insert(db, "INSERT INTO ModelCatalogEntity (name, createdAt, isActive, reasoningEffort, tips) "
                                    "VALUES (:name, :createdAt, :isActive, :reasoningEffort, :tips)");
            insert.bind(":name", StoreCoding::fromText(in.text))
                .bind(":createdAt", StoreCoding::fromDate(in.date))
                .bind(":isActive", StoreCoding::fromBool(in.flag))
                .bind(":reasoningEffort", StoreCoding::fromTextArray(in.array))
                .bind(":tips", StoreCoding::fromTextDictionary(in.dictionary))
                .exec();
            const StoreObjectID row = insert.lastInsertID();
            SqlStatement::run(db, "INSERT INTO MessageEntity (metadata) VALUES (:metadata)",
                              {{":metadata", StoreCoding::fromData(in.data)}});
            return row;
        }));

        SqlStatement read(controller.viewContext(), "SELECT * FROM ModelCatalogEntity WHERE objectID = :id");
        read.bind(":id", id).exec();
        ASSERT_TRUE(read.next());
        EXPECT_EQ(StoreCoding::toText(read.value("name")), in.text ? std::optional(in.text->isNull() ? QString("") : *in.text) : std::nullopt);
        EXPECT_EQ(StoreCoding::toDate(read.value("createdAt")), in.date);
        EXPECT_EQ(StoreCoding::toBool(read.value("isActive")), in.flag);
        EXPECT_EQ(StoreCoding::toTextArray(read.value("reasoningEffort")), in.array);
        EXPECT_EQ(StoreCoding::toTextDictionary(read.value("tips")), in.dictionary);
        SqlStatement blob(controller.viewContext(), "SELECT metadata FROM MessageEntity ORDER BY objectID DESC LIMIT 1");
        blob.exec();
        ASSERT_TRUE(blob.next());
        EXPECT_EQ(StoreCoding::toData(blob.value(0)).has_value(), in.data.has_value());
        if (in.data) {
            EXPECT_EQ(*StoreCoding::toData(blob.value(0)), *in.data);
        }
    }

    // Dates are stored as exact milliseconds in UTC, so they order and compare as numbers.
    EXPECT_EQ(StoreCoding::fromDate(withOffset).toLongLong(), withOffset.toMSecsSinceEpoch());
    // A stored array or dictionary that is not one fails the read instead of reading as empty.
    EXPECT_THROW(StoreCoding::toTextArray(QStringLiteral("{\"a\":1}")), StoreError);
    EXPECT_THROW(StoreCoding::toTextArray(QStringLiteral("[1, 2]")), StoreError);
    EXPECT_THROW(StoreCoding::toTextDictionary(QStringLiteral("not json")), StoreError);
}

TEST(StoreChangeSetTest, ARowIsReportedByWhatBecameOfItInTheTransaction)
{
    struct Case {
        const char* steps;
        std::vector<char> operations; // i(nsert), u(pdate), d(elete)
        bool inserted, updated, deleted;
    };
    const std::vector<Case> cases {
        {"insert", {'i'}, true, false, false},
        {"insert, update", {'i', 'u'}, true, false, false},
        {"insert, delete", {'i', 'd'}, false, false, false},
        {"update", {'u', 'u'}, false, true, false},
        {"update, delete", {'u', 'd'}, false, false, true},
        {"delete, update", {'d', 'u'}, false, false, true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.steps);
        StoreChangeSet changes;
        for (const char operation : testCase.operations) {
            if (operation == 'i')
                changes.recordInsert(StoreEntity::MessageEntity, 7);
            else if (operation == 'u')
                changes.recordUpdate(StoreEntity::MessageEntity, 7);
            else
                changes.recordDelete(StoreEntity::MessageEntity, 7);
        }
        EXPECT_EQ(changes.inserted(StoreEntity::MessageEntity).contains(7), testCase.inserted);
        EXPECT_EQ(changes.updated(StoreEntity::MessageEntity).contains(7), testCase.updated);
        EXPECT_EQ(changes.deleted(StoreEntity::MessageEntity).contains(7), testCase.deleted);
        EXPECT_EQ(changes.isEmpty(), !(testCase.inserted || testCase.updated || testCase.deleted));
        EXPECT_FALSE(changes.touches(StoreEntity::ThreadEntity));
    }
}

} // namespace
