#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace velmor {

// The service's two endpoints, made once on first use from the build configuration. A configured
// text that is not an absolute URL of the expected schemes with a host stops the process.
const QUrl& apiBaseURL();       // http or https
const QUrl& webSocketBaseURL(); // ws or wss

// The endpoint URL a configured text forms, or nothing when it is not an absolute URL with a
// host and one of `schemes`.
std::optional<QUrl> parseEndpointURL(const QString& text, const QStringList& schemes);

} // namespace velmor
