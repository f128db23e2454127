#include "features/journal/domain/TranscribeJournalAudioUseCase.h"

#include "features/journal/data/JournalAPI.h"
#include "features/journal/domain/JournalUseCaseError.h"

namespace velmor {

TranscribeJournalAudioUseCase::TranscribeJournalAudioUseCase(std::shared_ptr<JournalAPI> api) : m_api(std::move(api)) {}

QCoro::Task<QString> TranscribeJournalAudioUseCase::execute(QByteArray audio, QString mimeType, QString fileName) const
{
    if (audio.isEmpty())
        throw JournalUseCaseError(JournalUseCaseError::Kind::emptyAudioData);
    std::shared_ptr<JournalAPI> api = m_api;
    co_return co_await api->transcribe(std::move(audio), std::move(mimeType), std::move(fileName));
}

} // namespace velmor
