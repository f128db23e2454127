#include "features/learning/domain/QuizCardModel.h"

#include "backend/CanonicalURL.h"
#include "backend/JSONDecoding.h"

#include <QHashFunctions>
#include <QJsonDocument>

namespace velmor {

namespace {

template<class Enum>
struct EnumName {
    Enum value;
    const char* raw;
};

constexpr EnumName<InteractionMode> kInteractionModes[] = {{InteractionMode::single, "single"},
                                                           {InteractionMode::multiple, "multiple"}};
constexpr EnumName<ImagePosition> kImagePositions[] = {{ImagePosition::above_stem, "above_stem"},
                                                       {ImagePosition::below_stem, "below_stem"},
                                                       {ImagePosition::background, "background"}};
constexpr EnumName<RevealMode> kRevealModes[] = {{RevealMode::on_submit, "on_submit"}, {RevealMode::manual, "manual"}};

template<class Enum, size_t N>
QString rawValue(const EnumName<Enum> (&table)[N], Enum value)
{
    for (const auto& entry : table) {
        if (entry.value == value)
            return QString::fromLatin1(entry.raw);
    }
    return {};
}

template<class Enum, size_t N>
std::optional<Enum> fromRaw(const EnumName<Enum> (&table)[N], const QString& raw)
{
    for (const auto& entry : table) {
        if (raw == QLatin1String(entry.raw))
            return entry.value;
    }
    return std::nullopt;
}

template<class Enum>
Enum requireCase(const std::optional<Enum>& value)
{
    if (!value)
        throw DecodingError::dataCorrupted(QStringLiteral("not one of the known values"));
    return *value;
}

// An enumeration member that must hold one of the raw values when present.
template<class Enum, class FromString>
std::optional<Enum> optionalEnum(const JsonDecoder& d, const char* key, FromString fromString)
{
    const std::optional<QString> raw = d.optionalString(key);
    if (!raw)
        return std::nullopt;
    const std::optional<Enum> value = fromString(*raw);
    if (!value) {
        DecodingError e = DecodingError::dataCorrupted(QStringLiteral("not one of the known values"));
        e.prependKey(QLatin1StringView(key));
        throw e;
    }
    return value;
}

} // namespace

QString toString(InteractionMode mode) { return rawValue(kInteractionModes, mode); }
QString toString(ImagePosition position) { return rawValue(kImagePositions, position); }
QString toString(RevealMode mode) { return rawValue(kRevealModes, mode); }
std::optional<InteractionMode> interactionModeFromString(const QString& raw) { return fromRaw(kInteractionModes, raw); }
std::optional<ImagePosition> imagePositionFromString(const QString& raw) { return fromRaw(kImagePositions, raw); }
std::optional<RevealMode> revealModeFromString(const QString& raw) { return fromRaw(kRevealModes, raw); }

QuizImage QuizImage::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    QuizImage image;
    const QString url = d.requiredString("url");
    const std::optional<QUrl> parsed = canonicalURL(url);
    if (!parsed) {
        DecodingError e = DecodingError::dataCorrupted(QStringLiteral("not a URL"));
        e.prependKey("url");
        throw e;
    }
    image.url = *parsed;
    image.alt = d.optionalString("alt");
    image.caption = d.optionalString("caption");
    image.position = optionalEnum<ImagePosition>(d, "position", imagePositionFromString);
    return image;
}

QJsonObject QuizImage::toJson() const
{
    JsonWriter w;
    w.set("url", url.toString(QUrl::FullyEncoded)).set("alt", alt).set("caption", caption);
    if (position)
        w.set("position", toString(*position));
    return std::move(w).object();
}

QuizChoice QuizChoice::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    QuizChoice choice;
    choice.id = d.requiredString("id");
    choice.text = d.requiredString("text");
    return choice;
}

QJsonObject QuizChoice::toJson() const
{
    return JsonWriter().set("id", id).set("text", text).object();
}

InteractionSpec InteractionSpec::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    InteractionSpec spec;
    const QString mode = d.requiredString("mode");
    try {
        spec.mode = requireCase(interactionModeFromString(mode));
    } catch (DecodingError& e) {
        e.prependKey("mode");
        throw;
    }
    spec.shuffle = d.optionalBool("shuffle");
    spec.attempts = d.optionalInt("attempts");
    return spec;
}

QJsonObject InteractionSpec::toJson() const
{
    return JsonWriter().set("mode", toString(mode)).set("shuffle", shuffle).set("attempts", attempts).object();
}

ScoringSpec ScoringSpec::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    return {d.optionalInt("correct"), d.optionalInt("wrong")};
}

QJsonObject ScoringSpec::toJson() const
{
    return JsonWriter().set("correct", correct).set("wrong", wrong).object();
}

GradingSpec GradingSpec::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    GradingSpec spec;
    spec.correct = d.requiredArray<QString>("correct");
    spec.scoring = d.decodeIfPresent<ScoringSpec>("scoring");
    spec.partial = d.optionalBool("partial");
    return spec;
}

QJsonObject GradingSpec::toJson() const
{
    return JsonWriter().set("correct", correct).set("scoring", scoring).set("partial", partial).object();
}

FeedbackSpec FeedbackSpec::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    FeedbackSpec spec;
    spec.hint = d.optionalString("hint");
    spec.explanation = d.optionalString("explanation");
    spec.revealMode = optionalEnum<RevealMode>(d, "revealMode", revealModeFromString);
    return spec;
}

QJsonObject FeedbackSpec::toJson() const
{
    JsonWriter w;
    w.set("hint", hint).set("explanation", explanation);
    if (revealMode)
        w.set("revealMode", toString(*revealMode));
    return std::move(w).object();
}

A11ySpec A11ySpec::fromJson(const QJsonObject& json)
{
    return {JsonDecoder(json).optionalString("ariaLabelStem")};
}

QJsonObject A11ySpec::toJson() const
{
    return JsonWriter().set("ariaLabelStem", ariaLabelStem).object();
}

QuizCardModel QuizCardModel::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    QuizCardModel card;
    card.id = d.requiredString("id");
    card.version = d.optionalString("version");
    card.type = d.optionalString("type");
    card.locale = d.optionalString("locale");
    card.stem = d.requiredString("stem");
    card.image = d.decodeIfPresent<QuizImage>("image");
    card.choices = d.requiredArray<QuizChoice>("choices");
    card.interaction = d.decode<InteractionSpec>("interaction");
    card.grading = d.decode<GradingSpec>("grading");
    card.feedback = d.decodeIfPresent<FeedbackSpec>("feedback");
    card.a11y = d.decodeIfPresent<A11ySpec>("a11y");
    return card;
}

QJsonObject QuizCardModel::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("version", version)
        .set("type", type)
        .set("locale", locale)
        .set("stem", stem)
        .set("image", image)
        .set("choices", choices)
        .set("interaction", interaction)
        .set("grading", grading)
        .set("feedback", feedback)
        .set("a11y", a11y)
        .object();
}

// Equal cards have equal JSON forms (the one field outside the form, a choice's image, only
// makes more cards unequal), so hashing the form agrees with equality.
size_t qHash(const QuizCardModel& card, size_t seed)
{
    return qHash(QJsonDocument(card.toJson()).toJson(QJsonDocument::Compact), seed);
}

} // namespace velmor
