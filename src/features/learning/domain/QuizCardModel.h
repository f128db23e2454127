#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmor {

// Whether one choice or several may be selected.
enum class InteractionMode { single, multiple };
// Where a card's image stands.
enum class ImagePosition { above_stem, below_stem, background };
// When a card's feedback is revealed.
enum class RevealMode { on_submit, manual };

QString toString(InteractionMode mode);
QString toString(ImagePosition position);
QString toString(RevealMode mode);
// Exact, case-sensitive match of the raw value.
std::optional<InteractionMode> interactionModeFromString(const QString& raw);
std::optional<ImagePosition> imagePositionFromString(const QString& raw);
std::optional<RevealMode> revealModeFromString(const QString& raw);

// Every record below decodes strictly (required keys present and typed, optional ones missing,
// null or typed, unknown keys ignored, nothing defaulted or trimmed) and throws DecodingError;
// encoding leaves absent optionals out.

struct QuizImage {
    QUrl url;
    std::optional<QString> alt;
    std::optional<QString> caption;
    std::optional<ImagePosition> position;

    static QuizImage fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const QuizImage&) const = default;
};

struct QuizChoice {
    QString id;
    QString text;
    std::optional<QUrl> imageURL; // not part of the JSON form

    static QuizChoice fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const QuizChoice&) const = default;
};

struct InteractionSpec {
    InteractionMode mode = InteractionMode::single;
    std::optional<bool> shuffle;
    std::optional<qint64> attempts;

    static InteractionSpec fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const InteractionSpec&) const = default;
};

struct ScoringSpec {
    std::optional<qint64> correct;
    std::optional<qint64> wrong;

    static ScoringSpec fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const ScoringSpec&) const = default;
};

struct GradingSpec {
    QStringList correct; // ids of the correct choices
    std::optional<ScoringSpec> scoring;
    std::optional<bool> partial;

    static GradingSpec fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const GradingSpec&) const = default;
};

struct FeedbackSpec {
    std::optional<QString> hint;
    std::optional<QString> explanation;
    std::optional<RevealMode> revealMode;

    static FeedbackSpec fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const FeedbackSpec&) const = default;
};

struct A11ySpec {
    std::optional<QString> ariaLabelStem;

    static A11ySpec fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const A11ySpec&) const = default;
};

// One quiz question.
struct QuizCardModel {
    QString id;
    std::optional<QString> version;
    std::optional<QString> type;
    std::optional<QString> locale;
    QString stem;
    std::optional<QuizImage> image;
    QList<QuizChoice> choices;
    InteractionSpec interaction;
    GradingSpec grading;
    std::optional<FeedbackSpec> feedback;
    std::optional<A11ySpec> a11y;

    static QuizCardModel fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const QuizCardModel&) const = default;
};

size_t qHash(const QuizCardModel& card, size_t seed = 0);

} // namespace velmor
