#include "rendering/code/HighlightTheme.h"

#include "rendering/code/HighlightThemeSheets.h"

#include <algorithm>

namespace velmor {

namespace {

bool containsAll(const QStringList& have, const QStringList& need)
{
    return std::all_of(need.begin(), need.end(), [&](const QString& c) { return have.contains(c); });
}

std::optional<QColor> colourOf(const char* text)
{
    if (!text)
        return std::nullopt;
    const QColor colour = QColor::fromString(QLatin1String(text));
    return colour.isValid() ? std::optional<QColor>(colour) : std::nullopt;
}

std::optional<bool> flagOf(signed char value)
{
    return value < 0 ? std::nullopt : std::optional<bool>(value != 0);
}

void apply(HighlightStyle& into, const HighlightStyle& from, bool withBackground)
{
    if (from.color)
        into.color = from.color;
    if (from.background && withBackground)
        into.background = from.background;
    if (from.bold)
        into.bold = from.bold;
    if (from.italic)
        into.italic = from.italic;
    if (from.underline)
        into.underline = from.underline;
}

} // namespace

HighlightTheme HighlightTheme::fromSheet(const ThemeCssSheet& sheet)
{
    HighlightTheme theme;
    theme.m_name = QString::fromLatin1(sheet.name);
    for (std::size_t k = 0; k < sheet.count; ++k) {
        const ThemeCssRule& row = sheet.rules[k];
        Rule rule;
        for (const QString& compound : QString::fromLatin1(row.selector).split(u' ', Qt::SkipEmptyParts)) {
            const QStringList classes = compound.split(u'.', Qt::SkipEmptyParts);
            rule.specificity += int(classes.size());
            rule.compounds.push_back(classes);
        }
        if (rule.compounds.empty())
            continue;
        rule.order = int(k);
        rule.style = {colourOf(row.color), colourOf(row.background), flagOf(row.bold), flagOf(row.italic), flagOf(row.underline)};
        theme.m_rules.push_back(std::move(rule));
    }

    HighlightStyle root;
    for (const Rule* rule : theme.matching({QStringLiteral("hljs")}, {}))
        apply(root, rule->style, true);
    theme.m_foreground = root.color.value_or(QColor(Qt::black));
    theme.m_background = root.background.value_or(QColor(Qt::white));
    return theme;
}

const HighlightTheme* HighlightTheme::named(QStringView name)
{
    static const std::vector<HighlightTheme> themes = [] {
        std::vector<HighlightTheme> list;
        for (std::size_t k = 0; k < kThemeCssSheetCount; ++k)
            list.push_back(fromSheet(kThemeCssSheets[k]));
        return list;
    }();
    for (const HighlightTheme& theme : themes)
        if (theme.m_name == name)
            return &theme;
    return nullptr;
}

QStringList HighlightTheme::names()
{
    QStringList list;
    for (std::size_t k = 0; k < kThemeCssSheetCount; ++k)
        list.append(QString::fromLatin1(kThemeCssSheets[k].name));
    return list;
}

std::vector<const HighlightTheme::Rule*> HighlightTheme::matching(const QStringList& classes,
                                                                  const std::vector<QStringList>& ancestors) const
{
    std::vector<const Rule*> matched;
    for (const Rule& rule : m_rules) {
        if (!containsAll(classes, rule.compounds.back()))
            continue;
        // Descendant combinators: each earlier compound needs an ancestor, nearest first.
        qsizetype ancestor = qsizetype(ancestors.size()) - 1;
        bool ok = true;
        for (qsizetype c = qsizetype(rule.compounds.size()) - 2; c >= 0 && ok; --c) {
            while (ancestor >= 0 && !containsAll(ancestors[size_t(ancestor)], rule.compounds[size_t(c)]))
                --ancestor;
            ok = ancestor >= 0;
            --ancestor;
        }
        if (ok)
            matched.push_back(&rule);
    }
    std::stable_sort(matched.begin(), matched.end(), [](const Rule* a, const Rule* b) {
        return a->specificity != b->specificity ? a->specificity < b->specificity : a->order < b->order;
    });
    return matched;
}

HighlightStyle HighlightTheme::style(HighlightScope scope, QStringView language) const
{
    QStringList rootClasses{QStringLiteral("hljs")};
    if (!language.isEmpty()) {
        rootClasses.append(language.toString());
        rootClasses.append(QStringLiteral("language-").append(language));
    }
    HighlightStyle result;
    result.color = m_foreground;
    std::vector<QStringList> ancestors{rootClasses};
    // The code element's own background is the block's, not each token's.
    for (const Rule* rule : matching(rootClasses, {}))
        apply(result, rule->style, false);

    const QStringList parent = highlightScopeParentClasses(scope);
    if (!parent.isEmpty()) {
        for (const Rule* rule : matching(parent, ancestors))
            apply(result, rule->style, true);
        ancestors.push_back(parent);
    }
    const QStringList self = highlightScopeClasses(scope);
    if (!self.isEmpty())
        for (const Rule* rule : matching(self, ancestors))
            apply(result, rule->style, true);
    return result;
}

} // namespace velmor
