#pragma once
// The typed table behind the chat's table and chart cards, filled from a Markdown table by
// both Markdown splitters.
#include <QString>

#include <cstdint>
#include <map>
#include <variant>
#include <vector>

namespace velmor {

/// One cell value: double, int, string, bool or null (in that order). double and int are
/// numbers.
class JSONValue {
public:
    struct Null {
        bool operator==(const Null&) const = default;
    };
    using Storage = std::variant<double, std::int64_t, QString, bool, Null>;

    JSONValue() : m_value(Null{}) {}
    static JSONValue fromDouble(double v) { return JSONValue(Storage(std::in_place_index<0>, v)); }
    static JSONValue fromInt(std::int64_t v) { return JSONValue(Storage(std::in_place_index<1>, v)); }
    static JSONValue fromString(QString v) { return JSONValue(Storage(std::in_place_index<2>, std::move(v))); }
    static JSONValue fromBool(bool v) { return JSONValue(Storage(std::in_place_index<3>, v)); }
    static JSONValue null() { return JSONValue(); }

    bool isDouble() const { return m_value.index() == 0; }
    bool isInt() const { return m_value.index() == 1; }
    bool isString() const { return m_value.index() == 2; }
    bool isBool() const { return m_value.index() == 3; }
    bool isNull() const { return m_value.index() == 4; }
    bool isNumber() const { return isDouble() || isInt(); }

    double toDouble() const { return isDouble() ? std::get<0>(m_value) : isInt() ? double(std::get<1>(m_value)) : 0.0; }
    std::int64_t toInt() const { return isInt() ? std::get<1>(m_value) : 0; }
    QString toString() const { return isString() ? std::get<2>(m_value) : QString(); }
    bool toBool() const { return isBool() && std::get<3>(m_value); }

    const Storage& storage() const { return m_value; }
    /// Value equality; a not-a-number cell equals another not-a-number cell.
    bool operator==(const JSONValue& other) const;

    /// A short readable form for tests and debugging: 10, 12.5, "Jan", true, null.
    QString debugText() const;

private:
    explicit JSONValue(Storage value) : m_value(std::move(value)) {}
    Storage m_value;
};

struct DynamicDataset {
    QString xField;                                  // name of the first column
    std::vector<std::map<QString, JSONValue>> rows;  // one map per data row, in row order
    QString rawContent;                              // the table's Markdown text
    bool rowValuesAreNumeric = true;                 // every non-x value is a number

    bool operator==(const DynamicDataset&) const = default;
};

} // namespace velmor
