#pragma once

#include <QString>

#include <cstdio>

namespace velmor {

// One line of the chat's plain standard-output log. Never pass a token or other secret.
inline void printChatConsoleLine(const QString& line)
{
    std::fputs(line.toUtf8().constData(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace velmor
