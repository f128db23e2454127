#pragma once

#include "features/messages/data/FlashCardResponse.h"
#include "features/messages/data/QuizCardResponse.h"
#include "features/music/domain/MusicStateResponse.h"
#include "features/workspace/domain/ComputerUseInstruction.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace velmor {

// An image, audio or video reference: {"url": text}, strict.
struct MediaURLResponse {
    QString url; // not checked here

    static MediaURLResponse fromJson(const QJsonObject& json);
};

// An attached file; every member optional, a present non-text member fails the record.
struct FileResponse {
    std::optional<QString> fileID;
    std::optional<QString> fileURL;
    std::optional<QString> s3Key;

    static FileResponse fromJson(const QJsonObject& json);
};

// One content part of a wire message. Tolerant: once the value is an object it always decodes;
// every payload key is read whatever the "type" says, and a payload that fails its own rules
// only leaves that member empty.
struct ContentPartResponse {
    using ImageURLResponse = MediaURLResponse;
    using AudioURLResponse = MediaURLResponse;
    using VideoURLResponse = MediaURLResponse;
    using FileResponse = velmor::FileResponse;
    using QuizCardResponse = velmor::QuizCardResponse;
    using FlashCardResponse = velmor::FlashCardResponse;

    QString type; // empty when missing or not text
    std::optional<QString> text;
    std::optional<QString> wrapper;
    std::optional<ImageURLResponse> imageURL;
    std::optional<AudioURLResponse> audioURL;
    std::optional<VideoURLResponse> videoURL;
    std::optional<FileResponse> file;
    std::optional<QuizCardResponse> quizCard;
    std::optional<FlashCardResponse> flashCard;
    std::optional<MusicStateResponse> musicState;
    std::optional<ComputerUseInstruction> computerUse;

    // Nothing when the value is not a JSON object.
    static std::optional<ContentPartResponse> decode(const QJsonValue& json);
    static ContentPartResponse fromJson(const QJsonObject& json);
};

} // namespace velmor
