#include "ConversationStore.h"

#include "TokenIssuer.h"

#include <QRegularExpression>
#include <algorithm>

namespace velmor::devservice {

const QString ConversationStore::defaultThreadName = QStringLiteral("New Thread");

QJsonObject ConversationMessage::toJson() const
{
    QJsonObject json{
        {QStringLiteral("message_id"), id},
        {QStringLiteral("thread_id"), threadId},
        {QStringLiteral("sender"), sender},
        {QStringLiteral("content"), content},
        {QStringLiteral("type"), type},
        {QStringLiteral("timestamp"), serviceTimestamp(createdAt)},
        {QStringLiteral("is_read"), false},
        {QStringLiteral("is_favorite"), false},
    };
    if (!model.isEmpty())
        json.insert(QStringLiteral("model"), model);
    if (!providerName.isEmpty())
        json.insert(QStringLiteral("provider_name"), providerName);
    if (reasoning)
        json.insert(QStringLiteral("reasoning"), *reasoning);
    if (!verbosity.isEmpty())
        json.insert(QStringLiteral("verbosity"), verbosity);
    return json;
}

ConversationThread& ConversationStore::createThread(const QString& ownerId, const QString& name)
{
    auto thread = std::make_unique<ConversationThread>();
    thread->id = newId();
    m_usedIds.insert(thread->id);
    thread->ownerId = ownerId;
    thread->name = name;
    thread->createdAt = QDateTime::currentDateTimeUtc();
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

std::vector<const ConversationThread*> ConversationStore::threadsOf(const QString& ownerId) const
{
    std::vector<const ConversationThread*> result;
    for (const auto& thread : m_threads)
        if (thread->ownerId == ownerId)
            result.push_back(thread.get());
    std::stable_sort(result.begin(), result.end(), [](const ConversationThread* a, const ConversationThread* b) {
        return a->updatedAt > b->updatedAt;
    });
    return result;
}

QString ConversationStore::append(ConversationThread& thread, ConversationMessage message)
{
    if (!isWellFormedId(message.id) || m_usedIds.contains(message.id))
        message.id = newId();
    m_usedIds.insert(message.id);
    message.threadId = thread.id;
    if (!message.createdAt.isValid())
        message.createdAt = QDateTime::currentDateTimeUtc();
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
