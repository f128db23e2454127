// The catalogue sync body is outside input: reading it may only fail with a DecodingError, and a
// body that reads converts to a snapshot without failing and without dropping a record.
#include "backend/JSONDecoding.h"
#include "features/models/data/ModelSyncResponseDTO.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    velmor::ModelSyncResponseDTO body;
    try {
        body = velmor::decodeJson<velmor::ModelSyncResponseDTO>(bytes);
    } catch (const velmor::DecodingError& error) {
        (void)error.localizedDescription();
        return 0;
    }

    const velmor::ModelSyncSnapshot snapshot = body.toSnapshot();
    if (snapshot.models.size() != body.models.size() || snapshot.configurations.size() != body.configurations.size()
        || snapshot.enablements.size() != body.enablements.size() || snapshot.syncVersion != body.syncVersion)
        std::abort();
    for (const velmor::ModelListItemResponse& item : body.models)
        (void)item.usage_policy.toJson();
    return 0;
}
