#include "JournalRoutes.h"

#include "AuthGuard.h"
#include "Json.h"
#include "MultipartForm.h"

namespace velmor::devservice {

const QString JournalRoutes::transcription =
    QStringLiteral("This is the stand-in's transcription of your recording.");

JournalRoutes::JournalRoutes(DevService& service)
    : m_service(service)
{
}

void JournalRoutes::install(RouteTable& routes)
{
    routes.add(QStringLiteral("/journal/transcribe"), QHttpServerRequest::Method::Post,
               [this](const QHttpServerRequest& request) {
                   return withUser(m_service, request, [&](User&, const QString&) { return transcribe(request); });
               });
}

QHttpServerResponse JournalRoutes::transcribe(const QHttpServerRequest& request)
{
    const QByteArray body = request.body();
    if (body.size() > maxAudioBodyBytes)
        return errorResponse(Status::PayloadTooLarge,
                             QStringLiteral("The recording is larger than %1 bytes.").arg(maxAudioBodyBytes));
    QString problem;
    const std::optional<QByteArray> boundary = MultipartForm::boundary(headerValue(request, "content-type"), &problem);
    if (!boundary)
        return errorResponse(Status::BadRequest, problem);
    const std::optional<std::vector<MultipartPart>> parts = MultipartForm::parse(body, *boundary, &problem);
    if (!parts)
        return errorResponse(Status::BadRequest, problem);

    const MultipartPart* audio = nullptr;
    for (const MultipartPart& part : *parts) {
        if (part.name != QLatin1String("audio"))
            continue; // other fields are left alone, like unknown keys of a JSON body
        if (audio)
            return errorResponse(Status::UnprocessableEntity, QStringLiteral("Field \"audio\" is given twice."));
        audio = &part;
    }
    if (!audio || !audio->fileName)
        return errorResponse(Status::UnprocessableEntity, QStringLiteral("An \"audio\" file part is needed."));
    if (audio->data.isEmpty())
        return errorResponse(Status::UnprocessableEntity, QStringLiteral("Audio data cannot be empty."));
    return jsonResponse({{QStringLiteral("text"), transcription}});
}

} // namespace velmor::devservice
