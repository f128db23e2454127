#include "features/learning/domain/QuizDeckInput.h"

#include "backend/JSONDecoding.h"

#include <QHashFunctions>

namespace velmor {

CandidatePreview CandidatePreview::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    CandidatePreview preview;
    preview.candidateId = d.optionalString("candidateId");
    preview.previewStem = d.requiredString("previewStem");
    return preview;
}

QJsonObject CandidatePreview::toJson() const
{
    return JsonWriter().set("candidateId", candidateId).set("previewStem", previewStem).object();
}

QuizDeckInput QuizDeckInput::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    QuizDeckInput deck;
    deck.cards = d.requiredArray<QuizCardModel>("cards");
    deck.nextPreview = d.decodeIfPresent<CandidatePreview>("nextPreview");
    return deck;
}

QJsonObject QuizDeckInput::toJson() const
{
    return JsonWriter().set("cards", cards).set("nextPreview", nextPreview).object();
}

size_t qHash(const QuizDeckInput& deck, size_t seed)
{
    seed = qHashRange(deck.cards.begin(), deck.cards.end(), seed);
    if (!deck.nextPreview)
        return ::qHash(0, seed);
    return qHashMulti(seed, 1, deck.nextPreview->previewStem, deck.nextPreview->candidateId.has_value(),
                      deck.nextPreview->candidateId.value_or(QString()));
}

} // namespace velmor
