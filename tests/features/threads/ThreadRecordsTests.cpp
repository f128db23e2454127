// The thread module's message records and their JSON forms, the content-part conversion between
// the thread module and the chat's message model, inputs and errors.
#include "ThreadTestSupport.h"

#include "features/messages/data/ContentPartResponse.h"
#include "features/threads/domain/ConversationThreadContentPart.h"
#include "features/threads/domain/ConversationThreadLocalMetadataUpdate.h"
#include "features/threads/domain/ConversationThreadMessage.h"
#include "features/threads/domain/ConversationThreadReasoning.h"
#include "features/threads/domain/ConversationThreadSummary.h"
#include "features/threads/domain/ThreadConversationSnapshot.h"
#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/ThreadSupplementalDomainError.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace velmor;
using test::jsonObject;
using Kind = ConversationThreadContentKind;
using Type = ContentPart::ContentType;

namespace {

ContentPart wirePart(const char* json)
{
    const auto part = ContentPart::fromResponse(ContentPartResponse::fromJson(jsonObject(json)));
    if (!part)
        throw std::runtime_error(std::string("no content part from ") + json);
    return *part;
}

constexpr const char* quizCardPart = R"({"type":"quizcard","quiz_card":{"packet_id":"p1","cards":[
    {"stem":"2+2?","choices":[{"text":"4","id":"a"},{"text":"5","id":"b"}],
     "interaction":{"mode":"single"},"grading":{"correct":["a"]}}]}})";

} // namespace

TEST(ConversationThreadContentKind, RawValuesAreTheChatTypeNames)
{
    const std::pair<Kind, const char*> table[] = {
        {Kind::text, "text"},           {Kind::imageURL, "image_url"},   {Kind::audioURL, "audio_url"},
        {Kind::videoURL, "video_url"},  {Kind::file, "file"},            {Kind::quizCard, "quizcard"},
        {Kind::flashCard, "flashcard"}, {Kind::musicState, "music_state"}, {Kind::computerUse, "computer_use"},
        {Kind::unknown, "unknown"},
    };
    for (const auto& [kind, raw] : table) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(toString(kind), QString::fromLatin1(raw));
        EXPECT_EQ(conversationThreadContentKindFromString(QString::fromLatin1(raw)), kind);
    }
    EXPECT_EQ(conversationThreadContentKindFromString(u"Text"), std::nullopt);
    EXPECT_EQ(conversationThreadContentKindFromString(u"image"), std::nullopt);
    EXPECT_EQ(conversationThreadMessageSenderFromString(u"Assistant"), std::nullopt);
}

TEST(ConversationThreadContentPart, JsonWritesPresentKeysOnlyAndReadsBack)
{
    ConversationThreadContentPart bare;
    bare.kind = Kind::text;
    EXPECT_EQ(bare.toJson(), jsonObject(R"({"kind":"text"})"));

    ConversationThreadContentPart full;
    full.kind = Kind::quizCard;
    full.text = QStringLiteral("t");
    full.wrapper = QStringLiteral("w");
    full.semanticItem = QStringLiteral("i");
    full.resourceURL = QUrl(QStringLiteral("https://cdn.example.com/a b.png"));
    full.fileURL = QStringLiteral("f");
    full.storageKey = QStringLiteral("k");
    full.learningPacketID = QStringLiteral("p");
    full.richPayload = QByteArray("{\"type\":\"quizcard\"}\x00\xff", 21);
    const QJsonObject json = full.toJson();
    EXPECT_EQ(json.size(), 9);
    EXPECT_EQ(ConversationThreadContentPart::fromJson(json), full);

    const auto nulls = ConversationThreadContentPart::fromJson(jsonObject(R"({"kind":"file","fileURL":null})"));
    EXPECT_EQ(nulls.kind, Kind::file);
    EXPECT_FALSE(nulls.text || nulls.wrapper || nulls.semanticItem || nulls.resourceURL || nulls.fileURL
                 || nulls.storageKey || nulls.learningPacketID || nulls.richPayload);
}

TEST(ConversationThreadContentPart, JsonRefusesWhatItCannotHold)
{
    for (const char* bad : {R"({})", R"({"kind":"image"})", R"({"kind":"Text"})", R"({"kind":1})",
                            R"({"kind":"text","text":5})", R"({"kind":"text","richPayload":"not base64!"})",
                            R"({"kind":"image_url","resourceURL":"http://[::1"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(ConversationThreadContentPart::fromJson(jsonObject(bad)), DecodingError);
    }
}

TEST(ConversationThreadContentPart, EqualityAndHashCoverTheRichPayload)
{
    ConversationThreadContentPart a;
    a.kind = Kind::musicState;
    a.richPayload = QByteArray("{\"a\":1}");
    ConversationThreadContentPart b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.richPayload = QByteArray("{\"a\":2}");
    EXPECT_NE(a, b);
    EXPECT_NE(qHash(a), qHash(b));

    ConversationThreadMessage first;
    first.content = {a, b};
    ConversationThreadMessage second = first;
    second.content = {b, a};
    EXPECT_NE(first, second) << "the order of parts counts";
}

TEST(ConversationThreadReasoning, AllThreeKeysAreWrittenAndRequired)
{
    const ConversationThreadReasoning reasoning{QStringLiteral("high"), QStringLiteral("s"), QStringLiteral("auto")};
    EXPECT_EQ(reasoning.toJson(), jsonObject(R"({"effort":"high","summaryText":"s","summaryType":"auto"})"));
    EXPECT_EQ(ConversationThreadReasoning::fromJson(reasoning.toJson()), reasoning);
    EXPECT_THROW(ConversationThreadReasoning::fromJson(jsonObject(R"({"effort":"high","summaryText":"s"})")),
                 DecodingError);
    EXPECT_THROW(ConversationThreadReasoning::fromJson(jsonObject(R"({"effort":1,"summaryText":"s","summaryType":"a"})")),
                 DecodingError);
}

TEST(ContentPartConversion, MediaAndFilePartsMapFieldByField)
{
    struct Case {
        const char* wire;
        Kind kind;
        const char* resource; // empty: none
    };
    const Case cases[] = {
        {R"({"type":"text","text":"hi","wrapper":"w"})", Kind::text, ""},
        {R"({"type":"image_url","image_url":{"url":"https://x.example/i.png"}})", Kind::imageURL, "https://x.example/i.png"},
        {R"({"type":"audio_url","audio_url":{"url":"https://x.example/a.mp3"}})", Kind::audioURL, "https://x.example/a.mp3"},
        {R"({"type":"video_url","video_url":{"url":"https://x.example/v.mp4"}})", Kind::videoURL, "https://x.example/v.mp4"},
        {R"({"type":"file","file":{"file_url":"https://x.example/f.pdf","s3_key":"k/f.pdf"}})", Kind::file, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wire);
        const ContentPart chat = wirePart(c.wire);
        const auto stored = ConversationThreadContentPart::fromResponse(chat);
        EXPECT_EQ(stored.kind, c.kind);
        EXPECT_EQ(stored.text, chat.text);
        EXPECT_EQ(stored.wrapper, chat.wrapper);
        EXPECT_FALSE(stored.richPayload.has_value());
        const std::optional<QUrl> resource =
            *c.resource ? std::optional<QUrl>(QUrl(QString::fromLatin1(c.resource))) : std::nullopt;
        EXPECT_EQ(stored.resourceURL, resource);
        EXPECT_EQ(makeContentPart(stored), chat) << "converts back to the same chat part";
    }

    const auto file = ConversationThreadContentPart::fromResponse(wirePart(cases[4].wire));
    EXPECT_EQ(file.fileURL, QStringLiteral("https://x.example/f.pdf"));
    EXPECT_EQ(file.storageKey, QStringLiteral("k/f.pdf"));
}

TEST(ContentPartConversion, StructuredPartsTravelAsTheirWholeChatForm)
{
    const ContentPart quiz = wirePart(quizCardPart);
    const auto stored = ConversationThreadContentPart::fromResponse(quiz);
    EXPECT_EQ(stored.kind, Kind::quizCard);
    ASSERT_TRUE(stored.richPayload.has_value());
    EXPECT_EQ(stored.learningPacketID, QStringLiteral("p1"));
    EXPECT_EQ(makeContentPart(stored), quiz);

    // An unknown kind converts only through a payload; the stored item and packet fill its gaps.
    ConversationThreadContentPart unknown;
    unknown.kind = Kind::unknown;
    unknown.semanticItem = QStringLiteral("item-9");
    unknown.learningPacketID = QStringLiteral("packet-9");
    try {
        makeContentPart(unknown);
        ADD_FAILURE() << "an unknown part without payload must not convert";
    } catch (const ThreadMappingError& error) {
        EXPECT_EQ(error, ThreadMappingError::invalidStructuredContent());
    }
    ContentPart music(Type::music_state);
    unknown.richPayload = QJsonDocument(music.toJson()).toJson();
    const ContentPart converted = makeContentPart(unknown);
    EXPECT_EQ(converted.type(), Type::music_state);
    EXPECT_EQ(converted.item, QStringLiteral("item-9"));
    EXPECT_EQ(converted.learningPacketID, QStringLiteral("packet-9"));

    unknown.richPayload = QByteArray("{\"type\":\"nothing\"}");
    EXPECT_THROW(makeContentPart(unknown), DecodingError);
}

TEST(ConversationThreadLocalMetadataUpdate, ReplacesGivenFieldsAndTheProjectOnlyWhenAsked)
{
    ConversationThreadDetails details;
    details.id = ConversationThreadID(QStringLiteral("t1"));
    details.name = QStringLiteral("Old");
    details.projectID = QStringLiteral("p1");
    details.status = QStringLiteral("idle");

    ConversationThreadLocalMetadataUpdate keepProject;
    keepProject.threadID = details.id;
    keepProject.name = QStringLiteral("New");
    keepProject.projectID = QStringLiteral("p2");
    keepProject.isRealtimeActive = true;
    ConversationThreadDetails changed = details;
    keepProject.applyTo(changed);
    EXPECT_EQ(changed.name, QStringLiteral("New"));
    EXPECT_EQ(changed.projectID, QStringLiteral("p1"));
    EXPECT_TRUE(changed.isRealtimeActive);
    EXPECT_EQ(changed.status, QStringLiteral("idle"));
    EXPECT_EQ(changed.kind, details.kind);

    ConversationThreadLocalMetadataUpdate removeProject;
    removeProject.threadID = details.id;
    removeProject.updatesProjectID = true;
    changed = details;
    removeProject.applyTo(changed);
    EXPECT_FALSE(changed.projectID.has_value());
    EXPECT_EQ(changed.name, QStringLiteral("Old"));
}

TEST(ThreadRecords, SnapshotsAndDetailsCompareEveryField)
{
    ThreadConversationSnapshot a;
    a.details.id = ConversationThreadID(QStringLiteral("t1"));
    ThreadConversationSnapshot b = a;
    b.messages.hasMore = true;
    EXPECT_NE(a, b);

    ConversationThreadDetails d1 = a.details;
    ConversationThreadDetails d2 = d1;
    d2.updatedAt = test::utc("2024-05-01T00:00:00Z");
    EXPECT_NE(d1, d2);
    EXPECT_EQ(ConversationThreadSummary::fromDetails(d2).updatedAt, d2.updatedAt);
}

TEST(ThreadErrors, EqualityComparesCaseAndEveryValue)
{
    using S = ThreadSupplementalDomainError;
    EXPECT_EQ(S::invalidUploadFile(1, S::invalidMIMETypeReason), S::invalidUploadFile(1, S::invalidMIMETypeReason));
    EXPECT_NE(S::invalidUploadFile(1, S::invalidMIMETypeReason), S::invalidUploadFile(1, S::emptyFileDataReason));
    EXPECT_NE(S::invalidUploadFile(0, S::invalidMIMETypeReason), S::invalidUploadFile(1, S::invalidMIMETypeReason));
    EXPECT_NE(S::responseIdentityMismatch(QStringLiteral("thread_id"), QStringLiteral("a"), QStringLiteral("b")),
              S::responseIdentityMismatch(QStringLiteral("thread_id"), QStringLiteral("a"), QStringLiteral("c")));
    EXPECT_NE(S::missingUploadFiles(), S::incompleteUploadSnapshot());

    EXPECT_EQ(ThreadMappingError::invalidDate(QStringLiteral("created_at"), QStringLiteral("x")),
              ThreadMappingError::invalidDate(QStringLiteral("created_at"), QStringLiteral("x")));
    EXPECT_NE(ThreadMappingError::invalidDate(QStringLiteral("created_at"), QStringLiteral("x")),
              ThreadMappingError::invalidDate(QStringLiteral("updated_at"), QStringLiteral("x")));

    const QSet<ThreadModuleDomainError> kinds{ThreadModuleDomainError::missingUserID(),
                                              ThreadModuleDomainError::missingUserID(),
                                              ThreadModuleDomainError::localSnapshotUnavailable()};
    EXPECT_EQ(kinds.size(), 2);
}

TEST(ThreadErrors, UploadReasonsAreTheFixedSentences)
{
    using S = ThreadSupplementalDomainError;
    EXPECT_EQ(S::missingFileNameReason, QStringLiteral("Missing file name."));
    EXPECT_EQ(S::invalidMIMETypeReason, QStringLiteral("Invalid MIME type."));
    EXPECT_EQ(S::emptyFileDataReason, QStringLiteral("File data is empty."));
    EXPECT_EQ(S::imageMIMETypeRequiredReason, QStringLiteral("Image upload requires an image MIME type."));
    EXPECT_EQ(S::invalidUploadFile(1, S::invalidMIMETypeReason).localizedDescription(),
              QStringLiteral("ThreadSupplementalDomainError.invalidUploadFile(1, Invalid MIME type.)"));
    // What the service sent stays out of descriptions.
    EXPECT_FALSE(ThreadMappingError::invalidDate(QStringLiteral("created_at"), QStringLiteral("<b>secret</b>"))
                     .localizedDescription()
                     .contains(QStringLiteral("secret")));
}
