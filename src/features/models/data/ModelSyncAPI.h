#pragma once

#include "features/models/data/ModelSyncResponseDTO.h"

#include <QCoro/QCoroTask>

#include <memory>

namespace velmor {

class APIAsyncClient;

// GET "/models/sync": the user's whole model state in one body. Never conditional.
class ModelSyncAPI {
public:
    explicit ModelSyncAPI(std::shared_ptr<APIAsyncClient> client) : m_client(std::move(client)) {}

    // AuthError for every status outside 2xx and every transport failure; AuthError::unknown
    // (after one "Decoding error: " line naming the key path and type) for a body that does not
    // decode.
    QCoro::Task<ModelSyncResponseDTO> fetchSnapshot();

private:
    std::shared_ptr<APIAsyncClient> m_client;
};

} // namespace velmor
