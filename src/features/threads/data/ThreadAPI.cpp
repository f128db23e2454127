#include "features/threads/data/ThreadAPI.h"

#include "backend/DecodeAPIResponse.h"
#include "backend/PathSegment.h"
#include "features/documents/domain/TrimmedNonEmpty.h"

#include <QJsonDocument>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace velmor {

namespace {

const QString conversationsPrefix = QStringLiteral("/conversations/");
const QString methodGet = QStringLiteral("GET");
const QString methodPost = QStringLiteral("POST");
const QString methodPut = QStringLiteral("PUT");
const QString methodDelete = QStringLiteral("DELETE");

QString messagePath(const QString& threadID, const QString& messageID)
{
    return ThreadAPI::conversationPath(threadID) + QStringLiteral("/messages/") + requestPathSegment(messageID);
}

class Query {
public:
    void add(const QString& name, const QString& value)
    {
        m_items.append(name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value)));
    }
    // Sent as given (untrimmed), but only when something is left after trimming.
    void addUnlessBlank(const QString& name, const std::optional<QString>& value)
    {
        if (value && !isBlank(*value))
            add(name, *value);
    }
    QString appendedTo(const QString& path) const
    {
        return m_items.isEmpty() ? path : path + u'?' + m_items.join(u'&');
    }

private:
    QStringList m_items;
};

QByteArray encodeBody(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

template<class Response>
QCoro::Task<Response> sendReading(std::shared_ptr<APIAsyncClient> client, QString path, QString method,
                                  std::optional<HeaderMap> headers = std::nullopt,
                                  std::optional<QByteArray> body = std::nullopt)
{
    APIResult result = co_await client->sendAuthorized(std::move(path), std::move(method), std::move(headers),
                                                       std::move(body), std::nullopt, 0);
    co_return decodeAPIResponse<Response>(result.body);
}

QCoro::Task<void> sendIgnoringBody(std::shared_ptr<APIAsyncClient> client, QString path, QString method)
{
    co_await client->sendAuthorized(std::move(path), std::move(method), std::nullopt, std::nullopt, std::nullopt, 0);
}

} // namespace

ThreadAPI::ThreadAPI(std::shared_ptr<APIAsyncClient> client)
    : m_client(std::move(client))
    , m_jsonHeaders{{QStringLiteral("Content-Type"), QStringLiteral("application/json")}}
{
}

QString ThreadAPI::conversationPath(const QString& threadID)
{
    return conversationsPrefix + requestPathSegment(threadID);
}

QCoro::Task<ConversationThreadCursorResponseDTO> ThreadAPI::fetchThreadCursorPage(int limit,
                                                                                  std::optional<QString> cursor,
                                                                                  std::optional<QString> projectID,
                                                                                  std::optional<QString> type)
{
    Query query;
    query.add(QStringLiteral("limit"), QString::number(limit));
    query.addUnlessBlank(QStringLiteral("cursor"), cursor);
    query.addUnlessBlank(QStringLiteral("project_id"), projectID);
    query.addUnlessBlank(QStringLiteral("type"), type);
    co_return co_await sendReading<ConversationThreadCursorResponseDTO>(
        m_client, query.appendedTo(QStringLiteral("/conversations/cursor")), methodGet);
}

QCoro::Task<ConversationThreadResponseDTO> ThreadAPI::fetchThread(QString threadID)
{
    auto client = m_client;
    const QString path = conversationPath(threadID);
    co_return co_await sendReading<ConversationThreadResponseDTO>(client, path, methodGet);
}

QCoro::Task<ConversationThreadResponseDTO> ThreadAPI::createThread(CreateConversationThreadRequestDTO request)
{
    co_return co_await sendReading<ConversationThreadResponseDTO>(m_client, conversationsPrefix, methodPost,
                                                                  m_jsonHeaders, encodeBody(request.toJson()));
}

QCoro::Task<ConversationThreadResponseDTO> ThreadAPI::renameThread(QString threadID, QString name)
{
    auto client = m_client;
    auto headers = m_jsonHeaders;
    const QString path = conversationPath(threadID) + QStringLiteral("/name");
    const QByteArray body = encodeBody(RenameConversationThreadRequestDTO{name}.toJson());
    co_return co_await sendReading<ConversationThreadResponseDTO>(client, path, methodPut, headers, body);
}

QCoro::Task<ConversationThreadResponseDTO> ThreadAPI::assignThreadToProject(QString threadID, QString projectID)
{
    auto client = m_client;
    auto headers = m_jsonHeaders;
    const QString path = conversationPath(threadID) + QStringLiteral("/project");
    const QByteArray body = encodeBody(AssignConversationThreadProjectRequestDTO{projectID}.toJson());
    co_return co_await sendReading<ConversationThreadResponseDTO>(client, path, methodPut, headers, body);
}

QCoro::Task<ConversationThreadResponseDTO> ThreadAPI::removeThreadFromProject(QString threadID)
{
    auto client = m_client;
    const QString path = conversationPath(threadID) + QStringLiteral("/project");
    co_return co_await sendReading<ConversationThreadResponseDTO>(client, path, methodDelete);
}

QCoro::Task<void> ThreadAPI::deleteThread(QString threadID)
{
    auto client = m_client;
    const QString path = conversationPath(threadID);
    co_await sendIgnoringBody(client, path, methodDelete);
}

QCoro::Task<ConversationThreadTasksResponseDTO> ThreadAPI::fetchThreadTasks(QString threadID)
{
    auto client = m_client;
    const QString path = QStringLiteral("/conversations/tasks/") + requestPathSegment(threadID);
    co_return co_await sendReading<ConversationThreadTasksResponseDTO>(client, path, methodGet);
}

QCoro::Task<ConversationThreadMessageUserStateResponseDTO> ThreadAPI::favoriteMessage(QString threadID,
                                                                                      QString messageID)
{
    auto client = m_client;
    const QString path = messagePath(threadID, messageID) + QStringLiteral("/favorite");
    co_return co_await sendReading<ConversationThreadMessageUserStateResponseDTO>(client, path, methodPut);
}

QCoro::Task<ConversationThreadMessageUserStateResponseDTO> ThreadAPI::unfavoriteMessage(QString threadID,
                                                                                        QString messageID)
{
    auto client = m_client;
    const QString path = messagePath(threadID, messageID) + QStringLiteral("/favorite");
    co_return co_await sendReading<ConversationThreadMessageUserStateResponseDTO>(client, path, methodDelete);
}

QCoro::Task<ConversationThreadFavoriteMessagesResponseDTO> ThreadAPI::fetchFavoriteMessages(
    std::optional<QString> threadID, int limit, std::optional<QString> cursor)
{
    auto client = m_client;
    const QString path = threadID ? conversationPath(*threadID) + QStringLiteral("/messages/favorites")
                                  : QStringLiteral("/conversations/messages/favorites");
    Query query;
    query.add(QStringLiteral("limit"), QString::number(limit));
    query.addUnlessBlank(QStringLiteral("cursor"), cursor);
    co_return co_await sendReading<ConversationThreadFavoriteMessagesResponseDTO>(client, query.appendedTo(path),
                                                                                  methodGet);
}

QCoro::Task<ConversationThreadShareLinkResponseDTO> ThreadAPI::createShareLink(QString threadID,
                                                                               std::optional<qint64> expiresIn)
{
    auto client = m_client;
    auto headers = m_jsonHeaders;
    const QString path = conversationPath(threadID) + QStringLiteral("/share");
    const QByteArray body = encodeBody(ConversationThreadShareLinkCreateRequestDTO{expiresIn}.toJson());
    co_return co_await sendReading<ConversationThreadShareLinkResponseDTO>(client, path, methodPost, headers, body);
}

QCoro::Task<void> ThreadAPI::deleteShareLink(QString threadID)
{
    auto client = m_client;
    const QString path = conversationPath(threadID) + QStringLiteral("/share");
    co_await sendIgnoringBody(client, path, methodDelete);
}

QCoro::Task<ConversationThreadResponseDTO> ThreadAPI::postMessageUpload(ThreadMessageUploadKind kind,
                                                                        MultipartFormData form)
{
    auto client = m_client;
    const QString path = kind == ThreadMessageUploadKind::images ? imageUploadPath : fileUploadPath;
    const QByteArray body = co_await client->uploadMultipart(path, std::move(form));
    co_return decodeAPIResponse<ConversationThreadResponseDTO>(body);
}

MultipartFormData ThreadAPI::makeMessageUploadForm(const ConversationThreadUploadRequestDTO& request)
{
    MultipartFormData form;
    const std::pair<QString, const std::optional<QString>*> fields[] = {
        {QStringLiteral("thread_id"), &request.threadID},
        {QStringLiteral("model"), &request.model},
        {QStringLiteral("user_message"), &request.userMessage},
        {QStringLiteral("user_wrapper"), &request.userWrapper},
        {QStringLiteral("thread_type"), &request.threadType},
        {QStringLiteral("project_id"), &request.projectID},
    };
    for (const auto& [name, value] : fields) {
        if (*value && !(*value)->isEmpty())
            form.appendField(name, **value);
    }
    for (const auto& file : request.files)
        form.appendFile(QStringLiteral("files"), file.fileName, file.mimeType, file.data);
    return form;
}

} // namespace velmor
