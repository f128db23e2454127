#include "features/journal/domain/JournalUseCaseError.h"

namespace velmor {

QString JournalUseCaseError::localizedDescription() const
{
    switch (m_kind) {
    case Kind::emptyEntryID:
        return QStringLiteral("Journal entry ID cannot be empty.");
    case Kind::emptyContent:
        return QStringLiteral("Journal content cannot be empty.");
    case Kind::emptyAttachmentID:
        return QStringLiteral("Journal attachment ID cannot be empty.");
    case Kind::emptyAttachmentData:
        return QStringLiteral("Journal attachment data cannot be empty.");
    case Kind::emptyAudioData:
        return QStringLiteral("Audio data cannot be empty.");
    case Kind::emptyFileName:
        return QStringLiteral("File name cannot be empty.");
    }
    return {};
}

} // namespace velmor
