#pragma once

#include "features/models/data/ModelConfigRequests.h"
#include "features/models/data/ModelEnableRequests.h"
#include "features/models/domain/ModelConfig.h"
#include "features/models/domain/ModelEnable.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace velmor {

class APIAsyncClient;

// The five changes of a user's model set on the service. Every request carries the session's
// bearer token; an ID goes into the path as one percent-encoded segment, and an ID that could
// not stay one ("", ".", "..") is refused before anything is sent.
class ModelManagementAPI {
public:
    explicit ModelManagementAPI(std::shared_ptr<APIAsyncClient> client) : m_client(std::move(client)) {}

    // POST "/models/configs".
    QCoro::Task<ModelConfig> createConfiguration(ModelConfigCreateRequest request);
    // PUT "/models/configs/<id>".
    QCoro::Task<ModelConfig> updateConfiguration(QString configID, ModelConfigUpdateRequest request);
    // DELETE "/models/configs/<id>"; the reply body is not read.
    QCoro::Task<> deleteConfiguration(QString configID);
    // POST "/models/enables".
    QCoro::Task<ModelEnable> createEnablement(ModelEnableCreateRequest request);
    // PUT "/models/enables/<id>".
    QCoro::Task<ModelEnable> updateEnablement(QString enableID, ModelEnableUpdateRequest request);

    // Failures: AuthError from the client (every status outside 2xx, every transport failure),
    // AuthError::encodingFailed for parameters JSON cannot spell (nothing is sent), and
    // DecodingError for a 2xx reply that does not read as the record — the service made the
    // change all the same.

private:
    std::shared_ptr<APIAsyncClient> m_client;
};

} // namespace velmor
