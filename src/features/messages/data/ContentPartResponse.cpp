#include "features/messages/data/ContentPartResponse.h"

#include "backend/JSONDecoding.h"
#include "features/messages/data/WireValue.h"

namespace velmor {

MediaURLResponse MediaURLResponse::fromJson(const QJsonObject& json)
{
    return {JsonDecoder(json).requiredString("url")};
}

FileResponse FileResponse::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    FileResponse file;
    file.fileID = d.optionalString("file_id");
    file.fileURL = d.optionalString("file_url");
    file.s3Key = d.optionalString("s3_key");
    return file;
}

std::optional<ContentPartResponse> ContentPartResponse::decode(const QJsonValue& json)
{
    if (!json.isObject())
        return std::nullopt;
    return fromJson(json.toObject());
}

ContentPartResponse ContentPartResponse::fromJson(const QJsonObject& json)
{
    ContentPartResponse part;
    part.type = wire::text(json, QLatin1StringView("type")).value_or(QString());
    part.text = wire::text(json, QLatin1StringView("text"));
    part.wrapper = wire::text(json, QLatin1StringView("wrapper"));
    part.imageURL = wire::strictRecord<MediaURLResponse>(json, QLatin1StringView("image_url"));
    part.audioURL = wire::strictRecord<MediaURLResponse>(json, QLatin1StringView("audio_url"));
    part.videoURL = wire::strictRecord<MediaURLResponse>(json, QLatin1StringView("video_url"));
    part.file = wire::strictRecord<FileResponse>(json, QLatin1StringView("file"));
    part.quizCard = wire::strictRecord<QuizCardResponse>(json, QLatin1StringView("quiz_card"));
    part.flashCard = FlashCardResponse::decode(json.value(QLatin1StringView("flash_card")));
    part.musicState = wire::strictRecord<MusicStateResponse>(json, QLatin1StringView("music_state"));
    part.computerUse = wire::strictRecord<ComputerUseInstruction>(json, QLatin1StringView("computer_use"));
    return part;
}

} // namespace velmor
