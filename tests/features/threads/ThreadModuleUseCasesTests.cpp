// The use cases' checks: what is refused before the repository is asked, and what reaches it
// (trimmed IDs, bounded page sizes, cleaned inputs); and the cache-or-refresh decision.
#include "ThreadTestSupport.h"

#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/ThreadModuleUseCases.h"
#include "features/threads/domain/ThreadSupplementalDomainError.h"
#include "support/TaskOutcome.h"

#include <gtest/gtest.h>

#include <functional>
#include <variant>

using namespace velmor;
using test::runTask;
using test::utc;

namespace {

QString text(const std::optional<QString>& value)
{
    return value ? u'[' + *value + u']' : QStringLiteral("-");
}

// Records each call with the arguments that reached it.
class RecordingRepository : public ThreadRepositoryProtocol {
public:
    QStringList calls;

    QCoro::Task<QList<ConversationThreadSummary>> loadLocalCatalog(QString userID, platform::CancellationToken) override
    {
        calls << "loadLocalCatalog " + userID;
        co_return QList<ConversationThreadSummary>{};
    }
    QCoro::Task<ThreadCatalogPage> refreshCatalogPage(QString userID, int pageSize,
                                                      std::optional<ThreadCatalogCursor> cursor,
                                                      platform::CancellationToken) override
    {
        calls << QStringLiteral("refreshCatalogPage %1 %2 %3").arg(userID).arg(pageSize).arg(cursor ? cursor->rawValue : "-");
        co_return ThreadCatalogPage{};
    }
    QCoro::Task<ThreadConversationSnapshot> loadConversation(QString userID, QString threadID,
                                                             std::optional<bool> refresh, int pageSize,
                                                             platform::CancellationToken) override
    {
        calls << QStringLiteral("loadConversation %1 %2 %3 %4")
                     .arg(userID, threadID, refresh ? (*refresh ? "true" : "false") : "-")
                     .arg(pageSize);
        co_return ThreadConversationSnapshot{};
    }
    QCoro::Task<ThreadMessagePage> loadOlderMessages(QString userID, QString threadID,
                                                     std::optional<ThreadMessageCursor>, int pageSize,
                                                     platform::CancellationToken) override
    {
        calls << QStringLiteral("loadOlderMessages %1 %2 %3").arg(userID, threadID).arg(pageSize);
        co_return ThreadMessagePage{};
    }
    QCoro::Task<ConversationThreadDetails> createThread(QString userID, CreateConversationThreadInput input,
                                                        platform::CancellationToken) override
    {
        calls << QStringLiteral("createThread %1 %2 %3 %4 %5")
                     .arg(userID, u'[' + input.llmProvider + u']', text(input.modelID), text(input.name),
                          text(input.projectID));
        co_return ConversationThreadDetails{};
    }
    QCoro::Task<ConversationThreadDetails> renameThread(QString userID, QString threadID, QString name,
                                                        platform::CancellationToken) override
    {
        calls << QStringLiteral("renameThread %1 %2 [%3]").arg(userID, threadID, name);
        co_return ConversationThreadDetails{};
    }
    QCoro::Task<void> deleteThread(QString userID, QString threadID, platform::CancellationToken) override
    {
        calls << QStringLiteral("deleteThread %1 %2").arg(userID, threadID);
        co_return;
    }
    QCoro::Task<ConversationThreadDetails> assignThreadToProject(QString userID, QString threadID, QString projectID,
                                                                 platform::CancellationToken) override
    {
        calls << QStringLiteral("assignThreadToProject %1 %2 %3").arg(userID, threadID, projectID);
        co_return ConversationThreadDetails{};
    }
    QCoro::Task<ConversationThreadDetails> removeThreadFromProject(QString userID, QString threadID,
                                                                   platform::CancellationToken) override
    {
        calls << QStringLiteral("removeThreadFromProject %1 %2").arg(userID, threadID);
        co_return ConversationThreadDetails{};
    }
    QCoro::Task<ConversationThreadDetails> updateLocalMetadata(QString userID, ConversationThreadLocalMetadataUpdate update,
                                                               platform::CancellationToken) override
    {
        calls << QStringLiteral("updateLocalMetadata %1 [%2]").arg(userID, update.threadID.rawValue);
        co_return ConversationThreadDetails{};
    }
    QCoro::Task<void> persistMessage(QString userID, ConversationThreadMessage message, bool isPending,
                                     platform::CancellationToken) override
    {
        calls << QStringLiteral("persistMessage %1 [%2] %3").arg(userID, message.threadID.rawValue).arg(isPending);
        co_return;
    }
    QCoro::Task<void> markMessageSynchronized(QString userID, QString threadID, QString messageID,
                                              platform::CancellationToken) override
    {
        calls << QStringLiteral("markMessageSynchronized %1 %2 %3").arg(userID, threadID, messageID);
        co_return;
    }
    QCoro::Task<void> updateMessageState(QString userID, ThreadMessageStateUpdate update,
                                         platform::CancellationToken) override
    {
        calls << QStringLiteral("updateMessageState %1 [%2] [%3]").arg(userID, update.threadID.rawValue, update.messageID);
        co_return;
    }
    QCoro::Task<ThreadConversationSnapshot> uploadImages(QString userID, UploadConversationThreadMessageInput input,
                                                         int pageSize, platform::CancellationToken) override
    {
        calls << "uploadImages " + userID + u' ' + describe(input);
        co_return ThreadConversationSnapshot{};
    }
    QCoro::Task<ThreadConversationSnapshot> uploadFiles(QString userID, UploadConversationThreadMessageInput input,
                                                        int pageSize, platform::CancellationToken) override
    {
        calls << "uploadFiles " + userID + u' ' + describe(input);
        co_return ThreadConversationSnapshot{};
    }
    QCoro::Task<QList<ConversationThreadTask>> loadTasks(QString userID, QString threadID,
                                                         platform::CancellationToken) override
    {
        calls << QStringLiteral("loadTasks %1 %2").arg(userID, threadID);
        co_return QList<ConversationThreadTask>{};
    }
    QCoro::Task<ConversationThreadMessageUserState> favoriteMessage(QString userID, QString threadID, QString messageID,
                                                                    platform::CancellationToken) override
    {
        calls << QStringLiteral("favoriteMessage %1 %2 %3").arg(userID, threadID, messageID);
        co_return ConversationThreadMessageUserState{};
    }
    QCoro::Task<ConversationThreadMessageUserState> unfavoriteMessage(QString userID, QString threadID,
                                                                      QString messageID,
                                                                      platform::CancellationToken) override
    {
        calls << QStringLiteral("unfavoriteMessage %1 %2 %3").arg(userID, threadID, messageID);
        co_return ConversationThreadMessageUserState{};
    }
    QCoro::Task<ThreadFavoriteMessagesPage> loadFavoriteMessages(QString userID, std::optional<QString> threadID,
                                                                 int pageSize,
                                                                 std::optional<ThreadFavoriteCursor> cursor,
                                                                 platform::CancellationToken) override
    {
        calls << QStringLiteral("loadFavoriteMessages %1 %2 %3 %4")
                     .arg(userID, text(threadID))
                     .arg(pageSize)
                     .arg(text(cursor ? std::optional<QString>(cursor->rawValue) : std::nullopt));
        co_return ThreadFavoriteMessagesPage{};
    }
    QCoro::Task<ConversationThreadShareLink> createShareLink(QString userID, QString threadID,
                                                             std::optional<qint64> expiresInSeconds,
                                                             platform::CancellationToken) override
    {
        calls << QStringLiteral("createShareLink %1 %2 %3")
                     .arg(userID, threadID, expiresInSeconds ? QString::number(*expiresInSeconds) : QStringLiteral("forever"));
        co_return ConversationThreadShareLink{};
    }
    QCoro::Task<void> deleteShareLink(QString userID, QString threadID, platform::CancellationToken) override
    {
        calls << QStringLiteral("deleteShareLink %1 %2").arg(userID, threadID);
        co_return;
    }

private:
    static QString describe(const UploadConversationThreadMessageInput& input)
    {
        QStringList files;
        for (const auto& file : input.files)
            files << file.fileName + u':' + file.mimeType;
        return QStringList{text(input.threadID ? std::optional<QString>(input.threadID->rawValue) : std::nullopt),
                           text(input.projectID), text(input.modelID), text(input.userMessage), files.join(u',')}
            .join(u' ');
    }
};

template<class T>
QCoro::Task<bool> finished(QCoro::Task<T> task)
{
    co_await std::move(task);
    co_return true;
}

using Expected = std::variant<QString, ThreadModuleDomainError::Kind, ThreadSupplementalDomainError>;

struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(const ThreadModuleUseCases&)> run;
    Expected expected; // the call that reaches the repository, or the refusal
};

ConversationThreadUploadFile file(const char* name, const char* mime, QByteArray data = "bytes")
{
    return ConversationThreadUploadFile{name, mime, data};
}

UploadConversationThreadMessageInput upload(QList<ConversationThreadUploadFile> files)
{
    UploadConversationThreadMessageInput input;
    input.threadID = ConversationThreadID(" t1 ");
    input.files = std::move(files);
    return input;
}

CreateConversationThreadInput create(const char* provider, ConversationThreadKind kind = ConversationThreadKind::message,
                                     std::optional<QString> projectID = {}, std::optional<QString> name = {},
                                     std::optional<QString> modelID = {})
{
    CreateConversationThreadInput input;
    input.llmProvider = provider;
    input.kind = kind;
    input.projectID = projectID;
    input.name = name;
    input.modelID = modelID;
    return input;
}

} // namespace

TEST(ThreadModuleUseCasesTest, InputIsCheckedAndCleanedBeforeTheRepository)
{
    using K = ThreadModuleDomainError::Kind;
    using S = ThreadSupplementalDomainError;
    const auto imageFiles = QList{file("a.png", "image/png"), file("notes.txt", " TEXT/Plain ")};
    const Case cases[] = {
        {"IDs are trimmed",
         [](auto& u) { return finished(u.conversation.load->execute(" u1\n", "\tt1 ", 30, true)); },
         QStringLiteral("loadConversation u1 t1 true 30")},
        {"the user is checked first",
         [](auto& u) { return finished(u.conversation.load->execute(" \n", " ", 30, {})); }, K::missingUserID},
        {"blank thread", [](auto& u) { return finished(u.management.remove->execute("u1", " ")); }, K::missingThreadID},
        {"page size 0", [](auto& u) { return finished(u.catalog.refreshPage->execute("u1", 0, {})); }, K::invalidPageSize},
        {"page size 250 asks for 100",
         [](auto& u) { return finished(u.catalog.refreshPage->execute("u1", 250, ThreadCatalogCursor("c"))); },
         QStringLiteral("refreshCatalogPage u1 100 c")},
        {"older messages: page size bounded too",
         [](auto& u) { return finished(u.conversation.loadOlderMessages->execute("u1", "t1", {}, 500)); },
         QStringLiteral("loadOlderMessages u1 t1 100")},
        {"rename to spaces", [](auto& u) { return finished(u.management.rename->execute("u1", "t1", "   ")); },
         K::invalidThreadName},
        {"rename sends the trimmed name",
         [](auto& u) { return finished(u.management.rename->execute("u1", "t1", "  Trip  ")); },
         QStringLiteral("renameThread u1 t1 [Trip]")},
        {"assign to a blank project",
         [](auto& u) { return finished(u.management.assignToProject->execute("u1", "t1", " ")); }, K::missingProjectID},
        {"assign trims both IDs",
         [](auto& u) { return finished(u.management.assignToProject->execute("u1", " t1", " p1 ")); },
         QStringLiteral("assignThreadToProject u1 t1 p1")},
        {"a project thread with a blank provider: the provider first",
         [](auto& u) { return finished(u.management.create->execute("u1", create(" ", ConversationThreadKind::project))); },
         K::invalidProvider},
        {"a project thread needs a project",
         [](auto& u) {
             return finished(u.management.create->execute("u1", create("openai", ConversationThreadKind::project, " ")));
         },
         K::missingProjectID},
        {"new thread: name kept as given, blanks dropped",
         [](auto& u) {
             return finished(u.management.create->execute(
                 "u1", create(" openai ", ConversationThreadKind::project, " p1 ", " Plans ", " ")));
         },
         QStringLiteral("createThread u1 [openai] - [ Plans ] [p1]")},
        {"new thread named with spaces only has no name",
         [](auto& u) { return finished(u.management.create->execute("u1", create("openai", {}, {}, "   ", "gpt"))); },
         QStringLiteral("createThread u1 [openai] [gpt] - -")},
        {"record thread IDs are checked only",
         [](auto& u) {
             ConversationThreadLocalMetadataUpdate update;
             update.threadID = ConversationThreadID(" t1 ");
             return finished(u.management.updateLocalMetadata->execute("u1", update));
         },
         QStringLiteral("updateLocalMetadata u1 [ t1 ]")},
        {"message with a blank thread",
         [](auto& u) { return finished(u.messages.persist->execute("u1", ConversationThreadMessage{}, true)); },
         K::missingThreadID},
        {"blank message ID",
         [](auto& u) { return finished(u.messages.markSynchronized->execute("u1", "t1", " ")); },
         S::missingMessageID()},
        {"an image upload refuses a text file at its position",
         [imageFiles](auto& u) { return finished(u.uploads.uploadImages->execute("u1", upload(imageFiles))); },
         S::invalidUploadFile(1, S::imageMIMETypeRequiredReason)},
        {"a file upload takes it, its MIME type lowered",
         [imageFiles](auto& u) {
             auto input = upload(imageFiles);
             input.userMessage = QStringLiteral("   ");
             return finished(u.uploads.uploadFiles->execute("u1", input));
         },
         QStringLiteral("uploadFiles u1 [t1] - - - a.png:image/png,notes.txt:text/plain")},
        {"no files", [](auto& u) { return finished(u.uploads.uploadFiles->execute("u1", upload({}))); },
         S::missingUploadFiles()},
        {"file checks in order",
         [](auto& u) {
             return finished(u.uploads.uploadFiles->execute("u1", upload({file("a", "text/plain"), file(" ", "x")})));
         },
         S::invalidUploadFile(1, S::missingFileNameReason)},
        {"MIME type without a slash",
         [](auto& u) { return finished(u.uploads.uploadFiles->execute("u1", upload({file("a", "text")}))); },
         S::invalidUploadFile(0, S::invalidMIMETypeReason)},
        {"empty file", [](auto& u) { return finished(u.uploads.uploadFiles->execute("u1", upload({file("a", "a/b", {})}))); },
         S::invalidUploadFile(0, S::emptyFileDataReason)},
        {"a new project thread by upload needs a project",
         [](auto& u) {
             auto input = upload({file("a", "a/b")});
             input.threadID.reset();
             input.threadKind = ConversationThreadKind::project;
             return finished(u.uploads.uploadFiles->execute("u1", input));
         },
         K::missingProjectID},
        {"favourites across threads, blank cursor dropped",
         [](auto& u) { return finished(u.favorites.load->execute("u1", std::nullopt, 20, QString(" "))); },
         QStringLiteral("loadFavoriteMessages u1 - 20 -")},
        {"favourites of a blank thread",
         [](auto& u) { return finished(u.favorites.load->execute("u1", QString(" "), 20, std::nullopt)); },
         K::missingThreadID},
        {"favourites cursor trimmed",
         [](auto& u) { return finished(u.favorites.load->execute("u1", QString("t1 "), 500, QString(" f2 "))); },
         QStringLiteral("loadFavoriteMessages u1 [t1] 100 [f2]")},
        {"share link lifetime 0", [](auto& u) { return finished(u.sharing.create->execute("u1", "t1", 0)); },
         S::invalidShareExpiration()},
        {"share link: the user still first", [](auto& u) { return finished(u.sharing.create->execute(" ", "t1", 0)); },
         K::missingUserID},
        {"share link", [](auto& u) { return finished(u.sharing.create->execute("u1", " t1", 3600)); },
         QStringLiteral("createShareLink u1 t1 3600")},
        {"share link without expiry",
         [](auto& u) { return finished(u.sharing.create->execute("u1", "t1", std::nullopt)); },
         QStringLiteral("createShareLink u1 t1 forever")},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto repository = std::make_shared<RecordingRepository>();
        const ThreadModuleUseCases useCases = ThreadModuleUseCases::make(repository);
        const auto outcome = runTask(c.run(useCases));
        if (const QString* call = std::get_if<QString>(&c.expected)) {
            EXPECT_TRUE(outcome.succeeded()) << localizedDescription(outcome.error).toStdString();
            EXPECT_EQ(repository->calls, QStringList{*call});
            continue;
        }
        EXPECT_TRUE(repository->calls.isEmpty()) << repository->calls.join(", ").toStdString();
        if (const auto* kind = std::get_if<ThreadModuleDomainError::Kind>(&c.expected)) {
            const auto error = outcome.errorAs<ThreadModuleDomainError>();
            ASSERT_TRUE(error) << localizedDescription(outcome.error).toStdString();
            EXPECT_EQ(error->kind(), *kind);
        } else {
            EXPECT_EQ(outcome.errorAs<ThreadSupplementalDomainError>(), std::get<ThreadSupplementalDomainError>(c.expected))
                << localizedDescription(outcome.error).toStdString();
        }
    }
}

TEST(ThreadModuleUseCasesTest, ConversationRefreshesFirstOnlyWhenAskedOrNotCurrent)
{
    const auto at = [](const char* time) { return std::optional<QDateTime>(utc(time)); };
    const auto metadata = [](bool complete, std::optional<QDateTime> remote, std::optional<QDateTime> snapshot) {
        ThreadSyncMetadata m = ThreadSyncMetadata::empty(ConversationThreadID("t1"));
        m.hasCompleteSnapshot = complete;
        m.remoteUpdatedAt = remote;
        m.snapshotRemoteUpdatedAt = snapshot;
        return m;
    };
    const ThreadSyncMetadata current = metadata(true, at("2024-05-01T10:00:00Z"), at("2024-05-01T10:00:00Z"));
    const ThreadSyncMetadata oneSecondBehind = metadata(true, at("2024-05-01T10:00:00Z"), at("2024-05-01T09:59:59Z"));
    const ThreadSyncMetadata incomplete = metadata(false, at("2024-05-01T10:00:00Z"), at("2024-05-01T10:00:00Z"));
    const ThreadSyncMetadata timeUnknown = metadata(true, std::nullopt, at("2024-05-01T10:00:00Z"));
    struct Case {
        std::optional<bool> refresh;
        const ThreadSyncMetadata& metadata;
        bool refreshes;
    };
    const Case cases[] = {
        {true, current, true},           {false, current, false},    {false, oneSecondBehind, true},
        {false, incomplete, true},       {false, timeUnknown, true}, {std::nullopt, oneSecondBehind, false},
        {std::nullopt, incomplete, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadThreadConversation::refreshesFirst(c.refresh, c.metadata), c.refreshes)
            << (c.refresh ? (*c.refresh ? "true" : "false") : "absent");
}
