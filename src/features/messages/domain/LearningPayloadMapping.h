#pragma once

#include "features/learning/domain/FlashCardPayload.h"
#include "features/learning/domain/QuizDeckInput.h"
#include "features/messages/data/FlashCardResponse.h"
#include "features/messages/data/QuizCardResponse.h"

#include <optional>

namespace velmor {

// The learning records built from a chat content part's wire payloads. They live here, beside
// the wire payloads, so that the learning feature never reaches into this feature's data layer.

// Every wire card becomes a card, in order; the preview is kept only with its stem (its
// candidate is not carried over). Never fails.
QuizDeckInput quizDeckInputFromResponse(const QuizCardResponse& response);

// Missing fields are filled in: an absent id becomes a new upper-case UUID, the type is
// "quiz_card", the mode "multiple" only for that word in any letter case (else "single"), the
// reveal mode only for a known raw value in any letter case.
QuizCardModel quizCardModelFromResponse(const QuizCardResponse::Card& card);

// The cards whose front and back are not blank, trimmed, a blank hint dropped; nothing when no
// card remains.
std::optional<FlashCardPayload> flashCardPayloadFromResponse(const FlashCardResponse& response);

} // namespace velmor
