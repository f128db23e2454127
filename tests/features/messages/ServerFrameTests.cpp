#include "TestJson.h"

#include "features/messages/data/ChatSocketFrames.h"
#include "features/messages/data/ServerFrame.h"

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::object;

namespace {

std::optional<ServerFrame> decode(const char* text)
{
    return ServerFrame::decode(QByteArray(text));
}

TEST(SendMessageFrame, KeysAsGiven)
{
    SendMessageRequest request;
    request.model = "m";
    request.modelName = "Model";
    request.userMessage = "hi";
    request.userWrapper = "<w>hi</w>";
    EXPECT_EQ(makeSendMessageFrame(request), object(R"({"action": "send_message", "thread_id": "", "model": "m",
        "model_name": "Model", "user_message": "hi", "user_wrapper": "<w>hi</w>", "summary_update_instant": false})"));

    request.threadID = "t1";
    request.reasoningEffort = "  high\n";
    request.verbosity = "";
    request.threadType = "";
    request.projectID = "";
    request.messageID = " m-1 ";
    request.summaryUpdateInstant = true;
    EXPECT_EQ(makeSendMessageFrame(request), object(R"({"action": "send_message", "thread_id": "t1", "model": "m",
        "model_name": "Model", "user_message": "hi", "user_wrapper": "<w>hi</w>", "summary_update_instant": true,
        "reasoning_effort": "high", "thread_type": "", "project_id": "", "message_id": " m-1 "})"));

    request.reasoningEffort = " \t";
    request.verbosity = " low ";
    const QJsonObject frame = makeSendMessageFrame(request);
    EXPECT_FALSE(frame.contains("reasoning_effort"));
    EXPECT_EQ(frame.value("verbosity").toString(), "low");
}

TEST(CancelThreadFrame, ExactlyThreeKeys)
{
    EXPECT_EQ(makeCancelThreadFrame("t1", "task-9"),
              object(R"({"action": "cancel_thread", "task_id": "task-9", "thread_id": "t1"})"));
}

TEST(ServerFrameDecoding, IgnoredFrames)
{
    const char* ignored[] = {
        "not json",
        "[1, 2]",
        "\"stream\"",
        "{}",
        R"({"event": "stream", "thread_id": "t"})",
        R"({"event": "stream", "thread_id": 1, "type": "content"})",
        R"({"event": "start_stream", "thread_id": "t"})",
        R"({"event": "task.created", "thread_id": "t"})",
        R"({"event": "task.created", "thread_id": "t", "task_id": 7})",
        R"({"event": "end_stream", "message_id": "m"})",
        R"({"event": "update_thread_name"})",
        R"({"event": "new_assistant_message", "message": "text"})",
        R"({"event": "thread_name_created", "thread_id": "t"})",
        R"({"event": "error", "error": "boom"})",
        R"({"event": "Stream", "thread_id": "t", "type": "content"})",
        R"({"event": "mystery", "thread_id": "t"})",
        R"({"error": 42})",
    };
    for (const char* frame : ignored)
        EXPECT_FALSE(decode(frame)) << frame;
}

TEST(ServerFrameDecoding, ErrorFrames)
{
    for (const char* frame : {R"({"error": "quota exceeded"})", R"({"event": 3, "error": "quota exceeded"})"}) {
        const auto decoded = decode(frame);
        ASSERT_TRUE(decoded && decoded->get<ServerFrame::Error>()) << frame;
        EXPECT_EQ(decoded->get<ServerFrame::Error>()->message, "quota exceeded");
    }
}

TEST(ServerFrameDecoding, PayloadsHoldExactlyTheListedKeys)
{
    // The payload of each frame that hands over a JSON object; "event" stands for the whole frame.
    auto payloadOf = [](const ServerFrame& f) -> std::optional<QJsonObject> {
        if (auto* p = f.get<ServerFrame::CreateTask>())
            return p->payload;
        if (auto* p = f.get<ServerFrame::StartTask>())
            return p->payload;
        if (auto* p = f.get<ServerFrame::EndTask>())
            return p->payload;
        if (auto* p = f.get<ServerFrame::UpdateThread>())
            return p->payload;
        if (auto* p = f.get<ServerFrame::ThreadNameCreated>())
            return p->payload;
        return std::nullopt;
    };
    struct Case {
        const char* frame;
        size_t kind; // index of the alternative
        const char* payload;
    };
    const Case cases[] = {
        {R"({"event": "task.created", "thread_id": "t", "task_id": "k"})", 0,
         R"({"thread_id": "t", "task_id": "k", "event": "FRAME"})"},
        {R"({"event": "task.started", "thread_id": "t", "task_id": 1})", 1, R"({"thread_id": "t", "event": "FRAME"})"},
        {R"({"event": "task.completed", "thread_id": "t"})", 2, R"({"thread_id": "t", "event": "FRAME"})"},
        {R"({"event": "thread", "thread_id": "t", "type": "renamed", "name": "x"})", 5,
         R"({"thread_id": "t", "type": "renamed"})"},
        {R"({"event": "thread_name_created", "thread_id": "t", "thread_name": "N"})", 10,
         R"({"thread_id": "t", "thread_name": "N"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const auto decoded = decode(c.frame);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->value.index(), c.kind);
        QJsonObject expected = object(c.payload);
        if (expected.contains("event"))
            expected.insert("event", object(c.frame));
        EXPECT_EQ(payloadOf(*decoded), expected);
    }
}

TEST(ServerFrameDecoding, TypedFrames)
{
    const auto start = decode(R"({"event": "start_stream", "thread_id": "t", "message_id": "m"})");
    ASSERT_TRUE(start && start->get<StreamStartPayload>());
    EXPECT_EQ(start->get<StreamStartPayload>()->threadID, "t");
    EXPECT_EQ(start->get<StreamStartPayload>()->messageID, "m");

    const char* chunkFrame = R"({"event": "stream", "thread_id": "t", "type": "content", "content": "Hi", "extra": 1})";
    const auto chunk = decode(chunkFrame);
    ASSERT_TRUE(chunk && chunk->get<StreamContentPayload>());
    EXPECT_EQ(chunk->get<StreamContentPayload>()->threadID, "t");
    EXPECT_EQ(chunk->get<StreamContentPayload>()->type, "content");
    EXPECT_EQ(chunk->get<StreamContentPayload>()->content, "Hi");
    EXPECT_EQ(chunk->get<StreamContentPayload>()->event, object(chunkFrame));
    EXPECT_FALSE(decode(R"({"event": "stream", "thread_id": "t", "type": "content", "content": 5})")
                     ->get<StreamContentPayload>()->content);

    const auto end = decode(R"({"event": "end_stream", "thread_id": "t", "message_id": "m", "status": 3, "model": "gpt"})");
    ASSERT_TRUE(end && end->get<StreamEndPayload>());
    const StreamEndPayload& e = *end->get<StreamEndPayload>();
    EXPECT_EQ(e.messageID, "m");
    EXPECT_EQ(e.model, "gpt");
    EXPECT_FALSE(e.status || e.threadName || e.reasoningEffort || e.verbosity);

    const auto name = decode(R"({"event": "update_thread_name", "thread_name": "Trip"})");
    ASSERT_TRUE(name && name->get<ServerFrame::UpdateThreadName>());
    EXPECT_EQ(name->get<ServerFrame::UpdateThreadName>()->name, "Trip");

    const auto cancelled = decode(R"({"event": "thread_cancelled", "thread_id": "t"})");
    ASSERT_TRUE(cancelled && cancelled->get<ServerFrame::ThreadCancelled>());
    EXPECT_EQ(cancelled->get<ServerFrame::ThreadCancelled>()->threadID, "t");

    const auto message = decode(R"({"event": "new_assistant_message", "message": {"thread_id": "t", "content": [{"type": "text", "text": "a"}, 1]}})");
    ASSERT_TRUE(message && message->get<ServerFrame::NewAssistantMessage>());
    EXPECT_EQ(message->get<ServerFrame::NewAssistantMessage>()->message.threadID, "t");
    EXPECT_EQ(message->get<ServerFrame::NewAssistantMessage>()->message.content.size(), 1);
}

} // namespace
