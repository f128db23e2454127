#include "features/threads/domain/ThreadModuleInputChecks.h"

#include "features/threads/domain/ThreadSupplementalDomainError.h"

namespace velmor {

namespace {

// The trimmed text, or nothing when it is absent or blank.
std::optional<QString> trimmedOrNone(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// The text as given, or nothing when it is absent or blank.
std::optional<QString> keptUnlessBlank(const std::optional<QString>& text)
{
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

QString ThreadModuleInputChecks::requiredIdentifier(const QString& text, ThreadModuleDomainError::Kind missing)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ThreadModuleDomainError(missing);
    return trimmed;
}

QString ThreadModuleInputChecks::userID(const QString& text)
{
    return requiredIdentifier(text, ThreadModuleDomainError::Kind::missingUserID);
}

QString ThreadModuleInputChecks::threadID(const QString& text)
{
    return requiredIdentifier(text, ThreadModuleDomainError::Kind::missingThreadID);
}

std::pair<QString, QString> ThreadModuleInputChecks::threadIDAndText(const QString& threadIDText, const QString& text,
                                                                     ThreadModuleDomainError::Kind missing)
{
    QString thread = threadID(threadIDText);
    return {std::move(thread), requiredIdentifier(text, missing)};
}

std::pair<QString, QString> ThreadModuleInputChecks::threadIDAndName(const QString& threadIDText, const QString& name)
{
    return threadIDAndText(threadIDText, name, ThreadModuleDomainError::Kind::invalidThreadName);
}

QString ThreadModuleInputChecks::messageID(const QString& text)
{
    QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ThreadSupplementalDomainError::missingMessageID();
    return trimmed;
}

int ThreadModuleInputChecks::pageSize(int size)
{
    if (size < 1)
        throw ThreadModuleDomainError::invalidPageSize();
    return std::min(size, maximumPageSize);
}

CreateConversationThreadInput ThreadModuleInputChecks::createInput(const CreateConversationThreadInput& input)
{
    const QString provider = input.llmProvider.trimmed();
    const std::optional<QString> projectID = trimmedOrNone(input.projectID);
    if (provider.isEmpty())
        throw ThreadModuleDomainError::invalidProvider();
    if (input.kind == ConversationThreadKind::project && !projectID)
        throw ThreadModuleDomainError::missingProjectID();

    CreateConversationThreadInput checked = input;
    checked.llmProvider = provider;
    checked.projectID = projectID;
    checked.modelID = trimmedOrNone(input.modelID);
    checked.name = keptUnlessBlank(input.name);
    return checked;
}

UploadConversationThreadMessageInput ThreadModuleInputChecks::uploadInput(const UploadConversationThreadMessageInput& input,
                                                                          bool imagesOnly)
{
    if (input.files.isEmpty())
        throw ThreadSupplementalDomainError::missingUploadFiles();

    UploadConversationThreadMessageInput checked = input;
    if (input.threadID)
        checked.threadID = ConversationThreadID(threadID(input.threadID->rawValue));
    checked.projectID = trimmedOrNone(input.projectID);
    if (!checked.threadID && input.threadKind == ConversationThreadKind::project && !checked.projectID)
        throw ThreadModuleDomainError::missingProjectID();

    checked.files.clear();
    for (qsizetype index = 0; index < input.files.size(); ++index) {
        const ConversationThreadUploadFile& file = input.files.at(index);
        const QString name = file.fileName.trimmed();
        const QString mimeType = file.mimeType.trimmed().toLower();
        if (name.isEmpty())
            throw ThreadSupplementalDomainError::invalidUploadFile(index, ThreadSupplementalDomainError::missingFileNameReason);
        if (mimeType.isEmpty() || !mimeType.contains(u'/'))
            throw ThreadSupplementalDomainError::invalidUploadFile(index, ThreadSupplementalDomainError::invalidMIMETypeReason);
        if (file.data.isEmpty())
            throw ThreadSupplementalDomainError::invalidUploadFile(index, ThreadSupplementalDomainError::emptyFileDataReason);
        if (imagesOnly && !mimeType.startsWith(QLatin1StringView("image/")))
            throw ThreadSupplementalDomainError::invalidUploadFile(
                index, ThreadSupplementalDomainError::imageMIMETypeRequiredReason);
        checked.files.append(ConversationThreadUploadFile{name, mimeType, file.data});
    }

    checked.modelID = trimmedOrNone(input.modelID);
    checked.userMessage = keptUnlessBlank(input.userMessage);
    checked.userWrapper = keptUnlessBlank(input.userWrapper);
    return checked;
}

} // namespace velmor
