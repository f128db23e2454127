// The thread state the chat works on, the identifiers and cursors, and the currency rule of the
// sync bookkeeping.
#include "ThreadTestSupport.h"

#include "features/threads/domain/ConversationThreadKind.h"
#include "features/threads/domain/Thread.h"
#include "features/threads/domain/ThreadLoadTracing.h"
#include "features/threads/domain/ThreadMessageCursor.h"
#include "features/threads/domain/ThreadSyncMetadata.h"

#include <gtest/gtest.h>

using namespace velmor;
using test::utc;

namespace {

// Records what the scan marks; knows one running trace.
class RecordingTracing : public ThreadLoadTracing {
public:
    struct Mark {
        QString kind; // "begin" or "end"
        QString name;
        QString phase;
        QString status;
        QString detail;
        QString traceID;
    };

    std::optional<QString> activeTraceID(const QString& threadID) const override
    {
        lookups.append(threadID);
        if (threadID.trimmed().isEmpty() || threadID.trimmed() != tracedThreadID)
            return std::nullopt;
        return QStringLiteral("trace-7");
    }
    quint64 beginInterval(const QString& name, const QString& phase, const QString& detail,
                          const QString& traceID) override
    {
        marks.append({QStringLiteral("begin"), name, phase, {}, detail, traceID});
        return 42;
    }
    void endInterval(quint64 interval, const QString& status, const QString& detail) override
    {
        EXPECT_EQ(interval, 42u);
        marks.append({QStringLiteral("end"), {}, {}, status, detail, {}});
    }

    QString tracedThreadID;
    mutable QStringList lookups;
    QList<Mark> marks;
};

class InstalledTracing {
public:
    InstalledTracing() : tracing(std::make_shared<RecordingTracing>()) { ThreadLoadTracing::install(tracing); }
    ~InstalledTracing() { ThreadLoadTracing::install(nullptr); }
    std::shared_ptr<RecordingTracing> tracing;
};

Message messageWith(std::initializer_list<ContentPart::ContentType> types)
{
    Message message;
    for (auto type : types)
        message.content.append(ContentPart(type));
    return message;
}

} // namespace

TEST(Thread, EmptyThreadHasTheDocumentedStartingValues)
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const Thread thread;
    const QDateTime after = QDateTime::currentDateTimeUtc();

    EXPECT_TRUE(thread.threadID.isEmpty());
    EXPECT_TRUE(thread.userID.isEmpty());
    EXPECT_TRUE(thread.llmProvider.isEmpty());
    EXPECT_TRUE(thread.name.isEmpty());
    EXPECT_FALSE(thread.model || thread.type || thread.projectID || thread.status);
    EXPECT_TRUE(thread.isVisible);
    EXPECT_FALSE(thread.needSync.has_value());
    EXPECT_FALSE(thread.realtime_active.has_value());
    ASSERT_TRUE(thread.messages.has_value());
    EXPECT_TRUE(thread.messages->isEmpty());
    EXPECT_EQ(thread.createContentStatus, CreateContentStatus::content);
    EXPECT_EQ(thread.messageProcessingStatus, MessageProcessingStatus::waitaction);
    EXPECT_FALSE(thread.isReceivingStream || thread.isTaskExecuting);
    EXPECT_FALSE(thread.messageID || thread.errorMessage || thread.taskInfo);
    EXPECT_EQ(thread.messageMode, MessageMode::task);
    EXPECT_EQ(thread.threadInteractionMode, ThreadInteractionMode::text);
    EXPECT_TRUE(thread.incomingMessage.isEmpty() && thread.streamingContent.isEmpty()
                && thread.reasoningContent.isEmpty() && thread.reasoningShowing.isEmpty()
                && thread.streamingBuffer.isEmpty() && thread.reasoningBuffer.isEmpty());
    EXPECT_TRUE(thread.createdAt >= before && thread.createdAt <= after);
    EXPECT_TRUE(thread.updatedAt >= before && thread.updatedAt <= after);

    ASSERT_TRUE(thread.taskSummaryBuilder);
    EXPECT_TRUE(thread.taskSummaryBuilder->taskId().isEmpty());
    EXPECT_TRUE(thread.taskSummaryBuilder->taskName().isEmpty());
    EXPECT_EQ(thread.taskSummaryBuilder->status(), QStringLiteral("running"));
    EXPECT_FALSE(thread.taskSummaryBuilder->isReadOnly());

    const Thread another;
    EXPECT_NE(another.taskSummaryBuilder, thread.taskSummaryBuilder) << "each empty thread has a builder of its own";
}

TEST(Thread, EqualityGoesByIDOnlyAndCopiesShareTheirBuilder)
{
    Thread a;
    a.threadID = QStringLiteral("t1");
    a.name = QStringLiteral("First");
    Thread b = a;
    b.name = QStringLiteral("Renamed");
    b.messages->append(messageWith({ContentPart::ContentType::text}));
    b.streamingBuffer = QStringLiteral("partial");
    b.messageProcessingStatus = MessageProcessingStatus::streamMessage;
    EXPECT_EQ(a, b);

    Thread c = a;
    c.threadID = QStringLiteral("t2");
    EXPECT_NE(a, c) << "every other field matches, the ID does not";

    b.taskSummaryBuilder->setTaskName(QStringLiteral("Research"));
    EXPECT_EQ(a.taskSummaryBuilder->taskName(), QStringLiteral("Research"));
}

TEST(Thread, ContainsImagesLooksOnlyForImageParts)
{
    using T = ContentPart::ContentType;
    struct Case {
        const char* name;
        std::optional<QList<Message>> messages;
        bool expected;
    };
    const Case cases[] = {
        {"no message list", std::nullopt, false},
        {"empty list", QList<Message>{}, false},
        {"audio, video and file only", QList<Message>{messageWith({T::audio_url, T::video_url}), messageWith({T::file})},
         false},
        {"image in the last part of the last message",
         QList<Message>{messageWith({T::text}), messageWith({T::text, T::image_url})}, true},
        {"image first", QList<Message>{messageWith({T::image_url}), messageWith({T::text})}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Thread thread;
        thread.messages = c.messages;
        EXPECT_EQ(thread.containsImages(), c.expected);
    }
}

TEST(Thread, ImageScanIsMarkedOnlyWhileItsThreadIsTraced)
{
    InstalledTracing installed;
    auto& tracing = *installed.tracing;
    tracing.tracedThreadID = QStringLiteral("t1");

    Thread empty;
    EXPECT_FALSE(empty.containsImages());
    Thread blank;
    blank.threadID = QStringLiteral("   ");
    EXPECT_FALSE(blank.containsImages());
    Thread untraced;
    untraced.threadID = QStringLiteral("t2");
    untraced.messages->append(messageWith({ContentPart::ContentType::image_url}));
    EXPECT_TRUE(untraced.containsImages());
    EXPECT_TRUE(tracing.marks.isEmpty()) << "no interval without a running trace";

    Thread traced;
    traced.threadID = QStringLiteral("t1");
    traced.messages = std::nullopt;
    EXPECT_FALSE(traced.containsImages());
    traced.messages = QList<Message>{messageWith({ContentPart::ContentType::text}),
                                     messageWith({ContentPart::ContentType::image_url})};
    EXPECT_TRUE(traced.containsImages());

    ASSERT_EQ(tracing.marks.size(), 4);
    const auto& begin = tracing.marks[0];
    EXPECT_EQ(begin.kind, QStringLiteral("begin"));
    EXPECT_EQ(begin.name, QStringLiteral("ChatContainsImageScan"));
    EXPECT_EQ(begin.phase, QStringLiteral("mainActor"));
    EXPECT_EQ(begin.traceID, QStringLiteral("trace-7"));
    EXPECT_EQ(begin.detail, QStringLiteral("messages=0"));
    EXPECT_EQ(tracing.marks[1].status, QStringLiteral("ok"));
    EXPECT_EQ(tracing.marks[1].detail, QStringLiteral("result=false"));
    EXPECT_EQ(tracing.marks[2].detail, QStringLiteral("messages=2"));
    EXPECT_EQ(tracing.marks[3].detail, QStringLiteral("result=true"));
}

TEST(ConversationThreadKind, BuildsOnlyFromExactRawValues)
{
    const std::pair<const char*, std::optional<ConversationThreadKind>> cases[] = {
        {"message", ConversationThreadKind::message}, {"project", ConversationThreadKind::project},
        {"event", ConversationThreadKind::event},     {"unknown", ConversationThreadKind::unknown},
        {"Project", std::nullopt},                    {" project", std::nullopt},
        {"project ", std::nullopt},                   {"", std::nullopt},
    };
    for (const auto& [raw, expected] : cases) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(conversationThreadKindFromString(QString::fromUtf8(raw)), expected);
    }
    EXPECT_EQ(readJson<ConversationThreadKind>(QJsonValue(QStringLiteral("event"))), ConversationThreadKind::event);
    EXPECT_THROW(readJson<ConversationThreadKind>(QJsonValue(QStringLiteral("Event"))), DecodingError);
}

TEST(ThreadSyncMetadata, SnapshotIsCurrentOnlyWhenCompleteAndNotOlder)
{
    const QDateTime t0 = utc("2024-05-01T12:00:00Z");
    struct Case {
        const char* name;
        bool complete;
        std::optional<QDateTime> remote;
        std::optional<QDateTime> snapshot;
        bool expected;
    };
    const Case cases[] = {
        {"equal times", true, t0, t0, true},
        {"snapshot newer", true, t0, t0.addSecs(5), true},
        {"snapshot one second older", true, t0, t0.addSecs(-1), false},
        {"no remote time", true, std::nullopt, t0, false},
        {"no snapshot time", true, t0, std::nullopt, false},
        {"incomplete", false, t0, t0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadSyncMetadata metadata = ThreadSyncMetadata::empty(ConversationThreadID(QStringLiteral("t1")));
        metadata.hasCompleteSnapshot = c.complete;
        metadata.remoteUpdatedAt = c.remote;
        metadata.snapshotRemoteUpdatedAt = c.snapshot;
        EXPECT_EQ(metadata.isSnapshotCurrent(), c.expected);
    }
}

TEST(ThreadMessageCursor, JsonHasExactlyItsTwoKeysAndReadsBackEqual)
{
    const ThreadMessageCursor cursor{utc("2024-05-01T12:34:56.789Z"), QStringLiteral("m-1")};
    const QJsonObject json = cursor.toJson();
    EXPECT_EQ(json.keys(), (QStringList{QStringLiteral("createdAt"), QStringLiteral("messageID")}));
    EXPECT_EQ(ThreadMessageCursor::fromJson(json), cursor);
    EXPECT_EQ(qHash(ThreadMessageCursor::fromJson(json)), qHash(cursor));

    for (const char* bad : {R"({"messageID":"m"})", R"({"createdAt":"2024-05-01T12:34:56","messageID":"m"})",
                            R"({"createdAt":"2024-05-01T12:34:56Z"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ThreadMessageCursor::fromJson(test::jsonObject(bad)), DecodingError);
    }
}

TEST(ThreadIdentifiers, JsonFormIsTheBareString)
{
    EXPECT_EQ(ConversationThreadID(QStringLiteral("t1")).toJson(), QJsonValue(QStringLiteral("t1")));
    EXPECT_EQ(readJson<ConversationThreadID>(QJsonValue(QStringLiteral("t1"))), ConversationThreadID(QStringLiteral("t1")));
    EXPECT_THROW(readJson<ConversationThreadID>(QJsonValue(1)), DecodingError);
}

TEST(CreateContentStatus, BuildsFromItsSymbolNameOnly)
{
    EXPECT_EQ(createContentStatusFromString(u"magnifyingglass"), CreateContentStatus::searchInternet);
    EXPECT_EQ(createContentStatusFromString(u"searchInternet"), std::nullopt);
    EXPECT_EQ(toString(CreateContentStatus::listPorjectNotes), QStringLiteral("list.bullet.rectangle.portrait"));
}
