// Designated initialisers name only the fields a case is about.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include "features/tasks/domain/TaskSummaryBuilder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

using namespace velmor;

namespace {

QJsonObject obj(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODateWithMs);
}

QList<QJsonObject> recordedEvents()
{
    QFile file(QStringLiteral(VELMOR_SOURCE_DIR "/tests/features/tasks/data/task_events.json"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QJsonObject> events;
    for (const auto& v : QJsonDocument::fromJson(file.readAll()).array())
        events.append(v.toObject());
    return events;
}

template<class Case>
int countOf(const TaskTimeline& timeline)
{
    int n = 0;
    for (const auto& e : timeline.events)
        n += std::holds_alternative<Case>(e.eventType) ? 1 : 0;
    return n;
}

} // namespace

TEST(TaskSummaryBuilder, FreshBuilderShowsTheDefaultSummaryAndNoTimeline)
{
    TaskSummaryBuilder builder(QStringLiteral("tk"));
    const TaskSummary& s = builder.taskSummary();
    EXPECT_EQ(s.task->id, QStringLiteral("tk"));
    EXPECT_EQ(s.task->name, QString());
    EXPECT_EQ(s.task->status, QStringLiteral("running"));
    EXPECT_EQ(s.task->statusEmoji, QString::fromUtf8("\U0001F504"));
    EXPECT_FALSE(s.usage);
    EXPECT_EQ(s.text->items, QList<TextContentItem>());
    EXPECT_EQ(s.issues->hasError, false);
    EXPECT_EQ(s.stats, (Stats{0, 0, 0}));
    EXPECT_FALSE(builder.taskTimeline());
}

TEST(TaskSummaryBuilder, FoldsARecordedTaskRun)
{
    TaskSummaryBuilder builder(QStringLiteral("tk_1"));
    QSignalSpy summaries(&builder, &TaskSummaryBuilder::taskSummaryChanged);
    const auto events = recordedEvents();
    ASSERT_EQ(events.size(), 17);
    for (const auto& e : events)
        builder.processEvent(e);

    const TaskSummary& s = builder.taskSummary();
    EXPECT_EQ(s.task->name, QStringLiteral("Plan a trip"));
    EXPECT_EQ(s.task->status, QStringLiteral("completed"));
    EXPECT_EQ(s.task->statusEmoji, QString::fromUtf8("\u2705"));
    EXPECT_EQ(s.task->resultMessage, QStringLiteral("Task completed successfully"));
    EXPECT_EQ(s.task->createdAt, utc("2025-03-01T09:00:00.125Z"));
    EXPECT_EQ(s.task->startedAt, utc("2025-03-01T09:00:01Z"));
    EXPECT_EQ(s.task->completedAt, utc("2025-03-01T07:00:05Z"));
    EXPECT_EQ(s.task->statusText, QString());

    EXPECT_EQ(s.model, (ModelSection{QStringLiteral("gpt-x"), QStringLiteral("medium"), std::nullopt}));
    ASSERT_TRUE(s.usage);
    EXPECT_EQ(s.usage->promptTokens, 120);
    EXPECT_EQ(s.usage->points, 3);
    EXPECT_FALSE(s.usage->imageTokens);

    // Line breaks at the ends of a delta go; the leading space of the second one stays.
    EXPECT_EQ(s.reasoning->text, QStringLiteral("Looking at flights"));
    ASSERT_EQ(s.reasoning->processes->size(), 1);
    EXPECT_EQ(s.reasoning->processes->first().text, QStringLiteral("Looking at flights"));

    EXPECT_EQ(s.toolCalls->total, 2);
    EXPECT_EQ(s.toolCalls->uniqueTools, 1);
    ASSERT_EQ(s.content->groups->size(), 2);
    const ContentGroup& search = s.content->groups->at(0);
    EXPECT_EQ(search.label, QStringLiteral("search"));
    EXPECT_EQ(search.items->first().preview, QStringLiteral("Cheap flights"));
    EXPECT_EQ(search.items->first().webSearchResults->first().image, QStringLiteral("https://a.example/i.png"));
    EXPECT_EQ(search.items->first().webSearchResults->at(1).title, std::nullopt);
    EXPECT_FALSE(search.items->first().content);
    const ContentGroup& images = s.content->groups->at(1);
    EXPECT_EQ(images.count, 2);
    EXPECT_EQ(images.items->at(0).content, QStringLiteral("a map"));
    EXPECT_EQ(images.items->at(0).toolName, QStringLiteral("draw"));
    EXPECT_FALSE(images.items->at(1).content) << "a non-text payload is no content";
    EXPECT_EQ(images.hasMore, false);
    EXPECT_FALSE(images.extraCount);
    EXPECT_EQ(s.content->total, 3);

    EXPECT_EQ(s.issues->warnings, QList<QString>{QStringLiteral("slow source")});
    EXPECT_EQ(s.issues->hasWarning, true);
    EXPECT_EQ(s.stats->eventCount, 17) << "events without a text type are counted too";
    EXPECT_EQ(builder.rawEventCount(), 16);
    EXPECT_EQ(summaries.count(), 17);

    const TaskTimeline& t = *builder.taskTimeline();
    EXPECT_EQ(countOf<timeline::Reasoning>(t), 1);
    EXPECT_EQ(countOf<timeline::TextOutput>(t), 2) << "the text item and its raw event";
    EXPECT_EQ(countOf<timeline::WebSearchCompleted>(t), 1);
    EXPECT_EQ(countOf<timeline::ImageGenerated>(t), 2);
    EXPECT_EQ(countOf<timeline::Warning>(t), 1);
    EXPECT_EQ(countOf<timeline::ToolCallCompleted>(t), 1);
    ASSERT_EQ(countOf<timeline::ToolCallStarted>(t), 1);
    for (const auto& e : t.events) {
        if (auto started = std::get_if<timeline::ToolCallStarted>(&e.eventType)) {
            EXPECT_EQ(started->arguments->value(QStringLiteral("q")).toString(), QStringLiteral("flights"));
            EXPECT_EQ(e.timestamp, utc("2025-03-01T09:00:02Z"));
        }
    }
}

TEST(TaskSummaryBuilder, LenientEventReading)
{
    struct Case {
        const char* name;
        QList<const char*> events;
        std::function<void(const TaskSummaryBuilder&)> check;
    };
    const QList<Case> table = {
        {"usage is a snapshot",
         {R"({"type":"response.usage","usage":{"prompt_tokens":5,"points":1}})",
          R"({"type":"response.usage","usage":{"points":2.0}})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_EQ(b.taskSummary().usage, (TaskUsage{.points = 2}));
         }},
        {"usage that is no object changes nothing",
         {R"({"type":"response.usage","usage":[1]})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_EQ(b.eventCount(), 1);
             EXPECT_EQ(b.rawEventCount(), 1);
             EXPECT_FALSE(b.taskTimeline()) << "nothing published";
         }},
        {"model keeps what a report leaves out",
         {R"({"type":"response.model","model":{"model":"m","verbosity":"low"}})",
          R"({"type":"response.model","model":{"verbosity":"high"}})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_EQ(b.taskSummary().model, (ModelSection{QStringLiteral("m"), std::nullopt, QStringLiteral("high")}));
         }},
        {"failure prefers the error text and clears the result",
         {R"({"type":"task.completed"})", R"({"type":"task.failed","error":"boom","message":"other"})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_EQ(b.taskSummary().task->status, QStringLiteral("failed"));
             EXPECT_FALSE(b.taskSummary().task->resultMessage);
             EXPECT_EQ(b.taskSummary().issues->errors, QList<QString>{QStringLiteral("boom")});
             EXPECT_EQ(b.taskSummary().task->statusEmoji, QString::fromUtf8("\u274C"));
         }},
        {"an error without text stores the event itself",
         {R"({"type":"error","code":42})"},
         [](const TaskSummaryBuilder& b) {
             const QString text = b.taskSummary().issues->errors->first();
             EXPECT_TRUE(text.contains(QStringLiteral("42")));
             EXPECT_TRUE(text.contains(QStringLiteral("\"type\"")));
         }},
        {"a started task after completion runs again",
         {R"({"type":"task.completed","completed_at":"2025-01-01T00:00:00Z"})", R"({"type":"task.started"})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_EQ(b.status(), QStringLiteral("running"));
             EXPECT_EQ(b.taskSummary().task->completedAt, utc("2025-01-01T00:00:00Z"));
             EXPECT_TRUE(b.taskSummary().task->createdAt) << "the start also dates the creation";
             EXPECT_EQ(b.taskSummary().task->resultMessage, QStringLiteral("Task completed successfully"));
         }},
        {"an empty name keeps the earlier one",
         {R"({"type":"task.created","task_name":"first"})", R"({"type":"task.created","task_name":""})"},
         [](const TaskSummaryBuilder& b) { EXPECT_EQ(b.taskName(), QStringLiteral("first")); }},
        {"a date without a zone is now",
         {R"({"type":"task.created","created_at":"2001-01-01T00:00:00"})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_GT(b.taskSummary().task->createdAt->date().year(), 2020);
         }},
        {"line-break-only delta and empty segment publish nothing",
         {R"({"type":"response.reasoning_summary_text.delta","content":"\n\n"})",
          R"({"type":"response.reasoning_summary_text.done"})"},
         [](const TaskSummaryBuilder& b) {
             EXPECT_EQ(b.rawEventCount(), 2);
             EXPECT_FALSE(b.taskTimeline());
         }},
        {"web content: a lone word, trimmed; a non-list search is no result",
         {R"({"type":"response.content.completed","content_type":"webcontent","content":"  word  "})",
          R"({"type":"response.content.completed","content_type":"websearch","content":"text"})",
          R"({"type":"response.content.completed","tool_name":"t"})", R"({"type":"response.tool_call"})"},
         [](const TaskSummaryBuilder& b) {
             const auto& groups = *b.taskSummary().content->groups;
             ASSERT_EQ(groups.size(), 2);
             EXPECT_EQ(groups[0].items->first().webContentItems,
                       (QList<WebContentItem>{{QStringLiteral("word"), QStringLiteral("word")}}));
             EXPECT_EQ(groups[1].items->first().webSearchResults, QList<WebSearchResult>());
             EXPECT_EQ(b.taskSummary().toolCalls->total, 0);
             EXPECT_EQ(b.taskSummary().stats->eventCount, 4);
         }},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        TaskSummaryBuilder builder;
        for (const char* e : c.events)
            builder.processEvent(obj(e));
        c.check(builder);
    }
}

TEST(TaskSummaryBuilder, WebSearchReadsTenResults)
{
    QJsonArray results;
    for (int i = 0; i < 12; ++i)
        results.append(QJsonObject{{QStringLiteral("title"), QString::number(i)}});
    TaskSummaryBuilder builder;
    builder.processEvent(QJsonObject{{QStringLiteral("type"), QStringLiteral("response.content.completed")},
                                     {QStringLiteral("content_type"), QStringLiteral("websearch")},
                                     {QStringLiteral("content"), results}});
    EXPECT_EQ(builder.taskSummary().content->groups->first().items->first().webSearchResults->size(), 10);
}

TEST(TaskSummaryBuilder, TruncatesByUserPerceivedCharacters)
{
    EXPECT_EQ(TaskSummaryBuilder::truncated(QString(250, QLatin1Char('e')), 200),
              QString(197, QLatin1Char('e')) + QStringLiteral("..."));
    EXPECT_EQ(TaskSummaryBuilder::truncated(QStringLiteral("  short \n"), 200), QStringLiteral("short"));
    const QString family = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
    const QString cut = TaskSummaryBuilder::truncated(family.repeated(201), 200);
    EXPECT_EQ(cut, family.repeated(197) + QStringLiteral("..."));
    EXPECT_EQ(TaskSummaryBuilder::truncated(family.repeated(200), 200), family.repeated(200));
}

TEST(TaskSummaryBuilder, StoredTaskIsReadOnlyAndKeepsItsSummary)
{
    TaskSummary stored;
    stored.task = TaskInfo{.id = QStringLiteral("tk"), .name = QStringLiteral("stored"),
                           .status = QStringLiteral("weird"), .createdAt = utc("2020-01-01T00:00:00Z")};
    stored.toolCalls = ToolCallsSection{1, 1, QList<ToolCall>{{QStringLiteral("a"), utc("2025-01-01T00:00:10Z")}}};
    stored.issues = Issues{QList<QString>{QStringLiteral("e1"), QStringLiteral("e2")}, QList<QString>{QStringLiteral("w1")},
                           true, true};
    stored.stats = Stats{5, 0, 1};
    JobTask job{QStringLiteral("tk"), QStringLiteral("completed"), QStringLiteral("job name"),
                utc("2025-01-01T00:00:00Z"), std::nullopt, utc("2025-01-01T00:00:05Z"), stored};

    TaskSummaryBuilder builder(job);
    TaskSummary expected = stored;
    expected.task->createdAt = job.createdAt;
    expected.task->startedAt = std::nullopt;
    expected.task->completedAt = job.completedAt;
    EXPECT_EQ(builder.taskSummary(), expected);
    EXPECT_EQ(builder.taskName(), QStringLiteral("stored"));

    // Issues follow the latest known date (the tool call at 10 s), one second apart per kind.
    const auto& events = builder.taskTimeline()->events;
    ASSERT_EQ(events.size(), 4);
    EXPECT_EQ(events[1].eventType, TimelineEventType(timeline::Error{QStringLiteral("e1")}));
    EXPECT_EQ(events[1].timestamp, utc("2025-01-01T00:00:11Z"));
    EXPECT_EQ(events[2].timestamp, utc("2025-01-01T00:00:12Z"));
    EXPECT_EQ(events[3].eventType, TimelineEventType(timeline::Warning{QStringLiteral("w1")}));
    EXPECT_EQ(events[3].timestamp, utc("2025-01-01T00:00:11Z"));

    testing::internal::CaptureStdout();
    builder.processEvent(obj(R"({"type":"task.failed"})"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("read-only mode. Event ignored."), std::string::npos);
    EXPECT_EQ(builder.eventCount(), 5);

    TaskSummaryBuilder bare(JobTask{.taskID = QStringLiteral("x"), .status = QStringLiteral("failed")});
    EXPECT_EQ(bare.taskSummary().task->status, QStringLiteral("running"));
    EXPECT_FALSE(bare.taskTimeline());
}

TEST(TaskTimeline, EqualityFollowsTheKindAndItsPayload)
{
    using namespace timeline;
    const QJsonObject args{{QStringLiteral("q"), 1}};
    EXPECT_EQ(TimelineEventType(ToolCallStarted{QStringLiteral("a"), args}),
              TimelineEventType(ToolCallStarted{QStringLiteral("a"), std::nullopt}));
    EXPECT_NE(TimelineEventType(ToolCallStarted{QStringLiteral("a")}), TimelineEventType(ToolCallCompleted{QStringLiteral("a")}));
    EXPECT_NE(TimelineEventType(ImageGenerated{}), TimelineEventType(VideoGenerated{}));
    EXPECT_NE(TimelineEventType(ContentGenerated{QStringLiteral("t"), {}, std::nullopt}),
              TimelineEventType(ContentGenerated{QStringLiteral("t"), {}, QString()}));
    EXPECT_EQ(timelineEventTitle(TextOutput{}), QStringLiteral("timeline.event.chat_message"));
    EXPECT_EQ(timelineEventTitle(StatusChanged{}), QStringLiteral("timeline.event.status_changed"));

    TaskSummaryBuilder builder;
    builder.processEvent(obj(R"({"type":"response.output_text.done"})"));
    const auto first = *builder.taskTimeline();
    builder.processEvent(obj(R"({"type":"unknown"})"));
    EXPECT_NE(first.events.first().id, builder.taskTimeline()->events.first().id) << "ids are new on every rebuild";
}
