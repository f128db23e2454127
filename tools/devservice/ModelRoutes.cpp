#include "ModelRoutes.h"

#include "AuthGuard.h"
#include "Json.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace velmor::devservice {

namespace {

// A request body of the model paths, read field by field; the first problem is kept.
class ModelBody {
public:
    explicit ModelBody(const QByteArray& bytes)
    {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject())
            fail(QStringLiteral("The request body must be a JSON object."));
        else
            m_object = document.object();
    }

    bool ok() const { return m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    bool has(const QString& key) const
    {
        const QJsonValue value = m_object.value(key);
        return !value.isUndefined() && !value.isNull();
    }

    std::optional<QString> text(const QString& key, bool required = false)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(QStringLiteral("Field \"%1\" is required.").arg(key));
            return std::nullopt;
        }
        if (!value.isString()) {
            fail(QStringLiteral("Field \"%1\" must be a string.").arg(key));
            return std::nullopt;
        }
        if (required && value.toString().trimmed().isEmpty()) {
            fail(QStringLiteral("Field \"%1\" must not be empty.").arg(key));
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<bool> flag(const QString& key, bool required = false)
    {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(QStringLiteral("Field \"%1\" is required.").arg(key));
            return std::nullopt;
        }
        if (!value.isBool()) {
            fail(QStringLiteral("Field \"%1\" must be true or false.").arg(key));
            return std::nullopt;
        }
        return value.toBool();
    }

    // The generation parameters: an object whose known keys have their types; other keys are kept.
    std::optional<QJsonObject> params(bool required)
    {
        const QJsonValue value = m_object.value(QStringLiteral("params"));
        if (value.isUndefined() || value.isNull()) {
            if (required)
                fail(QStringLiteral("Field \"params\" is required."));
            return std::nullopt;
        }
        if (!value.isObject()) {
            fail(QStringLiteral("Field \"params\" must be an object."));
            return std::nullopt;
        }
        const QJsonObject object = value.toObject();
        for (const char* key : {"inference_strength", "verbosity", "system_prompt", "style", "tone"}) {
            const QJsonValue member = object.value(QLatin1String(key));
            if (!member.isUndefined() && !member.isNull() && !member.isString())
                fail(QStringLiteral("Field \"params.%1\" must be a string.").arg(QLatin1String(key)));
        }
        for (const char* key : {"temperature", "top_p", "frequency_penalty", "presence_penalty"}) {
            const QJsonValue member = object.value(QLatin1String(key));
            if (!member.isUndefined() && !member.isNull() && !member.isDouble())
                fail(QStringLiteral("Field \"params.%1\" must be a number.").arg(QLatin1String(key)));
        }
        const QJsonValue extras = object.value(QStringLiteral("extras"));
        if (!extras.isUndefined() && !extras.isNull() && !extras.isObject())
            fail(QStringLiteral("Field \"params.extras\" must be an object."));
        return object;
    }

private:
    void fail(const QString& message)
    {
        if (m_error.isEmpty())
            m_error = message;
    }

    QJsonObject m_object;
    QString m_error;
};

QHttpServerResponse invalidInput(const QString& detail)
{
    return errorResponse(Status::UnprocessableEntity, detail);
}

QHttpServerResponse modelNotFound()
{
    return errorResponse(Status::NotFound, QStringLiteral("Model not found."));
}

QHttpServerResponse configNotFound()
{
    return errorResponse(Status::NotFound, QStringLiteral("Configuration not found."));
}

} // namespace

ModelRoutes::ModelRoutes(DevService& service)
    : m_service(service)
{
}

void ModelRoutes::install(RouteTable& routes)
{
    using Method = QHttpServerRequest::Method;
    routes.add(QStringLiteral("/models/sync"), Method::Get, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request, [this](User& user, const QString&) { return sync(user); });
    });
    routes.add(QStringLiteral("/models/configs"), Method::Post, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request,
                        [this, &request](User& user, const QString&) { return createConfig(user, request); });
    });
    routes.addPattern(QStringLiteral("/models/configs/{}"), Method::Put,
                      [this](const QHttpServerRequest& request, const QStringList& segments) {
                          return withUser(m_service, request, [&](User& user, const QString&) {
                              return updateConfig(user, segments.at(0), request);
                          });
                      });
    routes.addPattern(QStringLiteral("/models/configs/{}"), Method::Delete,
                      [this](const QHttpServerRequest& request, const QStringList& segments) {
                          return withUser(m_service, request, [&](User& user, const QString&) {
                              return deleteConfig(user, segments.at(0));
                          });
                      });
    routes.add(QStringLiteral("/models/enables"), Method::Post, [this](const QHttpServerRequest& request) {
        return withUser(m_service, request,
                        [this, &request](User& user, const QString&) { return createEnable(user, request); });
    });
    routes.addPattern(QStringLiteral("/models/enables/{}"), Method::Put,
                      [this](const QHttpServerRequest& request, const QStringList& segments) {
                          return withUser(m_service, request, [&](User& user, const QString&) {
                              return updateEnable(user, segments.at(0), request);
                          });
                      });
}

QHttpServerResponse ModelRoutes::sync(const User& user)
{
    return jsonResponse(m_catalog.syncBody(user.id));
}

QHttpServerResponse ModelRoutes::createConfig(const User& user, const QHttpServerRequest& request)
{
    ModelBody body(request.body());
    const std::optional<QString> baseModelId = body.text(QStringLiteral("base_model_id"), true);
    const std::optional<QString> baseModelName = body.text(QStringLiteral("base_model_name"));
    const std::optional<QString> baseModelDescription = body.text(QStringLiteral("base_model_description"));
    const std::optional<QString> name = body.text(QStringLiteral("name"), true);
    const std::optional<QString> description = body.text(QStringLiteral("description"));
    const std::optional<QJsonObject> params = body.params(true);
    const std::optional<bool> isActive = body.flag(QStringLiteral("is_active"), true);
    if (!body.ok())
        return invalidInput(body.error());

    const std::optional<QJsonObject> model = m_catalog.model(baseModelId->trimmed());
    if (!model)
        return modelNotFound();

    ModelCatalog::UserModels& mine = m_catalog.forUser(user.id);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ModelConfigRecord record;
    record.configId = ModelCatalog::newId();
    record.userId = user.id;
    record.baseModelId = model->value(QStringLiteral("model_id")).toString();
    record.baseModelName = baseModelName.value_or(model->value(QStringLiteral("name")).toString());
    record.baseModelDescription = baseModelDescription;
    if (!record.baseModelDescription && model->contains(QStringLiteral("description")))
        record.baseModelDescription = model->value(QStringLiteral("description")).toString();
    record.name = name->trimmed();
    record.description = description;
    record.params = *params;
    record.isActive = *isActive;
    record.createdAt = now;
    record.updatedAt = now;
    mine.configs.prepend(record);
    mine.changedAt = now;
    return jsonResponse(record.toJson(), Status::Created);
}

QHttpServerResponse ModelRoutes::updateConfig(const User& user, const QString& configId, const QHttpServerRequest& request)
{
    ModelCatalog::UserModels& mine = m_catalog.forUser(user.id);
    ModelConfigRecord* record = nullptr;
    for (ModelConfigRecord& config : mine.configs)
        if (config.configId == configId)
            record = &config;
    if (!record)
        return configNotFound();

    ModelBody body(request.body());
    const std::optional<QString> baseModelId = body.text(QStringLiteral("base_model_id"));
    const std::optional<QString> baseModelName = body.text(QStringLiteral("base_model_name"));
    const std::optional<QString> baseModelDescription = body.text(QStringLiteral("base_model_description"));
    const bool renames = body.has(QStringLiteral("name"));
    const std::optional<QString> name = body.text(QStringLiteral("name"), renames);
    const std::optional<QString> description = body.text(QStringLiteral("description"));
    const std::optional<QJsonObject> params = body.params(false);
    const std::optional<bool> isActive = body.flag(QStringLiteral("is_active"));
    if (!body.ok())
        return invalidInput(body.error());

    if (baseModelId && !baseModelId->trimmed().isEmpty()) {
        const std::optional<QJsonObject> model = m_catalog.model(baseModelId->trimmed());
        if (!model)
            return modelNotFound();
        record->baseModelId = model->value(QStringLiteral("model_id")).toString();
        record->baseModelName = baseModelName.value_or(model->value(QStringLiteral("name")).toString());
        record->baseModelDescription = baseModelDescription;
    } else {
        if (baseModelName)
            record->baseModelName = *baseModelName;
        if (baseModelDescription)
            record->baseModelDescription = baseModelDescription;
    }
    if (name)
        record->name = name->trimmed();
    if (description)
        record->description = description;
    if (params)
        record->params = *params;
    if (isActive)
        record->isActive = *isActive;
    record->updatedAt = QDateTime::currentDateTimeUtc();
    mine.changedAt = record->updatedAt;
    return jsonResponse(record->toJson());
}

QHttpServerResponse ModelRoutes::deleteConfig(const User& user, const QString& configId)
{
    ModelCatalog::UserModels& mine = m_catalog.forUser(user.id);
    for (qsizetype i = 0; i < mine.configs.size(); ++i) {
        if (mine.configs.at(i).configId == configId) {
            mine.configs.removeAt(i);
            mine.changedAt = QDateTime::currentDateTimeUtc();
            return jsonResponse({{QStringLiteral("message"), QStringLiteral("Configuration deleted.")}});
        }
    }
    return configNotFound();
}

QHttpServerResponse ModelRoutes::createEnable(const User& user, const QHttpServerRequest& request)
{
    ModelBody body(request.body());
    const std::optional<QString> baseModelId = body.text(QStringLiteral("base_model_id"), true);
    const std::optional<QString> baseModelName = body.text(QStringLiteral("base_model_name"));
    const std::optional<QString> baseModelDescription = body.text(QStringLiteral("base_model_description"));
    const std::optional<bool> isEnabled = body.flag(QStringLiteral("is_enabled"), true);
    if (!body.ok())
        return invalidInput(body.error());

    const std::optional<QJsonObject> model = m_catalog.model(baseModelId->trimmed());
    if (!model)
        return modelNotFound();
    const QString modelId = model->value(QStringLiteral("model_id")).toString();

    ModelCatalog::UserModels& mine = m_catalog.forUser(user.id);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    mine.changedAt = now;
    // One record per model: asking again changes the one there is.
    for (ModelEnableRecord& record : mine.enables) {
        if (record.baseModelId == modelId) {
            record.isEnabled = *isEnabled;
            record.updatedAt = now;
            return jsonResponse(record.toJson());
        }
    }
    ModelEnableRecord record;
    record.enableId = ModelCatalog::newId();
    record.userId = user.id;
    record.baseModelId = modelId;
    record.baseModelName = baseModelName.value_or(model->value(QStringLiteral("name")).toString());
    record.baseModelDescription = baseModelDescription;
    record.isEnabled = *isEnabled;
    record.createdAt = now;
    record.updatedAt = now;
    mine.enables.append(record);
    return jsonResponse(record.toJson(), Status::Created);
}

QHttpServerResponse ModelRoutes::updateEnable(const User& user, const QString& enableId, const QHttpServerRequest& request)
{
    ModelCatalog::UserModels& mine = m_catalog.forUser(user.id);
    ModelEnableRecord* record = nullptr;
    for (ModelEnableRecord& candidate : mine.enables)
        if (candidate.enableId == enableId)
            record = &candidate;
    if (!record)
        return errorResponse(Status::NotFound, QStringLiteral("Enablement not found."));

    ModelBody body(request.body());
    const std::optional<QString> baseModelId = body.text(QStringLiteral("base_model_id"));
    const std::optional<QString> baseModelName = body.text(QStringLiteral("base_model_name"));
    const std::optional<QString> baseModelDescription = body.text(QStringLiteral("base_model_description"));
    const std::optional<bool> isEnabled = body.flag(QStringLiteral("is_enabled"));
    if (!body.ok())
        return invalidInput(body.error());
    if (baseModelId && baseModelId->trimmed() != record->baseModelId)
        return invalidInput(QStringLiteral("An enablement cannot move to another model."));

    if (baseModelName)
        record->baseModelName = *baseModelName;
    if (baseModelDescription)
        record->baseModelDescription = baseModelDescription;
    if (isEnabled)
        record->isEnabled = *isEnabled;
    record->updatedAt = QDateTime::currentDateTimeUtc();
    mine.changedAt = record->updatedAt;
    return jsonResponse(record->toJson());
}

} // namespace velmor::devservice
