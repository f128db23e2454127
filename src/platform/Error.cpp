#include "platform/Error.h"

namespace velmor {

const char* Error::what() const noexcept
{
    m_what = localizedDescription().toStdString();
    return m_what.c_str();
}

QString CancelledError::localizedDescription() const
{
    return QStringLiteral("The operation was cancelled.");
}

QString localizedDescription(const std::exception& error)
{
    if (auto* own = dynamic_cast<const Error*>(&error))
        return own->localizedDescription();
    return QString::fromUtf8(error.what());
}

QString localizedDescription(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return localizedDescription(e);
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
}

} // namespace velmor
