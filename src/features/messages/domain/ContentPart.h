#pragma once

#include "features/learning/domain/FlashCardPayload.h"
#include "features/learning/domain/QuizDeckInput.h"
#include "features/music/domain/MusicState.h"
#include "features/workspace/domain/ComputerUseInstruction.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

struct ContentPartResponse;

// One typed part of a message body, as the chat holds it and as the local cache stores it.
struct ContentPart {
    // Raw values are the wire strings; the case names equal them.
    enum class ContentType { text, image_url, audio_url, video_url, file, quizcard, flashcard, music_state, computer_use };

    struct FileResource {
        std::optional<QString> fileUrl; // "file_url"
        std::optional<QString> s3Key;   // "s3_key"

        static FileResource fromJson(const QJsonObject& json);
        QJsonObject toJson() const;
        bool operator==(const FileResource&) const = default;
    };

    explicit ContentPart(ContentType type) : m_type(type) {}

    ContentType type() const { return m_type; }

    std::optional<QString> text;
    std::optional<QString> wrapper; // preferred to `text` by the plain-text views when not blank
    std::optional<QString> item;
    std::optional<QUrl> imageURL;
    std::optional<QUrl> audioURL;
    std::optional<QUrl> videoURL;
    std::optional<FileResource> file;
    std::optional<QuizDeckInput> quizcard;     // "quiz_card"
    std::optional<FlashCardPayload> flashCard; // "flash_card"
    std::optional<MusicState> musicState;
    std::optional<ComputerUseInstruction> computerUse;
    std::optional<QString> learningPacketID; // "packet_id"

    // The domain part of a wire part; nothing for a type outside the nine, and for a flash-card
    // part whose cards give no deck.
    static std::optional<ContentPart> fromResponse(const ContentPartResponse& response);

    // The stored JSON form: "type" always, every other key only when present. Decoding requires
    // one of the nine types; a present value of the wrong shape fails. Throws DecodingError.
    static ContentPart fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    // A message's content as stored: a JSON array of parts.
    static QList<ContentPart> listFromJson(const QJsonArray& json);
    static QJsonArray listToJson(const QList<ContentPart>& parts);

    bool operator==(const ContentPart&) const = default;

private:
    ContentType m_type;
};

QString toString(ContentPart::ContentType type);
// Exact, case-sensitive match of the nine raw values.
std::optional<ContentPart::ContentType> contentTypeFromString(const QString& raw);

size_t qHash(ContentPart::ContentType type, size_t seed = 0);
size_t qHash(const ContentPart::FileResource& file, size_t seed = 0);
size_t qHash(const ContentPart& part, size_t seed = 0);

} // namespace velmor
