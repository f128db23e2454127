#include "backend/CanonicalURL.h"

namespace velmor {

std::optional<QUrl> canonicalURL(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl lenient(text);
    if (!lenient.isValid())
        return std::nullopt;
    const QUrl canonical(lenient.toString(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!canonical.isValid())
        return std::nullopt;
    return canonical;
}

std::optional<QUrl> canonicalURL(const std::optional<QString>& text)
{
    return text ? canonicalURL(*text) : std::nullopt;
}

} // namespace velmor
