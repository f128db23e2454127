#include "ModelCatalog.h"

#include "TokenIssuer.h"

#include <QTimeZone>

namespace velmor::devservice {

namespace {

QJsonArray strings(std::initializer_list<const char*> values)
{
    QJsonArray array;
    for (const char* value : values)
        array.append(QString::fromUtf8(value));
    return array;
}

struct CatalogEntry {
    const char* id;
    const char* name;
    const char* provider;
    const char* description;
    QJsonObject usagePolicy;
    QJsonArray features;
    std::optional<QJsonArray> reasoningEffort;
    std::optional<QJsonArray> verbosity;
    int sortOrder;
    bool isActive;
    const char* type;
    QJsonObject tips;
};

QJsonObject policy(const char* type, QJsonObject details = {})
{
    QJsonObject object {{QStringLiteral("type"), QString::fromUtf8(type)}};
    if (!details.isEmpty())
        object.insert(QStringLiteral("details"), details);
    return object;
}

QJsonObject itemJson(const CatalogEntry& entry, const QString& updatedAt)
{
    QJsonObject item {
        {QStringLiteral("model_id"), QString::fromUtf8(entry.id)},
        {QStringLiteral("name"), QString::fromUtf8(entry.name)},
        {QStringLiteral("provider"), QString::fromUtf8(entry.provider)},
        {QStringLiteral("usage_policy"), entry.usagePolicy},
        {QStringLiteral("supportedFeatures"), entry.features},
        {QStringLiteral("description"), QString::fromUtf8(entry.description)},
        {QStringLiteral("sortOrder"), entry.sortOrder},
        {QStringLiteral("is_active"), entry.isActive},
        {QStringLiteral("type"), QString::fromUtf8(entry.type)},
        {QStringLiteral("global_version"), QStringLiteral("2025.06.1")},
        {QStringLiteral("regionAvailable"), strings({"global"})},
        {QStringLiteral("updated_at"), updatedAt},
    };
    if (entry.reasoningEffort)
        item.insert(QStringLiteral("reasoningEffort"), *entry.reasoningEffort);
    if (entry.verbosity)
        item.insert(QStringLiteral("verbosity"), *entry.verbosity);
    if (!entry.tips.isEmpty())
        item.insert(QStringLiteral("tips"), entry.tips);
    return item;
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

// The catalogue IDs the seeded records refer to.
const QString gpt5Id = QStringLiteral("6829a1f04be3c1a9d2e71b10");
const QString deepseekChatId = QStringLiteral("67a0c3d95e1f2b7a8c4d6e21");
const QString gpt4oId = QStringLiteral("675e834ef4ff929df850808c");

} // namespace

QJsonObject ModelConfigRecord::toJson() const
{
    QJsonObject json {
        {QStringLiteral("config_id"), configId},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("base_model_id"), baseModelId},
        {QStringLiteral("base_model_name"), baseModelName},
        {QStringLiteral("name"), name},
        {QStringLiteral("params"), params},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("created_at"), ModelCatalog::timestamp(createdAt)},
        {QStringLiteral("updated_at"), ModelCatalog::timestamp(updatedAt)},
    };
    insertOptional(json, QStringLiteral("base_model_description"), baseModelDescription);
    insertOptional(json, QStringLiteral("description"), description);
    return json;
}

QJsonObject ModelEnableRecord::toJson() const
{
    QJsonObject json {
        {QStringLiteral("enable_id"), enableId},
        {QStringLiteral("user_id"), userId},
        {QStringLiteral("base_model_id"), baseModelId},
        {QStringLiteral("base_model_name"), baseModelName},
        {QStringLiteral("is_enabled"), isEnabled},
        {QStringLiteral("created_at"), ModelCatalog::timestamp(createdAt)},
        {QStringLiteral("updated_at"), ModelCatalog::timestamp(updatedAt)},
    };
    insertOptional(json, QStringLiteral("base_model_description"), baseModelDescription);
    return json;
}

ModelCatalog::ModelCatalog()
    : m_catalogVersion(QDateTime::currentDateTimeUtc())
{
    const QString updatedAt = timestamp(m_catalogVersion.addDays(-3));
    const std::initializer_list<CatalogEntry> entries {
        {"6829a1f04be3c1a9d2e71b10", "gpt-5", "openai", "GPT-5: deep reasoning with adjustable verbosity",
         policy("limited", {{QStringLiteral("daily_messages"), 50},
                            {QStringLiteral("window"), QJsonObject {{QStringLiteral("period"), QStringLiteral("day")},
                                                                    {QStringLiteral("timezone"), QStringLiteral("UTC")}}}}),
         strings({"vision", "tools", "file_search"}), strings({"minimal", "low", "medium", "high"}),
         strings({"low", "medium", "high"}), 0, true, "chat",
         {{QStringLiteral("en"), QStringLiteral("Best for hard problems; raise the effort for proofs and code.")},
          {QStringLiteral("zh_CN"), QStringLiteral("适合复杂问题；证明和代码可提高推理强度。")}}},
        {"675e834ef4ff929df850808c", "gpt-4o-2024-11-20", "openai", "GPT-4o", policy("free"),
         strings({"vision", "tools"}), std::nullopt, std::nullopt, 1, true, "chat",
         {{QStringLiteral("en"), QStringLiteral("Fast and versatile for everyday questions.")}}},
        {"67b2e8a41c9d0f3e5a7b8c02", "o3-mini", "openai", "o3-mini: quick reasoning", policy("paid"),
         strings({"tools"}), strings({"low", "medium", "high"}), std::nullopt, 2, true, "reasoning", {}},
        {"683f0d2a9b4c1e7f6a5d3c40", "claude-sonnet-4", "anthropic", "Claude Sonnet 4", policy("paid"),
         strings({"vision", "tools", "long_context"}), strings({"low", "medium", "high"}), std::nullopt, 1, true, "chat",
         {{QStringLiteral("en"), QStringLiteral("Careful writing and long documents.")},
          {QStringLiteral("fr"), QStringLiteral("Rédaction soignée et longs documents.")}}},
        {"6801b7c3d2e4f5a6b7c8d9e1", "gemini-2.5-pro", "google", "Gemini 2.5 Pro", policy("free"),
         strings({"vision", "long_context"}), strings({"low", "high"}), std::nullopt, 1, true, "chat", {}},
        {"67d4a2b1c3e5f7091a2b3c4d", "grok-3", "xai", "Grok 3 (retired from the catalogue)", policy("paid"),
         strings({"tools"}), std::nullopt, std::nullopt, 1, false, "chat", {}},
        {"67a0c3d95e1f2b7a8c4d6e21", "deepseek-chat", "deepseek", "DeepSeek V3", policy("free"), strings({"tools"}),
         std::nullopt, std::nullopt, 1, true, "chat", {}},
        {"67a0c3d95e1f2b7a8c4d6e22", "deepseek-reasoner", "deepseek", "DeepSeek R1", policy("free"), strings({}),
         strings({"high"}), std::nullopt, 2, true, "reasoning", {}},
        {"6852f1e0d9c8b7a6f5e4d3c2", "MiniMax-M1", "minimax", "MiniMax M1 with a long context window",
         policy("Enterprise", {{QStringLiteral("seats"), 5}}), strings({"long_context"}), std::nullopt, std::nullopt, 1,
         true, "chat", {}},
        {"6860a9b8c7d6e5f4a3b2c1d0", "glm-4.5", "zai", "GLM-4.5", policy("free"), strings({"tools"}),
         strings({"low", "high"}), strings({"low", "medium", "high"}), 1, true, "chat", {}},
    };
    for (const CatalogEntry& entry : entries)
        m_models.append(itemJson(entry, updatedAt));
}

std::optional<QJsonObject> ModelCatalog::model(const QString& modelId) const
{
    for (const QJsonObject& item : m_models)
        if (item.value(QStringLiteral("model_id")).toString() == modelId)
            return item;
    return std::nullopt;
}

ModelCatalog::UserModels& ModelCatalog::forUser(const QString& userId)
{
    auto found = m_users.find(userId);
    if (found != m_users.end())
        return *found;

    const QDateTime now = QDateTime::currentDateTimeUtc();
    UserModels seeded;
    seeded.changedAt = now;

    ModelConfigRecord reviewer;
    reviewer.configId = newId();
    reviewer.userId = userId;
    reviewer.baseModelId = gpt5Id;
    reviewer.baseModelName = QStringLiteral("gpt-5");
    reviewer.baseModelDescription = QStringLiteral("GPT-5: deep reasoning with adjustable verbosity");
    reviewer.name = QStringLiteral("Careful reviewer");
    reviewer.description = QStringLiteral("Thorough code review with short answers");
    reviewer.params = QJsonObject {
        {QStringLiteral("inference_strength"), QStringLiteral("high")},
        {QStringLiteral("verbosity"), QStringLiteral("low")},
        {QStringLiteral("temperature"), 0.2},
        {QStringLiteral("system_prompt"), QStringLiteral("Review the code you are given. Be brief and concrete.")},
        {QStringLiteral("response_format"), QStringLiteral("markdown")},
    };
    reviewer.isActive = true;
    reviewer.createdAt = now.addDays(-1);
    reviewer.updatedAt = now.addDays(-1);
    seeded.configs.append(reviewer);

    const auto enable = [&](const QString& modelId, bool isEnabled) {
        const std::optional<QJsonObject> item = model(modelId);
        ModelEnableRecord record;
        record.enableId = newId();
        record.userId = userId;
        record.baseModelId = modelId;
        record.baseModelName = item ? item->value(QStringLiteral("name")).toString() : QString();
        record.isEnabled = isEnabled;
        record.createdAt = now.addDays(-2);
        record.updatedAt = now.addDays(-2);
        seeded.enables.append(record);
    };
    enable(deepseekChatId, false);
    enable(gpt4oId, true);

    return *m_users.insert(userId, seeded);
}

QJsonObject ModelCatalog::syncBody(const QString& userId)
{
    const UserModels& user = forUser(userId);
    QJsonArray models;
    for (const QJsonObject& item : m_models)
        models.append(item);
    QJsonArray configs;
    for (const ModelConfigRecord& config : user.configs)
        configs.append(config.toJson());
    QJsonArray enables;
    for (const ModelEnableRecord& record : user.enables)
        enables.append(record.toJson());
    return QJsonObject {
        {QStringLiteral("sync_version"), timestamp(std::max(user.changedAt, m_catalogVersion))},
        {QStringLiteral("models_complete"), true},
        {QStringLiteral("configurations_complete"), true},
        {QStringLiteral("enablements_complete"), true},
        {QStringLiteral("models"), models},
        {QStringLiteral("configurations"), configs},
        {QStringLiteral("enablements"), enables},
    };
}

QString ModelCatalog::timestamp(const QDateTime& dateTime)
{
    return dateTime.toTimeZone(QTimeZone::utc()).toString(Qt::ISODateWithMs);
}

QString ModelCatalog::newId()
{
    return randomHex(12);
}

} // namespace velmor::devservice
