// Catalogue models as values: provider names, option matching, tips, usage policies, the
// built-in fallback, and the generation tools.
#include "ModelTestSupport.h"

#include "backend/JSONDecoding.h"
#include "features/models/domain/GenerationTool.h"
#include "features/models/domain/Model.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace velmor;
using namespace velmor::modeltest;

namespace {

Model modelWith(std::optional<QStringList> efforts, std::optional<QStringList> verbosity = std::nullopt)
{
    Model model;
    model.modelID = QStringLiteral("m1");
    model.name = QStringLiteral("m1");
    model.provider = QStringLiteral("openai");
    model.reasoningEffort = std::move(efforts);
    model.verbosity = std::move(verbosity);
    return model;
}

TEST(ModelCatalogTypesTest, ProviderDisplayNamesFollowTheTableAndKeepUnknownProvidersAsStored)
{
    const struct {
        const char* provider;
        const char* shown;
    } cases[] = {
        {" OpenAI\n", "OpenAI"}, {"ZAI", "zAI"},         {"Km", "KM"},           {"xai", "xAI"},
        {"DEEPSEEK", "DeepSeek"}, {"minimax", "MiniMax"}, {"\tgoogle ", "Google"}, {"ty", "TY"},
        {"anthropic", "Anthropic"}, {"  Mistral ", "  Mistral "}, {"", ""},
    };
    for (const auto& c : cases) {
        Model model;
        model.provider = QString::fromUtf8(c.provider);
        EXPECT_EQ(model.providerDisplayName(), QString::fromUtf8(c.shown)) << c.provider;
    }
}

TEST(ModelCatalogTypesTest, AnOptionMatchesTrimmedAndCaseBlindButComesBackAsGiven)
{
    const Model model = modelWith(QStringList {QStringLiteral("low"), QStringLiteral("medium"), QStringLiteral(" high ")},
                                  QStringList {QStringLiteral("Low")});
    const struct {
        std::optional<QString> given;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral(" High\n"), QStringLiteral("High")},
        {QStringLiteral("HIGH"), QStringLiteral("HIGH")},
        {QStringLiteral("medium"), QStringLiteral("medium")},
        {QStringLiteral(""), std::nullopt},
        {QStringLiteral("   "), std::nullopt},
        {QStringLiteral("extreme"), std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model.matchingReasoningEffort(c.given), c.expected) << c.given.value_or(QStringLiteral("<none>")).toStdString();

    EXPECT_EQ(model.matchingVerbosity(QStringLiteral(" LOW ")), QStringLiteral("LOW"));
    EXPECT_EQ(model.matchingVerbosity(QStringLiteral("high")), std::nullopt);
    // A model without the option accepts nothing, not even values other models take.
    EXPECT_EQ(modelWith(std::nullopt).matchingReasoningEffort(QStringLiteral("low")), std::nullopt);
    EXPECT_EQ(modelWith(QStringList {}).matchingReasoningEffort(QStringLiteral("low")), std::nullopt);
}

TEST(ModelCatalogTypesTest, TipsFallFromLocaleToLanguageToEnglishToAnyEntry)
{
    Model model;
    EXPECT_EQ(model.localizedTips(QLocale(QStringLiteral("fr_FR"))), std::nullopt);
    model.tips = QMap<QString, QString> {};
    EXPECT_EQ(model.localizedTips(QLocale(QStringLiteral("fr_FR"))), std::nullopt);

    model.tips = QMap<QString, QString> {{QStringLiteral("fr"), QStringLiteral("bonjour")},
                                         {QStringLiteral("en"), QStringLiteral("hello")},
                                         {QStringLiteral("zh_CN"), QStringLiteral("你好")}};
    EXPECT_EQ(model.localizedTips(QLocale(QStringLiteral("fr_FR"))), QStringLiteral("bonjour"));
    EXPECT_EQ(model.localizedTips(QLocale(QStringLiteral("zh_CN"))), QStringLiteral("你好"));
    EXPECT_EQ(model.localizedTips(QLocale(QStringLiteral("de_DE"))), QStringLiteral("hello"));

    model.tips = QMap<QString, QString> {{QStringLiteral("de"), QStringLiteral("hallo")}};
    EXPECT_EQ(model.localizedTips(QLocale(QStringLiteral("ja_JP"))), QStringLiteral("hallo"));
}

TEST(ModelCatalogTypesTest, UsagePolicyTypesReadAnyTextAndWriteTheKnownKindsInLowerCase)
{
    const struct {
        const char* body;
        UsagePolicyType::Kind kind;
        const char* written;
        bool hasDetails;
    } cases[] = {
        {R"({"type": "Paid"})", UsagePolicyType::Kind::paid, "paid", false},
        {R"({"type": "FREE", "details": null})", UsagePolicyType::Kind::free, "free", false},
        {R"({"type": "limited", "details": {"daily": 50, "window": {"period": "day"}, "soft": 1.5}})",
         UsagePolicyType::Kind::limited, "limited", true},
        {R"({"type": "Enterprise"})", UsagePolicyType::Kind::custom, "Enterprise", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        const QJsonObject source = jsonObject(c.body);
        const UsagePolicy policy = UsagePolicy::fromJson(source);
        EXPECT_EQ(policy.type.kind(), c.kind);
        const QJsonObject written = policy.toJson();
        EXPECT_EQ(written.value(QStringLiteral("type")).toString(), QString::fromUtf8(c.written));
        EXPECT_EQ(written.contains(QStringLiteral("details")), c.hasDetails);
        if (c.hasDetails)
            EXPECT_EQ(written.value(QStringLiteral("details")), source.value(QStringLiteral("details")));
    }
    EXPECT_EQ(UsagePolicyType::fromString(QStringLiteral("Gold")), UsagePolicyType::custom(QStringLiteral("Gold")));
    EXPECT_NE(UsagePolicyType::fromString(QStringLiteral("Gold")), UsagePolicyType::custom(QStringLiteral("gold")));

    for (const char* broken : {R"({})", R"({"type": 3})", R"({"type": null})"})
        EXPECT_THROW(UsagePolicy::fromJson(jsonObject(broken)), DecodingError) << broken;
}

TEST(ModelCatalogTypesTest, TheBuiltInFallbackCarriesOnlyItsIdentity)
{
    const Model& fallback = Model::builtInFallback();
    EXPECT_EQ(fallback.modelID, QStringLiteral("675e834ef4ff929df850808c"));
    EXPECT_EQ(fallback.name, QStringLiteral("gpt-4o-2024-11-20"));
    EXPECT_EQ(fallback.provider, QStringLiteral("OpenAI"));
    EXPECT_EQ(fallback.description, QStringLiteral("GPT-4o"));
    EXPECT_TRUE(fallback.supportedFeatures.isEmpty());
    EXPECT_FALSE(fallback.usagePolicy || fallback.reasoningEffort || fallback.verbosity || fallback.sortOrder
                 || fallback.isActive || fallback.isEnabled || fallback.updatedAt || fallback.tips);
    EXPECT_EQ(fallback.matchingReasoningEffort(QStringLiteral("high")), std::nullopt);
}

TEST(ModelCatalogTypesTest, GenerationToolsAreFoundOnlyByTheirExactIdentifier)
{
    const struct {
        const char* raw;
        std::optional<VideoGenerationTool> video;
    } videoCases[] = {
        {"veo_3.1", VideoGenerationTool::veo31}, {"veo_3.1_fast", VideoGenerationTool::veo31Fast},
        {"Veo_3.1", std::nullopt},               {"veo_3.1 ", std::nullopt},
        {"veo31", std::nullopt},                 {"", std::nullopt},
    };
    for (const auto& c : videoCases)
        EXPECT_EQ(videoGenerationTool::fromRawValue(QString::fromUtf8(c.raw)), c.video) << c.raw;
    EXPECT_EQ(imageGenerationTool::fromRawValue(QStringLiteral("nano_banana")), ImageGenerationTool::nanoBanana);

    QStringList rawValues;
    for (const ImageGenerationTool tool : imageGenerationTool::allCases()) {
        rawValues << imageGenerationTool::rawValue(tool);
        EXPECT_EQ(imageGenerationTool::fromRawValue(imageGenerationTool::rawValue(tool)), tool);
    }
    EXPECT_EQ(rawValues, (QStringList {"nano_banana_pro", "nano_banana", "gpt_image", "gpt_image_mini", "imagen4"}));
    EXPECT_EQ(imageGenerationTool::subtitle(ImageGenerationTool::imagen4), QStringLiteral("Google's latest image model"));
    EXPECT_EQ(videoGenerationTool::displayName(VideoGenerationTool::veo31Fast), QStringLiteral("Veo 3.1 Fast"));
}

TEST(ModelCatalogTypesTest, AChosenGenerationToolComparesAndHashesByCaseAndTool)
{
    const GenerationTool gpt = GenerationTool::image(ImageGenerationTool::gptImage);
    const GenerationTool mini = GenerationTool::image(ImageGenerationTool::gptImageMini);
    const GenerationTool veo = GenerationTool::video(VideoGenerationTool::veo31);
    EXPECT_EQ(gpt, GenerationTool::image(ImageGenerationTool::gptImage));
    EXPECT_NE(gpt, mini);
    EXPECT_NE(GenerationTool::none(), gpt);
    EXPECT_EQ(GenerationTool::none(), GenerationTool::none());
    EXPECT_EQ(qHash(gpt, 7), qHash(GenerationTool::image(ImageGenerationTool::gptImage), 7));
    EXPECT_EQ(QSet<size_t>({qHash(gpt), qHash(mini), qHash(veo), qHash(GenerationTool::none())}).size(), 4);

    EXPECT_EQ(GenerationTool::none().displayName(), std::nullopt);
    EXPECT_EQ(GenerationTool::none().iconName(), QStringLiteral("wand.and.rays"));
    EXPECT_EQ(veo.displayName(), QStringLiteral("Veo 3.1"));
    EXPECT_EQ(veo.iconName(), QStringLiteral("film.stack"));
}

} // namespace
