// The strict mapping of the service's thread records into domain records: defaults, trimming,
// dates without assuming UTC, and the field path of the first failing field.
#include "ThreadTestSupport.h"

#include "features/threads/data/ThreadMapping.h"
#include "features/threads/data/ThreadRequestDTOs.h"
#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadSupplementalMappingError.h"
#include "features/threads/domain/UploadConversationThreadMessageInput.h"

#include <functional>

#include <gtest/gtest.h>

using namespace velmor;
using test::jsonObject;
using test::utc;

namespace {

const ConversationThreadID t1(QStringLiteral("t1"));

MessageResponse message(const char* json)
{
    return MessageResponse::fromJson(jsonObject(json));
}

// The error a mapping throws, or nothing.
template<class E>
std::optional<E> errorOf(const std::function<void()>& map)
{
    try {
        map();
    } catch (const E& error) {
        return error;
    }
    return std::nullopt;
}

} // namespace

TEST(ThreadMapping, SummaryTakesItsDefaultsAndTrims)
{
    const auto bare = mapThreadSummary(
        ConversationThreadSummaryResponseDTO::fromJson(jsonObject(R"({"thread_id":"  t1 ","llm_provider":" openai "})")),
        QStringLiteral("fallback-user"));
    EXPECT_EQ(bare.id, t1);
    EXPECT_EQ(bare.ownerUserID, QStringLiteral("fallback-user"));
    EXPECT_EQ(bare.name, QString());
    EXPECT_EQ(bare.kind, ConversationThreadKind::message);
    EXPECT_EQ(bare.llmProvider, QStringLiteral(" openai ")) << "the provider is taken as sent";
    EXPECT_TRUE(bare.isVisible);
    EXPECT_FALSE(bare.isRealtimeActive);
    EXPECT_FALSE(bare.projectID || bare.modelID || bare.status || bare.createdAt || bare.updatedAt);

    const auto full = mapThreadDetails(
        ConversationThreadResponseDTO::fromJson(jsonObject(R"({"thread_id":"t1","user_id":" u1 ","name":" Trip ",
            "type":"Project","project_id":"  ","llm_provider":"openai","model":" gpt ","is_visible":false,
            "realtime_active":true,"status":" intask ","created_at":" 2024-05-01T12:00:00+0200 ",
            "updated_at":"2024-05-01T10:00:00.5Z"})")),
        QStringLiteral("fallback-user"));
    EXPECT_EQ(full.ownerUserID, QStringLiteral("u1"));
    EXPECT_EQ(full.name, QStringLiteral(" Trip "));
    EXPECT_EQ(full.kind, ConversationThreadKind::unknown) << "a kind in other letter case is unknown";
    EXPECT_FALSE(full.projectID.has_value());
    EXPECT_EQ(full.modelID, QStringLiteral("gpt"));
    EXPECT_FALSE(full.isVisible);
    EXPECT_TRUE(full.isRealtimeActive);
    EXPECT_EQ(full.status, QStringLiteral("intask"));
    EXPECT_EQ(full.createdAt, utc("2024-05-01T10:00:00Z"));
    EXPECT_EQ(full.updatedAt, utc("2024-05-01T10:00:00.500Z"));
}

TEST(ThreadMapping, SummaryFailuresNameTheirField)
{
    struct Case {
        const char* json;
        ThreadMappingError expected;
    };
    const Case cases[] = {
        {R"({"thread_id":"   ","llm_provider":"p"})", ThreadMappingError::missingField(QStringLiteral("thread_id"))},
        {R"({"thread_id":"t","llm_provider":"p","created_at":"2024-05-01T12:00:00"})",
         ThreadMappingError::invalidDate(QStringLiteral("created_at"), QStringLiteral("2024-05-01T12:00:00"))},
        {R"({"thread_id":"t","llm_provider":"p","updated_at":" yesterday "})",
         ThreadMappingError::invalidDate(QStringLiteral("updated_at"), QStringLiteral("yesterday"))},
        {R"({"thread_id":"t","llm_provider":"p","created_at":"bad","updated_at":"bad"})",
         ThreadMappingError::invalidDate(QStringLiteral("created_at"), QStringLiteral("bad"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const auto dto = ConversationThreadSummaryResponseDTO::fromJson(jsonObject(c.json));
        EXPECT_EQ(errorOf<ThreadMappingError>([&] { mapThreadSummary(dto, QStringLiteral("u")); }), c.expected);
    }
    const auto blankDate = mapThreadSummary(
        ConversationThreadSummaryResponseDTO::fromJson(jsonObject(R"({"thread_id":"t","llm_provider":"p","created_at":"  "})")),
        QStringLiteral("u"));
    EXPECT_FALSE(blankDate.createdAt.has_value());
}

TEST(ThreadMapping, MessageFieldsAndDefaults)
{
    const auto mapped = mapThreadMessage(message(R"({"message_id":" m1 ","sender":"assistant","model":" gpt ",
        "timestamp":"2024-05-01T12:00:00Z","content":[{"type":"text","text":"hi"},{"type":"mystery"},
        {"type":"image_url","image_url":{"url":"https://x.example/a.png"}}],
        "reasoning":{"effort":"high","summary":{"text":"s","type":"auto"}},"verbosity":"low","type":"reply",
        "metadata":{"k":[1,"v"]},"favorite_at":"2024-05-01T12:01:00Z","provider_name":"ignored"})"),
                                         t1);
    EXPECT_EQ(mapped.id, QStringLiteral("m1"));
    EXPECT_EQ(mapped.threadID, t1);
    EXPECT_EQ(mapped.sender, ConversationThreadMessageSender::assistant);
    EXPECT_EQ(mapped.modelID, QStringLiteral(" gpt ")) << "taken as sent";
    EXPECT_EQ(mapped.createdAt, utc("2024-05-01T12:00:00Z"));
    ASSERT_EQ(mapped.content.size(), 2) << "an unknown wire part is dropped";
    EXPECT_EQ(mapped.content[0].kind, ConversationThreadContentKind::text);
    EXPECT_EQ(mapped.content[1].resourceURL, QUrl(QStringLiteral("https://x.example/a.png")));
    EXPECT_EQ(mapped.reasoning, (ConversationThreadReasoning{QStringLiteral("high"), QStringLiteral("s"),
                                                             QStringLiteral("auto")}));
    EXPECT_EQ(mapped.verbosity, QStringLiteral("low"));
    EXPECT_EQ(mapped.type, QStringLiteral("reply"));
    ASSERT_TRUE(mapped.metadataJSON.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*mapped.metadataJSON).object(), jsonObject(R"({"k":[1,"v"]})"));
    EXPECT_FALSE(mapped.isFavorite);
    EXPECT_FALSE(mapped.isRead) << "an assistant message without state is unread";
    EXPECT_EQ(mapped.favoriteAt, utc("2024-05-01T12:01:00Z"));

    const auto user = mapThreadMessage(
        message(R"({"message_id":"m2","thread_id":" t9 ","sender":"user","timestamp":"2024-05-01T12:00:00Z"})"), t1);
    EXPECT_TRUE(user.isRead) << "a user message without state is read";
    EXPECT_EQ(user.threadID, ConversationThreadID(QStringLiteral("t9")));
    EXPECT_FALSE(user.metadataJSON.has_value());
}

TEST(ThreadMapping, MessageFailuresComeInCheckOrder)
{
    struct Case {
        const char* json;
        ThreadMappingError expected;
    };
    const Case cases[] = {
        {R"({"sender":"user","timestamp":"2024-05-01T12:00:00Z"})",
         ThreadMappingError::missingField(QStringLiteral("message_id"))},
        {R"({"message_id":"m","sender":"nobody"})",
         ThreadMappingError::invalidDate(QStringLiteral("message.timestamp"), QString())},
        {R"({"message_id":"m","sender":"user","timestamp":"2024-05-01 12:00"})",
         ThreadMappingError::invalidDate(QStringLiteral("message.timestamp"), QStringLiteral("2024-05-01 12:00"))},
        {R"({"message_id":"m","sender":"User","timestamp":"2024-05-01T12:00:00Z"})",
         ThreadMappingError::invalidMessage(QStringLiteral("sender"))},
        {R"({"message_id":"m","sender":"user","timestamp":"2024-05-01T12:00:00Z","read_at":"soon"})",
         ThreadMappingError::invalidDate(QStringLiteral("message.read_at"), QStringLiteral("soon"))},
        {R"({"message_id":"m","sender":"user","timestamp":"2024-05-01T12:00:00Z","read_at":"x","favorite_at":"y"})",
         ThreadMappingError::invalidDate(QStringLiteral("message.favorite_at"), QStringLiteral("y"))},
        {R"({"message_id":"m","sender":"user","timestamp":"2024-05-01T12:00:00Z","state_updated_at":"2024-05-01T12:00:00"})",
         ThreadMappingError::invalidDate(QStringLiteral("message.state_updated_at"), QStringLiteral("2024-05-01T12:00:00"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        const MessageResponse wire = message(c.json);
        EXPECT_EQ(errorOf<ThreadMappingError>([&] { mapThreadMessage(wire, t1); }), c.expected);
    }
}

TEST(ThreadMapping, MessageListSortsByTimeThenIDAndFailsAsAWhole)
{
    const QList<MessageResponse> wire = {
        message(R"({"message_id":"b","sender":"user","timestamp":"2024-05-01T12:00:00Z"})"),
        message(R"({"message_id":"c","sender":"user","timestamp":"2024-05-01T11:00:00Z"})"),
        message(R"({"message_id":"a","sender":"user","timestamp":"2024-05-01T14:00:00+02:00"})"),
    };
    QStringList order;
    for (const auto& m : mapThreadMessages(wire, t1))
        order.append(m.id);
    EXPECT_EQ(order, (QStringList{QStringLiteral("c"), QStringLiteral("a"), QStringLiteral("b")}));

    QList<MessageResponse> broken = wire;
    broken.append(message(R"({"message_id":"d","sender":"user"})"));
    EXPECT_THROW(mapThreadMessages(broken, t1), ThreadMappingError);
}

TEST(ThreadMapping, TasksAreCheckedAgainstTheThreadAskedFor)
{
    const auto tasks = mapThreadTasks(ConversationThreadTasksResponseDTO::fromJson(jsonObject(
                                          R"({"thread_id":" t1 ","tasks":[{"task_id":" k1 ","status":"done",
                                              "started_at":"2024-05-01T12:00:00Z","summary":{"b":[1,2.5]}}, {}]})")),
                                      t1);
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].taskID, QStringLiteral("k1"));
    EXPECT_EQ(tasks[0].startedAt, utc("2024-05-01T12:00:00Z"));
    ASSERT_TRUE(tasks[0].summaryPayload.has_value());
    EXPECT_EQ(QJsonDocument::fromJson(*tasks[0].summaryPayload).object(), jsonObject(R"({"b":[1,2.5]})"));
    EXPECT_FALSE(tasks[1].summaryPayload.has_value());

    EXPECT_TRUE(mapThreadTasks(ConversationThreadTasksResponseDTO::fromJson(jsonObject(R"({"thread_id":""})")), t1)
                    .isEmpty());

    const auto other = ConversationThreadTasksResponseDTO::fromJson(jsonObject(R"({"thread_id":" t2 ","tasks":[]})"));
    EXPECT_EQ(errorOf<ThreadSupplementalMappingError>([&] { mapThreadTasks(other, t1); }),
              ThreadSupplementalMappingError::responseIdentityMismatch(QStringLiteral("thread_id"), QStringLiteral("t1"),
                                                                       QStringLiteral("t2")));
    const auto badDate = ConversationThreadTasksResponseDTO::fromJson(jsonObject(R"({"tasks":[{"completed_at":"x"}]})"));
    EXPECT_EQ(errorOf<ThreadSupplementalMappingError>([&] { mapThreadTasks(badDate, t1); }),
              ThreadSupplementalMappingError::invalidDate(QStringLiteral("task.completed_at"), QStringLiteral("x")));
}

TEST(ThreadMapping, ShareLinksNeedAWebAddressWithAHost)
{
    const auto read = [](const char* json) {
        return mapShareLink(ConversationThreadShareLinkResponseDTO::fromJson(jsonObject(json)));
    };
    const auto link = read(R"({"share_id":" s ","share_token":"k","share_url":" HTTPS://share.example/x ",
                               "expires_at":"2024-06-01T00:00:00Z"})");
    EXPECT_EQ(link.shareID, QStringLiteral("s"));
    ASSERT_TRUE(link.shareURL.has_value());
    EXPECT_EQ(link.shareURL->host(), QStringLiteral("share.example"));
    EXPECT_EQ(link.expiresAt, utc("2024-06-01T00:00:00Z"));
    EXPECT_FALSE(read(R"({"share_id":"s","share_token":"k","share_url":" "})").shareURL.has_value());

    using E = ThreadSupplementalMappingError;
    const std::pair<const char*, E> failures[] = {
        {R"({"share_id":" ","share_token":"k"})", E::missingField(QStringLiteral("share_id"))},
        {R"({"share_id":"s","share_token":""})", E::missingField(QStringLiteral("share_token"))},
        {R"({"share_id":"s","share_token":"k","expires_at":"tomorrow"})",
         E::invalidDate(QStringLiteral("expires_at"), QStringLiteral("tomorrow"))},
        {R"({"share_id":"s","share_token":"k","share_url":" javascript:alert(1) "})",
         E::invalidURL(QStringLiteral("share_url"), QStringLiteral("javascript:alert(1)"))},
        {R"({"share_id":"s","share_token":"k","share_url":"file:///etc/passwd"})",
         E::invalidURL(QStringLiteral("share_url"), QStringLiteral("file:///etc/passwd"))},
        {R"({"share_id":"s","share_token":"k","share_url":"https:///nohost"})",
         E::invalidURL(QStringLiteral("share_url"), QStringLiteral("https:///nohost"))},
        {R"({"share_id":"s","share_token":"k","share_url":"share.example/x"})",
         E::invalidURL(QStringLiteral("share_url"), QStringLiteral("share.example/x"))},
    };
    for (const auto& [json, expected] : failures) {
        SCOPED_TRACE(json);
        EXPECT_EQ(errorOf<E>([&] { read(json); }), expected);
    }
}

TEST(ThreadMapping, MessageUserStateRequiresItsIdentifiers)
{
    const auto read = [](const char* json) {
        return mapMessageUserState(ConversationThreadMessageUserStateResponseDTO::fromJson(jsonObject(json)));
    };
    const auto state = read(R"({"user_id":" u ","thread_id":"t1","message_id":"m","is_read":true,"is_favorite":true,
                                "favorite_at":"2024-05-01T12:00:00Z"})");
    EXPECT_EQ(state.userID, QStringLiteral("u"));
    EXPECT_TRUE(state.isRead && state.isFavorite);
    EXPECT_EQ(state.favoriteAt, utc("2024-05-01T12:00:00Z"));

    using E = ThreadSupplementalMappingError;
    EXPECT_EQ(errorOf<E>([&] { read(R"({"user_id":"u","thread_id":" ","message_id":"m","is_read":true,"is_favorite":true})"); }),
              E::missingField(QStringLiteral("thread_id")));
    EXPECT_EQ(errorOf<E>([&] { read(R"({"user_id":"u","thread_id":"t","message_id":"m","is_read":true,"is_favorite":true,
                                        "read_at":"2024-05-01T12:00:00"})"); }),
              E::invalidDate(QStringLiteral("read_at"), QStringLiteral("2024-05-01T12:00:00")));
}

TEST(ThreadMapping, FavouritesPageChecksEachMessagesThread)
{
    const auto page = [](const char* messages) {
        return ConversationThreadFavoriteMessagesResponseDTO::fromJson(jsonObject(
            (QByteArray(R"({"limit":10,"next_cursor":"  ","has_more":true,"messages":)") + messages + "}").constData()));
    };
    const auto mapped = mapFavoriteMessagesPage(
        page(R"([{"message_id":"b","sender":"user","timestamp":"2024-05-02T00:00:00Z"},
                 {"message_id":"a","thread_id":"t1","sender":"user","timestamp":"2024-05-01T00:00:00Z"}])"),
        t1);
    ASSERT_EQ(mapped.messages.size(), 2);
    EXPECT_EQ(mapped.messages[0].id, QStringLiteral("b")) << "the service's order is kept";
    EXPECT_EQ(mapped.messages[0].threadID, t1);
    EXPECT_EQ(mapped.limit, 10);
    EXPECT_TRUE(mapped.hasMore);
    EXPECT_FALSE(mapped.nextCursor.has_value());

    using E = ThreadSupplementalMappingError;
    const auto noThread = page(R"([{"message_id":"a","sender":"user","timestamp":"2024-05-01T00:00:00Z"}])");
    EXPECT_EQ(errorOf<E>([&] { mapFavoriteMessagesPage(noThread, std::nullopt); }),
              E::missingField(QStringLiteral("message.thread_id")));
    const auto otherThread =
        page(R"([{"message_id":"a","thread_id":"t2","sender":"user","timestamp":"2024-05-01T00:00:00Z"}])");
    EXPECT_EQ(errorOf<E>([&] { mapFavoriteMessagesPage(otherThread, t1); }),
              E::responseIdentityMismatch(QStringLiteral("message.thread_id"), QStringLiteral("t1"), QStringLiteral("t2")));
    EXPECT_EQ(mapFavoriteMessagesPage(otherThread, std::nullopt).messages[0].threadID, ConversationThreadID(QStringLiteral("t2")));

    const auto badMessage = page(R"([{"message_id":"a","thread_id":"t1","sender":"user"}])");
    EXPECT_EQ(errorOf<ThreadMappingError>([&] { mapFavoriteMessagesPage(badMessage, t1); }),
              ThreadMappingError::invalidDate(QStringLiteral("message.timestamp"), QString()));
}

TEST(ThreadMapping, UploadRequestCopiesTheInputUntouched)
{
    UploadConversationThreadMessageInput input;
    input.threadID = t1;
    input.modelID = QStringLiteral(" gpt ");
    input.userMessage = QStringLiteral("  ");
    input.threadKind = ConversationThreadKind::project;
    input.projectID = QStringLiteral("p1");
    input.files = {{QStringLiteral("a.png"), QStringLiteral("IMAGE/PNG"), QByteArray("x")},
                   {QStringLiteral("b.txt"), QStringLiteral("text/plain"), QByteArray("y")}};
    const auto request = ConversationThreadUploadRequestDTO::fromInput(input);
    EXPECT_EQ(request.threadID, QStringLiteral("t1"));
    EXPECT_EQ(request.model, QStringLiteral(" gpt "));
    EXPECT_EQ(request.userMessage, QStringLiteral("  "));
    EXPECT_FALSE(request.userWrapper.has_value());
    EXPECT_EQ(request.threadType, QStringLiteral("project"));
    ASSERT_EQ(request.files.size(), 2);
    EXPECT_EQ(request.files[0].mimeType, QStringLiteral("IMAGE/PNG"));
    EXPECT_EQ(request.files[1].fileName, QStringLiteral("b.txt"));

    const auto bare = ConversationThreadUploadRequestDTO::fromInput({});
    EXPECT_FALSE(bare.threadID || bare.threadType);
}
