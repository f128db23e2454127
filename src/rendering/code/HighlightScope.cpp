#include "rendering/code/HighlightScope.h"

#include <array>

namespace velmor {

namespace {

struct ScopeNames {
    const char* parent; // highlight.js scope name of the enclosing span, or nullptr
    const char* self;   // highlight.js scope name ("title.function_")
};

constexpr std::array<ScopeNames, kHighlightScopeCount> kNames = {{
    {nullptr, nullptr},
    {nullptr, "keyword"},
    {nullptr, "built_in"},
    {nullptr, "type"},
    {nullptr, "literal"},
    {nullptr, "number"},
    {nullptr, "string"},
    {nullptr, "regexp"},
    {nullptr, "symbol"},
    {nullptr, "variable"},
    {nullptr, "variable.language_"},
    {nullptr, "template-variable"},
    {nullptr, "comment"},
    {nullptr, "doctag"},
    {nullptr, "meta"},
    {"meta", "keyword"},
    {"meta", "string"},
    {nullptr, "title"},
    {nullptr, "title.function_"},
    {nullptr, "title.class_"},
    {nullptr, "params"},
    {nullptr, "attr"},
    {nullptr, "attribute"},
    {nullptr, "subst"},
    {"string", "subst"},
    {"string", "variable"},
    {nullptr, "tag"},
    {"tag", "name"},
    {"tag", "attr"},
    {"tag", "string"},
    {nullptr, "name"},
    {nullptr, "selector-tag"},
    {nullptr, "selector-id"},
    {nullptr, "selector-class"},
    {nullptr, "selector-attr"},
    {nullptr, "selector-pseudo"},
    {nullptr, "section"},
    {nullptr, "bullet"},
    {nullptr, "quote"},
    {nullptr, "code"},
    {nullptr, "emphasis"},
    {nullptr, "strong"},
    {nullptr, "link"},
    {nullptr, "addition"},
    {nullptr, "deletion"},
    {nullptr, "formula"},
}};

// "title.function_" → {"hljs-title", "function_"}: the first part is prefixed, the rest are
// modifiers, as highlight.js emits them.
QStringList classesOf(const char* scope)
{
    if (!scope)
        return {};
    QStringList parts = QString::fromLatin1(scope).split(u'.');
    parts.first().prepend(QLatin1String("hljs-"));
    return parts;
}

} // namespace

QString highlightScopeName(HighlightScope scope)
{
    const ScopeNames& names = kNames[static_cast<int>(scope) % kHighlightScopeCount];
    if (!names.self)
        return {};
    QString self = classesOf(names.self).join(u'.');
    if (!names.parent)
        return self;
    return classesOf(names.parent).join(u'.') + u' ' + self;
}

QStringList highlightScopeClasses(HighlightScope scope)
{
    return classesOf(kNames[static_cast<int>(scope) % kHighlightScopeCount].self);
}

QStringList highlightScopeParentClasses(HighlightScope scope)
{
    return classesOf(kNames[static_cast<int>(scope) % kHighlightScopeCount].parent);
}

} // namespace velmor
