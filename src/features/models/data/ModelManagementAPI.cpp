#include "features/models/data/ModelManagementAPI.h"

#include "backend/APIAsyncClient.h"
#include "backend/JSONDecoding.h"
#include "backend/PathSegment.h"

#include <QJsonDocument>

#include <cmath>

namespace velmor {

namespace {

const QString configsPath = QStringLiteral("/models/configs");
const QString enablesPath = QStringLiteral("/models/enables");

HeaderMap jsonHeaders()
{
    return HeaderMap {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

void requireEncodable(const ModelConfigParamsDTO& params)
{
    for (const auto& value : {params.temperature, params.top_p, params.frequency_penalty, params.presence_penalty}) {
        if (value && !std::isfinite(*value))
            throw AuthError::encodingFailed();
    }
}

// One authorised request: JSON bodies with their content type, DELETE with neither.
QCoro::Task<APIResult> send(std::shared_ptr<APIAsyncClient> client, QString path, QString method,
                            std::optional<QByteArray> body)
{
    std::optional<HeaderMap> headers;
    if (body)
        headers = jsonHeaders();
    APIResult result = co_await client->sendAuthorized(std::move(path), std::move(method), std::move(headers),
                                                       std::move(body));
    co_return result;
}

QByteArray bodyOf(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

QCoro::Task<ModelConfig> ModelManagementAPI::createConfiguration(ModelConfigCreateRequest request)
{
    requireEncodable(request.params);
    const QByteArray body = bodyOf(request.toJson());
    const std::shared_ptr<APIAsyncClient> client = m_client;
    const APIResult result = co_await send(client, configsPath, QStringLiteral("POST"), body);
    ModelConfig config = decodeJson<ModelConfigResponse>(result.body).toDomain();
    co_return config;
}

QCoro::Task<ModelConfig> ModelManagementAPI::updateConfiguration(QString configID, ModelConfigUpdateRequest request)
{
    const QString path = configsPath + QLatin1Char('/') + requestPathSegment(configID);
    if (request.params)
        requireEncodable(*request.params);
    const QByteArray body = bodyOf(request.toJson());
    const std::shared_ptr<APIAsyncClient> client = m_client;
    const APIResult result = co_await send(client, path, QStringLiteral("PUT"), body);
    ModelConfig config = decodeJson<ModelConfigResponse>(result.body).toDomain();
    co_return config;
}

QCoro::Task<> ModelManagementAPI::deleteConfiguration(QString configID)
{
    const QString path = configsPath + QLatin1Char('/') + requestPathSegment(configID);
    const std::shared_ptr<APIAsyncClient> client = m_client;
    co_await send(client, path, QStringLiteral("DELETE"), std::nullopt);
}

QCoro::Task<ModelEnable> ModelManagementAPI::createEnablement(ModelEnableCreateRequest request)
{
    const QByteArray body = bodyOf(request.toJson());
    const std::shared_ptr<APIAsyncClient> client = m_client;
    const APIResult result = co_await send(client, enablesPath, QStringLiteral("POST"), body);
    ModelEnable enable = decodeJson<ModelEnableResponse>(result.body).toDomain();
    co_return enable;
}

QCoro::Task<ModelEnable> ModelManagementAPI::updateEnablement(QString enableID, ModelEnableUpdateRequest request)
{
    const QString path = enablesPath + QLatin1Char('/') + requestPathSegment(enableID);
    const QByteArray body = bodyOf(request.toJson());
    const std::shared_ptr<APIAsyncClient> client = m_client;
    const APIResult result = co_await send(client, path, QStringLiteral("PUT"), body);
    ModelEnable enable = decodeJson<ModelEnableResponse>(result.body).toDomain();
    co_return enable;
}

} // namespace velmor
