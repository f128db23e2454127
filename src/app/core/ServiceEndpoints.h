#pragma once

#include <QProcessEnvironment>
#include <QUrl>

namespace velmor {

// The service's two addresses as this run of the program uses them: the build's configured
// endpoints, or, for running against a local development service, the ones given in the
// environment variables VELMOR_API_BASE_URL and VELMOR_WS_BASE_URL. An override that is not an
// absolute URL of the right schemes with a host is ignored with a warning (its text is not
// printed: it could carry credentials).
struct ServiceEndpoints {
    QUrl apiBaseURL;       // http or https
    QUrl webSocketBaseURL; // ws or wss

    static ServiceEndpoints configured();
    static ServiceEndpoints fromEnvironment(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};

} // namespace velmor
