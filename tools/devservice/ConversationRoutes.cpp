#include "ConversationRoutes.h"

#include "AuthGuard.h"
#include "Json.h"
#include "MultipartForm.h"
#include "TokenIssuer.h"

#include <QCryptographicHash>
#include <QHash>
#include <QJsonArray>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>
#include <functional>

namespace velmor::devservice {

namespace {

using Method = QHttpServerRequest::Method;

const QStringList threadKinds{QStringLiteral("message"), QStringLiteral("project"), QStringLiteral("event"),
                              QStringLiteral("unknown")};

QHttpServerResponse threadNotFound()
{
    return errorResponse(Status::NotFound, QStringLiteral("Thread not found"));
}

QHttpServerResponse unprocessable(const QString& detail)
{
    return errorResponse(Status::UnprocessableEntity, detail);
}

// Pages are keyset pages over entries sorted newest first by a time, equal times by ID, larger
// first. A cursor names the last entry of the page before, so entries added or removed meanwhile
// neither repeat nor shift an entry out of the next page.
struct PagePosition {
    QDateTime time;
    QString id;

    // Whether an entry at `other` comes after this position in the newest-first order.
    bool precedes(const PagePosition& other) const
    {
        return other.time < time || (other.time == time && other.id < id);
    }
};

struct PageQuery {
    qsizetype limit = ConversationRoutes::defaultPageSize;
    std::optional<PagePosition> after;
};

// Cursors are opaque to clients: base64url of "<kind>:<milliseconds>:<id>". The kind keeps a
// catalogue cursor from being taken for a favourites cursor and the other way round.
QString encodeCursor(char kind, const PagePosition& position)
{
    const QByteArray raw = QByteArray(1, kind) + ':' + QByteArray::number(position.time.toMSecsSinceEpoch()) + ':'
        + position.id.toLatin1();
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<PagePosition> decodeCursor(char kind, const QString& cursor)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        cursor.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QList<QByteArray> pieces = decoded.decoded.split(':');
    if (pieces.size() != 3 || pieces[0] != QByteArray(1, kind))
        return std::nullopt;
    bool ok = false;
    const qint64 msecs = pieces[1].toLongLong(&ok);
    const QString id = QString::fromLatin1(pieces[2]);
    if (!ok || !ConversationStore::isWellFormedId(id))
        return std::nullopt;
    return PagePosition{QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC), id};
}

// Reads "limit" and "cursor". A missing limit is the default page size and a larger one than the
// largest page is lowered to it (the answer's "limit" says which applied); a blank cursor is none.
std::optional<QString> readPageQuery(const QHttpServerRequest& request, char kind, PageQuery& page)
{
    const QUrlQuery query = request.query();
    const QString limitKey = QStringLiteral("limit");
    if (query.hasQueryItem(limitKey)) {
        bool ok = false;
        const qlonglong limit = query.queryItemValue(limitKey, QUrl::FullyDecoded).toLongLong(&ok);
        if (!ok)
            return QStringLiteral("Query item \"limit\" must be a whole number.");
        if (limit < 1)
            return QStringLiteral("Query item \"limit\" must be at least 1.");
        page.limit = qsizetype(std::min<qlonglong>(limit, ConversationRoutes::maxPageSize));
    }
    const QString cursor = query.queryItemValue(QStringLiteral("cursor"), QUrl::FullyDecoded);
    if (!cursor.trimmed().isEmpty()) {
        page.after = decodeCursor(kind, cursor);
        if (!page.after)
            return QStringLiteral("Query item \"cursor\" is not a cursor of this list.");
    }
    return std::nullopt;
}

template <typename T>
struct Page {
    std::vector<T> items;
    bool hasMore = false;
    std::optional<PagePosition> next;
};

// One page of `sorted` (newest first) after the query's cursor.
template <typename T>
Page<T> takePage(const std::vector<T>& sorted, const PageQuery& query, const std::function<PagePosition(const T&)>& positionOf)
{
    Page<T> page;
    for (const T& item : sorted) {
        if (query.after && !query.after->precedes(positionOf(item)))
            continue;
        if (qsizetype(page.items.size()) == query.limit) {
            page.hasMore = true;
            break;
        }
        page.items.push_back(item);
    }
    if (page.hasMore)
        page.next = positionOf(page.items.back());
    return page;
}

// A page answer: the entries under `key`, "limit", "has_more", and "next_cursor" unless at the end.
QJsonObject pageJson(const QString& key, const QJsonArray& entries, const PageQuery& query, bool hasMore,
                     const std::optional<QString>& nextCursor)
{
    QJsonObject json{
        {key, entries},
        {QStringLiteral("limit"), qint64(query.limit)},
        {QStringLiteral("has_more"), hasMore},
    };
    if (nextCursor)
        json.insert(QStringLiteral("next_cursor"), *nextCursor);
    return json;
}

std::optional<QString> utf8Text(const QByteArray& bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

// The file name as shown to people: no folders, no control characters, not blank.
QString bareFileName(const QString& sent)
{
    QString name = sent.mid(std::max(sent.lastIndexOf(QLatin1Char('/')), sent.lastIndexOf(QLatin1Char('\\'))) + 1);
    name.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c.category() == QChar::Other_Format
                                        || c == QChar::LineSeparator || c == QChar::ParagraphSeparator; });
    name = name.trimmed().left(255);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("file");
    return name;
}

// "type/subtype" in lower case without parameters, or nothing when the sent value is not one.
std::optional<QString> plainMimeType(const QByteArray& sent)
{
    if (sent.trimmed().isEmpty())
        return QStringLiteral("application/octet-stream");
    static const QRegularExpression shape(QStringLiteral("^[a-z0-9!#$&^_.+-]+/[a-z0-9!#$&^_.+-]+$"));
    const QString type = QString::fromLatin1(sent.left(sent.indexOf(';') < 0 ? sent.size() : sent.indexOf(';')))
                             .trimmed()
                             .toLower();
    if (!shape.match(type).hasMatch())
        return std::nullopt;
    return type;
}

} // namespace

ConversationRoutes::ConversationRoutes(DevService& service)
    : m_service(service)
{
}

void ConversationRoutes::install(RouteTable& routes)
{
    // The signed-in user's paths: each handler runs only for a standing session's bearer token.
    using UserPath = std::function<QHttpServerResponse(const User&, const QHttpServerRequest&, const QStringList&)>;
    auto add = [this, &routes](const QString& pattern, Method method, UserPath handler) {
        routes.addPattern(pattern, method, [this, handler = std::move(handler)](const QHttpServerRequest& request,
                                                                               const QStringList& segments) {
            return withUser(m_service, request, [&](User& user, const QString&) { return handler(user, request, segments); });
        });
    };

    add(QStringLiteral("/conversations/cursor"), Method::Get,
        [this](const User& user, const QHttpServerRequest& request, const QStringList&) { return listThreads(user, request); });
    add(QStringLiteral("/conversations/"), Method::Post,
        [this](const User& user, const QHttpServerRequest& request, const QStringList&) { return createThread(user, request); });
    add(QStringLiteral("/conversations/{}"), Method::Get,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) { return readThread(user, ids[0]); });
    add(QStringLiteral("/conversations/{}"), Method::Delete,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) { return deleteThread(user, ids[0]); });
    add(QStringLiteral("/conversations/{}/name"), Method::Put,
        [this](const User& user, const QHttpServerRequest& request, const QStringList& ids) {
            return renameThread(user, ids[0], request);
        });
    add(QStringLiteral("/conversations/{}/project"), Method::Put,
        [this](const User& user, const QHttpServerRequest& request, const QStringList& ids) {
            return assignProject(user, ids[0], request);
        });
    add(QStringLiteral("/conversations/{}/project"), Method::Delete,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) { return removeProject(user, ids[0]); });
    add(QStringLiteral("/conversations/tasks/{}"), Method::Get,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) { return listTasks(user, ids[0]); });
    add(QStringLiteral("/conversations/{}/messages/{}/favorite"), Method::Put,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) {
            return setFavorite(user, ids[0], ids[1], true);
        });
    add(QStringLiteral("/conversations/{}/messages/{}/favorite"), Method::Delete,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) {
            return setFavorite(user, ids[0], ids[1], false);
        });
    add(QStringLiteral("/conversations/messages/favorites"), Method::Get,
        [this](const User& user, const QHttpServerRequest& request, const QStringList&) {
            return listFavorites(user, std::nullopt, request);
        });
    add(QStringLiteral("/conversations/{}/messages/favorites"), Method::Get,
        [this](const User& user, const QHttpServerRequest& request, const QStringList& ids) {
            return listFavorites(user, ids[0], request);
        });
    add(QStringLiteral("/conversations/{}/share"), Method::Post,
        [this](const User& user, const QHttpServerRequest& request, const QStringList& ids) {
            return createShareLink(user, ids[0], request);
        });
    add(QStringLiteral("/conversations/{}/share"), Method::Get,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) { return readShareLink(user, ids[0]); });
    add(QStringLiteral("/conversations/{}/share"), Method::Delete,
        [this](const User& user, const QHttpServerRequest&, const QStringList& ids) { return deleteShareLink(user, ids[0]); });
    add(QStringLiteral("/conversations/image_interpret"), Method::Post,
        [this](const User& user, const QHttpServerRequest& request, const QStringList&) { return upload(user, request, true); });
    add(QStringLiteral("/conversations/openai_file_interpret"), Method::Post,
        [this](const User& user, const QHttpServerRequest& request, const QStringList&) { return upload(user, request, false); });

    // Public: whoever holds the link may read it, as with the service's own share pages and file links.
    routes.addPattern(QStringLiteral("/share/{}"), Method::Get,
                      [this](const QHttpServerRequest&, const QStringList& ids) { return readSharedThread(ids[0]); });
    routes.addPattern(QStringLiteral("/files/{}"), Method::Get,
                      [this](const QHttpServerRequest&, const QStringList& ids) { return readFile(ids[0]); });
}

QHttpServerResponse ConversationRoutes::listThreads(const User& user, const QHttpServerRequest& request)
{
    PageQuery query;
    if (const auto problem = readPageQuery(request, 't', query))
        return unprocessable(*problem);
    const QUrlQuery items = request.query();
    const QString projectId = items.queryItemValue(QStringLiteral("project_id"), QUrl::FullyDecoded).trimmed();
    const QString type = items.queryItemValue(QStringLiteral("type"), QUrl::FullyDecoded).trimmed();

    std::vector<const ConversationThread*> threads;
    for (const ConversationThread* thread : std::as_const(m_service.conversations()).threadsOf(user.id)) {
        if (!projectId.isEmpty() && thread->projectId.value_or(QString()) != projectId)
            continue;
        if (!type.isEmpty() && thread->type != type)
            continue;
        threads.push_back(thread);
    }
    const auto positionOf = [](const ConversationThread* const& thread) { return PagePosition{thread->updatedAt, thread->id}; };
    const Page<const ConversationThread*> page = takePage<const ConversationThread*>(threads, query, positionOf);

    QJsonArray entries;
    for (const ConversationThread* thread : page.items)
        entries.append(thread->toJson(false));
    std::optional<QString> next;
    if (page.next)
        next = encodeCursor('t', *page.next);
    return jsonResponse(pageJson(QStringLiteral("threads"), entries, query, page.hasMore, next));
}

QHttpServerResponse ConversationRoutes::createThread(const User& user, const QHttpServerRequest& request)
{
    JsonBody body = JsonBody::parse(request.body());
    const QString provider = body.required(QStringLiteral("llm_provider"));
    const std::optional<QString> model = body.tidied(QStringLiteral("model"));
    const std::optional<QString> name = body.tidied(QStringLiteral("name"));
    const std::optional<QString> projectId = body.tidied(QStringLiteral("project_id"));
    const std::optional<bool> realtimeActive = body.flag(QStringLiteral("realtime_active"));
    if (!body.ok())
        return unprocessable(body.error());

    ConversationStore& store = m_service.conversations();
    ConversationThread& thread = store.createThread(user.id, name.value_or(ConversationStore::defaultThreadName));
    // Without a name of its own the thread is named by its first reply.
    thread.named = name.has_value();
    thread.llmProvider = provider;
    thread.model = model.value_or(QString());
    thread.projectId = projectId;
    if (projectId)
        thread.type = QStringLiteral("project");
    thread.realtimeActive = realtimeActive.value_or(false);
    return jsonResponse(thread.toJson(true), Status::Created);
}

QHttpServerResponse ConversationRoutes::readThread(const User& user, const QString& threadId)
{
    const ConversationThread* thread = m_service.conversations().thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    return jsonResponse(thread->toJson(true));
}

QHttpServerResponse ConversationRoutes::deleteThread(const User& user, const QString& threadId)
{
    // A reply still running in the thread notices at its next chunk and stops.
    if (!m_service.conversations().removeThread(threadId, user.id))
        return threadNotFound();
    return QHttpServerResponse(Status::NoContent);
}

QHttpServerResponse ConversationRoutes::renameThread(const User& user, const QString& threadId, const QHttpServerRequest& request)
{
    ConversationStore& store = m_service.conversations();
    ConversationThread* thread = store.thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    JsonBody body = JsonBody::parse(request.body());
    const QString name = body.required(QStringLiteral("name"));
    if (!body.ok())
        return unprocessable(body.error());

    thread->name = name.trimmed();
    thread->named = true;
    store.touch(*thread);
    return jsonResponse(thread->toJson(false));
}

QHttpServerResponse ConversationRoutes::assignProject(const User& user, const QString& threadId, const QHttpServerRequest& request)
{
    ConversationStore& store = m_service.conversations();
    ConversationThread* thread = store.thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    JsonBody body = JsonBody::parse(request.body());
    const QString projectId = body.required(QStringLiteral("project_id"));
    if (!body.ok())
        return unprocessable(body.error());

    thread->projectId = projectId.trimmed();
    // A plain chat moved into a project becomes one of the project's chats, which is what the
    // project's list of threads asks for.
    if (thread->type == QLatin1String("message"))
        thread->type = QStringLiteral("project");
    store.touch(*thread);
    return jsonResponse(thread->toJson(false));
}

QHttpServerResponse ConversationRoutes::removeProject(const User& user, const QString& threadId)
{
    ConversationStore& store = m_service.conversations();
    ConversationThread* thread = store.thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    thread->projectId.reset();
    if (thread->type == QLatin1String("project"))
        thread->type = QStringLiteral("message");
    store.touch(*thread);
    return jsonResponse(thread->toJson(false));
}

QHttpServerResponse ConversationRoutes::listTasks(const User& user, const QString& threadId)
{
    const ConversationThread* thread = m_service.conversations().thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    QJsonArray tasks;
    for (const ConversationTask& task : thread->tasks)
        tasks.append(task.toJson());
    return jsonResponse({{QStringLiteral("thread_id"), thread->id}, {QStringLiteral("tasks"), tasks}});
}

QHttpServerResponse ConversationRoutes::setFavorite(const User& user, const QString& threadId, const QString& messageId,
                                                    bool favorite)
{
    ConversationThread* thread = m_service.conversations().thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    ConversationMessage* message = thread->message(messageId);
    if (!message)
        return errorResponse(Status::NotFound, QStringLiteral("Message not found"));

    // Asking for the state a message already has changes nothing, its favourite time included.
    if (message->isFavorite != favorite) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        message->isFavorite = favorite;
        message->favoriteAt = favorite ? now : QDateTime();
        if (!message->stateCreatedAt.isValid())
            message->stateCreatedAt = now;
        message->stateUpdatedAt = now;
    }
    return jsonResponse(message->userStateJson(user.id));
}

QHttpServerResponse ConversationRoutes::listFavorites(const User& user, const std::optional<QString>& threadId,
                                                      const QHttpServerRequest& request)
{
    ConversationStore& store = m_service.conversations();
    std::vector<ConversationThread*> threads;
    if (threadId) {
        ConversationThread* thread = store.thread(*threadId, user.id);
        if (!thread)
            return threadNotFound();
        threads.push_back(thread);
    } else {
        threads = store.threadsOf(user.id);
    }
    PageQuery query;
    if (const auto problem = readPageQuery(request, 'f', query))
        return unprocessable(*problem);

    // The most recently marked first.
    std::vector<const ConversationMessage*> favorites;
    for (const ConversationThread* thread : threads)
        for (const ConversationMessage& message : thread->messages)
            if (message.isFavorite)
                favorites.push_back(&message);
    const auto positionOf = [](const ConversationMessage* const& message) { return PagePosition{message->favoriteAt, message->id}; };
    std::sort(favorites.begin(), favorites.end(), [&](const ConversationMessage* a, const ConversationMessage* b) {
        return positionOf(a).precedes(positionOf(b));
    });
    const Page<const ConversationMessage*> page = takePage<const ConversationMessage*>(favorites, query, positionOf);

    QJsonArray messages;
    for (const ConversationMessage* message : page.items)
        messages.append(message->toJson());
    std::optional<QString> next;
    if (page.next)
        next = encodeCursor('f', *page.next);
    return jsonResponse(pageJson(QStringLiteral("messages"), messages, query, page.hasMore, next));
}

QHttpServerResponse ConversationRoutes::createShareLink(const User& user, const QString& threadId, const QHttpServerRequest& request)
{
    ConversationStore& store = m_service.conversations();
    ConversationThread* thread = store.thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    JsonBody body = JsonBody::parse(request.body());
    const std::optional<qint64> expiresIn = body.integer(QStringLiteral("expires_in"));
    if (!body.ok())
        return unprocessable(body.error());
    if (expiresIn && (*expiresIn < 1 || *expiresIn > maxShareSeconds))
        return unprocessable(QStringLiteral("Field \"expires_in\" must be from 1 to %1 seconds.").arg(maxShareSeconds));

    // One link per thread: a new one retires the token of the old.
    ConversationShareLink link;
    link.id = store.newId();
    store.reserveId(link.id);
    link.token = randomUrlSafe(24);
    link.createdAt = QDateTime::currentDateTimeUtc();
    if (expiresIn)
        link.expiresAt = link.createdAt.addSecs(*expiresIn);
    thread->shareLink = link;
    return jsonResponse(shareLinkJson(link), Status::Created);
}

QHttpServerResponse ConversationRoutes::readShareLink(const User& user, const QString& threadId)
{
    ConversationThread* thread = m_service.conversations().thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    const auto& link = thread->shareLink;
    if (!link || link->expired(QDateTime::currentDateTimeUtc()))
        return errorResponse(Status::NotFound, QStringLiteral("Share link not found"));
    return jsonResponse(shareLinkJson(*link));
}

QJsonObject ConversationRoutes::shareLinkJson(const ConversationShareLink& link) const
{
    QJsonObject json{
        {QStringLiteral("share_id"), link.id},
        {QStringLiteral("share_token"), link.token},
        {QStringLiteral("share_url"), m_service.publicBaseUrl() + QStringLiteral("/share/") + link.token},
    };
    if (link.expiresAt.isValid())
        json.insert(QStringLiteral("expires_at"), serviceTimestamp(link.expiresAt));
    return json;
}

QHttpServerResponse ConversationRoutes::deleteShareLink(const User& user, const QString& threadId)
{
    ConversationThread* thread = m_service.conversations().thread(threadId, user.id);
    if (!thread)
        return threadNotFound();
    // Deleting a link that is gone already (or expired) is done, not an error.
    thread->shareLink.reset();
    return QHttpServerResponse(Status::NoContent);
}

QHttpServerResponse ConversationRoutes::readSharedThread(const QString& token)
{
    const ConversationThread* thread = m_service.conversations().threadByShareToken(token, QDateTime::currentDateTimeUtc());
    if (!thread)
        return errorResponse(Status::NotFound, QStringLiteral("Share link not found"));
    // What a visitor sees: the conversation, without the owner or the owner's own marks.
    QJsonArray messages;
    for (const ConversationMessage& message : thread->messages) {
        // The client's follow-ups carry what it found on the owner's machine (whole local files,
        // results of local actions): they are for the assistant, never for whoever holds the link.
        if (message.type.startsWith(QLatin1String("internal_")))
            continue;
        QJsonObject json = message.toJson();
        for (const char* key : {"is_read", "is_favorite", "favorite_at", "state_updated_at"})
            json.remove(QLatin1String(key));
        messages.append(json);
    }
    return jsonResponse({{QStringLiteral("thread_id"), thread->id},
                         {QStringLiteral("name"), thread->name},
                         {QStringLiteral("type"), thread->type},
                         {QStringLiteral("created_at"), serviceTimestamp(thread->createdAt)},
                         {QStringLiteral("updated_at"), serviceTimestamp(thread->updatedAt)},
                         {QStringLiteral("messages"), messages}});
}

QHttpServerResponse ConversationRoutes::upload(const User& user, const QHttpServerRequest& request, bool imagesOnly)
{
    const QByteArray body = request.body();
    if (body.size() > maxUploadBytes)
        return errorResponse(Status::PayloadTooLarge,
                             QStringLiteral("The upload is larger than %1 bytes.").arg(maxUploadBytes));
    QString problem;
    const std::optional<QByteArray> boundary = MultipartForm::boundary(headerValue(request, "content-type"), &problem);
    if (!boundary)
        return errorResponse(Status::BadRequest, problem);
    const std::optional<std::vector<MultipartPart>> parts = MultipartForm::parse(body, *boundary, &problem);
    if (!parts)
        return errorResponse(Status::BadRequest, problem);

    // Every problem with the form is found before anything is stored.
    static const QStringList textFields{QStringLiteral("thread_id"), QStringLiteral("model"), QStringLiteral("user_message"),
                                        QStringLiteral("user_wrapper"), QStringLiteral("thread_type"), QStringLiteral("project_id")};
    struct File {
        QString name;
        QString mimeType;
        QByteArray data;
    };
    QHash<QString, QString> fields;
    std::vector<File> files;
    for (const MultipartPart& part : *parts) {
        if (part.name == QLatin1String("files")) {
            if (!part.fileName)
                return unprocessable(QStringLiteral("Each \"files\" part must be a file with a file name."));
            const QString name = bareFileName(*part.fileName);
            const std::optional<QString> mimeType = plainMimeType(part.contentType);
            if (!mimeType)
                return unprocessable(QStringLiteral("File \"%1\" has no valid content type.").arg(name));
            if (imagesOnly && !mimeType->startsWith(QLatin1String("image/")))
                return unprocessable(QStringLiteral("File \"%1\" is not an image; other files go to "
                                                    "/conversations/openai_file_interpret.").arg(name));
            if (part.data.isEmpty())
                return unprocessable(QStringLiteral("File \"%1\" is empty.").arg(name));
            files.push_back({name, *mimeType, part.data});
        } else if (textFields.contains(part.name)) {
            if (part.fileName)
                return unprocessable(QStringLiteral("Field \"%1\" must be text, not a file.").arg(part.name));
            if (fields.contains(part.name))
                return unprocessable(QStringLiteral("Field \"%1\" is given twice.").arg(part.name));
            const std::optional<QString> text = utf8Text(part.data);
            if (!text)
                return unprocessable(QStringLiteral("Field \"%1\" is not UTF-8 text.").arg(part.name));
            fields.insert(part.name, *text);
        }
        // Other fields are left alone, like unknown keys of a JSON body.
    }
    if (files.empty())
        return unprocessable(QStringLiteral("At least one file is needed in \"files\"."));
    if (int(files.size()) > maxUploadFiles)
        return unprocessable(QStringLiteral("At most %1 files can be sent at once.").arg(maxUploadFiles));
    const QString threadType = fields.value(QStringLiteral("thread_type")).trimmed();
    if (!threadType.isEmpty() && !threadKinds.contains(threadType))
        return unprocessable(QStringLiteral("Field \"thread_type\" must be one of %1.").arg(threadKinds.join(QStringLiteral(", "))));

    ConversationStore& store = m_service.conversations();
    const QString threadId = fields.value(QStringLiteral("thread_id"));
    ConversationThread* thread = nullptr;
    if (!threadId.isEmpty()) {
        thread = store.thread(threadId, user.id);
        if (!thread)
            return threadNotFound();
    }
    qint64 total = 0;
    for (const File& file : files)
        total += file.data.size();
    if (!store.attachmentsFit(total))
        return errorResponse(Status::PayloadTooLarge, QStringLiteral("The stand-in's room for uploaded files is used up."));

    if (!thread) {
        // A message with attachments and no thread opens one, named later by its first reply.
        thread = &store.createThread(user.id);
        const QString projectId = fields.value(QStringLiteral("project_id")).trimmed();
        if (!projectId.isEmpty())
            thread->projectId = projectId;
        thread->type = !threadType.isEmpty() ? threadType : !projectId.isEmpty() ? QStringLiteral("project") : QStringLiteral("message");
        thread->model = fields.value(QStringLiteral("model")).trimmed();
    }

    QJsonArray content;
    const QString userMessage = fields.value(QStringLiteral("user_message"));
    const QString userWrapper = fields.value(QStringLiteral("user_wrapper"));
    if (!userMessage.isEmpty() || !userWrapper.isEmpty()) {
        QJsonObject part{{QStringLiteral("type"), QStringLiteral("text")}, {QStringLiteral("text"), userMessage}};
        if (!userWrapper.isEmpty())
            part.insert(QStringLiteral("wrapper"), userWrapper);
        content.append(part);
    }
    for (File& file : files) {
        ConversationAttachment attachment;
        attachment.ownerId = user.id;
        attachment.threadId = thread->id;
        attachment.fileName = file.name;
        attachment.mimeType = file.mimeType;
        attachment.sha256 = QCryptographicHash::hash(file.data, QCryptographicHash::Sha256).toHex();
        attachment.data = std::move(file.data);
        const QString fileId = *store.addAttachment(std::move(attachment));
        if (imagesOnly) {
            content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("image_url")},
                                       {QStringLiteral("image_url"), QJsonObject{{QStringLiteral("url"), fileUrl(fileId)}}}});
        } else {
            content.append(QJsonObject{{QStringLiteral("type"), QStringLiteral("file")},
                                       {QStringLiteral("text"), file.name},
                                       {QStringLiteral("file"), QJsonObject{{QStringLiteral("file_id"), fileId},
                                                                            {QStringLiteral("file_url"), fileUrl(fileId)}}}});
        }
    }
    ConversationMessage message;
    message.sender = QStringLiteral("user");
    message.content = content;
    store.append(*thread, std::move(message));
    return jsonResponse(thread->toJson(true));
}

QHttpServerResponse ConversationRoutes::readFile(const QString& fileId)
{
    const ConversationAttachment* file = m_service.conversations().attachment(fileId);
    if (!file)
        return errorResponse(Status::NotFound, QStringLiteral("File not found"));
    QHttpServerResponse response(file->mimeType.toLatin1(), file->data);
    // The type and name came from whoever uploaded the file: never let a browser run it as a page.
    response.setHeader("X-Content-Type-Options", "nosniff");
    response.setHeader("Content-Security-Policy", "default-src 'none'; sandbox");
    const bool image = file->mimeType.startsWith(QLatin1String("image/"));
    response.setHeader("Content-Disposition", QByteArray(image ? "inline" : "attachment")
                                                  + "; filename*=UTF-8''" + QUrl::toPercentEncoding(file->fileName));
    response.setHeader("ETag", '"' + file->sha256 + '"');
    return response;
}

QString ConversationRoutes::fileUrl(const QString& fileId) const
{
    return m_service.publicBaseUrl() + QStringLiteral("/files/") + fileId;
}

} // namespace velmor::devservice
