#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace velmor {

// A URL from outside in one canonical form: parsed leniently (characters that need it get
// encoded), then read back from its fully encoded text, so that writing it and reading it again
// gives an equal URL. Nothing for empty text or text that forms no URL.
std::optional<QUrl> canonicalURL(const QString& text);
std::optional<QUrl> canonicalURL(const std::optional<QString>& text);

} // namespace velmor
