// Conversions between stored records and the chat's values, and placing a message into a
// thread's list.
#include "backend/ServerDate.h"
#include "features/chat/runtime/ChatThreadRecordMapping.h"
#include "features/chat/runtime/ThreadMessageMerging.h"
#include "features/threads/domain/ThreadMappingError.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace velmor;

namespace {

QDateTime at(const char* text)
{
    return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
}

ConversationThreadMessage record(const QString& id)
{
    ConversationThreadMessage r;
    r.id = id;
    r.threadID = ConversationThreadID("t1");
    r.sender = ConversationThreadMessageSender::assistant;
    r.modelID = QStringLiteral("gpt");
    ConversationThreadContentPart part;
    part.kind = ConversationThreadContentKind::text;
    part.text = QStringLiteral("hello");
    r.content << part;
    r.reasoning = ConversationThreadReasoning{"high", "thought", "auto"};
    r.verbosity = QStringLiteral("low");
    r.type = QStringLiteral("chat");
    r.createdAt = at("2024-05-01T10:00:00.123Z");
    r.metadataJSON = QByteArray(R"({"source":"web","n":[1,2]})");
    r.isFavorite = true;
    r.isRead = true;
    r.favoriteAt = at("2024-05-01T11:00:00.000Z");
    r.readAt = at("2024-05-01T11:30:00.000Z");
    r.stateUpdatedAt = at("2024-05-01T12:00:00.000Z");
    return r;
}

Message message(const QString& key, std::optional<QDateTime> createdAt)
{
    Message m;
    m.id = key;
    m.createdAt = createdAt;
    return m;
}

QStringList keys(const QList<Message>& messages)
{
    QStringList result;
    for (const Message& m : messages)
        result << messageKey(m);
    return result;
}

} // namespace

TEST(ChatThreadRecordMappingTest, RecordsSurviveTheRoundTrip)
{
    struct Case {
        const char* name;
        ConversationThreadMessage record;
    };
    ConversationThreadMessage bare = record("m2");
    bare.sender = ConversationThreadMessageSender::user;
    bare.reasoning.reset();
    bare.metadataJSON.reset();
    bare.favoriteAt.reset();
    bare.readAt.reset();
    bare.stateUpdatedAt.reset();
    bare.isFavorite = bare.isRead = false;
    const Case cases[] = {{"every field", record("m1")}, {"optional fields absent", bare}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Message chat = makeChatMessage(c.record);
        EXPECT_EQ(chat.id, c.record.id);
        EXPECT_EQ(chat.messageID, c.record.id);
        EXPECT_EQ(chat.timestamp, formatServerDate(c.record.createdAt));
        ConversationThreadMessage back = makeThreadMessage(chat, "elsewhere");
        // Metadata comes back as the same JSON object, not necessarily the same bytes.
        if (c.record.metadataJSON) {
            ASSERT_TRUE(back.metadataJSON);
            EXPECT_EQ(QJsonDocument::fromJson(*back.metadataJSON), QJsonDocument::fromJson(*c.record.metadataJSON));
            back.metadataJSON = c.record.metadataJSON;
        }
        EXPECT_EQ(back, c.record);
    }
}

TEST(ChatThreadRecordMappingTest, AMessageNeedsIdentifiersAndADate)
{
    struct Case {
        const char* name;
        std::function<void(Message&)> change;
        QString fallbackThread;
        std::optional<ThreadMappingError> error;
        QString expectedID, expectedThread;
        QDateTime expectedDate;
    };
    const Case cases[] = {
        {"trimmed ID, fallback thread", [](Message& m) { m.messageID = " m1\n"; }, " t9 ", std::nullopt, "m1", "t9",
         at("2024-05-01T10:00:00.000Z")},
        {"id when no messageID", [](Message& m) { m.messageID.reset(); m.id = "x1"; }, "t9", std::nullopt, "x1", "t9",
         at("2024-05-01T10:00:00.000Z")},
        {"date from a zoned timestamp",
         [](Message& m) { m.createdAt.reset(); m.timestamp = "2024-05-02T08:00:00+02:00"; }, "t9", std::nullopt, "m1",
         "t9", at("2024-05-02T06:00:00.000Z")},
        {"blank ID", [](Message& m) { m.messageID = "  "; }, "t9", ThreadMappingError::missingField("messageID")},
        {"no thread at all", [](Message&) {}, "  ", ThreadMappingError::missingField("threadID")},
        {"zoneless timestamp", [](Message& m) { m.createdAt.reset(); m.timestamp = "2024-05-02T08:00:00"; }, "t9",
         ThreadMappingError::invalidDate("message.createdAt", "2024-05-02T08:00:00")},
        {"no date at all", [](Message& m) { m.createdAt.reset(); }, "t9",
         ThreadMappingError::invalidDate("message.createdAt", "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Message m = message("m1", at("2024-05-01T10:00:00.000Z"));
        m.messageID = "m1";
        c.change(m);
        if (c.error) {
            try {
                makeThreadMessage(m, c.fallbackThread);
                ADD_FAILURE() << "mapped";
            } catch (const ThreadMappingError& error) {
                EXPECT_EQ(error, *c.error);
            }
            continue;
        }
        const ConversationThreadMessage r = makeThreadMessage(m, c.fallbackThread);
        EXPECT_EQ(r.id, c.expectedID);
        EXPECT_EQ(r.threadID.rawValue, c.expectedThread);
        EXPECT_EQ(r.createdAt, c.expectedDate);
    }
}

TEST(ChatThreadRecordMappingTest, ThreadsTakeTheirRecordAndFailOnOneBadMessage)
{
    ConversationThreadDetails details;
    details.id = ConversationThreadID("t1");
    details.ownerUserID = "u1";
    details.name = "Plans";
    details.kind = ConversationThreadKind::unknown;
    details.projectID = QStringLiteral("p1");
    details.status = QStringLiteral("intask");
    details.isRealtimeActive = true;
    const Thread thread = makeThread(details, {record("m1")});
    EXPECT_EQ(thread.threadID, "t1");
    EXPECT_EQ(thread.userID, "u1");
    EXPECT_EQ(thread.type, QStringLiteral("message"));
    EXPECT_EQ(thread.projectID, QStringLiteral("p1"));
    EXPECT_EQ(thread.realtime_active, true);
    EXPECT_EQ(thread.createdAt, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(thread.updatedAt, thread.createdAt);
    ASSERT_TRUE(thread.messages);
    EXPECT_EQ(keys(*thread.messages), QStringList{"m1"});
    EXPECT_FALSE(thread.messageID);

    ConversationThreadMessage broken = record("m2");
    broken.metadataJSON = QByteArray("[1]");
    EXPECT_ANY_THROW(makeMessages({record("m1"), broken}));
    EXPECT_ANY_THROW(makeThread(details, {broken}));
}

TEST(ChatThreadRecordMappingTest, ShareLinksShowTheirExpiryAsText)
{
    ConversationThreadShareLink link{"s1", "tok", at("2024-05-01T10:00:00.000+02:00"), QUrl("https://velmor.example/s/tok")};
    const ShareLink shown = makeShareLink(link);
    EXPECT_EQ(shown, (ShareLink{"s1", "tok", QStringLiteral("2024-05-01T08:00:00.000Z"),
                                QStringLiteral("https://velmor.example/s/tok")}));
    EXPECT_EQ(makeShareLink({"s1", "tok", std::nullopt, std::nullopt}), (ShareLink{"s1", "tok", std::nullopt, std::nullopt}));
}

TEST(ChatThreadRecordMappingTest, TaskSummariesDecodeAsObjectOrWrappedInAString)
{
    const QByteArray object = R"({"stats":{"event_count":4}})";
    // The same object as a JSON string, with blanks around it inside the string.
    const QByteArray wrapped = R"(" {\"stats\":{\"event_count\":4}} ")";
    struct Case {
        std::optional<QByteArray> payload;
        bool hasSummary;
    };
    const QList<Case> cases{{object, true},
                            {wrapped, true},
                            {std::nullopt, false},
                            {QByteArray(R"("  ")"), false},
                            {QByteArray("not json"), false},
                            {QByteArray(R"({"task":{"created_at":"yesterday"}})"), false}};
    QList<ConversationThreadTask> tasks;
    for (const Case& c : cases) {
        ConversationThreadTask task;
        task.taskID = QStringLiteral("task-%1").arg(tasks.size());
        task.status = QStringLiteral("completed");
        task.taskName = QStringLiteral("Report");
        task.createdAt = at("2024-05-01T10:00:00.000Z");
        task.completedAt = at("2024-05-01T10:05:00.000Z");
        task.summaryPayload = c.payload;
        tasks << task;
    }
    const QList<JobTask> jobs = makeJobTasks(tasks);
    ASSERT_EQ(jobs.size(), tasks.size());
    for (qsizetype i = 0; i < jobs.size(); ++i) {
        EXPECT_EQ(jobs[i].taskID, tasks[i].taskID);
        EXPECT_EQ(jobs[i].status, tasks[i].status);
        EXPECT_EQ(jobs[i].taskName, tasks[i].taskName);
        EXPECT_EQ(jobs[i].createdAt, tasks[i].createdAt);
        EXPECT_EQ(jobs[i].startedAt, std::nullopt);
        EXPECT_EQ(jobs[i].completedAt, tasks[i].completedAt);
        EXPECT_EQ(jobs[i].summary.has_value(), cases[i].hasSummary) << i;
    }
    EXPECT_EQ(jobs[0].summary, jobs[1].summary);
    EXPECT_EQ(jobs[0].summary->stats->eventCount, 4);
}

TEST(ThreadMessageMergingTest, UpsertReplacesOrAddsAndKeepsCreationOrder)
{
    const QDateTime ten = at("2024-05-01T10:00:00.000Z");
    QList<Message> messages{message("b", ten), message("c", ten.addSecs(60))};

    Message replacement = message("b", ten);
    replacement.content << ContentPart(ContentPart::ContentType::text);
    upsertMessage(replacement, messages);
    EXPECT_EQ(keys(messages), (QStringList{"b", "c"}));
    EXPECT_EQ(messages[0].content.size(), 1);

    upsertMessage(message("a", ten), messages);          // same date: by key
    upsertMessage(message("z", std::nullopt), messages); // undated: the distant past
    upsertMessage(message("d", ten.addSecs(30)), messages);
    EXPECT_EQ(keys(messages), (QStringList{"z", "a", "b", "d", "c"}));

    Thread thread;
    thread.messages.reset();
    const Thread merged = mergingMessage(thread, message("m1", ten), "t7");
    EXPECT_EQ(merged.threadID, "t7");
    EXPECT_EQ(merged.messageID, QStringLiteral("m1"));
    EXPECT_EQ(keys(*merged.messages), QStringList{"m1"});
    EXPECT_FALSE(thread.messages);
}
