#include "backend/DecodeAPIResponse.h"

#include <cstdio>

namespace velmor {

QString decodingErrorLogLine(const std::exception& error)
{
    return QStringLiteral("Decoding error: ") + localizedDescription(error);
}

void reportDecodingFailure(const std::exception& error)
{
    // One write per line, so that lines from several threads never interleave.
    const QByteArray line = decodingErrorLogLine(error).toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
    std::fflush(stdout);
    throw AuthError::unknown();
}

} // namespace velmor
