#include "features/models/data/ModelManagementRepository.h"

#include "backend/JSONDecoding.h"
#include "features/models/domain/ModelManagementError.h"

namespace velmor {

namespace {

std::optional<QString> namedModel(const std::optional<QString>& baseModelID)
{
    if (!baseModelID)
        return std::nullopt;
    const QString trimmed = baseModelID->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

} // namespace

ModelManagementRepository::ModelManagementRepository(
    std::shared_ptr<ModelManagementAPI> api, std::shared_ptr<ModelCatalogLocalRepositoryProtocol> catalogRepository,
    std::shared_ptr<ModelEnablementLocalRepositoryProtocol> enablementRepository,
    std::shared_ptr<ModelConfigurationLocalRepositoryProtocol> configurationRepository,
    std::shared_ptr<ModelSynchronizationRepositoryProtocol> synchronizationRepository)
    : m_api(std::move(api))
    , m_catalogRepository(std::move(catalogRepository))
    , m_enablementRepository(std::move(enablementRepository))
    , m_configurationRepository(std::move(configurationRepository))
    , m_synchronizationRepository(std::move(synchronizationRepository))
{
}

QString ModelManagementRepository::checkedUserID(const QString& userID) const
{
    const QString trimmed = userID.trimmed();
    if (trimmed.isEmpty())
        throw ModelManagementError::invalidUserID();
    return trimmed;
}

bool ModelManagementRepository::isActiveInCatalog(const QString& userID, const QString& modelID) const
{
    for (const Model& model : m_catalogRepository->listModels(userID)) {
        if (model.modelID == modelID && model.isActive == true)
            return true;
    }
    return false;
}

void ModelManagementRepository::checkModel(const QString& userID, const QString& modelID) const
{
    if (!isActiveInCatalog(userID, modelID))
        throw ModelManagementError::unavailableModel(modelID);
}

QCoro::Task<> ModelManagementRepository::refresh(QString userID)
{
    const std::shared_ptr<ModelSynchronizationRepositoryProtocol> synchronization = m_synchronizationRepository;
    co_await synchronization->synchronize(std::move(userID));
}

QCoro::Task<> ModelManagementRepository::setModelEnabled(QString userID, QString modelID, bool isEnabled)
{
    const QString user = checkedUserID(userID);
    const QString model = modelID.trimmed();
    checkModel(user, model);

    // Newest first: the first record of the model is the one in force.
    std::optional<ModelEnable> record;
    for (const ModelEnable& enable : m_enablementRepository->listEnablements(user)) {
        if (enable.baseModelID == model) {
            record = enable;
            break;
        }
    }
    if ((record && record->isEnabled == isEnabled) || (!record && isEnabled))
        co_return;

    const std::shared_ptr<ModelManagementAPI> api = m_api;
    try {
        if (record && record->enableID) {
            ModelEnableUpdateRequest request;
            request.is_enabled = isEnabled;
            co_await api->updateEnablement(*record->enableID, request);
        } else {
            ModelEnableCreateRequest request;
            request.base_model_id = model;
            request.is_enabled = isEnabled;
            co_await api->createEnablement(request);
        }
    } catch (const DecodingError&) {
        // Accepted by the service; its reply is not needed.
    }
    co_await refresh(user);
}

QCoro::Task<> ModelManagementRepository::createConfiguration(QString userID, ModelConfigCreateRequest request)
{
    const QString user = checkedUserID(userID);
    if (const auto model = namedModel(request.base_model_id))
        checkModel(user, *model);

    const std::shared_ptr<ModelManagementAPI> api = m_api;
    try {
        co_await api->createConfiguration(request);
    } catch (const DecodingError&) {
        // Accepted by the service; its reply is not needed.
    }
    co_await refresh(user);
}

QCoro::Task<> ModelManagementRepository::updateConfiguration(QString userID, QString configID,
                                                             ModelConfigUpdateRequest request)
{
    const QString user = checkedUserID(userID);
    const QString config = configID.trimmed();

    std::optional<ModelConfig> stored;
    for (const ModelConfig& candidate : m_configurationRepository->listConfigurations(user)) {
        if (candidate.configID == config) {
            stored = candidate;
            break;
        }
    }
    if (!stored)
        throw ModelManagementError::unavailableConfiguration(config);

    const std::optional<QString> named = namedModel(request.base_model_id);
    const QString baseModel = named.value_or(stored->baseModelID);
    if (request.is_active == true && !isActiveInCatalog(user, baseModel))
        throw ModelManagementError::cannotActivateUnavailableConfiguration(config);
    if (named)
        checkModel(user, *named);

    const std::shared_ptr<ModelManagementAPI> api = m_api;
    try {
        co_await api->updateConfiguration(config, request);
    } catch (const DecodingError&) {
        // Accepted by the service; its reply is not needed.
    }
    co_await refresh(user);
}

QCoro::Task<> ModelManagementRepository::deleteConfiguration(QString userID, QString configID)
{
    const QString user = checkedUserID(userID);
    const QString config = configID.trimmed();
    const std::shared_ptr<ModelManagementAPI> api = m_api;
    co_await api->deleteConfiguration(config);
    co_await refresh(user);
}

} // namespace velmor
