#include "rendering/markdown/DynamicDataset.h"

namespace velmor {

QString JSONValue::debugText() const
{
    switch (m_value.index()) {
    case 0: return QString::number(std::get<0>(m_value), 'g', 17);
    case 1: return QString::number(std::get<1>(m_value));
    case 2: return QLatin1Char('"') + std::get<2>(m_value) + QLatin1Char('"');
    case 3: return std::get<3>(m_value) ? QStringLiteral("true") : QStringLiteral("false");
    default: return QStringLiteral("null");
    }
}

} // namespace velmor
