#pragma once

#include <QString>

#include <cstddef>

namespace velmor {

// The text of one SQL statement, taken only from a string literal (the constructor runs at
// compile time). Values therefore cannot be formatted into a statement: they go in through
// `SqlStatement::bind`. One statement per text; SQLite's driver runs only the first.
class SqlText {
public:
    template <std::size_t N>
    consteval SqlText(const char (&text)[N]) // NOLINT(google-explicit-constructor)
        : m_text(text)
        , m_size(static_cast<qsizetype>(N - 1))
    {
    }

    QString toString() const { return QString::fromUtf8(m_text, m_size); }

private:
    const char* m_text;
    qsizetype m_size;
};

} // namespace velmor
