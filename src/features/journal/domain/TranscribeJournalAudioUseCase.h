#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <memory>

namespace velmor {

class JournalAPI;

// Speech to text for the journal and for the chat's dictation.
class TranscribeJournalAudioUseCase {
public:
    explicit TranscribeJournalAudioUseCase(std::shared_ptr<JournalAPI> api);
    virtual ~TranscribeJournalAudioUseCase() = default;

    // Empty audio fails with JournalUseCaseError emptyAudioData before any request; otherwise the
    // audio, MIME type and file name go to the service unchanged (an empty file name too), and
    // the text comes back unchanged.
    virtual QCoro::Task<QString> execute(QByteArray audio, QString mimeType, QString fileName) const;

private:
    std::shared_ptr<JournalAPI> m_api;
};

} // namespace velmor
