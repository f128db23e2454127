// JSON from the service is outside input: reading must fail cleanly or give a value that writes
// and reads back to an equal value with an equal hash.
#include "backend/AnyCodable.h"
#include "backend/JSONDecoding.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    velmor::AnyCodable value;
    try {
        value = velmor::AnyCodable::fromJsonText(bytes);
    } catch (const velmor::DecodingError&) {
        return 0;
    }

    const velmor::AnyCodable reread = velmor::AnyCodable::fromJsonText(value.toJsonText());
    if (!(reread == value) || qHash(reread, 42) != qHash(value, 42))
        std::abort();
    if (!(velmor::AnyCodable::fromJson(value.toJson()) == value))
        std::abort();

    // The strict readers on the same input: they may refuse it, but only with a DecodingError.
    if (value.isObject()) {
        try {
            const velmor::JsonDecoder d(value.toJson().toObject());
            (void)d.optionalString("id");
            (void)d.optionalInt<int>("n");
            (void)d.decodeIfPresent<QList<std::optional<double>>>("list");
            (void)d.optionalNested("o", [](const velmor::JsonDecoder& o) { return o.requiredBool("b"); });
        } catch (const velmor::DecodingError& e) {
            (void)e.localizedDescription();
        }
    }
    return 0;
}
