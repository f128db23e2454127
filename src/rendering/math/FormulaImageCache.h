#pragma once

#include "rendering/math/FormulaImagePayload.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <list>
#include <memory>

namespace velmor {

// A count-limited cache of formula images. When full, the entry used least recently leaves.
// GUI thread only, like the renderer that owns it.
class FormulaImageCache {
public:
    using Payload = std::shared_ptr<const FormulaImagePayload>;

    explicit FormulaImageCache(int countLimit);

    // The stored payload, or null; a hit makes the entry the most recently used.
    Payload object(const QString& key);
    // Whether the key is stored, without touching its place in the order.
    bool contains(const QString& key) const;
    void insert(const QString& key, Payload payload);
    void clear();

    int count() const { return int(m_order.size()); }
    int countLimit() const { return m_countLimit; }
    // The stored keys, most recently used first.
    QStringList keys() const;

private:
    struct Entry {
        QString key;
        Payload payload;
    };

    int m_countLimit;
    std::list<Entry> m_order; // most recently used first
    QHash<QString, std::list<Entry>::iterator> m_index;
};

} // namespace velmor
