#pragma once

#include "backend/AnyCodable.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// How use of a model is granted. Every string is a valid value: the three known kinds are
// recognised in any letter case, anything else is kept as sent.
class UsagePolicyType {
public:
    enum class Kind { free, paid, limited, custom };

    static UsagePolicyType free() { return UsagePolicyType(Kind::free, {}); }
    static UsagePolicyType paid() { return UsagePolicyType(Kind::paid, {}); }
    static UsagePolicyType limited() { return UsagePolicyType(Kind::limited, {}); }
    static UsagePolicyType custom(QString text) { return UsagePolicyType(Kind::custom, std::move(text)); }

    static UsagePolicyType fromString(const QString& text);
    // "free", "paid", "limited", or the custom text unchanged.
    QString toString() const;

    Kind kind() const { return m_kind; }
    // The custom text; empty for the known kinds.
    const QString& customText() const { return m_text; }

    // Reads a JSON string (typeMismatch otherwise).
    static UsagePolicyType fromJson(const QJsonValue& value);
    QJsonValue toJson() const { return toString(); }

    bool operator==(const UsagePolicyType& other) const = default;

private:
    UsagePolicyType(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}

    Kind m_kind;
    QString m_text;
};

struct UsagePolicy {
    UsagePolicyType type = UsagePolicyType::free();
    std::optional<AnyCodable::Object> details;

    // "type" required; "details" may be missing or null.
    static UsagePolicy fromJson(const QJsonObject& object);
    QJsonObject toJson() const;

    bool operator==(const UsagePolicy&) const = default;
};

// One language model of the service's catalogue, as the client keeps it.
struct Model {
    QString modelID;
    QString name;
    QString provider;
    std::optional<UsagePolicy> usagePolicy;
    QStringList supportedFeatures;
    std::optional<QStringList> reasoningEffort;
    std::optional<QStringList> verbosity;
    std::optional<QString> selectedReasoningEffort;
    std::optional<QString> selectedVerbosity;
    std::optional<QString> description;
    std::optional<qint64> sortOrder;
    std::optional<bool> isActive;
    std::optional<QString> type;
    std::optional<QStringList> regionAvailable;
    std::optional<QMap<QString, QString>> tips;
    std::optional<QString> globalVersion;
    std::optional<QDateTime> updatedAt;
    std::optional<QDateTime> createdAt;
    std::optional<bool> isEnabled;

    // The provider's name for display: the known keys (compared trimmed and lower-cased) get
    // their brand spelling; any other provider is shown exactly as stored.
    QString providerDisplayName() const;

    // The given value, trimmed, when the model's list accepts it (compared trimmed and without
    // regard to letter case); nothing when the model has no such option or does not accept it.
    std::optional<QString> matchingReasoningEffort(const std::optional<QString>& effort) const;
    std::optional<QString> matchingVerbosity(const std::optional<QString>& verbosity) const;

    // The tip for the current locale: its full identifier, then its language, then "en", then
    // the first entry in key order.
    std::optional<QString> localizedTips() const;
    std::optional<QString> localizedTips(const QLocale& locale) const;

    // The model the chat falls back to when the model module names none.
    static const Model& builtInFallback();
};

} // namespace velmor
