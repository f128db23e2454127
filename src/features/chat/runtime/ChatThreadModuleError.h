#pragma once

#include "platform/Error.h"

namespace velmor {

// A chat operation needed the thread module while no user's module is installed.
class ChatThreadModuleError : public Error {
public:
    enum class Kind { unavailable };

    explicit ChatThreadModuleError(Kind kind = Kind::unavailable) : m_kind(kind) {}
    static ChatThreadModuleError unavailable() { return ChatThreadModuleError(Kind::unavailable); }

    Kind kind() const { return m_kind; }
    // The localised "Unavailable.".
    QString localizedDescription() const override;

private:
    Kind m_kind;
};

} // namespace velmor
