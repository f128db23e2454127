#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QJsonObject>
#include <QString>

#include <memory>

namespace velmor {

class APIAsyncClient;

// The service's answer to a transcription.
struct JournalTranscribeResponseDTO {
    QString text;

    // "text" required. Throws DecodingError.
    static JournalTranscribeResponseDTO fromJson(const QJsonObject& json);
};

// The journal's REST requests under one base path ("/journal" in the application).
// So far the transcription; the entry and attachment requests come with the journal screens.
class JournalAPI {
public:
    JournalAPI(std::shared_ptr<APIAsyncClient> client, QString basePath);

    const QString& basePath() const { return m_basePath; }

    // Posts the audio as the multipart file part "audio" to basePath + "/transcribe" and gives the
    // answer's "text" unchanged. Service failures are AuthErrors; an answer without "text" is
    // reported on standard output and fails with AuthError::unknown().
    QCoro::Task<QString> transcribe(QByteArray audio, QString mimeType, QString fileName) const;

private:
    std::shared_ptr<APIAsyncClient> m_client;
    QString m_basePath;
};

} // namespace velmor
