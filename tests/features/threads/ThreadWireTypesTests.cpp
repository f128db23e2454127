// The thread REST records: strict reads (key paths in the errors), the free-form task summary,
// and the exact request bodies.
#include "ThreadTestSupport.h"

#include "backend/JSONDecoding.h"
#include "features/threads/data/ThreadRequestDTOs.h"
#include "features/threads/data/ThreadResponseDTOs.h"
#include "features/threads/data/ThreadSupplementalJSONValue.h"

#include <functional>

#include <gtest/gtest.h>

using namespace velmor;
using test::jsonObject;
using JV = ThreadSupplementalJSONValue;

namespace {

// Reads `json` as T; the failure's key path, or nothing on success.
template<class T>
std::optional<QString> failurePath(const char* json)
{
    try {
        T::fromJson(jsonObject(json));
        return std::nullopt;
    } catch (const DecodingError& error) {
        return error.path();
    }
}

struct ReadCase {
    const char* name;
    std::function<std::optional<QString>()> read;
    const char* failingPath; // nullptr: reads
};

template<class T>
std::function<std::optional<QString>()> reading(const char* json)
{
    return [json] { return failurePath<T>(json); };
}

} // namespace

TEST(ThreadWireTypes, StrictReadsNameTheFailingKey)
{
    using Summary = ConversationThreadSummaryResponseDTO;
    using Page = ConversationThreadCursorResponseDTO;
    using Full = ConversationThreadResponseDTO;
    using Tasks = ConversationThreadTasksResponseDTO;
    using State = ConversationThreadMessageUserStateResponseDTO;
    using Favorites = ConversationThreadFavoriteMessagesResponseDTO;
    using Share = ConversationThreadShareLinkResponseDTO;
    const ReadCase cases[] = {
        {"empty page", reading<Page>(R"({"threads":[],"limit":20,"has_more":false})"), nullptr},
        {"page without limit", reading<Page>(R"({"threads":[],"has_more":false})"), "limit"},
        {"page without has_more", reading<Page>(R"({"threads":[],"limit":20})"), "has_more"},
        {"page with a fractional limit", reading<Page>(R"({"threads":[],"limit":2.5,"has_more":false})"), "limit"},
        {"page with a string limit", reading<Page>(R"({"threads":[],"limit":"20","has_more":false})"), "limit"},
        {"bad entry in a page",
         reading<Page>(R"({"threads":[{"thread_id":"a","llm_provider":"p"},{"thread_id":"b"}],"limit":2,"has_more":false})"),
         "threads[1].llm_provider"},
        {"summary with an empty ID", reading<Summary>(R"({"thread_id":"","llm_provider":"openai"})"), nullptr},
        {"summary without provider", reading<Summary>(R"({"thread_id":"t"})"), "llm_provider"},
        {"summary with a numeric ID", reading<Summary>(R"({"thread_id":7,"llm_provider":"p"})"), "thread_id"},
        {"visibility as a string", reading<Summary>(R"({"thread_id":"t","llm_provider":"p","is_visible":"true"})"),
         "is_visible"},
        {"realtime flag as a number", reading<Summary>(R"({"thread_id":"t","llm_provider":"p","realtime_active":1})"),
         "realtime_active"},
        {"null optional fields", reading<Summary>(R"({"thread_id":"t","llm_provider":"p","name":null,"status":null})"),
         nullptr},
        {"thread whose message is no object", reading<Full>(R"({"thread_id":"t","llm_provider":"p","messages":[{},3]})"),
         "messages[1]"},
        {"empty tasks answer", reading<Tasks>(R"({})"), nullptr},
        {"task with a numeric ID", reading<Tasks>(R"({"tasks":[{"task_id":5}]})"), "tasks[0].task_id"},
        {"user state without is_read",
         reading<State>(R"({"user_id":"u","thread_id":"t","message_id":"m","is_favorite":true})"), "is_read"},
        {"user state with a null read time",
         reading<State>(R"({"user_id":"u","thread_id":"t","message_id":"m","is_read":true,"is_favorite":false,"read_at":null})"),
         nullptr},
        {"favourites without messages", reading<Favorites>(R"({"limit":10,"has_more":false})"), "messages"},
        {"share link with ID and token only", reading<Share>(R"({"share_id":"s","share_token":"k"})"), nullptr},
        {"share link without token", reading<Share>(R"({"share_id":"s"})"), "share_token"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> path = c.read();
        if (c.failingPath) {
            ASSERT_TRUE(path.has_value()) << "should fail";
            EXPECT_EQ(*path, QString::fromLatin1(c.failingPath));
        } else {
            EXPECT_FALSE(path.has_value()) << "failed at " << path->toStdString();
        }
    }
}

TEST(ThreadWireTypes, ThreadMessagesAbsentDiffersFromEmpty)
{
    const auto missing = ConversationThreadResponseDTO::fromJson(jsonObject(R"({"thread_id":"t","llm_provider":"p"})"));
    const auto null = ConversationThreadResponseDTO::fromJson(
        jsonObject(R"({"thread_id":"t","llm_provider":"p","messages":null})"));
    const auto empty = ConversationThreadResponseDTO::fromJson(
        jsonObject(R"({"thread_id":"t","llm_provider":"p","messages":[]})"));
    EXPECT_FALSE(missing.messages.has_value());
    EXPECT_FALSE(null.messages.has_value());
    ASSERT_TRUE(empty.messages.has_value());
    EXPECT_TRUE(empty.messages->isEmpty());

    const auto page = ConversationThreadCursorResponseDTO::fromJson(
        jsonObject(R"({"threads":[],"limit":20,"has_more":false})"));
    EXPECT_FALSE(page.nextCursor.has_value());
}

TEST(ThreadSupplementalJSONValue, ReadsEachKindAndKeepsIntegersApartFromDoubles)
{
    const auto task = ConversationThreadTaskResponseDTO::fromJson(
        jsonObject(R"({"summary":{"a":null,"b":[1,2.5,"x",true]}})"));
    ASSERT_TRUE(task.summary.has_value());
    const JV expected = JV::object({{QStringLiteral("a"), JV::null()},
                                    {QStringLiteral("b"), JV::array({JV::integer(1), JV::double_(2.5),
                                                                     JV::string(QStringLiteral("x")), JV::bool_(true)})}});
    EXPECT_EQ(*task.summary, expected);

    EXPECT_FALSE(ConversationThreadTaskResponseDTO::fromJson(jsonObject(R"({"summary":null})")).summary.has_value());

    const auto read = [](const char* text) { return JV::fromJson(test::json(text)); };
    EXPECT_EQ(read("true"), JV::bool_(true));
    EXPECT_NE(read("true"), JV::integer(1));
    EXPECT_EQ(read("9223372036854775807"), JV::integer(std::numeric_limits<qint64>::max()));
    EXPECT_EQ(read("9223372036854775808").kind(), JV::Kind::double_);
    EXPECT_EQ(read("-9223372036854775808"), JV::integer(std::numeric_limits<qint64>::min()));
    EXPECT_NE(JV::integer(2), JV::double_(2.0));
    EXPECT_NE(read(R"({"a":1})"), read(R"({"a":1,"b":1})"));
    EXPECT_NE(read("[1,2]"), read("[2,1]"));

    EXPECT_THROW(JV::fromJson(QJsonValue(QJsonValue::Undefined)), DecodingError);
}

TEST(ThreadSupplementalJSONValue, WritesBackEveryKindAtTopLevel)
{
    for (const char* text : {R"({"a":null,"b":[1,2.5,"x",true]})", R"([1,{"k":"v"}])", R"("x")", "12", "2.5",
                             "false", "null"}) {
        SCOPED_TRACE(text);
        const JV value = JV::fromJson(test::json(text));
        EXPECT_EQ(JV::fromJson(test::json(value.toJsonText().constData())), value);
    }
    EXPECT_EQ(JV::string(QStringLiteral("x")).toJsonText(), QByteArray("\"x\""));
}

TEST(ThreadRequestDTOs, BodiesLeaveAbsentFieldsOut)
{
    CreateConversationThreadRequestDTO bare;
    bare.llmProvider = QStringLiteral("openai");
    EXPECT_EQ(bare.toJson(), jsonObject(R"({"llm_provider":"openai","realtime_active":false})"));

    CreateConversationThreadRequestDTO full{QStringLiteral("openai"), QStringLiteral("gpt"), QStringLiteral("N"),
                                            QStringLiteral("p1"), true};
    EXPECT_EQ(full.toJson(), jsonObject(R"({"llm_provider":"openai","model":"gpt","name":"N","project_id":"p1",
                                            "realtime_active":true})"));
    EXPECT_EQ(RenameConversationThreadRequestDTO{QStringLiteral("")}.toJson(), jsonObject(R"({"name":""})"));
    EXPECT_EQ(AssignConversationThreadProjectRequestDTO{QStringLiteral("p")}.toJson(), jsonObject(R"({"project_id":"p"})"));
    EXPECT_EQ(ConversationThreadShareLinkCreateRequestDTO{}.toJson(), QJsonObject());
    EXPECT_EQ(ConversationThreadShareLinkCreateRequestDTO{-5}.toJson(), jsonObject(R"({"expires_in":-5})"));
}
