#include "features/tasks/domain/TaskSummaryBuilder.h"

#include "backend/JSONDecoding.h"
#include "backend/ServerDate.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <cstdio>

namespace velmor {

namespace {

QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QString> textValue(const QJsonObject& event, const QString& key)
{
    const QJsonValue v = event.value(key);
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> integerValue(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isDouble())
        return std::nullopt;
    return json_detail::wholeNumber(v);
}

std::optional<QJsonObject> objectValue(const QJsonObject& object, const QString& key)
{
    const QJsonValue v = object.value(key);
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

// An internet date-time with a zone designator, with or without a fraction; anything else is now.
QDateTime dateValue(const QJsonObject& event, const QString& key)
{
    static const QRegularExpression internetDateTime(
        QStringLiteral(R"(^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.\d+)?(Z|[+-]\d{2}:\d{2})$)"));
    if (const auto text = textValue(event, key); text && internetDateTime.match(*text).hasMatch()) {
        if (auto date = parseServerDate(*text, false))
            return *date;
    }
    return now();
}

QDateTime eventTimestamp(const QJsonObject& event)
{
    return dateValue(event, QStringLiteral("created_at"));
}

std::optional<QString> nonEmptyText(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    QString trimmed = value.toString().trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

std::optional<QString> urlString(const QJsonValue& value)
{
    if (value.isString())
        return nonEmptyText(value);
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (const char* key : {"url", "src", "link", "href"}) {
            if (auto text = nonEmptyText(object.value(QLatin1StringView(key))))
                return text;
        }
    }
    return std::nullopt;
}

QList<WebSearchResult> parseWebSearchResults(const QJsonValue& value)
{
    QList<WebSearchResult> results;
    if (!value.isArray())
        return results;
    const QJsonArray array = value.toArray();
    // Anything but a list of objects gives nothing.
    for (const auto& element : array) {
        if (!element.isObject())
            return {};
    }
    for (qsizetype i = 0; i < array.size() && i < 10; ++i) {
        const QJsonObject object = array.at(i).toObject();
        results.append({nonEmptyText(object.value(QStringLiteral("title"))),
                        nonEmptyText(object.value(QStringLiteral("link"))), urlString(object.value(QStringLiteral("image"))),
                        nonEmptyText(object.value(QStringLiteral("snippet")))});
    }
    return results;
}

QList<WebContentItem> parseWebContentItems(const QJsonValue& value)
{
    QList<QString> texts;
    if (value.isString()) {
        texts.append(value.toString());
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        for (const auto& element : array) {
            if (!element.isString())
                return {};
            texts.append(element.toString());
        }
    }
    QList<WebContentItem> items;
    for (const QString& text : std::as_const(texts)) {
        const QString trimmed = text.trimmed();
        if (trimmed.isEmpty())
            continue;
        items.append({trimmed, TaskSummaryBuilder::truncated(trimmed, 200)});
    }
    return items;
}

QString trimLineBreaks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto isBreak = [](QChar c) { return c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == u'\u0085' || c == u'\v' || c == u'\f'; };
    while (begin < end && isBreak(text.at(begin)))
        ++begin;
    while (end > begin && isBreak(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

struct ContentTypeDisplay {
    QString emoji;
    QString label;
};

ContentTypeDisplay contentTypeDisplay(const QString& type)
{
    static const QHash<QString, ContentTypeDisplay> table = {
        {QStringLiteral("image"), {QString::fromUtf8("\U0001F5BC\uFE0F"), QStringLiteral("image")}},
        {QStringLiteral("video"), {QString::fromUtf8("\U0001F3AC"), QStringLiteral("video")}},
        {QStringLiteral("audio"), {QString::fromUtf8("\U0001F3B5"), QStringLiteral("audio")}},
        {QStringLiteral("document"), {QString::fromUtf8("\U0001F4C4"), QStringLiteral("document")}},
        {QStringLiteral("websearch"), {QString::fromUtf8("\U0001F50D"), QStringLiteral("search")}},
        {QStringLiteral("webcontent"), {QString::fromUtf8("\U0001F310"), QStringLiteral("web")}},
        {QStringLiteral("note"), {QString::fromUtf8("\U0001F4DD"), QStringLiteral("note")}},
        {QStringLiteral("quizcard"), {QString::fromUtf8("\u2753"), QStringLiteral("quizcard")}},
        {QStringLiteral("flashcard"), {QString::fromUtf8("\U0001F3B4"), QStringLiteral("flashcard")}},
        {QStringLiteral("infocard"), {QString::fromUtf8("\u2139\uFE0F"), QStringLiteral("datacard")}},
        {QStringLiteral("stock"), {QString::fromUtf8("\U0001F4C8"), QStringLiteral("stock")}},
        {QStringLiteral("reasoning"), {QString::fromUtf8("\U0001F9E0"), QStringLiteral("reasoning")}},
    };
    if (auto it = table.constFind(type); it != table.cend())
        return it.value();
    return {QString::fromUtf8("\U0001F4CC"), type};
}

QString statusEmoji(const QString& status)
{
    if (status == u"completed")
        return QString::fromUtf8("\u2705");
    if (status == u"failed")
        return QString::fromUtf8("\u274C");
    if (status == u"cancelled")
        return QString::fromUtf8("\U0001F6AB");
    if (status == u"created")
        return QString::fromUtf8("\U0001F195");
    return QString::fromUtf8("\U0001F504");
}

} // namespace

QString TaskSummaryBuilder::truncated(const QString& text, int limit)
{
    const QString trimmed = text.trimmed();
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    int count = 0;
    qsizetype cutAt = -1; // where the first limit − 3 characters end
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == limit - 3)
            cutAt = finder.position();
        if (count > limit)
            return trimmed.left(std::max<qsizetype>(cutAt, 0)) + QStringLiteral("...");
    }
    return trimmed;
}

TaskSummaryBuilder::TaskSummaryBuilder(std::optional<QString> taskId, std::optional<QString> taskName)
    : m_taskId(std::move(taskId).value_or(QString()))
    , m_taskName(std::move(taskName).value_or(QString()))
{
    m_taskSummary = defaultSummary();
}

TaskSummaryBuilder::TaskSummaryBuilder(const JobTask& job)
    : m_taskId(job.taskID.value_or(QString()))
    , m_taskName(job.taskName.value_or(QString()))
    , m_isReadOnly(true)
{
    if (!job.summary) {
        m_taskSummary = defaultSummary();
        return;
    }
    m_taskSummary = *job.summary;
    if (m_taskSummary.task) {
        m_taskSummary.task->createdAt = job.createdAt;
        m_taskSummary.task->startedAt = job.startedAt;
        m_taskSummary.task->completedAt = job.completedAt;
    }
    loadStoredTask(*job.summary);
    updateTimeline();
}

TaskSummary TaskSummaryBuilder::defaultSummary() const
{
    TaskSummary s;
    s.task = TaskInfo{m_taskId, m_taskName, QStringLiteral("running"), QString(), statusEmoji(QStringLiteral("running")),
                      std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    s.text = TextSection{QList<TextContentItem>()};
    s.content = ContentSection{0, QList<ContentGroup>()};
    s.toolCalls = ToolCallsSection{0, 0, QList<ToolCall>()};
    s.reasoning = ReasoningSection{std::nullopt, QList<TaskSummaryReasoningProcess>()};
    s.model = ModelSection{QString(), std::nullopt, std::nullopt};
    s.issues = Issues{QList<QString>(), QList<QString>(), false, false};
    s.stats = Stats{0, 0, 0};
    return s;
}

void TaskSummaryBuilder::loadStoredTask(const TaskSummary& summary)
{
    const auto& task = summary.task;
    m_taskName = task ? task->name.value_or(QString()) : QString();
    m_status = task && task->status ? *task->status : QStringLiteral("running");
    m_resultMessage = task ? task->resultMessage : std::nullopt;
    m_taskCreatedAt = task ? task->createdAt : std::nullopt;
    m_taskStartedAt = task ? task->startedAt : std::nullopt;
    m_taskCompletedAt = task ? task->completedAt : std::nullopt;
    m_textContentItems = summary.text && summary.text->items ? *summary.text->items : QList<TextContentItem>();
    m_reasoningText = summary.reasoning ? summary.reasoning->text.value_or(QString()) : QString();
    m_reasoningProcesses = summary.reasoning && summary.reasoning->processes ? *summary.reasoning->processes
                                                                             : QList<TaskSummaryReasoningProcess>();
    m_modelName = summary.model ? summary.model->model : std::nullopt;
    m_reasoningEffort = summary.model ? summary.model->reasoning_effort : std::nullopt;
    m_verbosity = summary.model ? summary.model->verbosity : std::nullopt;
    if (const auto& u = summary.usage) {
        m_promptTokens = u->promptTokens;
        m_imageTokens = u->imageTokens;
        m_audioTokens = u->audioTokens;
        m_cachedTokens = u->cachedTokens;
        m_completionTokens = u->completionTokens;
        m_imageCount = u->imageCount;
        m_audioCount = u->audioCount;
        m_videoCount = u->videoCount;
        m_points = u->points;
        m_pointsBalance = u->pointsBalance;
    }
    m_errors = summary.issues ? summary.issues->errors.value_or(QList<QString>()) : QList<QString>();
    m_warnings = summary.issues ? summary.issues->warnings.value_or(QList<QString>()) : QList<QString>();
    m_eventCount = summary.stats ? summary.stats->eventCount.value_or(0) : 0;
    m_toolCallRecords.clear();
    if (summary.toolCalls && summary.toolCalls->toolCalls) {
        for (const ToolCall& call : *summary.toolCalls->toolCalls)
            m_toolCallRecords.append({call.name.value_or(QString()), call.createAt.value_or(now())});
    }
    m_contentRecords.clear();
    if (summary.content && summary.content->groups) {
        for (const ContentGroup& group : *summary.content->groups) {
            if (!group.items)
                continue;
            for (const ContentPreviewItem& item : *group.items) {
                RecordContent content;
                if (item.webSearchResults)
                    content = *item.webSearchResults;
                else if (item.webContentItems)
                    content = *item.webContentItems;
                else if (item.content)
                    content = QJsonValue(*item.content);
                else if (item.preview)
                    content = QJsonValue(*item.preview);
                else
                    content = QJsonValue(QString());
                m_contentRecords.append(
                    {group.type.value_or(QString()), content, item.toolName, item.createdAt.value_or(now())});
            }
        }
    }
}

void TaskSummaryBuilder::processEvent(const QJsonObject& event)
{
    if (m_isReadOnly) {
        std::fputs("\u26A0\uFE0F TaskSummaryBuilder is in read-only mode. Event ignored.\n", stdout);
        std::fflush(stdout);
        return;
    }
    ++m_eventCount;
    const auto type = textValue(event, QStringLiteral("type"));
    if (event.isEmpty() || !type) {
        updateSummary();
        return;
    }
    m_rawEvents.append({eventTimestamp(event), *type, event});

    if (*type == u"response.content.completed")
        handleContentCompleted(event);
    else if (*type == u"response.tool_call")
        handleToolCall(event);
    else if (*type == u"response.reasoning_summary_text.delta")
        handleReasoningDelta(event);
    else if (*type == u"response.reasoning_summary_text.done")
        handleReasoningDone();
    else if (*type == u"response.output_text.done")
        handleOutputTextDone(event);
    else if (*type == u"response.model")
        handleModel(event);
    else if (*type == u"response.usage")
        handleUsage(event);
    else if (*type == u"error")
        handleIssue(event, QStringLiteral("error"), m_errors);
    else if (*type == u"warning")
        handleIssue(event, QStringLiteral("warning"), m_warnings);
    else if (*type == u"task.created")
        handleTaskCreated(event);
    else if (*type == u"task.started")
        handleTaskStarted(event);
    else if (*type == u"task.completed")
        handleTaskCompleted(event);
    else if (*type == u"task.failed")
        handleTaskFailed(event);
    else if (*type == u"task.cancelled")
        handleTaskCancelled(event);
    else
        updateSummary();
}

void TaskSummaryBuilder::handleContentCompleted(const QJsonObject& event)
{
    const auto contentType = textValue(event, QStringLiteral("content_type"));
    if (!contentType) {
        updateSummary();
        return;
    }
    const QJsonValue raw = event.value(QStringLiteral("content"));
    RecordContent content;
    if (*contentType == u"websearch")
        content = parseWebSearchResults(raw);
    else if (*contentType == u"webcontent")
        content = parseWebContentItems(raw);
    else if (!raw.isUndefined())
        content = raw;
    m_contentRecords.append({*contentType, content, textValue(event, QStringLiteral("tool_name")), now()});
    updateSummary();
}

void TaskSummaryBuilder::handleToolCall(const QJsonObject& event)
{
    if (const auto name = textValue(event, QStringLiteral("tool_name")))
        m_toolCallRecords.append({*name, now()});
    updateSummary();
}

void TaskSummaryBuilder::handleReasoningDelta(const QJsonObject& event)
{
    const QString text = trimLineBreaks(textValue(event, QStringLiteral("content")).value_or(QString()));
    if (text.isEmpty())
        return;
    m_reasoningText += text;
    m_reasoningSegment += text;
    // A running segment is no timeline entry until it is done: the timeline, rebuilt whole from
    // every record, is left alone while reasoning streams.
    refreshSummary();
}

void TaskSummaryBuilder::handleReasoningDone()
{
    if (m_reasoningSegment.isEmpty())
        return;
    m_reasoningProcesses.append({newId(), m_reasoningSegment, now()});
    m_reasoningSegment.clear();
    updateSummary();
}

void TaskSummaryBuilder::handleOutputTextDone(const QJsonObject& event)
{
    m_textContentItems.append({textValue(event, QStringLiteral("text_type")).value_or(QStringLiteral("text")), now()});
    updateSummary();
}

void TaskSummaryBuilder::handleModel(const QJsonObject& event)
{
    const auto model = objectValue(event, QStringLiteral("model"));
    if (!model)
        return;
    if (auto v = textValue(*model, QStringLiteral("model")))
        m_modelName = v;
    if (auto v = textValue(*model, QStringLiteral("reasoning_effort")))
        m_reasoningEffort = v;
    if (auto v = textValue(*model, QStringLiteral("verbosity")))
        m_verbosity = v;
    updateSummary();
}

void TaskSummaryBuilder::handleUsage(const QJsonObject& event)
{
    const auto usage = objectValue(event, QStringLiteral("usage"));
    if (!usage)
        return;
    // A report is a snapshot: a key it lacks clears its counter.
    m_promptTokens = integerValue(*usage, QStringLiteral("prompt_tokens"));
    m_imageTokens = integerValue(*usage, QStringLiteral("image_tokens"));
    m_audioTokens = integerValue(*usage, QStringLiteral("audio_tokens"));
    m_cachedTokens = integerValue(*usage, QStringLiteral("cached_tokens"));
    m_completionTokens = integerValue(*usage, QStringLiteral("completion_tokens"));
    m_imageCount = integerValue(*usage, QStringLiteral("image_count"));
    m_audioCount = integerValue(*usage, QStringLiteral("audio_count"));
    m_videoCount = integerValue(*usage, QStringLiteral("video_count"));
    m_points = integerValue(*usage, QStringLiteral("points"));
    m_pointsBalance = integerValue(*usage, QStringLiteral("points_balance"));
    updateSummary();
}

void TaskSummaryBuilder::handleIssue(const QJsonObject& event, const QString& key, QList<QString>& target)
{
    QString text;
    if (auto own = textValue(event, key))
        text = *own;
    else if (auto message = textValue(event, QStringLiteral("message")))
        text = *message;
    else
        text = QString::fromUtf8(QJsonDocument(event).toJson(QJsonDocument::Compact));
    target.append(truncated(text, 200));
    updateSummary();
}

void TaskSummaryBuilder::handleTaskCreated(const QJsonObject& event)
{
    m_taskCreatedAt = dateValue(event, QStringLiteral("created_at"));
    if (auto name = textValue(event, QStringLiteral("task_name")); name && !name->isEmpty())
        m_taskName = *name;
    m_status = QStringLiteral("created");
    updateSummary();
}

void TaskSummaryBuilder::handleTaskStarted(const QJsonObject& event)
{
    m_taskStartedAt = dateValue(event, QStringLiteral("started_at"));
    if (!m_taskCreatedAt)
        m_taskCreatedAt = m_taskStartedAt;
    m_status = QStringLiteral("running");
    updateSummary();
}

void TaskSummaryBuilder::handleTaskCompleted(const QJsonObject& event)
{
    m_taskCompletedAt = dateValue(event, QStringLiteral("completed_at"));
    m_status = QStringLiteral("completed");
    m_resultMessage = textValue(event, QStringLiteral("message")).value_or(QStringLiteral("Task completed successfully"));
    updateSummary();
}

void TaskSummaryBuilder::handleTaskFailed(const QJsonObject& event)
{
    QString text = textValue(event, QStringLiteral("error"))
                       .value_or(textValue(event, QStringLiteral("message")).value_or(QStringLiteral("Task failed")));
    m_taskCompletedAt = dateValue(event, QStringLiteral("completed_at"));
    m_status = QStringLiteral("failed");
    m_resultMessage.reset();
    m_errors.append(truncated(text, 200));
    updateSummary();
}

void TaskSummaryBuilder::handleTaskCancelled(const QJsonObject& event)
{
    m_taskCompletedAt = dateValue(event, QStringLiteral("completed_at"));
    m_status = QStringLiteral("cancelled");
    m_resultMessage = QStringLiteral("Task was cancelled");
    updateSummary();
}

// ---- Rebuilding -------------------------------------------------------------------------------

void TaskSummaryBuilder::updateSummary()
{
    refreshSummary();
    updateTimeline();
}

void TaskSummaryBuilder::refreshSummary()
{
    TaskSummary s;
    s.task = makeTaskInfo();
    s.usage = makeUsage();
    s.text = TextSection{m_textContentItems.isEmpty() ? std::nullopt : std::optional(m_textContentItems)};
    s.content = makeContentSection();
    s.toolCalls = makeToolCallsSection();
    s.reasoning = makeReasoningSection();
    s.model = ModelSection{m_modelName.value_or(QString()), m_reasoningEffort, m_verbosity};
    s.issues = Issues{m_errors, m_warnings, !m_errors.isEmpty(), !m_warnings.isEmpty()};
    s.stats = Stats{m_eventCount, qint64(m_contentRecords.size()), qint64(m_toolCallRecords.size())};
    m_taskSummary = std::move(s);
    emit taskSummaryChanged();
}

TaskInfo TaskSummaryBuilder::makeTaskInfo() const
{
    return TaskInfo{m_taskId,        m_taskName,      m_status,         QString(), statusEmoji(m_status),
                    m_resultMessage, m_taskCreatedAt, m_taskStartedAt, m_taskCompletedAt};
}

std::optional<TaskUsage> TaskSummaryBuilder::makeUsage() const
{
    TaskUsage usage{m_promptTokens, m_imageTokens, m_audioTokens, m_cachedTokens, m_completionTokens,
                    m_imageCount,   m_audioCount,  m_videoCount,  m_points,       m_pointsBalance};
    if (usage == TaskUsage{})
        return std::nullopt;
    return usage;
}

ContentSection TaskSummaryBuilder::makeContentSection() const
{
    // Groups in the order their type first appeared.
    QList<QString> order;
    QHash<QString, QList<const ContentRecord*>> byType;
    for (const ContentRecord& record : m_contentRecords) {
        auto& list = byType[record.type];
        if (list.isEmpty())
            order.append(record.type);
        list.append(&record);
    }
    QList<ContentGroup> groups;
    for (const QString& type : std::as_const(order)) {
        const auto display = contentTypeDisplay(type);
        const auto& records = byType[type];
        QList<ContentPreviewItem> items;
        for (const ContentRecord* record : records)
            items.append(makeContentPreviewItem(type, *record));
        groups.append(ContentGroup{type, display.label, display.emoji, qint64(records.size()), items, false, std::nullopt});
    }
    return ContentSection{qint64(m_contentRecords.size()), groups};
}

ContentPreviewItem TaskSummaryBuilder::makeContentPreviewItem(const QString& type, const ContentRecord& record) const
{
    ContentPreviewItem item;
    item.preview = makePreviewText(type, record.content);
    item.toolName = record.toolName;
    item.createdAt = record.createdAt;
    if (type == u"websearch") {
        if (auto results = std::get_if<QList<WebSearchResult>>(&record.content))
            item.webSearchResults = *results;
    } else if (type == u"webcontent") {
        if (auto items = std::get_if<QList<WebContentItem>>(&record.content))
            item.webContentItems = *items;
    } else if (auto value = std::get_if<QJsonValue>(&record.content); value && value->isString()) {
        item.content = value->toString();
    }
    return item;
}

QString TaskSummaryBuilder::makePreviewText(const QString& type, const RecordContent& content)
{
    if (type == u"websearch") {
        const auto results = std::get_if<QList<WebSearchResult>>(&content);
        if (!results || results->isEmpty())
            return QString();
        const WebSearchResult& first = results->first();
        return first.title.value_or(first.snippet.value_or(first.link.value_or(QString())));
    }
    if (type == u"webcontent") {
        const auto items = std::get_if<QList<WebContentItem>>(&content);
        if (!items || items->isEmpty())
            return QString();
        return items->first().preview.value_or(QString());
    }
    if (auto value = std::get_if<QJsonValue>(&content); value && value->isString())
        return truncated(value->toString(), 100);
    return QString();
}

ToolCallsSection TaskSummaryBuilder::makeToolCallsSection() const
{
    QSet<QString> names;
    QList<ToolCall> calls;
    for (const ToolCallRecord& record : m_toolCallRecords) {
        names.insert(record.name);
        calls.append(ToolCall{record.name, record.createdAt});
    }
    return ToolCallsSection{qint64(m_toolCallRecords.size()), qint64(names.size()), calls};
}

ReasoningSection TaskSummaryBuilder::makeReasoningSection() const
{
    const QString text = m_reasoningText.trimmed();
    return ReasoningSection{text.isEmpty() ? std::nullopt : std::optional(text), m_reasoningProcesses};
}

void TaskSummaryBuilder::updateTimeline()
{
    QList<TimelineEvent> events;
    for (const auto& process : std::as_const(m_reasoningProcesses)) {
        if (process.createdAt)
            events.append({newId(), *process.createdAt, timeline::Reasoning{process.text.value_or(QString())}});
    }
    for (const auto& item : std::as_const(m_textContentItems)) {
        if (item.createdAt)
            events.append({newId(), *item.createdAt, timeline::TextOutput{item.type.value_or(QStringLiteral("text"))}});
    }
    for (const auto& record : std::as_const(m_contentRecords)) {
        TimelineEventType type;
        if (record.type == u"image") {
            type = timeline::ImageGenerated{record.toolName, makePreviewText(record.type, record.content)};
        } else if (record.type == u"video") {
            type = timeline::VideoGenerated{record.toolName, makePreviewText(record.type, record.content)};
        } else if (record.type == u"websearch") {
            if (auto results = std::get_if<QList<WebSearchResult>>(&record.content))
                type = timeline::WebSearchCompleted{record.toolName, *results};
            else
                type = timeline::ContentGenerated{record.type, record.toolName, std::nullopt};
        } else if (record.type == u"webcontent") {
            if (auto items = std::get_if<QList<WebContentItem>>(&record.content))
                type = timeline::WebContentFetched{record.toolName, *items};
            else
                type = timeline::ContentGenerated{record.type, record.toolName, std::nullopt};
        } else {
            type = timeline::ContentGenerated{record.type, record.toolName, makePreviewText(record.type, record.content)};
        }
        events.append({newId(), record.createdAt, type});
    }
    if (!m_rawEvents.isEmpty())
        appendEventTimeline(events);
    else
        appendRecordTimeline(events);
    m_taskTimeline = TaskTimeline{events};
    emit taskTimelineChanged();
}

void TaskSummaryBuilder::appendEventTimeline(QList<TimelineEvent>& events) const
{
    for (const RawTimelineEvent& raw : m_rawEvents) {
        const QJsonObject& data = raw.data;
        if (raw.eventType == u"response.tool_call") {
            const auto name = textValue(data, QStringLiteral("tool_name"));
            if (!name)
                continue;
            const QString status = textValue(data, QStringLiteral("status")).value_or(QStringLiteral("start"));
            if (status == u"start")
                events.append({newId(), raw.timestamp,
                               timeline::ToolCallStarted{*name, objectValue(data, QStringLiteral("arguments"))}});
            else
                events.append({newId(), raw.timestamp, timeline::ToolCallCompleted{*name}});
        } else if (raw.eventType == u"response.output_text.done") {
            events.append({newId(), raw.timestamp,
                           timeline::TextOutput{textValue(data, QStringLiteral("text_type")).value_or(QStringLiteral("text"))}});
        } else if (raw.eventType == u"error") {
            const QString message = textValue(data, QStringLiteral("error"))
                                        .value_or(textValue(data, QStringLiteral("message")).value_or(QStringLiteral("Unknown error")));
            events.append({newId(), raw.timestamp, timeline::Error{message}});
        } else if (raw.eventType == u"warning") {
            const QString message =
                textValue(data, QStringLiteral("warning"))
                    .value_or(textValue(data, QStringLiteral("message")).value_or(QStringLiteral("Unknown warning")));
            events.append({newId(), raw.timestamp, timeline::Warning{message}});
        }
    }
}

void TaskSummaryBuilder::appendRecordTimeline(QList<TimelineEvent>& events) const
{
    for (const ToolCallRecord& record : m_toolCallRecords)
        events.append({newId(), record.createdAt, timeline::ToolCallStarted{record.name, std::nullopt}});
    const auto latest = latestRecordDate();
    auto issueTime = [&](int number) { return latest ? latest->addSecs(number) : now(); };
    for (int i = 0; i < m_errors.size(); ++i)
        events.append({newId(), issueTime(i + 1), timeline::Error{m_errors.at(i)}});
    for (int i = 0; i < m_warnings.size(); ++i)
        events.append({newId(), issueTime(i + 1), timeline::Warning{m_warnings.at(i)}});
}

std::optional<QDateTime> TaskSummaryBuilder::latestRecordDate() const
{
    std::optional<QDateTime> latest = m_taskCompletedAt;
    auto consider = [&](const std::optional<QDateTime>& date) {
        if (date && (!latest || *date > *latest))
            latest = date;
    };
    for (const auto& record : m_toolCallRecords)
        consider(record.createdAt);
    for (const auto& record : m_contentRecords)
        consider(record.createdAt);
    for (const auto& item : m_textContentItems)
        consider(item.createdAt);
    for (const auto& process : m_reasoningProcesses)
        consider(process.createdAt);
    return latest;
}

} // namespace velmor
