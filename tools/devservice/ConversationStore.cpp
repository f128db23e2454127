#include "ConversationStore.h"

#include "TokenIssuer.h"

#include <QRegularExpression>
#include <algorithm>

namespace velmor::devservice {

const QString ConversationStore::defaultThreadName = QStringLiteral("New Thread");

namespace {

// The later of now and just after `previous`: times that only ever move forward.
QDateTime nowAfter(const QDateTime& previous)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!previous.isValid() || now > previous)
        return now;
    return previous.addMSecs(1);
}

} // namespace

QJsonObject ConversationMessage::toJson() const
{
    QJsonObject json{
        {QStringLiteral("message_id"), id},
        {QStringLiteral("thread_id"), threadId},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("content"), content},
        {QStringLiteral("type"), type},
        {QStringLiteral("timestamp"), serviceTimestamp(createdAt)},
        {QStringLiteral("is_read"), isRead()},
        {QStringLiteral("is_favorite"), isFavorite},
    };
    if (!model.isEmpty())
        json.insert(QStringLiteral("model"), model);
    if (!providerName.isEmpty())
        json.insert(QStringLiteral("provider_name"), providerName);
    if (reasoning)
        json.insert(QStringLiteral("reasoning"), *reasoning);
    if (!verbosity.isEmpty())
        json.insert(QStringLiteral("verbosity"), verbosity);
    if (favoriteAt.isValid())
        json.insert(QStringLiteral("favorite_at"), serviceTimestamp(favoriteAt));
    if (stateUpdatedAt.isValid())
        json.insert(QStringLiteral("state_updated_at"), serviceTimestamp(stateUpdatedAt));
    return json;
}

QJsonObject ConversationMessage::userStateJson(const QString& userId) const
{
    QJsonObject json{
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("thread_id"), threadId},
        {QStringLiteral("message_id"), id},
        {QStringLiteral("is_read"), isRead()},
        {QStringLiteral("is_favorite"), isFavorite},
    };
    if (favoriteAt.isValid())
        json.insert(QStringLiteral("favorite_at"), serviceTimestamp(favoriteAt));
    if (stateCreatedAt.isValid())
        json.insert(QStringLiteral("created_at"), serviceTimestamp(stateCreatedAt));
    if (stateUpdatedAt.isValid())
        json.insert(QStringLiteral("updated_at"), serviceTimestamp(stateUpdatedAt));
    return json;
}

QJsonObject ConversationTask::toJson() const
{
    QJsonObject json{
        {QStringLiteral("task_id"), id},
        {QStringLiteral("status"), status},
        {QStringLiteral("created_at"), serviceTimestamp(createdAt)},
    };
    if (startedAt.isValid())
        json.insert(QStringLiteral("started_at"), serviceTimestamp(startedAt));
    if (completedAt.isValid())
        json.insert(QStringLiteral("completed_at"), serviceTimestamp(completedAt));
    if (!name.isEmpty())
        json.insert(QStringLiteral("task_name"), name);
    return json;
}

ConversationMessage* ConversationThread::message(const QString& messageId)
{
    for (ConversationMessage& message : messages)
        if (message.id == messageId)
            return &message;
    return nullptr;
}

QJsonObject ConversationThread::toJson(bool withMessages) const
{
    QJsonObject json{
        {QStringLiteral("thread_id"), id},
        {QStringLiteral("user_id"), ownerId},
        {QStringLiteral("llm_provider"), llmProvider},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("is_visible"), true},
        {QStringLiteral("realtime_active"), realtimeActive},
        {QStringLiteral("created_at"), serviceTimestamp(createdAt)},
        {QStringLiteral("updated_at"), serviceTimestamp(updatedAt)},
    };
    if (!model.isEmpty())
        json.insert(QStringLiteral("model"), model);
    if (projectId)
        json.insert(QStringLiteral("project_id"), *projectId);
    if (!status.isEmpty())
        json.insert(QStringLiteral("status"), status);
    if (withMessages) {
        QJsonArray list;
        for (const ConversationMessage& message : messages)
            list.append(message.toJson());
        json.insert(QStringLiteral("messages"), list);
    }
    return json;
}

QDateTime ConversationStore::nextStamp()
{
    m_lastStamp = nowAfter(m_lastStamp);
    return m_lastStamp;
}

ConversationThread& ConversationStore::createThread(const QString& ownerId, const QString& name)
{
    auto thread = std::make_unique<ConversationThread>();
    thread->id = newId();
    m_usedIds.insert(thread->id);
    thread->ownerId = ownerId;
    thread->name = name;
    thread->createdAt = nextStamp();
    thread->updatedAt = thread->createdAt;
    m_threads.push_back(std::move(thread));
    return *m_threads.back();
}

ConversationThread* ConversationStore::thread(const QString& threadId, const QString& ownerId)
{
    for (const auto& thread : m_threads)
        if (thread->id == threadId)
            return thread->ownerId == ownerId ? thread.get() : nullptr;
    return nullptr;
}

bool ConversationStore::removeThread(const QString& threadId, const QString& ownerId)
{
    const auto it = std::find_if(m_threads.begin(), m_threads.end(), [&](const auto& thread) {
        return thread->id == threadId && thread->ownerId == ownerId;
    });
    if (it == m_threads.end())
        return false;
    for (auto file = m_attachments.begin(); file != m_attachments.end();) {
        if (file->threadId == threadId) {
            m_attachmentBytes -= file->data.size();
            file = m_attachments.erase(file);
        } else {
            ++file;
        }
    }
    m_threads.erase(it);
    return true;
}

std::vector<const ConversationThread*> ConversationStore::threadsOf(const QString& ownerId) const
{
    std::vector<const ConversationThread*> result;
    for (const auto& thread : m_threads)
        if (thread->ownerId == ownerId)
            result.push_back(thread.get());
    std::sort(result.begin(), result.end(), [](const ConversationThread* a, const ConversationThread* b) {
        return a->updatedAt != b->updatedAt ? a->updatedAt > b->updatedAt : a->id > b->id;
    });
    return result;
}

std::vector<ConversationThread*> ConversationStore::threadsOf(const QString& ownerId)
{
    std::vector<ConversationThread*> result;
    for (const ConversationThread* thread : std::as_const(*this).threadsOf(ownerId))
        result.push_back(const_cast<ConversationThread*>(thread));
    return result;
}

const ConversationThread* ConversationStore::threadByShareToken(const QString& token, const QDateTime& now) const
{
    if (token.isEmpty())
        return nullptr;
    for (const auto& thread : m_threads) {
        const auto& link = thread->shareLink;
        if (link && !link->expired(now) && constantTimeEquals(link->token.toUtf8(), token.toUtf8()))
            return thread.get();
    }
    return nullptr;
}

QString ConversationStore::append(ConversationThread& thread, ConversationMessage message)
{
    if (!isWellFormedId(message.id) || m_usedIds.contains(message.id))
        message.id = newId();
    m_usedIds.insert(message.id);
    message.threadId = thread.id;
    // Two messages of one thread never share a time: readers order by time, then by ID, and IDs
    // carry randomness, so a tie could put a reply before the message it answers.
    message.createdAt = nextStamp();
    thread.updatedAt = message.createdAt;
    thread.messages.push_back(std::move(message));
    return thread.messages.back().id;
}

ConversationTask& ConversationStore::addTask(ConversationThread& thread, ConversationTask task)
{
    if (!isWellFormedId(task.id) || m_usedIds.contains(task.id))
        task.id = newId();
    m_usedIds.insert(task.id);
    thread.tasks.push_back(std::move(task));
    return thread.tasks.back();
}

void ConversationStore::touch(ConversationThread& thread)
{
    thread.updatedAt = nextStamp();
}

std::optional<QString> ConversationStore::addAttachment(ConversationAttachment attachment)
{
    if (!attachmentsFit(attachment.data.size()))
        return std::nullopt;
    attachment.id = newId();
    m_usedIds.insert(attachment.id);
    m_attachmentBytes += attachment.data.size();
    const QString id = attachment.id;
    m_attachments.insert(id, std::move(attachment));
    return id;
}

const ConversationAttachment* ConversationStore::attachment(const QString& id) const
{
    const auto it = m_attachments.constFind(id);
    return it == m_attachments.constEnd() ? nullptr : &*it;
}

QString ConversationStore::newId() const
{
    for (;;) {
        const quint32 seconds = quint32(QDateTime::currentSecsSinceEpoch());
        const QString id = QStringLiteral("%1").arg(seconds, 8, 16, QLatin1Char('0')) + randomHex(8);
        if (!m_usedIds.contains(id))
            return id;
    }
}

bool ConversationStore::isWellFormedId(const QString& id)
{
    static const QRegularExpression shape(QStringLiteral("^[0-9a-f]{24}$"));
    return shape.match(id).hasMatch();
}

QString serviceTimestamp(const QDateTime& time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace velmor::devservice
