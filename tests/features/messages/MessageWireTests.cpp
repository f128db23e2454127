#include "TestJson.h"

#include "features/messages/data/LossyDecodableArray.h"
#include "features/messages/data/MessageResponse.h"

#include <gtest/gtest.h>

using namespace velmor;
using velmor::test::object;
using velmor::test::value;

namespace {

MessageResponse decodeMessage(const char* json)
{
    const auto message = MessageResponse::decode(value(json));
    EXPECT_TRUE(message.has_value()) << json;
    return message.value_or(MessageResponse{});
}

TEST(MessageResponseDecoding, EmptyObjectTakesDefaults)
{
    const MessageResponse m = decodeMessage("{}");
    EXPECT_EQ(m.sender, QStringLiteral("assistant"));
    EXPECT_TRUE(m.content.isEmpty());
    EXPECT_FALSE(m.messageID || m.threadID || m.model || m.providerName || m.reasoning || m.verbosity || m.itemID
                 || m.type || m.timestamp || m.metadata || m.isRead || m.readAt || m.isFavorite || m.favoriteAt
                 || m.stateUpdatedAt);
}

TEST(MessageResponseDecoding, OnlyObjectsDecode)
{
    for (const char* json : {"[]", "\"text\"", "null", "3"})
        EXPECT_FALSE(MessageResponse::decode(value(json))) << json;
}

// Each member is read on its own: a wrong kind leaves that member at its default only.
TEST(MessageResponseDecoding, MembersTakeTheirDefaultsIndependently)
{
    struct Case {
        const char* json;
        std::function<void(const MessageResponse&)> check;
    };
    const Case cases[] = {
        {R"({"sender": null})", [](const auto& m) { EXPECT_EQ(m.sender, "assistant"); }},
        {R"({"sender": 7})", [](const auto& m) { EXPECT_EQ(m.sender, "assistant"); }},
        {R"({"sender": "Robot"})", [](const auto& m) { EXPECT_EQ(m.sender, "Robot"); }},
        {R"({"is_read": 1, "is_favorite": false})",
         [](const auto& m) {
             EXPECT_FALSE(m.isRead);
             EXPECT_EQ(m.isFavorite, false);
         }},
        {R"({"is_read": "true"})", [](const auto& m) { EXPECT_FALSE(m.isRead); }},
        {R"({"message_id": 42, "thread_id": "t1", "model": "m"})",
         [](const auto& m) {
             EXPECT_FALSE(m.messageID);
             EXPECT_EQ(m.threadID, "t1");
             EXPECT_EQ(m.model, "m");
         }},
        {R"({"metadata": {"b": [1, 2.5, null], "a": {"x": true}}})",
         [](const auto& m) {
             ASSERT_TRUE(m.metadata);
             EXPECT_EQ(m.metadata->size(), 2u);
             EXPECT_TRUE(m.metadata->at("b")[0].isInt());
             EXPECT_TRUE(m.metadata->at("b")[1].isDouble());
         }},
        {R"({"metadata": [1]})", [](const auto& m) { EXPECT_FALSE(m.metadata); }},
        // An incomplete reasoning is dropped whole; the rest of the message survives.
        {R"({"reasoning": {"effort": "high"}, "verbosity": "low"})",
         [](const auto& m) {
             EXPECT_FALSE(m.reasoning);
             EXPECT_EQ(m.verbosity, "low");
         }},
        {R"({"reasoning": {"effort": "high", "summary": {"text": "t"}}})", [](const auto& m) { EXPECT_FALSE(m.reasoning); }},
        {R"({"reasoning": {"effort": "high", "summary": {"text": "t", "type": 1}}})",
         [](const auto& m) { EXPECT_FALSE(m.reasoning); }},
        {R"({"reasoning": {"effort": "high", "summary": {"text": "t", "type": "summary_text"}}})",
         [](const auto& m) {
             ASSERT_TRUE(m.reasoning);
             EXPECT_EQ(m.reasoning->summary.type, "summary_text");
         }},
        {R"({"content": null})", [](const auto& m) { EXPECT_TRUE(m.content.isEmpty()); }},
        {R"({"content": {"type": "text"}})", [](const auto& m) { EXPECT_TRUE(m.content.isEmpty()); }},
        {R"({"content": "hello"})", [](const auto& m) { EXPECT_TRUE(m.content.isEmpty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        c.check(decodeMessage(c.json));
    }
}

TEST(MessageResponseDecoding, ContentDropsNonObjectsAndKeepsOrder)
{
    const MessageResponse m = decodeMessage(
        R"({"content": [{"type": "text", "text": "a"}, 7, null, [1, [2]], "x", {"text": "b", "nested": [[{}]]}, {"type": "mystery"}]})");
    ASSERT_EQ(m.content.size(), 3);
    EXPECT_EQ(m.content[0].type, "text");
    EXPECT_EQ(m.content[0].text, "a");
    EXPECT_EQ(m.content[1].type, ""); // a part without a type keeps its text
    EXPECT_EQ(m.content[1].text, "b");
    EXPECT_EQ(m.content[2].type, "mystery");
}

TEST(ContentPartResponseDecoding, PayloadsAreReadWhateverTheType)
{
    struct Case {
        const char* json;
        std::function<void(const ContentPartResponse&)> check;
    };
    const Case cases[] = {
        {R"({"type": "image_url", "text": "t", "image_url": "https://x/1.png"})",
         [](const auto& p) {
             EXPECT_EQ(p.type, "image_url");
             EXPECT_EQ(p.text, "t");
             EXPECT_FALSE(p.imageURL);
         }},
        {R"({"type": "text", "image_url": {"url": "https://x/1.png"}})",
         [](const auto& p) {
             ASSERT_TRUE(p.imageURL);
             EXPECT_EQ(p.imageURL->url, "https://x/1.png");
         }},
        {R"({"type": "image_url", "image_url": {"url": 5}})", [](const auto& p) { EXPECT_FALSE(p.imageURL); }},
        {R"({"type": 3, "wrapper": "w"})",
         [](const auto& p) {
             EXPECT_EQ(p.type, "");
             EXPECT_EQ(p.wrapper, "w");
         }},
        {R"({"type": "file", "file": {"file_id": "f", "s3_key": null}})",
         [](const auto& p) {
             ASSERT_TRUE(p.file);
             EXPECT_EQ(p.file->fileID, "f");
             EXPECT_FALSE(p.file->s3Key);
         }},
        {R"({"type": "file", "file": {"file_url": 9}})", [](const auto& p) { EXPECT_FALSE(p.file); }},
        {R"({"type": "music_state", "music_state": {"position_ms": "12"}})", [](const auto& p) { EXPECT_FALSE(p.musicState); }},
        {R"({"type": "music_state", "music_state": {"position_ms": 12.5}})", [](const auto& p) { EXPECT_FALSE(p.musicState); }},
        {R"({"type": "music_state", "music_state": {"position_ms": true}})", [](const auto& p) { EXPECT_FALSE(p.musicState); }},
        {R"({"type": "music_state", "music_state": {"position_ms": 12.0, "queue": []}})",
         [](const auto& p) {
             ASSERT_TRUE(p.musicState);
             EXPECT_EQ(p.musicState->positionMs, 12);
         }},
        {R"({"type": "computer_use", "computer_use": {"action": "read_file", "requires_confirmation": "yes"}})",
         [](const auto& p) { EXPECT_FALSE(p.computerUse); }},
        {R"({"type": "computer_use", "computer_use": {"action": "read_file", "params": {"path": "a"}}})",
         [](const auto& p) {
             ASSERT_TRUE(p.computerUse);
             EXPECT_EQ(p.computerUse->action, "read_file");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto part = ContentPartResponse::decode(value(c.json));
        ASSERT_TRUE(part);
        c.check(*part);
    }
}

// The quiz payload is strict at every depth; its failure only empties the payload.
TEST(QuizCardResponseDecoding, StrictAtEveryDepth)
{
    const char* valid = R"({"id": "c1", "stem": "Q", "choices": [], "interaction": {"mode": "single"}, "grading": {"correct": []}})";
    struct Case {
        QString payload;
        bool decodes;
    };
    const QString card = QString::fromUtf8(valid);
    const Case cases[] = {
        {"{\"cards\": [" + card + "]}", true},
        {"{\"cards\": [" + card + "], \"packet_id\": null, \"next_preview\": {\"x\": 1}}", true},
        {"{\"cards\": [" + card + ", {\"choices\": [], \"interaction\": {\"mode\": \"s\"}, \"grading\": {\"correct\": []}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [], \"interaction\": {}, \"grading\": {\"correct\": []}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [], \"interaction\": {\"mode\": \"s\"}, \"grading\": {}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [{\"text\": \"a\"}], \"interaction\": {\"mode\": \"s\"}, \"grading\": {\"correct\": []}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [], \"interaction\": {\"mode\": \"s\", \"attempts\": \"2\"}, \"grading\": {\"correct\": []}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [], \"interaction\": {\"mode\": \"s\", \"attempts\": 2.5}, \"grading\": {\"correct\": []}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [], \"interaction\": {\"mode\": \"s\", \"attempts\": true}, \"grading\": {\"correct\": []}}]}", false},
        {"{\"cards\": [{\"stem\": \"Q\", \"choices\": [], \"interaction\": {\"mode\": \"s\", \"attempts\": null}, \"grading\": {\"correct\": []}}]}", true},
        {"{\"cards\": [" + card + "], \"packet_id\": 5}", false},
        {"{\"packet_id\": \"p\"}", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload.toStdString());
        const QString partJson = "{\"type\": \"quizcard\", \"text\": \"t\", \"quiz_card\": " + c.payload + "}";
        const auto part = ContentPartResponse::decode(QJsonDocument::fromJson(partJson.toUtf8()).object());
        ASSERT_TRUE(part);
        EXPECT_EQ(part->quizCard.has_value(), c.decodes);
        EXPECT_EQ(part->text, "t");
    }
}

TEST(FlashCardResponseDecoding, LenientOnceAnObject)
{
    const auto cards = FlashCardResponse::decode(value(R"({"cards": [{"front": "F", "back": "B", "hint": 3}, null, "text"]})"));
    ASSERT_TRUE(cards);
    ASSERT_EQ(cards->cards.size(), 3);
    EXPECT_EQ(cards->cards[0].front, "F");
    EXPECT_EQ(cards->cards[0].back, "B");
    EXPECT_FALSE(cards->cards[0].hint);
    EXPECT_FALSE(cards->cards[1].front || cards->cards[2].back);

    for (const char* json : {"{}", R"({"cards": null})", R"({"cards": {"front": "F"}})"}) {
        const auto payload = FlashCardResponse::decode(value(json));
        ASSERT_TRUE(payload) << json;
        EXPECT_TRUE(payload->cards.isEmpty()) << json;
    }
    EXPECT_FALSE(FlashCardResponse::decode(value(R"([{"front": "F"}])")));
}

TEST(LossyDecodableArray, DropsFailedElementsOnly)
{
    auto decodeInt = [](const QJsonValue& v) -> std::optional<int> {
        return v.isDouble() ? std::optional<int>(v.toInt()) : std::nullopt;
    };
    EXPECT_FALSE(LossyDecodableArray<int>::decode(value("{}"), decodeInt));
    EXPECT_FALSE(LossyDecodableArray<int>::decode(value("null"), decodeInt));
    EXPECT_TRUE(LossyDecodableArray<int>::decode(value("[]"), decodeInt)->elements.isEmpty());
    EXPECT_EQ(LossyDecodableArray<int>::decode(value(R"([1, "x", [2, [3]], {"a": [4]}, 5])"), decodeInt)->elements,
              (QList<int>{1, 5}));
}

} // namespace
