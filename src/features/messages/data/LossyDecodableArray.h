#pragma once

#include <QJsonArray>
#include <QJsonValue>
#include <QList>

#include <optional>

namespace velmor {

// A list that the service fills with items of many kinds: an element that does not decode is
// dropped and every later element is still read, in order. Only a value that is not an array
// fails; callers turn that into an empty list.
template<class T>
struct LossyDecodableArray {
    QList<T> elements;

    // `decodeElement(const QJsonValue&) -> std::optional<T>`: nullopt drops the element.
    template<class Decode>
    static std::optional<LossyDecodableArray> decode(const QJsonValue& value, Decode&& decodeElement)
    {
        if (!value.isArray())
            return std::nullopt;
        const QJsonArray array = value.toArray();
        LossyDecodableArray result;
        result.elements.reserve(array.size());
        for (const QJsonValue& element : array) {
            if (std::optional<T> decoded = decodeElement(element))
                result.elements.append(std::move(*decoded));
        }
        return result;
    }
};

} // namespace velmor
