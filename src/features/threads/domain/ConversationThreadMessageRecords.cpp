#include "features/threads/domain/ConversationThreadContentKind.h"
#include "features/threads/domain/ConversationThreadContentPart.h"
#include "features/threads/domain/ConversationThreadMessageSender.h"
#include "features/threads/domain/ConversationThreadReasoning.h"
#include "features/threads/domain/ThreadMappingError.h"

#include <QHashFunctions>
#include <QJsonDocument>

#include <array>
#include <utility>

namespace velmor {

namespace {

using Kind = ConversationThreadContentKind;
using ContentType = ContentPart::ContentType;

constexpr std::array<std::pair<Kind, QLatin1StringView>, 10> contentKindRawValues{{
    {Kind::text, QLatin1StringView("text")},
    {Kind::imageURL, QLatin1StringView("image_url")},
    {Kind::audioURL, QLatin1StringView("audio_url")},
    {Kind::videoURL, QLatin1StringView("video_url")},
    {Kind::file, QLatin1StringView("file")},
    {Kind::quizCard, QLatin1StringView("quizcard")},
    {Kind::flashCard, QLatin1StringView("flashcard")},
    {Kind::musicState, QLatin1StringView("music_state")},
    {Kind::computerUse, QLatin1StringView("computer_use")},
    {Kind::unknown, QLatin1StringView("unknown")},
}};

constexpr std::array<std::pair<ConversationThreadMessageSender, QLatin1StringView>, 3> senderRawValues{{
    {ConversationThreadMessageSender::user, QLatin1StringView("user")},
    {ConversationThreadMessageSender::assistant, QLatin1StringView("assistant")},
    {ConversationThreadMessageSender::system, QLatin1StringView("system")},
}};

bool carriesRichPayload(ContentType type)
{
    switch (type) {
    case ContentType::quizcard:
    case ContentType::flashcard:
    case ContentType::music_state:
    case ContentType::computer_use:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void throwAt(DecodingError error, QAnyStringView key)
{
    error.prependKey(key);
    throw error;
}

} // namespace

QString toString(ConversationThreadContentKind kind)
{
    for (const auto& [value, raw] : contentKindRawValues)
        if (value == kind)
            return raw;
    return QStringLiteral("unknown");
}

std::optional<ConversationThreadContentKind> conversationThreadContentKindFromString(QStringView raw)
{
    for (const auto& [value, text] : contentKindRawValues)
        if (raw == text)
            return value;
    return std::nullopt;
}

size_t qHash(ConversationThreadContentKind kind, size_t seed)
{
    return qHash(toString(kind), seed);
}

ConversationThreadContentKind JsonReader<ConversationThreadContentKind>::read(const QJsonValue& json)
{
    const auto kind = conversationThreadContentKindFromString(readJson<QString>(json));
    if (!kind)
        throw DecodingError::dataCorrupted(QStringLiteral("Not a content kind."));
    return *kind;
}

QString toString(ConversationThreadMessageSender sender)
{
    for (const auto& [value, raw] : senderRawValues)
        if (value == sender)
            return raw;
    return {};
}

std::optional<ConversationThreadMessageSender> conversationThreadMessageSenderFromString(QStringView raw)
{
    for (const auto& [value, text] : senderRawValues)
        if (raw == text)
            return value;
    return std::nullopt;
}

size_t qHash(ConversationThreadMessageSender sender, size_t seed)
{
    return ::qHash(static_cast<int>(sender), seed);
}

ConversationThreadMessageSender JsonReader<ConversationThreadMessageSender>::read(const QJsonValue& json)
{
    const auto sender = conversationThreadMessageSenderFromString(readJson<QString>(json));
    if (!sender)
        throw DecodingError::dataCorrupted(QStringLiteral("Not a message sender."));
    return *sender;
}

ConversationThreadReasoning ConversationThreadReasoning::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return ConversationThreadReasoning{d.requiredString("effort"), d.requiredString("summaryText"),
                                       d.requiredString("summaryType")};
}

QJsonObject ConversationThreadReasoning::toJson() const
{
    return JsonWriter().set("effort", effort).set("summaryText", summaryText).set("summaryType", summaryType).object();
}

ConversationThreadContentPart ConversationThreadContentPart::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    ConversationThreadContentPart part;
    part.kind = d.decode<ConversationThreadContentKind>("kind");
    part.text = d.optionalString("text");
    part.wrapper = d.optionalString("wrapper");
    part.semanticItem = d.optionalString("semanticItem");
    if (const auto url = d.optionalString("resourceURL")) {
        const QUrl resource(*url, QUrl::StrictMode);
        if (!resource.isValid())
            throwAt(DecodingError::dataCorrupted(QStringLiteral("Invalid URL string.")), "resourceURL");
        part.resourceURL = resource;
    }
    part.fileURL = d.optionalString("fileURL");
    part.storageKey = d.optionalString("storageKey");
    part.learningPacketID = d.optionalString("learningPacketID");
    if (const auto base64 = d.optionalString("richPayload")) {
        auto decoded = QByteArray::fromBase64Encoding(base64->toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // toLatin1 would turn a non-Latin-1 character into '?', which Base64 refuses anyway.
        if (!decoded)
            throwAt(DecodingError::dataCorrupted(QStringLiteral("Invalid Base64 data.")), "richPayload");
        part.richPayload = std::move(*decoded);
    }
    return part;
}

QJsonObject ConversationThreadContentPart::toJson() const
{
    JsonWriter w;
    w.set("kind", toString(kind))
        .set("text", text)
        .set("wrapper", wrapper)
        .set("semanticItem", semanticItem);
    if (resourceURL)
        w.set("resourceURL", resourceURL->toString(QUrl::FullyEncoded));
    w.set("fileURL", fileURL).set("storageKey", storageKey).set("learningPacketID", learningPacketID);
    if (richPayload)
        w.set("richPayload", QString::fromLatin1(richPayload->toBase64()));
    return std::move(w).object();
}

size_t qHash(const ConversationThreadContentPart& part, size_t seed)
{
    const auto optionalText = [](const std::optional<QString>& text) { return text.value_or(QString()); };
    return qHashMulti(seed, part.kind, optionalText(part.text), optionalText(part.wrapper),
                      optionalText(part.semanticItem),
                      part.resourceURL ? part.resourceURL->toString(QUrl::FullyEncoded) : QString(),
                      optionalText(part.fileURL), optionalText(part.storageKey), optionalText(part.learningPacketID),
                      part.richPayload.value_or(QByteArray()));
}

ConversationThreadContentPart ConversationThreadContentPart::fromResponse(const ContentPart& response)
{
    ConversationThreadContentPart part;
    part.kind = conversationThreadContentKindFromString(velmor::toString(response.type())).value_or(Kind::unknown);
    part.text = response.text;
    part.wrapper = response.wrapper;
    part.semanticItem = response.item;
    switch (response.type()) {
    case ContentType::image_url:
        part.resourceURL = response.imageURL;
        break;
    case ContentType::audio_url:
        part.resourceURL = response.audioURL;
        break;
    case ContentType::video_url:
        part.resourceURL = response.videoURL;
        break;
    default:
        break;
    }
    if (response.file) {
        part.fileURL = response.file->fileUrl;
        part.storageKey = response.file->s3Key;
    }
    part.learningPacketID = response.learningPacketID;
    if (carriesRichPayload(response.type()))
        part.richPayload = QJsonDocument(response.toJson()).toJson(QJsonDocument::Compact);
    return part;
}

ContentPart makeContentPart(const ConversationThreadContentPart& threadContentPart)
{
    const ConversationThreadContentPart& stored = threadContentPart;
    if (stored.richPayload) {
        ContentPart part = decodeJson<ContentPart>(*stored.richPayload);
        if (!part.item)
            part.item = stored.semanticItem;
        if (!part.learningPacketID)
            part.learningPacketID = stored.learningPacketID;
        return part;
    }
    if (stored.kind == Kind::unknown)
        throw ThreadMappingError::invalidStructuredContent();

    // Every kind but `unknown` shares its raw value with a chat content type.
    ContentPart part(*contentTypeFromString(toString(stored.kind)));
    part.text = stored.text;
    part.wrapper = stored.wrapper;
    part.item = stored.semanticItem;
    switch (stored.kind) {
    case Kind::imageURL:
        part.imageURL = stored.resourceURL;
        break;
    case Kind::audioURL:
        part.audioURL = stored.resourceURL;
        break;
    case Kind::videoURL:
        part.videoURL = stored.resourceURL;
        break;
    case Kind::file:
        part.file = ContentPart::FileResource{stored.fileURL, stored.storageKey};
        break;
    default:
        break;
    }
    part.learningPacketID = stored.learningPacketID;
    return part;
}

} // namespace velmor
