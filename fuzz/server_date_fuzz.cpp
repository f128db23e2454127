// Server timestamps are outside input: any text must give a valid UTC date or none, never crash.
#include "backend/ServerDate.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const auto withZoneOnly = velmor::parseServerDate(text, false);
    const auto assumingUTC = velmor::parseServerDate(text, true);
    // Text that carries its own zone reads alike whatever the caller assumes.
    if (withZoneOnly && withZoneOnly != assumingUTC)
        std::abort();

    for (const auto& date : {withZoneOnly, assumingUTC}) {
        if (!date)
            continue;
        if (!date->isValid() || date->timeSpec() != Qt::UTC)
            std::abort();
        const QString written = velmor::formatServerDate(*date);
        if (!written.isEmpty() && velmor::parseServerDate(written, false) != date)
            std::abort();
    }

    // The strict form is a subset of what the server-date reader accepts.
    if (const auto strict = velmor::parseISO8601(text); strict && strict != withZoneOnly)
        std::abort();
    return 0;
}
