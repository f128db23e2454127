#include "rendering/markdown/DynamicDataset.h"

#include <cmath>

namespace velmor {

bool JSONValue::operator==(const JSONValue& other) const
{
    if (isDouble() && other.isDouble() && std::isnan(toDouble()) && std::isnan(other.toDouble()))
        return true;
    return m_value == other.m_value;
}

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
