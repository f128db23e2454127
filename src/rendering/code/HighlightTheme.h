#pragma once

#include "rendering/code/HighlightScope.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace velmor {

// What a stylesheet says about one scope; unset fields inherit.
struct HighlightStyle {
    std::optional<QColor> color;
    std::optional<QColor> background;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<bool> underline;

    friend bool operator==(const HighlightStyle&, const HighlightStyle&) = default;
};

// A colour theme read from a highlight.js stylesheet. Styles resolve as the stylesheet would in a
// browser for highlight.js's markup: rules match by class selectors (descendant selectors
// included), more specific and later rules win, and a nested scope inherits from its parent and
// the parent from the code element (`.hljs` and the language's class).
class HighlightTheme {
public:
    // The compiled-in themes by name ("xcode", "atom-one-dark"); nullptr for any other name.
    static const HighlightTheme* named(QStringView name);
    static QStringList names();

    QString name() const { return m_name; }
    // The code element's colours: text and block background.
    QColor foreground() const { return m_foreground; }
    QColor background() const { return m_background; }

    // The resolved style of a token in `language` (a highlight.js language name, or empty).
    // The colour is always set (the text colour when nothing else applies); the background only
    // when a rule gives the token one.
    HighlightStyle style(HighlightScope scope, QStringView language = {}) const;

private:
    struct Rule {
        std::vector<QStringList> compounds; // outermost first; each the classes one element must have
        int specificity = 0;
        int order = 0;
        HighlightStyle style;
    };

    HighlightTheme() = default;
    static HighlightTheme fromSheet(const struct ThemeCssSheet& sheet);

    // The rules that match an element with `classes` inside `ancestors` (outermost first), in
    // cascade order.
    std::vector<const Rule*> matching(const QStringList& classes, const std::vector<QStringList>& ancestors) const;

    QString m_name;
    QColor m_foreground;
    QColor m_background;
    std::vector<Rule> m_rules;
};

} // namespace velmor
