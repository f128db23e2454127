#include "features/messages/domain/ContentPart.h"

#include "backend/CanonicalURL.h"
#include "backend/JSONDecoding.h"
#include "features/messages/data/ContentPartResponse.h"
#include "features/messages/domain/LearningPayloadMapping.h"

#include <QHashFunctions>
#include <QJsonDocument>

namespace velmor {

namespace {

using Type = ContentPart::ContentType;

constexpr struct {
    Type type;
    const char* raw;
} kTypes[] = {
    {Type::text, "text"},
    {Type::image_url, "image_url"},
    {Type::audio_url, "audio_url"},
    {Type::video_url, "video_url"},
    {Type::file, "file"},
    {Type::quizcard, "quizcard"},
    {Type::flashcard, "flashcard"},
    {Type::music_state, "music_state"},
    {Type::computer_use, "computer_use"},
};

std::optional<QUrl> mediaURL(const std::optional<MediaURLResponse>& media)
{
    return media ? canonicalURL(media->url) : std::nullopt;
}

// A URL member of the stored form: missing or null gives none; a string that does not parse fails.
std::optional<QUrl> storedURL(const JsonDecoder& d, const char* key)
{
    const std::optional<QString> text = d.optionalString(key);
    if (!text)
        return std::nullopt;
    std::optional<QUrl> url = canonicalURL(*text);
    if (!url) {
        DecodingError e = DecodingError::dataCorrupted(QStringLiteral("not a URL"));
        e.prependKey(QLatin1StringView(key));
        throw e;
    }
    return url;
}

std::optional<QString> urlText(const std::optional<QUrl>& url)
{
    if (!url)
        return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

template<class T>
size_t hashOptional(const std::optional<T>& value, size_t seed)
{
    return value ? qHashMulti(seed, 1, *value) : ::qHash(0, seed);
}

} // namespace

QString toString(ContentPart::ContentType type)
{
    for (const auto& entry : kTypes) {
        if (entry.type == type)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

std::optional<ContentPart::ContentType> contentTypeFromString(const QString& raw)
{
    for (const auto& entry : kTypes) {
        if (raw == QLatin1String(entry.raw))
            return entry.type;
    }
    return std::nullopt;
}

ContentPart::FileResource ContentPart::FileResource::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalString("file_url"), d.optionalString("s3_key")};
}

QJsonObject ContentPart::FileResource::toJson() const
{
    return JsonWriter().set("file_url", fileUrl).set("s3_key", s3Key).object();
}

std::optional<ContentPart> ContentPart::fromResponse(const ContentPartResponse& response)
{
    const std::optional<Type> type = contentTypeFromString(response.type);
    if (!type)
        return std::nullopt;
    ContentPart part(*type);
    part.text = response.text;
    part.wrapper = response.wrapper;
    switch (*type) {
    case Type::text:
        break;
    case Type::image_url:
        part.imageURL = mediaURL(response.imageURL);
        break;
    case Type::audio_url:
        part.audioURL = mediaURL(response.audioURL);
        break;
    case Type::video_url:
        part.videoURL = mediaURL(response.videoURL);
        break;
    case Type::file:
        part.file = response.file ? FileResource{response.file->fileURL, response.file->s3Key} : FileResource{};
        break;
    case Type::quizcard:
        if (response.quizCard) {
            part.quizcard = quizDeckInputFromResponse(*response.quizCard);
            part.learningPacketID = response.quizCard->packetID;
        }
        break;
    case Type::flashcard:
        if (!response.flashCard)
            return std::nullopt;
        part.flashCard = flashCardPayloadFromResponse(*response.flashCard);
        if (!part.flashCard)
            return std::nullopt;
        break;
    case Type::music_state:
        if (response.musicState)
            part.musicState = MusicState::makeFromResponse(*response.musicState);
        break;
    case Type::computer_use:
        part.computerUse = response.computerUse;
        break;
    }
    return part;
}

ContentPart ContentPart::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    const QString raw = d.requiredString("type");
    const std::optional<Type> type = contentTypeFromString(raw);
    if (!type) {
        DecodingError e = DecodingError::dataCorrupted(QStringLiteral("not a content type"));
        e.prependKey("type");
        throw e;
    }
    ContentPart part(*type);
    part.text = d.optionalString("text");
    part.wrapper = d.optionalString("wrapper");
    part.item = d.optionalString("item");
    part.imageURL = storedURL(d, "image_url");
    part.audioURL = storedURL(d, "audio_url");
    part.videoURL = storedURL(d, "video_url");
    part.file = d.decodeIfPresent<FileResource>("file");
    part.quizcard = d.decodeIfPresent<QuizDeckInput>("quiz_card");
    part.flashCard = d.decodeIfPresent<FlashCardPayload>("flash_card");
    part.musicState = d.decodeIfPresent<MusicState>("music_state");
    part.computerUse = d.decodeIfPresent<ComputerUseInstruction>("computer_use");
    part.learningPacketID = d.optionalString("packet_id");
    return part;
}

QJsonObject ContentPart::toJson() const
{
    return JsonWriter()
        .set("type", velmor::toString(m_type))
        .set("text", text)
        .set("wrapper", wrapper)
        .set("item", item)
        .set("image_url", urlText(imageURL))
        .set("audio_url", urlText(audioURL))
        .set("video_url", urlText(videoURL))
        .set("file", file)
        .set("quiz_card", quizcard)
        .set("flash_card", flashCard)
        .set("music_state", musicState)
        .set("computer_use", computerUse)
        .set("packet_id", learningPacketID)
        .object();
}

QList<ContentPart> ContentPart::listFromJson(const QJsonArray& json)
{
    return readJson<QList<ContentPart>>(json);
}

QJsonArray ContentPart::listToJson(const QList<ContentPart>& parts)
{
    QJsonArray array;
    for (const ContentPart& part : parts)
        array.append(part.toJson());
    return array;
}

size_t qHash(ContentPart::ContentType type, size_t seed)
{
    return ::qHash(static_cast<int>(type), seed);
}

size_t qHash(const ContentPart::FileResource& file, size_t seed)
{
    return hashOptional(file.s3Key, hashOptional(file.fileUrl, seed));
}

size_t qHash(const ContentPart& part, size_t seed)
{
    seed = qHash(part.type(), seed);
    seed = hashOptional(part.text, seed);
    seed = hashOptional(part.wrapper, seed);
    seed = hashOptional(part.item, seed);
    seed = hashOptional(part.imageURL, seed);
    seed = hashOptional(part.audioURL, seed);
    seed = hashOptional(part.videoURL, seed);
    seed = hashOptional(part.file, seed);
    seed = hashOptional(part.quizcard, seed);
    seed = hashOptional(part.flashCard, seed);
    seed = hashOptional(part.musicState, seed);
    seed = hashOptional(part.computerUse, seed);
    return hashOptional(part.learningPacketID, seed);
}

} // namespace velmor
