// Thread bodies are outside input. Every wire reader gets the same bytes: reading may only fail
// with a DecodingError, and mapping what was read may only fail with the mapping errors.
#include "backend/JSONDecoding.h"
#include "features/threads/data/ThreadMapping.h"
#include "features/threads/data/ThreadResponseDTOs.h"
#include "features/threads/domain/ThreadMappingError.h"
#include "features/threads/domain/ThreadSupplementalMappingError.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using namespace velmor;

const QString fallbackUser = QStringLiteral("u-fuzz");
const ConversationThreadID someThread(QStringLiteral("t-fuzz"));

// Reads `bytes` as T and maps it with `map`; the expected failures end the attempt quietly.
template<class T, class Map>
void readAndMap(QByteArrayView bytes, Map map)
{
    std::optional<T> read;
    try {
        read = decodeJson<T>(bytes);
    } catch (const DecodingError& error) {
        (void)error.localizedDescription();
        return;
    }
    try {
        map(*read);
    } catch (const ThreadMappingError&) {
    } catch (const ThreadSupplementalMappingError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    readAndMap<ConversationThreadCursorResponseDTO>(bytes, [](const ConversationThreadCursorResponseDTO& page) {
        for (const auto& entry : page.threads)
            (void)mapThreadSummary(entry, fallbackUser);
    });
    readAndMap<ConversationThreadResponseDTO>(bytes, [](const ConversationThreadResponseDTO& thread) {
        const ConversationThreadDetails details = mapThreadDetails(thread, fallbackUser);
        if (thread.messages)
            (void)mapThreadMessages(*thread.messages, details.id);
    });
    readAndMap<ConversationThreadTasksResponseDTO>(bytes, [](const ConversationThreadTasksResponseDTO& tasks) {
        (void)mapThreadTasks(tasks, someThread);
    });
    readAndMap<ConversationThreadMessageUserStateResponseDTO>(
        bytes, [](const ConversationThreadMessageUserStateResponseDTO& state) { (void)mapMessageUserState(state); });
    readAndMap<ConversationThreadFavoriteMessagesResponseDTO>(
        bytes, [](const ConversationThreadFavoriteMessagesResponseDTO& page) {
            (void)mapFavoriteMessagesPage(page, std::nullopt);
            (void)mapFavoriteMessagesPage(page, someThread);
        });
    readAndMap<ConversationThreadShareLinkResponseDTO>(
        bytes, [](const ConversationThreadShareLinkResponseDTO& link) { (void)mapShareLink(link); });
    return 0;
}
