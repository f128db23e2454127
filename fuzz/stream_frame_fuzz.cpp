// Arbitrary text frames through the task socket's frame decoder, the message mapping behind it
// and the fan-out's scope rules. Anything the decoder accepts must map, store and read back.
#include "backend/JSONDecoding.h"
#include "features/messages/data/ServerFrame.h"
#include "features/messages/domain/ContentPart.h"
#include "features/messages/domain/Message.h"
#include "features/messages/domain/MessageStreamCoordinator.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace velmor;

namespace {

void mustRoundTrip(const ContentPart& part)
{
    try {
        if (!(ContentPart::fromJson(part.toJson()) == part)) {
            std::fprintf(stderr, "stored form of a content part does not read back equal\n");
            std::abort();
        }
    } catch (const DecodingError& e) {
        std::fprintf(stderr, "stored form of a content part does not decode: %s\n", e.what());
        std::abort();
    }
}

void exercise(const ServerFrame& frame)
{
    if (const auto* arrival = frame.get<ServerFrame::NewAssistantMessage>()) {
        Message message;
        message.sender = MessageSender::assistant;
        for (const ContentPartResponse& response : arrival->message.content) {
            if (std::optional<ContentPart> part = ContentPart::fromResponse(response)) {
                mustRoundTrip(*part);
                message.content.append(*part);
            }
        }
        (void)message.assistantPlainText();
        (void)message.assistantBodyText();
        (void)MessageStreamCoordinator::scope(MessageStreamingEvent::NewAssistantMessage{arrival->message});
        return;
    }
    for (const QJsonObject* payload : {frame.get<ServerFrame::CreateTask>() ? &frame.get<ServerFrame::CreateTask>()->payload : nullptr,
                                       frame.get<ServerFrame::UpdateThread>() ? &frame.get<ServerFrame::UpdateThread>()->payload : nullptr}) {
        if (payload) {
            (void)MessageStreamCoordinator::threadID(*payload);
            (void)MessageStreamCoordinator::threadID(payload->value(QStringLiteral("event")).toObject());
        }
    }
    if (const auto* chunk = frame.get<StreamContentPayload>())
        (void)MessageStreamCoordinator::scope(MessageStreamingEvent(*chunk));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    // The receive path hands over text: invalid UTF-8 arrives as replacement characters.
    const QByteArray text = QString::fromUtf8(bytes).toUtf8();
    if (const std::optional<ServerFrame> frame = ServerFrame::decode(text))
        exercise(*frame);
    return 0;
}
