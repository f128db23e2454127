#pragma once

#include "features/threads/domain/CreateConversationThreadInput.h"
#include "features/threads/domain/ThreadModuleDomainError.h"
#include "features/threads/domain/UploadConversationThreadMessageInput.h"

#include <QString>

#include <utility>

namespace velmor {

// The checks every thread-module use case runs on what its caller hands in, before the
// repository is asked. Each throws the module's domain error for bad input and otherwise
// returns the cleaned value, which is what goes on. "Trimmed" means white space and line
// breaks removed from both ends.
struct ThreadModuleInputChecks {
    // The largest page any list asks for; bigger sizes are lowered to it.
    static constexpr int maximumPageSize = 100;

    // The trimmed text, or `missing` thrown when nothing is left.
    static QString requiredIdentifier(const QString& text, ThreadModuleDomainError::Kind missing);
    static QString userID(const QString& text);   // missingUserID
    static QString threadID(const QString& text); // missingThreadID
    // The trimmed thread ID (checked first) and the trimmed text, or `missing` for a blank text.
    static std::pair<QString, QString> threadIDAndText(const QString& threadID, const QString& text,
                                                       ThreadModuleDomainError::Kind missing);
    static std::pair<QString, QString> threadIDAndName(const QString& threadID, const QString& name);
    // ThreadSupplementalDomainError::missingMessageID for a blank one.
    static QString messageID(const QString& text);
    // Below 1 throws invalidPageSize; above 100 becomes 100.
    static int pageSize(int size);

    // The provider is required (invalidProvider), and so is a project ID for a project thread
    // (missingProjectID); the provider is judged first. The provider, model and project ID go
    // on trimmed, blank optional texts are dropped, and a name that is not blank is kept as
    // given.
    static CreateConversationThreadInput createInput(const CreateConversationThreadInput& input);
    // At least one file (missingUploadFiles); a given thread ID checked and trimmed; a project
    // ID for a new project thread; each file with a name, a MIME type of the form "a/b" (and
    // "image/…" when `imagesOnly`) and some bytes, else invalidUploadFile with its position.
    // Names go on trimmed, MIME types trimmed and lower-cased; blank texts are dropped.
    static UploadConversationThreadMessageInput uploadInput(const UploadConversationThreadMessageInput& input,
                                                            bool imagesOnly);
};

} // namespace velmor
