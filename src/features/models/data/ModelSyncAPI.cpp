#include "features/models/data/ModelSyncAPI.h"

#include "backend/APIAsyncClient.h"
#include "backend/DecodeAPIResponse.h"

namespace velmor {

QCoro::Task<ModelSyncResponseDTO> ModelSyncAPI::fetchSnapshot()
{
    const std::shared_ptr<APIAsyncClient> client = m_client;
    const APIResult result = co_await client->sendAuthorized(QStringLiteral("/models/sync"), QStringLiteral("GET"));
    ModelSyncResponseDTO body = decodeAPIResponse<ModelSyncResponseDTO>(result.body);
    co_return body;
}

} // namespace velmor
