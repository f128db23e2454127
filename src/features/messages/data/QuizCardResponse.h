#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmor {

// The quiz payload of a chat content part ("quiz_card"). Strict at every depth: a required
// member that is missing, null or of the wrong kind anywhere fails the whole payload (DecodingError).
struct QuizCardResponse {
    struct Choice {
        QString text;
        QString id;
        static Choice fromJson(const QJsonObject& json);
    };
    struct Interaction {
        std::optional<qint64> attempts;
        QString mode;
        std::optional<bool> shuffle;
        static Interaction fromJson(const QJsonObject& json);
    };
    struct Grading {
        struct Scoring {
            std::optional<qint64> correct;
            std::optional<qint64> wrong;
            static Scoring fromJson(const QJsonObject& json);
        };
        QStringList correct;
        std::optional<Scoring> scoring;
        std::optional<bool> partial;
        static Grading fromJson(const QJsonObject& json);
    };
    struct Feedback {
        std::optional<QString> revealMode;
        std::optional<QString> explanation;
        std::optional<QString> hint;
        static Feedback fromJson(const QJsonObject& json);
    };
    struct A11y {
        std::optional<QString> ariaLabelStem;
        static A11y fromJson(const QJsonObject& json);
    };
    struct Card {
        std::optional<QString> id;
        std::optional<QString> locale;
        QString stem;
        QList<Choice> choices;
        Interaction interaction;
        Grading grading;
        std::optional<Feedback> feedback;
        std::optional<A11y> a11y;
        static Card fromJson(const QJsonObject& json);
    };
    struct NextPreview {
        std::optional<QString> previewStem;
        std::optional<QString> candidateId;
        static NextPreview fromJson(const QJsonObject& json);
    };

    std::optional<QString> packetID; // "packet_id"
    QList<Card> cards;
    std::optional<NextPreview> nextPreview;

    static QuizCardResponse fromJson(const QJsonObject& json);
};

} // namespace velmor
