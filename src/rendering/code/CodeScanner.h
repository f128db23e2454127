#pragma once

#include "rendering/code/HighlightScope.h"
#include "rendering/code/TokenSink.h"

#include <QStringView>

#include <span>
#include <string_view>

namespace velmor {

// How the text inside a string may embed code or variables.
enum class StringInterpolation : std::uint8_t {
    None,
    DollarBrace,    // ${expr}                        JavaScript templates
    HashBrace,      // #{expr}                        Ruby
    Brace,          // {expr}, {{ is a literal brace   Python f-strings, C# $-strings
    BackslashParen, // \(expr)                        Swift
    KotlinDollar,   // $name and ${expr}               Kotlin
    Shell,          // $name, ${name}, $(command)      shells, PowerShell
    Php,            // $name and {$expr}               PHP
};

struct StringRule {
    std::string_view open{};
    std::string_view close{};
    char16_t escape = u'\\'; // 0: no escapes
    bool multiline = false;  // otherwise an unclosed string ends at the line's end
    bool doubledClose = false; // the closing delimiter written twice stands for itself ('it''s')
    StringInterpolation interpolation = StringInterpolation::None;
    HighlightScope scope = HighlightScope::String;
};

struct BlockCommentRule {
    std::string_view open{};
    std::string_view close{};
    bool nested = false;
};

enum class RawStrings : std::uint8_t { None, Cpp, Rust, Swift };
enum class Heredocs : std::uint8_t { None, Shell, Ruby };

// One language for the table-driven scanner: its word lists and which token rules apply. Word
// lists are space-separated; a word may start with '@', '#' or '-' when the language spells
// keywords that way (Objective-C's @interface, Swift's #available, PowerShell's -eq).
struct LanguageRules {
    std::string_view keywords{};
    std::string_view types{};
    std::string_view builtIns{};
    std::string_view literals{};
    std::string_view languageVariables{}; // this, self, super
    std::string_view functionDefiners{};  // the next identifier is a function's name (def, fn, func)
    std::string_view classDefiners{};     // the next identifier is a type's name (class, struct)
    std::string_view lineStartKeywords{}; // keywords only as a line's first word (Dockerfile)
    std::string_view powershellVerbs{};   // Verb-Noun words with one of these verbs are built-ins
    bool caseInsensitive = false;

    std::string_view lineComments{}; // space-separated openers
    std::span<const BlockCommentRule> blockComments{};
    std::span<const StringRule> strings{}; // tried in order: list longer openers first
    std::string_view stringPrefixes{};     // identifiers that may prefix a string (r, b, f, L, u8)
    bool formatPrefixes = false;         // a prefix holding f makes a {expr} string (Python)

    RawStrings rawStrings = RawStrings::None;
    Heredocs heredocs = Heredocs::None;

    bool preprocessor = false;       // # directives at a line's start
    bool cDeclarations = false;      // `type name(` names a function
    bool callsAsTitles = false;      // `name(` names a function (as highlight.js does for calls)
    bool annotations = false;        // @Name and @name.attr are meta
    bool rustAttributes = false;     // #[...] and #![...] are meta
    bool rustLifetimes = false;      // 'a is a symbol, 'a' a character
    bool macrosWithBang = false;     // name! is a built-in macro
    bool regexLiterals = false;      // /.../flags where an expression may start
    bool dollarInIdentifiers = false;
    bool dollarVariables = false;    // $name (and ${...}, $1, $? in shells) is a variable
    bool rubySigils = false;         // :symbol, key:, @ivar, @@cvar, $global, =begin/=end, name? name!
    bool luaLongBrackets = false;    // [[...]], [==[...]==] strings and --[[ ]] comments
    bool phpTags = false;            // <?php, <?= and ?> are meta
    bool shebang = false;            // a first line starting #! is meta
    bool hashCommentNeedsBoundary = false; // # starts a comment only at a word's start (shells)
    bool hashCommentOnlyAtLineStart = false; // # starts a comment only as a line's first character
    bool dashOperators = false;      // -eq, -match after a space are keywords when listed
    bool shellFunctionDefinitions = false; // name() at a line's start names a function
    bool goReceivers = false;        // func (r *T) Name: the receiver does not take the name
    bool stringKeysAsAttributes = false; // "key": in JSON
    bool dashInIdentifiers = false;  // apt-get, Get-ChildItem
    bool dotInIdentifiers = false;   // R's is.na
    char16_t digitSeparator = u'_';
};

// Scans `text` with `rules` into `sink`. Linear in the text's length: every rule either consumes
// what it looked at or gives up having looked at a bounded stretch (or a stretch it then skips).
void scanCode(QStringView text, const LanguageRules& rules, TokenSink& sink);

} // namespace velmor
