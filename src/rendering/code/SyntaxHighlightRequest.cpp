#include "rendering/code/SyntaxHighlightRequest.h"

#include <QHashFunctions>

namespace velmor {

size_t qHash(const SyntaxHighlightRequest& request, size_t seed) noexcept
{
    // A presence marker before the language, so that no language and an empty one hash apart;
    // +0 and -0 are equal sizes and must hash alike.
    return qHashMulti(seed, request.code, request.language.has_value(), request.language.value_or(QString()),
                      request.theme, request.fontSize == 0 ? 0.0 : request.fontSize);
}

} // namespace velmor
