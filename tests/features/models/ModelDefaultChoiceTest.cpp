#include "features/models/presentation/ModelDefaultChoice.h"

#include <gtest/gtest.h>

namespace velmor {
namespace {

ResolvedBaseModel entry(const QString& id, const QString& provider, std::optional<qint64> sortOrder,
                        ModelBaseAvailability availability = ModelBaseAvailability::available,
                        const QString& name = {})
{
    ResolvedBaseModel resolved;
    resolved.model.modelID = id;
    resolved.model.name = name.isEmpty() ? QStringLiteral("name-") + id : name;
    resolved.model.provider = provider;
    resolved.model.sortOrder = sortOrder;
    resolved.availability = availability;
    return resolved;
}

const QString openai = QStringLiteral("openai");
constexpr auto disabled = ModelBaseAvailability::disabledByUser;
constexpr auto available = ModelBaseAvailability::available;

TEST(ModelDefaultChoice, DefaultModelRule)
{
    const struct {
        const char* what;
        QList<ResolvedBaseModel> models;
        std::optional<QString> expected;
    } cases[] = {
        {"highest of 1, absent, 0",
         {entry("zero", openai, 0), entry("none", openai, std::nullopt), entry("one", openai, 1)},
         QStringLiteral("one")},
        {"absent and 0 tie: list order", {entry("none", openai, std::nullopt), entry("zero", openai, 0)},
         QStringLiteral("none")},
        {"0 before absent: list order", {entry("zero", openai, 0), entry("none", openai, std::nullopt)},
         QStringLiteral("zero")},
        {"provider compared trimmed and case-blind", {entry("x", QStringLiteral("  OpenAI\n"), 1)},
         QStringLiteral("x")},
        {"sort order 2 or more is left out", {entry("two", openai, 2), entry("nine", openai, 9)}, std::nullopt},
        {"negative sort orders count", {entry("neg", openai, -3), entry("two", openai, 2)}, QStringLiteral("neg")},
        {"other providers never", {entry("a", QStringLiteral("anthropic"), 1)}, std::nullopt},
        {"unavailable left out", {entry("off", openai, 1, disabled), entry("on", openai, 0)}, QStringLiteral("on")},
        {"nothing available", {entry("off", openai, 1, ModelBaseAvailability::inactiveInCatalog)}, std::nullopt},
        {"empty", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Model> chosen = ModelDefaultChoice::defaultModel(c.models);
        ASSERT_EQ(chosen.has_value(), c.expected.has_value());
        if (chosen) {
            EXPECT_EQ(chosen->modelID, *c.expected);
        }
    }
}

TEST(ModelDefaultChoice, MatchingPrefersTheIDThenAnAvailableName)
{
    const QList<ResolvedBaseModel> models {
        entry("other", openai, 0, available, QStringLiteral("target")),
        entry("target", openai, 0),
        entry("off", openai, 0, disabled),
        entry("named-off", openai, 0, available, QStringLiteral("off")),
        entry("gone", openai, 0, ModelBaseAvailability::missingFromCatalog),
    };
    const struct {
        QString identifier;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("target"), QStringLiteral("target")},     // the ID wins over an earlier name
        {QStringLiteral("  target\n"), QStringLiteral("target")}, // trimmed
        {QStringLiteral("off"), QStringLiteral("named-off")},     // disabled ID: an available name
        {QStringLiteral("gone"), std::nullopt},
        {QStringLiteral("Target"), std::nullopt}, // case-sensitive
        {QStringLiteral("   "), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.identifier.toStdString());
        const std::optional<Model> found = ModelDefaultChoice::matching(models, c.identifier);
        ASSERT_EQ(found.has_value(), c.expected.has_value());
        if (found) {
            EXPECT_EQ(found->modelID, *c.expected);
        }
    }
}

} // namespace
} // namespace velmor
