#include "features/models/domain/Model.h"

#include "backend/JSONDecoding.h"

namespace velmor {

namespace {

std::optional<QString> matchOption(const std::optional<QStringList>& options, const std::optional<QString>& value)
{
    if (!options || !value)
        return std::nullopt;
    const QString wanted = value->trimmed();
    if (wanted.isEmpty())
        return std::nullopt;
    for (const QString& option : *options) {
        if (option.trimmed().compare(wanted, Qt::CaseInsensitive) == 0)
            return wanted;
    }
    return std::nullopt;
}

} // namespace

UsagePolicyType UsagePolicyType::fromString(const QString& text)
{
    const QString key = text.toLower();
    if (key == QLatin1String("free"))
        return free();
    if (key == QLatin1String("paid"))
        return paid();
    if (key == QLatin1String("limited"))
        return limited();
    return custom(text);
}

QString UsagePolicyType::toString() const
{
    switch (m_kind) {
    case Kind::free: return QStringLiteral("free");
    case Kind::paid: return QStringLiteral("paid");
    case Kind::limited: return QStringLiteral("limited");
    case Kind::custom: break;
    }
    return m_text;
}

UsagePolicyType UsagePolicyType::fromJson(const QJsonValue& value)
{
    return fromString(readJson<QString>(value));
}

UsagePolicy UsagePolicy::fromJson(const QJsonObject& object)
{
    const JsonDecoder d(object);
    UsagePolicy policy;
    policy.type = d.decode<UsagePolicyType>("type");
    if (const auto details = d.optionalObject("details"))
        policy.details = AnyCodable::objectFromJson(*details);
    return policy;
}

QJsonObject UsagePolicy::toJson() const
{
    QJsonObject object {{QStringLiteral("type"), type.toJson()}};
    if (details)
        object.insert(QStringLiteral("details"), AnyCodable::toJson(*details));
    return object;
}

QString Model::providerDisplayName() const
{
    static const QMap<QString, QString> names {
        {QStringLiteral("openai"), QStringLiteral("OpenAI")},
        {QStringLiteral("anthropic"), QStringLiteral("Anthropic")},
        {QStringLiteral("google"), QStringLiteral("Google")},
        {QStringLiteral("xai"), QStringLiteral("xAI")},
        {QStringLiteral("deepseek"), QStringLiteral("DeepSeek")},
        {QStringLiteral("minimax"), QStringLiteral("MiniMax")},
        {QStringLiteral("zai"), QStringLiteral("zAI")},
        {QStringLiteral("ty"), QStringLiteral("TY")},
        {QStringLiteral("km"), QStringLiteral("KM")},
    };
    const auto found = names.constFind(provider.trimmed().toLower());
    return found == names.constEnd() ? provider : *found;
}

std::optional<QString> Model::matchingReasoningEffort(const std::optional<QString>& effort) const
{
    return matchOption(reasoningEffort, effort);
}

std::optional<QString> Model::matchingVerbosity(const std::optional<QString>& value) const
{
    return matchOption(verbosity, value);
}

std::optional<QString> Model::localizedTips() const
{
    return localizedTips(QLocale());
}

std::optional<QString> Model::localizedTips(const QLocale& locale) const
{
    if (!tips || tips->isEmpty())
        return std::nullopt;
    const QString identifier = locale.name();
    if (const auto found = tips->constFind(identifier); found != tips->constEnd())
        return *found;
    const QString language = identifier.section(QLatin1Char('_'), 0, 0);
    if (!language.isEmpty()) {
        if (const auto found = tips->constFind(language); found != tips->constEnd())
            return *found;
    }
    if (const auto found = tips->constFind(QStringLiteral("en")); found != tips->constEnd())
        return *found;
    return tips->first();
}

const Model& Model::builtInFallback()
{
    static const Model fallback = [] {
        Model model;
        model.modelID = QStringLiteral("675e834ef4ff929df850808c");
        model.name = QStringLiteral("gpt-4o-2024-11-20");
        model.provider = QStringLiteral("OpenAI");
        model.description = QStringLiteral("GPT-4o");
        return model;
    }();
    return fallback;
}

} // namespace velmor
