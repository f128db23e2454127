// A task's stored summary comes back from the service as an object or as a string holding one:
// reading it never fails, and an object that reads as a summary is the summary it stands for.
#include "backend/JSONDecoding.h"
#include "features/tasks/data/TaskSummaryResponse.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<velmor::TaskSummary> stored = velmor::decodeStoredTaskSummary(bytes);

    std::optional<velmor::TaskSummary> direct;
    try {
        direct = velmor::TaskSummaryResponse::decode(bytes).toTaskSummary();
    } catch (const velmor::DecodingError& error) {
        (void)error.localizedDescription();
    }
    if (direct && stored != direct)
        std::abort();
    return 0;
}
