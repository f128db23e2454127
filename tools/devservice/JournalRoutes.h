#pragma once

#include "DevService.h"
#include "RouteTable.h"

#include <QHttpServerRequest>
#include <QHttpServerResponse>

namespace velmor::devservice {

// The journal's transcription, "/journal/transcribe": recorded audio in, its text out. There is no
// speech recognition behind it: any audio that is not empty is "heard" as the same fixed sentence.
class JournalRoutes {
public:
    static constexpr qint64 maxAudioBodyBytes = 25 * 1024 * 1024; // the whole multipart body
    static const QString transcription;

    explicit JournalRoutes(DevService& service);
    void install(RouteTable& routes);

private:
    QHttpServerResponse transcribe(const QHttpServerRequest& request);

    DevService& m_service;
};

} // namespace velmor::devservice
