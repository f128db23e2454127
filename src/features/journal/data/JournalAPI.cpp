#include "features/journal/data/JournalAPI.h"

#include "backend/APIAsyncClient.h"
#include "backend/DecodeAPIResponse.h"
#include "backend/JSONDecoding.h"
#include "backend/MultipartFormData.h"

namespace velmor {

JournalTranscribeResponseDTO JournalTranscribeResponseDTO::fromJson(const QJsonObject& json)
{
    const JsonDecoder d(json);
    JournalTranscribeResponseDTO dto;
    dto.text = d.requiredString("text");
    return dto;
}

JournalAPI::JournalAPI(std::shared_ptr<APIAsyncClient> client, QString basePath)
    : m_client(std::move(client)), m_basePath(std::move(basePath))
{
}

QCoro::Task<QString> JournalAPI::transcribe(QByteArray audio, QString mimeType, QString fileName) const
{
    // The client is kept alive by this frame: the API object may go while the upload runs.
    std::shared_ptr<APIAsyncClient> client = m_client;
    const QString path = m_basePath + QStringLiteral("/transcribe");
    MultipartFormData form;
    form.appendFile(QStringLiteral("audio"), fileName, mimeType, audio);
    const QByteArray body = co_await client->uploadMultipart(path, std::move(form));
    const JournalTranscribeResponseDTO response = decodeAPIResponse<JournalTranscribeResponseDTO>(body);
    co_return response.text;
}

} // namespace velmor
