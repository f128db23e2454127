#pragma once

#include "features/learning/domain/QuizCardModel.h"

namespace velmor {

// The preview of the quiz set offered after this one.
struct CandidatePreview {
    std::optional<QString> candidateId;
    QString previewStem;

    static CandidatePreview fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const CandidatePreview&) const = default;
};

// A deck of quiz cards in play order.
struct QuizDeckInput {
    QList<QuizCardModel> cards;
    std::optional<CandidatePreview> nextPreview;

    // Strict; throws DecodingError.
    static QuizDeckInput fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const QuizDeckInput&) const = default;
};

size_t qHash(const QuizDeckInput& deck, size_t seed = 0);

} // namespace velmor
