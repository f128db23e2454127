#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace velmor {

// What a highlighted token is, named as highlight.js names its scopes so that highlight.js
// stylesheets (see HighlightTheme) colour it. A nested scope (a string inside a preprocessor
// line, a name inside a tag) has a parent, as highlight.js nests its spans.
enum class HighlightScope : std::uint8_t {
    None, // consumed by a rule but left in the text colour
    Keyword,
    BuiltIn,
    Type,
    Literal,
    Number,
    String,
    Regexp,
    Symbol,
    Variable,
    VariableLanguage,
    TemplateVariable,
    Comment,
    Doctag,
    Meta,
    MetaKeyword,
    MetaString,
    Title,
    TitleFunction,
    TitleClass,
    Params,
    Attr,
    Attribute,
    Subst,
    StringSubst,
    StringVariable,
    Tag,
    TagName,
    TagAttr,
    TagString,
    Name,
    SelectorTag,
    SelectorId,
    SelectorClass,
    SelectorAttr,
    SelectorPseudo,
    Section,
    Bullet,
    Quote,
    Code,
    Emphasis,
    Strong,
    Link,
    Addition,
    Deletion,
    Formula,
    Count
};

constexpr int kHighlightScopeCount = static_cast<int>(HighlightScope::Count);

// The scope as highlight.js writes its classes: "hljs-keyword", "hljs-title.function_", and for a
// nested scope the parent first: "hljs-meta hljs-string". Empty for None.
QString highlightScopeName(HighlightScope scope);

// The scope's own CSS classes ("hljs-title", "function_") and those of its parent scope (empty
// when it has none), as a stylesheet selector sees them.
QStringList highlightScopeClasses(HighlightScope scope);
QStringList highlightScopeParentClasses(HighlightScope scope);

} // namespace velmor
