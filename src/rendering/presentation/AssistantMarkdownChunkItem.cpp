#include "rendering/presentation/AssistantMarkdownChunkItem.h"

#include <cmath>

namespace velmor {

QString fnv1aHexDigest(const QString& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char byte : text.toUtf8()) {
        hash ^= std::uint8_t(byte);
        hash *= 0x100000001b3ULL;
    }
    return QString::number(hash, 16);
}

double normalizedLayoutWidth(double width)
{
    if (!std::isfinite(width) || !(width > 0))
        return 0;
    // std::round rounds halves away from zero; past 2^53 every double is already whole.
    return std::round(width);
}

} // namespace velmor
