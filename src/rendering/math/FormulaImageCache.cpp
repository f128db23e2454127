#include "rendering/math/FormulaImageCache.h"

#include <algorithm>

namespace velmor {

FormulaImageCache::FormulaImageCache(int countLimit)
    : m_countLimit(std::max(countLimit, 1))
{
}

FormulaImageCache::Payload FormulaImageCache::object(const QString& key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.cend())
        return nullptr;
    m_order.splice(m_order.begin(), m_order, found.value());
    return m_order.front().payload;
}

bool FormulaImageCache::contains(const QString& key) const
{
    return m_index.contains(key);
}

void FormulaImageCache::insert(const QString& key, Payload payload)
{
    if (const auto found = m_index.constFind(key); found != m_index.cend()) {
        found.value()->payload = std::move(payload);
        m_order.splice(m_order.begin(), m_order, found.value());
        return;
    }
    m_order.push_front(Entry{key, std::move(payload)});
    m_index.insert(key, m_order.begin());
    while (int(m_order.size()) > m_countLimit) {
        m_index.remove(m_order.back().key);
        m_order.pop_back();
    }
}

void FormulaImageCache::clear()
{
    m_index.clear();
    m_order.clear();
}

QStringList FormulaImageCache::keys() const
{
    QStringList keys;
    keys.reserve(count());
    for (const Entry& entry : m_order)
        keys.append(entry.key);
    return keys;
}

} // namespace velmor
