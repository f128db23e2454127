// Error bodies come from the service (or from whatever answers in its place): arbitrary bytes
// through the error-body readers and the status mapping must never crash or throw.
#include "backend/APIAsyncClient.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<QByteArray> body = bytes;

    const auto message = velmor::APIAsyncClient::extractServerErrorMessage(body);
    const auto signal = velmor::APIAsyncClient::parseReloginSignal(body);
    if (signal && (signal->code.isEmpty() && signal->message.isEmpty()))
        __builtin_trap(); // a signal always carries a code and a message (defaults included)

    // The first two bytes pick a status, so every branch of the mapping is reached.
    const int status = size >= 2 ? 100 + (data[0] << 8 | data[1]) % 500 : 500;
    const velmor::AuthError error = velmor::APIAsyncClient::mapHTTPStatus(status, body);
    (void)error.errorDescription();
    (void)message;
    return 0;
}
