#pragma once

#include "platform/Error.h"

#include <QString>

namespace velmor {

// Input the journal refuses before any request.
class JournalUseCaseError : public Error {
public:
    enum class Kind { emptyEntryID, emptyContent, emptyAttachmentID, emptyAttachmentData, emptyAudioData, emptyFileName };

    explicit JournalUseCaseError(Kind kind) : m_kind(kind) {}

    Kind kind() const { return m_kind; }
    // English only, e.g. "Audio data cannot be empty."
    QString localizedDescription() const override;

    bool operator==(const JournalUseCaseError& other) const { return m_kind == other.m_kind; }

private:
    Kind m_kind;
};

} // namespace velmor
