#include "rendering/code/CodeScanner.h"

#include "rendering/code/ScanText.h"

#include <QString>

#include <array>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace velmor {

namespace {

using namespace scan;

struct WordInfo {
    HighlightScope scope = HighlightScope::None;
    bool definesFunction = false;
    bool definesClass = false;
};

// A small open-addressing map from words to values. The keys point into storage the owner keeps;
// lookups hash the UTF-16 units directly and compare with memcmp, which is what the scanner's
// per-identifier lookup spends its time on.
template<typename Value>
class WordMap {
public:
    const Value* find(QStringView word) const
    {
        const size_t mask = m_slots.size() - 1;
        for (size_t k = hashOf(word) & mask;; k = (k + 1) & mask) {
            const Slot& slot = m_slots[k];
            if (!slot.text)
                return nullptr;
            if (qsizetype(slot.size) == word.size() && equalUnits(slot.text, word.utf16(), word.size()))
                return &slot.value;
        }
    }

    // The value stored for `word`, inserted as `value` when absent.
    Value& insert(QStringView word, Value value)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            grow();
        const size_t mask = m_slots.size() - 1;
        for (size_t k = hashOf(word) & mask;; k = (k + 1) & mask) {
            Slot& slot = m_slots[k];
            if (!slot.text) {
                slot = {word.utf16(), std::uint32_t(word.size()), value};
                ++m_count;
                return slot.value;
            }
            if (qsizetype(slot.size) == word.size() && equalUnits(slot.text, word.utf16(), word.size()))
                return slot.value;
        }
    }

private:
    // Small, so that a language's table stays in the first-level cache.
    struct Slot {
        const char16_t* text = nullptr;
        std::uint32_t size = 0; // listed words are short
        Value value{};
    };

    // Listed words are short: a plain loop beats a call into memcmp.
    static bool equalUnits(const char16_t* a, const char16_t* b, qsizetype size)
    {
        for (qsizetype k = 0; k < size; ++k)
            if (a[k] != b[k])
                return false;
        return true;
    }

    // Listed words differ in length or in one of a few sampled characters far more often than
    // not, so the hash reads only those: a lookup costs the same for a long identifier as for a
    // short one. Words that share them only probe a little further.
    static size_t hashOf(QStringView word)
    {
        const char16_t* text = word.utf16();
        const size_t size = size_t(word.size());
        size_t h = size;
        if (size > 0) {
            h = h * 131 + text[0];
            h = h * 131 + text[size / 2];
            h = h * 131 + text[size - 1];
        }
        if (size > 3)
            h = h * 131 + text[1];
        h *= 0x9E3779B97F4A7C15ull;
        return h ^ (h >> 32);
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::max<size_t>(64, old.size() * 2), Slot{});
        m_count = 0;
        for (const Slot& slot : old)
            if (slot.text)
                insert(QStringView(slot.text, slot.size), slot.value);
    }

    std::vector<Slot> m_slots = std::vector<Slot>(64);
    size_t m_count = 0;
};

// ASCII letters, digits and the underscore: the body of most identifiers, tested per character.
constexpr std::array<bool, 128> kAsciiWordChar = [] {
    std::array<bool, 128> table{};
    for (char16_t c = 0; c < 128; ++c)
        table[c] = isAsciiLetter(c) || isDigit(c) || c == u'_';
    return table;
}();

std::vector<std::string_view> splitWords(std::string_view list)
{
    std::vector<std::string_view> words;
    size_t pos = 0;
    while (pos < list.size()) {
        while (pos < list.size() && list[pos] == ' ')
            ++pos;
        size_t end = pos;
        while (end < list.size() && list[end] != ' ')
            ++end;
        if (end > pos)
            words.push_back(list.substr(pos, end - pos));
        pos = end;
    }
    return words;
}

// A language's rules made ready for scanning: its words in hash tables (lower-cased when the
// language ignores case) and its comment and prefix lists split. Built once per language.
class CompiledRules {
public:
    explicit CompiledRules(const LanguageRules& rules)
        : caseInsensitive(rules.caseInsensitive)
        , lineComments(splitWords(rules.lineComments))
        , stringPrefixes(splitWords(rules.stringPrefixes))
    {
        addWords(rules.keywords, HighlightScope::Keyword);
        addWords(rules.types, HighlightScope::Type);
        addWords(rules.builtIns, HighlightScope::BuiltIn);
        addWords(rules.literals, HighlightScope::Literal);
        addWords(rules.languageVariables, HighlightScope::VariableLanguage);
        for (std::string_view word : splitWords(rules.functionDefiners))
            addWord(word, HighlightScope::Keyword).definesFunction = true;
        for (std::string_view word : splitWords(rules.classDefiners))
            addWord(word, HighlightScope::Keyword).definesClass = true;
        for (std::string_view word : splitWords(rules.lineStartKeywords))
            m_lineStart.insert(store(word), true);
        for (std::string_view word : splitWords(rules.powershellVerbs))
            m_verbs.insert(store(word), true);

        for (const BlockCommentRule& rule : rules.blockComments)
            markStarter(rule.open);
        for (std::string_view open : lineComments)
            markStarter(open);
        for (const StringRule& rule : rules.strings)
            markStarter(rule.open);
        if (rules.rustAttributes || rules.rawStrings == RawStrings::Swift)
            starter[u'#'] = true;
        if (rules.luaLongBrackets)
            starter[u'['] = starter[u'-'] = true;
        if (rules.rustLifetimes)
            starter[u'\''] = true;
        if (rules.heredocs != Heredocs::None)
            starter[u'<'] = true;
        if (rules.regexLiterals)
            starter[u'/'] = true;

        // Everything the scanner may treat as more than punctuation, by the rules that apply.
        for (char16_t ch = 0; ch < 128; ++ch) {
            bool special = starter[ch] || kAsciiWordChar[ch] || ch == u'#' || ch == u'.' || ch == u'$' || ch == u'@';
            special = special || (rules.phpTags && (ch == u'<' || ch == u'?'));
            special = special || (rules.rubySigils && (ch == u'=' || ch == u':'));
            special = special || (rules.dashOperators && ch == u'-');
            plainPunctuation[ch] = !special && ch != u'\n' && !isSpace(ch);
        }
    }

    const WordInfo* find(QStringView word) const
    {
        if (!mayBeListed(word))
            return nullptr;
        if (!caseInsensitive)
            return m_words.find(word);
        std::array<char16_t, 48> lower;
        if (!lowered(word, lower))
            return nullptr;
        return m_words.find(QStringView(lower.data(), word.size()));
    }

    bool isLineStartKeyword(QStringView word) const { return mayBeListed(word) && contains(m_lineStart, word); }
    bool isVerb(QStringView word) const { return mayBeListed(word) && contains(m_verbs, word); }
    bool hasWordsStartingWith(char16_t sigil) const { return sigil < 128 && m_sigils[sigil]; }

    const bool caseInsensitive;
    const std::vector<std::string_view> lineComments;
    const std::vector<std::string_view> stringPrefixes;
    std::array<bool, 128> starter{};
    // ASCII characters that can only be punctuation in this language: they skip the token rules.
    std::array<bool, 128> plainPunctuation{};

private:
    // A cheap first look before hashing: whether any listed word has this first letter and length.
    bool mayBeListed(QStringView word) const
    {
        if (word.isEmpty() || word.size() > 48)
            return false;
        char16_t first = word[0].unicode();
        if (first >= 128)
            return false;
        if (caseInsensitive && isAsciiLetter(first))
            first |= 0x20;
        return m_shapes[first] & (std::uint64_t(1) << std::min<qsizetype>(word.size(), 63));
    }

    // Lower-cases ASCII into `out`; false when the word is too long to be listed.
    static bool lowered(QStringView word, std::array<char16_t, 48>& out)
    {
        if (word.size() > qsizetype(out.size()))
            return false;
        for (qsizetype k = 0; k < word.size(); ++k) {
            const char16_t c = word[k].unicode();
            out[size_t(k)] = (c < 0x80 && isAsciiLetter(c)) ? char16_t(c | 0x20) : c;
        }
        return true;
    }

    bool contains(const WordMap<bool>& set, QStringView word) const
    {
        if (!caseInsensitive)
            return set.find(word);
        std::array<char16_t, 48> lower;
        return lowered(word, lower) && set.find(QStringView(lower.data(), word.size()));
    }

    void markStarter(std::string_view open)
    {
        if (!open.empty() && static_cast<unsigned char>(open[0]) < 128)
            starter[size_t(static_cast<unsigned char>(open[0]))] = true;
    }

    QStringView store(std::string_view word)
    {
        QString text = QString::fromLatin1(word.data(), qsizetype(word.size()));
        if (caseInsensitive)
            text = text.toLower();
        if (!text.isEmpty() && text[0].unicode() < 128) {
            m_sigils[text[0].unicode()] = true;
            m_shapes[text[0].unicode()] |= std::uint64_t(1) << std::min<qsizetype>(text.size(), 63);
        }
        m_storage.push_back(text);
        return QStringView(m_storage.back());
    }

    // The word's entry; a word listed twice keeps its first scope.
    WordInfo& addWord(std::string_view word, HighlightScope scope)
    {
        return m_words.insert(store(word), WordInfo{scope});
    }

    void addWords(std::string_view list, HighlightScope scope)
    {
        for (std::string_view word : splitWords(list))
            addWord(word, scope);
    }

    std::deque<QString> m_storage; // the words the hash keys point into
    WordMap<WordInfo> m_words;
    WordMap<bool> m_lineStart;
    WordMap<bool> m_verbs;
    std::array<bool, 128> m_sigils{};
    std::array<std::uint64_t, 128> m_shapes{}; // by first character: a bit per listed word length
};

const CompiledRules& compiled(const LanguageRules& rules)
{
    static std::mutex mutex;
    static std::unordered_map<const LanguageRules*, std::unique_ptr<CompiledRules>> cache;
    const std::lock_guard lock(mutex);
    auto& slot = cache[&rules];
    if (!slot)
        slot = std::make_unique<CompiledRules>(rules);
    return *slot;
}

// What the last significant token was: decides whether '/' starts a regular expression and
// whether `name(` declares a function.
enum class Prev : std::uint8_t { None, Operator, Close, Value, Ident, Type, Keyword, Star, Dot };

class Scanner {
public:
    Scanner(QStringView text, const LanguageRules& rules, const CompiledRules& compiled, TokenSink& sink)
        : s(text), n(text.size()), r(rules), c(compiled), out(sink)
    {
    }

    void run()
    {
        const char16_t* text = s.utf16();
        bool atLineStart = true;
        while (i < n) {
            // Runs of blanks are the commonest thing in code; skip them in a local loop.
            qsizetype k = i;
            while (k < n && isSpace(text[k]))
                ++k;
            i = k;
            if (i >= n)
                break;
            const char16_t ch = text[i];
            if (ch == u'\n') {
                ++i;
                atLineStart = true;
                if (heredocPending)
                    scanHeredocBody();
                continue;
            }
            const bool lineStart = atLineStart;
            atLineStart = false;
            if (ch < 128 && c.plainPunctuation[ch])
                punctuation(ch);
            else if (!scanAt(ch, lineStart))
                punctuation(ch);
        }
    }

private:
    enum class Pending : std::uint8_t { None, Function, Class };

    QStringView s;
    qsizetype n;
    const LanguageRules& r;
    const CompiledRules& c;
    TokenSink& out;

    qsizetype i = 0;
    Prev prev = Prev::None;
    Prev declPrev = Prev::None; // the token before a qualified name (A::B::name)
    Pending pending = Pending::None;
    int receiverDepth = 0;
    qsizetype noRegexBefore = 0; // a '/' before here is known not to open a regular expression
    qsizetype noRawStringBefore = 0; // a '#' before here is known not to open a raw string

    bool heredocPending = false;
    QStringView heredocDelimiter;
    bool heredocIndented = false;

    char16_t at(qsizetype pos) const { return pos < n ? s[pos].unicode() : u'\0'; }
    void mark(qsizetype from, qsizetype to, HighlightScope scope) { out.add(from, to, scope); }
    void setPrev(Prev kind)
    {
        prev = kind;
        declPrev = kind;
    }

    bool scanAt(char16_t ch, bool lineStart)
    {
        // Most of code is words: they go first. Everything a word can open (a prefixed or raw
        // string, a macro) is handled from the word.
        if (isAsciiLetter(ch) || ch == u'_') {
            scanIdentifier(lineStart);
            return true;
        }
        if (r.shebang && i == 0 && startsWithAt(s, 0, "#!")) {
            const qsizetype end = lineEnd(s, 0);
            mark(0, end, HighlightScope::Meta);
            i = end;
            return true;
        }
        if (r.phpTags && scanPhpTag(ch))
            return true;
        if (r.preprocessor && ch == u'#' && lineStart) {
            scanPreprocessor();
            return true;
        }
        if (r.rubySigils && ch == u'=' && isLineStart(s, i) && startsWithAt(s, i, "=begin")) {
            scanRubyBlockComment();
            return true;
        }
        if (ch < 128 && c.starter[ch] && scanStarter(ch, lineStart))
            return true;
        if (isDigit(ch) || (ch == u'.' && isDigit(at(i + 1)) && prev != Prev::Ident && prev != Prev::Value)) {
            scanNumber();
            return true;
        }
        if (ch == u'$' && r.dollarVariables && scanDollarVariable())
            return true;
        if ((ch == u'@' || ch == u'#') && scanSigil(ch))
            return true;
        if (r.rubySigils && ch == u':' && isIdentStart(at(i + 1)) && (i == 0 || s[i - 1] != u':')) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(s[j].unicode()))
                ++j;
            if (at(j) == u'?' || at(j) == u'!')
                ++j;
            mark(i, j, HighlightScope::Symbol);
            i = j;
            setPrev(Prev::Value);
            return true;
        }
        if (r.dashOperators && ch == u'-' && isAsciiLetter(at(i + 1))
            && (i == 0 || isSpace(s[i - 1].unicode()) || s[i - 1] == u'(' || s[i - 1] == u'\n')) {
            qsizetype j = i + 1;
            while (j < n && isIdentChar(s[j].unicode()))
                ++j;
            const WordInfo* info = c.find(s.mid(i, j - i));
            if (info)
                mark(i, j, info->scope);
            i = j;
            setPrev(Prev::Operator);
            return true;
        }
        if (isIdentStart(ch) || (ch == u'$' && r.dollarInIdentifiers)) {
            scanIdentifier(lineStart);
            return true;
        }
        return false;
    }

    // Comments, strings and regular expressions: only tried when the character can open one.
    bool scanStarter(char16_t ch, bool lineStart)
    {
        if (r.luaLongBrackets && ch == u'-' && startsWithAt(s, i, "--[")) {
            const int level = longBracketLevel(i + 2);
            if (level >= 0) {
                scanLongBracket(i, i + 2, level, HighlightScope::Comment);
                return true;
            }
        }
        for (const BlockCommentRule& rule : r.blockComments) {
            if (startsWithAt(s, i, rule.open)) {
                scanBlockComment(rule);
                return true;
            }
        }
        for (std::string_view open : c.lineComments) {
            if (startsWithAt(s, i, open) && lineCommentAllowed(open, lineStart)) {
                const qsizetype end = lineEnd(s, i);
                emitComment(i, end);
                i = end;
                return true;
            }
        }
        if (r.rustAttributes && ch == u'#' && (at(i + 1) == u'[' || (at(i + 1) == u'!' && at(i + 2) == u'['))) {
            scanBracketMeta();
            return true;
        }
        if (r.rawStrings == RawStrings::Swift && ch == u'#' && scanSwiftRaw())
            return true;
        if (r.luaLongBrackets && ch == u'[') {
            const int level = longBracketLevel(i);
            if (level >= 0) {
                scanLongBracket(i, i, level, HighlightScope::String);
                return true;
            }
        }
        if (r.rustLifetimes && ch == u'\'') {
            scanRustQuote(i);
            return true;
        }
        if (r.heredocs != Heredocs::None && ch == u'<' && scanHeredocStart())
            return true;
        for (const StringRule& rule : r.strings) {
            if (startsWithAt(s, i, rule.open)) {
                scanString(rule, i, i + qsizetype(rule.open.size()), rule.interpolation);
                return true;
            }
        }
        if (r.regexLiterals && ch == u'/' && i >= noRegexBefore && regexMayStart() && scanRegex())
            return true;
        return false;
    }

    bool lineCommentAllowed(std::string_view open, bool lineStart) const
    {
        if (open != "#")
            return true;
        if (r.hashCommentOnlyAtLineStart)
            return lineStart;
        if (r.hashCommentNeedsBoundary)
            return i == 0 || isSpace(s[i - 1].unicode()) || s[i - 1] == u'\n' || s[i - 1] == u';'
                || s[i - 1] == u'(' || s[i - 1] == u'{';
        return true;
    }

    void punctuation(char16_t ch)
    {
        ++i;
        switch (ch) {
        case u'(':
            if (r.goReceivers && pending == Pending::Function) {
                ++receiverDepth;
                prev = Prev::Operator;
                return;
            }
            pending = Pending::None;
            setPrev(Prev::Operator);
            return;
        case u')':
            if (receiverDepth > 0) {
                --receiverDepth;
                prev = Prev::Close;
                return;
            }
            pending = Pending::None;
            setPrev(Prev::Close);
            return;
        case u']':
        case u'}':
            pending = Pending::None;
            setPrev(Prev::Close);
            return;
        case u'.':
            pending = Pending::None;
            setPrev(Prev::Dot);
            return;
        case u'*':
        case u'&':
        case u'>': {
            // `int* f(`, `T &f(` and `vector<int> f(` end a declaration's type; `a * f(x)` and
            // `a > f(x)`, spaced on both sides, are arithmetic. `function*` keeps its name pending.
            const bool spaced = i >= 2 && isSpace(s[i - 2].unicode()) && isSpace(at(i));
            prev = Prev::Operator;
            declPrev = (spaced || (ch == u'>' && i >= 2 && s[i - 2] == u'-')) ? Prev::Operator : Prev::Star;
            if (ch == u'>')
                pending = Pending::None;
            return;
        }
        case u':':
            if (at(i) == u':') {
                ++i; // a qualified name goes on: keep the token before it
                prev = Prev::Operator;
                return;
            }
            pending = Pending::None;
            setPrev(Prev::Operator);
            return;
        default:
            if (receiverDepth == 0)
                pending = Pending::None;
            setPrev(Prev::Operator);
            return;
        }
    }

    // ---- identifiers and words ----

    bool isStringPrefix(QStringView word) const
    {
        for (std::string_view prefix : c.stringPrefixes) {
            if (qsizetype(prefix.size()) == word.size()
                && (r.caseInsensitive || r.formatPrefixes ? startsWithAtNoCase(word, 0, prefix)
                                                          : startsWithAt(word, 0, prefix)))
                return true;
        }
        return false;
    }

    void scanIdentifier(bool lineStart)
    {
        const qsizetype start = i;
        const char16_t* text = s.utf16();
        qsizetype k = i + 1;
        while (k < n) {
            const char16_t ch = text[k];
            if (ch < 0x80 ? kAsciiWordChar[ch] : isWideWordChar(ch))
                ++k;
            else if (ch == u'$' && r.dollarInIdentifiers)
                ++k;
            else if ((ch == u'-' && r.dashInIdentifiers && isIdentChar(at(k + 1)))
                     || (ch == u'.' && r.dotInIdentifiers && isIdentChar(at(k + 1))))
                k += 2;
            else
                break;
        }
        i = k;
        if (r.rubySigils && (at(i) == u'?' || at(i) == u'!') && at(i + 1) != u'=')
            ++i;
        const QStringView word = s.mid(start, i - start);

        const char16_t next = at(i);
        if (next == u'"' || next == u'\'') {
            if (r.rawStrings == RawStrings::Cpp && next == u'"' && word.endsWith(u'R') && scanCppRaw(start))
                return;
            if (r.rawStrings == RawStrings::Rust && next == u'"' && (word == u"r" || word == u"br")) {
                scanRustRaw(start);
                return;
            }
            if (r.rustLifetimes && next == u'\'' && word == u"b") {
                scanRustQuote(start);
                return;
            }
            if (isStringPrefix(word)) {
                for (const StringRule& rule : r.strings) {
                    if (startsWithAt(s, i, rule.open)) {
                        const bool format = r.formatPrefixes && (word.contains(u'f') || word.contains(u'F'));
                        scanString(rule, start, i + qsizetype(rule.open.size()),
                                   format ? StringInterpolation::Brace : rule.interpolation);
                        return;
                    }
                }
            }
        }
        if (r.rawStrings == RawStrings::Rust && next == u'#' && (word == u"r" || word == u"br") && scanRustRaw(start))
            return;
        if (r.macrosWithBang && next == u'!' && at(i + 1) != u'=') {
            ++i;
            mark(start, i, HighlightScope::BuiltIn);
            pending = Pending::None;
            setPrev(Prev::Ident);
            return;
        }

        const bool member = prev == Prev::Dot;
        const bool qualifies = next == u':' && at(i + 1) == u':';
        const WordInfo* info = member ? nullptr : c.find(word);
        if (!info && lineStart && c.isLineStartKeyword(word)) {
            mark(start, i, HighlightScope::Keyword);
            setPrev(Prev::Keyword);
            return;
        }
        if (info) {
            mark(start, i, info->scope);
            if (receiverDepth > 0) {
                prev = Prev::Ident;
                return;
            }
            pending = info->definesFunction ? Pending::Function : info->definesClass ? Pending::Class : Pending::None;
            switch (info->scope) {
            case HighlightScope::Keyword:
                prev = Prev::Keyword;
                break;
            case HighlightScope::Type:
            case HighlightScope::BuiltIn:
                prev = Prev::Ident;
                break;
            default:
                prev = Prev::Value;
                break;
            }
            if (!qualifies)
                declPrev = info->scope == HighlightScope::Type || info->scope == HighlightScope::BuiltIn ? Prev::Type
                                                                                                        : prev;
            return;
        }
        if (receiverDepth > 0) {
            prev = Prev::Ident;
            return;
        }
        if (pending != Pending::None && !qualifies) {
            mark(start, i, pending == Pending::Function ? HighlightScope::TitleFunction : HighlightScope::TitleClass);
            pending = Pending::None;
            setPrev(Prev::Ident);
            return;
        }

        const qsizetype after = skipSpaces(s, i);
        if (at(after) == u'(') {
            const bool declares = r.cDeclarations && !member
                && (declPrev == Prev::Type || declPrev == Prev::Ident || declPrev == Prev::Star);
            const bool shellDefinition =
                r.shellFunctionDefinitions && lineStart && at(after + 1) == u')';
            if (declares || r.callsAsTitles || shellDefinition)
                mark(start, i, HighlightScope::TitleFunction);
        } else if (r.rubySigils && next == u':' && at(i + 1) != u':') {
            ++i; // key: in a hash
            mark(start, i, HighlightScope::Symbol);
            setPrev(Prev::Value);
            return;
        } else if (!r.powershellVerbs.empty()) {
            const qsizetype dash = word.indexOf(u'-');
            if (dash > 0 && c.isVerb(word.left(dash)))
                mark(start, i, HighlightScope::BuiltIn);
        }
        prev = Prev::Ident;
        if (!qualifies)
            declPrev = Prev::Ident;
    }

    // @interface, @property (listed words), @Annotation, #available; @ivar in Ruby.
    bool scanSigil(char16_t sigil)
    {
        if (!isIdentStart(at(i + 1)) && !(sigil == u'@' && r.rubySigils && at(i + 1) == u'@'))
            return false;
        qsizetype j = i + 1;
        if (c.hasWordsStartingWith(sigil)) {
            while (j < n && isIdentChar(s[j].unicode()))
                ++j;
            if (const WordInfo* info = c.find(s.mid(i, j - i))) {
                mark(i, j, info->scope);
                pending = info->definesClass ? Pending::Class : info->definesFunction ? Pending::Function : Pending::None;
                i = j;
                setPrev(Prev::Keyword);
                return true;
            }
            j = i + 1;
        }
        if (sigil != u'@')
            return false;
        if (r.rubySigils) {
            if (at(j) == u'@')
                ++j;
            while (j < n && isIdentChar(s[j].unicode()))
                ++j;
            mark(i, j, HighlightScope::Variable);
            i = j;
            setPrev(Prev::Value);
            return true;
        }
        if (!r.annotations)
            return false;
        while (j < n && (isIdentChar(s[j].unicode()) || (s[j] == u'.' && isIdentStart(at(j + 1)))))
            ++j;
        mark(i, j, HighlightScope::Meta);
        i = j;
        setPrev(Prev::Operator);
        return true;
    }

    bool scanDollarVariable()
    {
        const char16_t next = at(i + 1);
        qsizetype j = i + 1;
        if (next == u'{') {
            j = matchingClose(i + 2, u'{', u'}', false);
        } else if (isIdentStart(next)) {
            while (j < n && isIdentChar(s[j].unicode()))
                ++j;
            // PowerShell scopes: $env:PATH, $script:count
            if (at(j) == u':' && isIdentStart(at(j + 1)) && !r.phpTags) {
                ++j;
                while (j < n && isIdentChar(s[j].unicode()))
                    ++j;
            }
        } else if (!r.phpTags && (isDigit(next) || next == u'@' || next == u'*' || next == u'#' || next == u'?'
                                  || next == u'$' || next == u'!' || next == u'-' || next == u'_')) {
            j = i + 2;
        } else {
            return false;
        }
        // $true, $null in PowerShell are listed literals
        const WordInfo* info = c.hasWordsStartingWith(u'$') ? c.find(s.mid(i, j - i)) : nullptr;
        mark(i, j, info ? info->scope : HighlightScope::Variable);
        i = j;
        setPrev(Prev::Value);
        return true;
    }

    // ---- numbers ----

    void scanDigits(bool hex)
    {
        while (i < n) {
            const char16_t ch = s[i].unicode();
            if (hex ? isHexDigit(ch) : isDigit(ch))
                ++i;
            else if (ch == r.digitSeparator && (hex ? isHexDigit(at(i + 1)) : isDigit(at(i + 1))))
                ++i;
            else
                break;
        }
    }

    void scanNumber()
    {
        const qsizetype start = i;
        const char16_t radix = char16_t(at(i + 1) | 0x20);
        if (s[i] == u'0' && (radix == u'x' || radix == u'b' || radix == u'o') && isHexDigit(at(i + 2))) {
            i += 2;
            scanDigits(radix == u'x');
            if (radix == u'x' && at(i) == u'.' && isHexDigit(at(i + 1))) {
                ++i;
                scanDigits(true);
            }
            const char16_t sign = at(i + 1);
            if (radix == u'x' && (at(i) | 0x20) == u'p' && (isDigit(sign) || ((sign == u'+' || sign == u'-') && isDigit(at(i + 2))))) {
                i += 2;
                scanDigits(false);
            }
        } else {
            scanDigits(false);
            if (at(i) == u'.' && isDigit(at(i + 1))) {
                ++i;
                scanDigits(false);
            } else if (at(i) == u'.' && i > start && at(i + 1) != u'.' && !isIdentStart(at(i + 1)) && !r.rubySigils) {
                ++i; // 1. is a floating-point number
            }
            if ((at(i) | 0x20) == u'e'
                && (isDigit(at(i + 1)) || ((at(i + 1) == u'+' || at(i + 1) == u'-') && isDigit(at(i + 2))))) {
                i += 2;
                scanDigits(false);
            }
        }
        while (i < n && isIdentChar(s[i].unicode())) // suffixes: 10u, 1.5f, 7i64, 3n, 2j
            ++i;
        mark(start, i, HighlightScope::Number);
        setPrev(Prev::Value);
    }

    // ---- comments ----

    // A comment, with its doc tags (@param) and markers (TODO:) picked out.
    void emitComment(qsizetype from, qsizetype to)
    {
        qsizetype plain = from;
        qsizetype k = from;
        while (k < to) {
            const char16_t ch = s[k].unicode();
            qsizetype tagEnd = k;
            if (ch == u'@' && isAsciiLetter(at(k + 1)) && (k == from || isSpace(s[k - 1].unicode()) || s[k - 1] == u'*')) {
                tagEnd = k + 1;
                while (tagEnd < to && isAsciiLetter(s[tagEnd].unicode()))
                    ++tagEnd;
            } else if ((ch == u'T' || ch == u'F' || ch == u'N' || ch == u'X' || ch == u'H' || ch == u'B')
                       && (k == from || !isIdentChar(s[k - 1].unicode()))) {
                for (std::string_view marker : {"TODO:", "FIXME:", "NOTE:", "XXX:", "HACK:", "BUG:"}) {
                    if (k + qsizetype(marker.size()) <= to && startsWithAt(s, k, marker)) {
                        tagEnd = k + qsizetype(marker.size());
                        break;
                    }
                }
            }
            if (tagEnd > k) {
                mark(plain, k, HighlightScope::Comment);
                mark(k, tagEnd, HighlightScope::Doctag);
                plain = k = tagEnd;
            } else {
                ++k;
            }
        }
        mark(plain, to, HighlightScope::Comment);
    }

    void scanBlockComment(const BlockCommentRule& rule)
    {
        const qsizetype start = i;
        qsizetype j = i + qsizetype(rule.open.size());
        if (!rule.nested && !rule.close.empty()) {
            // Only the closer's first character needs looking at until it turns up.
            const char16_t first = char16_t(static_cast<unsigned char>(rule.close[0]));
            const char16_t* text = s.utf16();
            while (j < n && !(text[j] == first && startsWithAt(s, j, rule.close)))
                ++j;
            j = std::min(j + qsizetype(rule.close.size()), n);
            emitComment(start, j);
            i = j;
            return;
        }
        int depth = 1;
        while (j < n) {
            if (rule.nested && startsWithAt(s, j, rule.open)) {
                ++depth;
                j += qsizetype(rule.open.size());
            } else if (startsWithAt(s, j, rule.close)) {
                j += qsizetype(rule.close.size());
                if (--depth == 0)
                    break;
            } else {
                ++j;
            }
        }
        j = std::min(j, n);
        emitComment(start, j);
        i = j;
    }

    void scanRubyBlockComment()
    {
        const qsizetype start = i;
        qsizetype line = nextLineStart(s, i);
        while (line < n && !startsWithAt(s, line, "=end"))
            line = nextLineStart(s, line);
        const qsizetype end = line < n ? lineEnd(s, line) : n;
        emitComment(start, end);
        i = end;
    }

    // ---- strings ----

    // From `from`, the position after the bracket that closes an already open one (or the line's
    // end for a single-line string, or the text's end).
    qsizetype matchingClose(qsizetype from, char16_t open, char16_t close, bool multiline) const
    {
        int depth = 1;
        for (qsizetype k = from; k < n; ++k) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\n' && !multiline)
                return k;
            if (ch == open)
                ++depth;
            else if (ch == close && --depth == 0)
                return k + 1;
        }
        return n;
    }

    // An embedded expression or variable starting at `k` inside a string: its end and its scope,
    // or {k, None} when there is none.
    std::pair<qsizetype, HighlightScope> interpolationAt(qsizetype k, StringInterpolation kind, bool multiline) const
    {
        const char16_t ch = s[k].unicode();
        const char16_t next = at(k + 1);
        switch (kind) {
        case StringInterpolation::None:
            break;
        case StringInterpolation::DollarBrace:
            if (ch == u'$' && next == u'{')
                return {matchingClose(k + 2, u'{', u'}', multiline), HighlightScope::StringSubst};
            break;
        case StringInterpolation::HashBrace:
            if (ch == u'#' && next == u'{')
                return {matchingClose(k + 2, u'{', u'}', multiline), HighlightScope::StringSubst};
            break;
        case StringInterpolation::Brace:
            if (ch == u'{' && next != u'{')
                return {matchingClose(k + 1, u'{', u'}', multiline), HighlightScope::StringSubst};
            break;
        case StringInterpolation::BackslashParen:
            if (ch == u'\\' && next == u'(')
                return {matchingClose(k + 2, u'(', u')', multiline), HighlightScope::StringSubst};
            break;
        case StringInterpolation::KotlinDollar:
            if (ch == u'$' && next == u'{')
                return {matchingClose(k + 2, u'{', u'}', multiline), HighlightScope::StringSubst};
            if (ch == u'$' && isIdentStart(next)) {
                qsizetype e = k + 1;
                while (e < n && isIdentChar(s[e].unicode()))
                    ++e;
                return {e, HighlightScope::StringVariable};
            }
            break;
        case StringInterpolation::Shell:
            if (ch != u'$')
                break;
            if (next == u'{')
                return {matchingClose(k + 2, u'{', u'}', multiline), HighlightScope::StringVariable};
            if (next == u'(')
                return {matchingClose(k + 2, u'(', u')', multiline), HighlightScope::StringSubst};
            if (isIdentStart(next)) {
                qsizetype e = k + 1;
                while (e < n && isIdentChar(s[e].unicode()))
                    ++e;
                return {e, HighlightScope::StringVariable};
            }
            if (isDigit(next) || next == u'@' || next == u'*' || next == u'#' || next == u'?' || next == u'$' || next == u'!')
                return {k + 2, HighlightScope::StringVariable};
            break;
        case StringInterpolation::Php:
            if (ch == u'$' && isIdentStart(next)) {
                qsizetype e = k + 1;
                while (e < n && isIdentChar(s[e].unicode()))
                    ++e;
                return {e, HighlightScope::StringVariable};
            }
            if (ch == u'{' && next == u'$')
                return {matchingClose(k + 1, u'{', u'}', multiline), HighlightScope::StringSubst};
            break;
        }
        return {k, HighlightScope::None};
    }

    // Scans a string whose opening delimiter spans [tokenStart, contentFrom).
    void scanString(const StringRule& rule, qsizetype tokenStart, qsizetype contentFrom, StringInterpolation interpolation)
    {
        qsizetype segment = tokenStart;
        qsizetype k = contentFrom;
        const qsizetype closeSize = qsizetype(rule.close.size());
        const bool interpolates = interpolation != StringInterpolation::None;
        while (k < n) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\n' && !rule.multiline)
                break;
            if (interpolates) {
                const auto [end, scope] = interpolationAt(k, interpolation, rule.multiline);
                if (scope != HighlightScope::None) {
                    mark(segment, k, rule.scope);
                    mark(k, end, scope);
                    segment = k = end;
                    continue;
                }
                if (interpolation == StringInterpolation::Brace && ch == u'{') {
                    k += 2; // {{ stands for a brace
                    continue;
                }
            }
            if (rule.escape && ch == rule.escape) {
                k += 2;
                continue;
            }
            if (startsWithAt(s, k, rule.close)) {
                if (rule.doubledClose && startsWithAt(s, k + closeSize, rule.close)) {
                    k += 2 * closeSize;
                    continue;
                }
                k += closeSize;
                break;
            }
            ++k;
        }
        k = std::min(k, n);
        HighlightScope scope = rule.scope;
        if (r.stringKeysAsAttributes && !interpolates && segment == tokenStart && at(skipSpaces(s, k)) == u':')
            scope = HighlightScope::Attr;
        mark(segment, k, scope);
        i = k;
        setPrev(Prev::Value);
    }

    // R"delim( ... )delim"
    bool scanCppRaw(qsizetype tokenStart)
    {
        const qsizetype quote = i;
        qsizetype open = quote + 1;
        while (open < n && open - quote <= 17 && s[open] != u'(' && s[open] != u'"' && s[open] != u'\\'
               && s[open] != u')' && !isSpace(s[open].unicode()) && s[open] != u'\n')
            ++open;
        if (at(open) != u'(' || open - quote > 17)
            return false;
        const QString close = u')' + s.mid(quote + 1, open - quote - 1).toString() + u'"';
        const qsizetype found = s.indexOf(close, open + 1);
        const qsizetype end = found < 0 ? n : found + close.size();
        mark(tokenStart, end, HighlightScope::String);
        i = end;
        setPrev(Prev::Value);
        return true;
    }

    // r"...", r#"..."#, br##"..."##
    bool scanRustRaw(qsizetype tokenStart)
    {
        qsizetype k = i;
        while (k < n && s[k] == u'#')
            ++k;
        if (at(k) != u'"')
            return false;
        const qsizetype hashes = k - i;
        const QString close = u'"' + QString(hashes, u'#');
        const qsizetype found = s.indexOf(close, k + 1);
        const qsizetype end = found < 0 ? n : found + close.size();
        mark(tokenStart, end, HighlightScope::String);
        i = end;
        setPrev(Prev::Value);
        return true;
    }

    // #"..."#, ##"""..."""##
    bool scanSwiftRaw()
    {
        if (i < noRawStringBefore)
            return false;
        qsizetype k = i;
        while (k < n && s[k] == u'#')
            ++k;
        if (at(k) != u'"') {
            noRawStringBefore = k; // every '#' of this run is followed by the same non-quote
            return false;
        }
        const qsizetype hashes = k - i;
        const bool triple = startsWithAt(s, k, "\"\"\"");
        const QString close = QString(triple ? 3 : 1, u'"') + QString(hashes, u'#');
        qsizetype end = n;
        const qsizetype found = s.indexOf(close, k + (triple ? 3 : 1));
        if (found >= 0 && (triple || lineEnd(s, k) > found))
            end = found + close.size();
        else if (!triple)
            end = lineEnd(s, k);
        mark(i, end, HighlightScope::String);
        i = end;
        setPrev(Prev::Value);
        return true;
    }

    // 'x', '\n', '\u{1F600}' are characters; 'a and 'label are lifetimes.
    void scanRustQuote(qsizetype tokenStart)
    {
        const qsizetype q = i;
        if (at(q + 1) == u'\\') {
            for (qsizetype k = q + 2; k < n && k < q + 14 && s[k] != u'\n'; ++k) {
                if (s[k] == u'\'') {
                    mark(tokenStart, k + 1, HighlightScope::String);
                    i = k + 1;
                    setPrev(Prev::Value);
                    return;
                }
            }
        } else if (at(q + 1) != u'\n' && at(q + 1) != u'\0' && at(q + 2) == u'\'') {
            mark(tokenStart, q + 3, HighlightScope::String);
            i = q + 3;
            setPrev(Prev::Value);
            return;
        } else if (QChar::isHighSurrogate(at(q + 1)) && at(q + 3) == u'\'') {
            mark(tokenStart, q + 4, HighlightScope::String);
            i = q + 4;
            setPrev(Prev::Value);
            return;
        } else if (isIdentStart(at(q + 1))) {
            qsizetype k = q + 1;
            while (k < n && isIdentChar(s[k].unicode()))
                ++k;
            mark(q, k, HighlightScope::Symbol);
            i = k;
            setPrev(Prev::Value);
            return;
        }
        i = q + 1;
        setPrev(Prev::Operator);
    }

    // Lua's [[ ]] and [==[ ]==]: the level of an opening bracket at `pos`, or -1.
    int longBracketLevel(qsizetype pos) const
    {
        if (at(pos) != u'[')
            return -1;
        qsizetype k = pos + 1;
        while (k < n && s[k] == u'=')
            ++k;
        return at(k) == u'[' ? int(k - pos - 1) : -1;
    }

    void scanLongBracket(qsizetype tokenStart, qsizetype bracket, int level, HighlightScope scope)
    {
        const QString close = u']' + QString(level, u'=') + u']';
        const qsizetype found = s.indexOf(close, bracket + level + 2);
        const qsizetype end = found < 0 ? n : found + close.size();
        if (scope == HighlightScope::Comment)
            emitComment(tokenStart, end);
        else
            mark(tokenStart, end, scope);
        i = end;
        setPrev(Prev::Value);
    }

    // <<EOF, <<-'EOF' (shells); <<~EOS, <<-EOS, <<EOS (Ruby). The body follows from the next line.
    bool scanHeredocStart()
    {
        if (at(i + 1) != u'<' || at(i + 2) == u'<')
            return false;
        qsizetype k = i + 2;
        bool indented = false;
        if (at(k) == u'-' || (r.heredocs == Heredocs::Ruby && at(k) == u'~')) {
            indented = true;
            ++k;
        } else if (r.heredocs == Heredocs::Ruby && !(at(k) >= u'A' && at(k) <= u'Z') && at(k) != u'\'' && at(k) != u'"') {
            return false; // a << b appends
        }
        if (r.heredocs == Heredocs::Shell)
            k = skipSpaces(s, k);
        const char16_t quote = (at(k) == u'\'' || at(k) == u'"') ? at(k) : u'\0';
        if (quote)
            ++k;
        const qsizetype nameStart = k;
        while (k < n && isIdentChar(s[k].unicode()))
            ++k;
        if (k == nameStart)
            return false;
        const qsizetype nameEnd = k;
        if (quote) {
            if (at(k) != quote)
                return false;
            ++k;
        }
        mark(i, k, HighlightScope::String);
        heredocPending = true;
        heredocDelimiter = s.mid(nameStart, nameEnd - nameStart);
        heredocIndented = indented;
        i = k;
        setPrev(Prev::Value);
        return true;
    }

    void scanHeredocBody()
    {
        heredocPending = false;
        const qsizetype bodyStart = i;
        qsizetype line = i;
        qsizetype end = n;
        while (line < n) {
            const qsizetype le = lineEnd(s, line);
            qsizetype from = line;
            if (heredocIndented)
                from = skipSpaces(s, from);
            QStringView text = s.mid(from, le - from);
            if (text.endsWith(u'\r'))
                text.chop(1);
            if (text == heredocDelimiter) {
                end = le;
                break;
            }
            line = le < n ? le + 1 : n;
        }
        mark(bodyStart, end, HighlightScope::String);
        i = end;
    }

    // ---- regular expressions ----

    bool regexMayStart() const
    {
        return prev == Prev::None || prev == Prev::Operator || prev == Prev::Keyword;
    }

    bool scanRegex()
    {
        qsizetype k = i + 1;
        bool inClass = false;
        bool closed = false;
        while (k < n) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\n')
                break;
            if (ch == u'\\') {
                k += 2;
                continue;
            }
            if (ch == u'[')
                inClass = true;
            else if (ch == u']')
                inClass = false;
            else if (ch == u'/' && !inClass) {
                closed = true;
                break;
            }
            ++k;
        }
        if (!closed || k == i + 1) {
            // Nothing up to here can close a regular expression that opens before it.
            noRegexBefore = std::min(k, n);
            return false;
        }
        ++k;
        while (k < n && isAsciiLetter(s[k].unicode()))
            ++k;
        mark(i, k, HighlightScope::Regexp);
        i = k;
        setPrev(Prev::Value);
        return true;
    }

    // ---- meta ----

    // A preprocessor line: `#` and the directive, strings and <headers> nested in it, comments
    // kept as comments; a backslash before the line feed continues it.
    void scanPreprocessor()
    {
        const qsizetype start = i;
        qsizetype k = skipSpaces(s, i + 1);
        const qsizetype nameStart = k;
        while (k < n && isIdentChar(s[k].unicode()))
            ++k;
        mark(start, nameStart, HighlightScope::Meta);
        mark(nameStart, k, HighlightScope::MetaKeyword);
        const QStringView directive = s.mid(nameStart, k - nameStart);
        const bool include = directive == u"include" || directive == u"import" || directive == u"include_next";
        qsizetype meta = k;
        while (k < n) {
            const char16_t ch = s[k].unicode();
            if (ch == u'\n') {
                const bool continued = (k > 0 && s[k - 1] == u'\\') || (k > 1 && s[k - 1] == u'\r' && s[k - 2] == u'\\');
                if (!continued)
                    break;
                ++k;
                continue;
            }
            qsizetype end = k;
            HighlightScope scope = HighlightScope::None;
            if (ch == u'"' || (ch == u'<' && include)) {
                const char16_t close = ch == u'"' ? u'"' : u'>';
                end = k + 1;
                const qsizetype le = lineEnd(s, k);
                while (end < le && s[end] != close)
                    end += (s[end] == u'\\' && ch == u'"') ? 2 : 1;
                end = std::min(end < le ? end + 1 : le, n);
                scope = HighlightScope::MetaString;
            } else if (startsWithAt(s, k, "//")) {
                end = lineEnd(s, k);
                scope = HighlightScope::Comment;
            } else if (startsWithAt(s, k, "/*")) {
                const qsizetype found = s.indexOf(u"*/", k + 2);
                end = found < 0 ? n : found + 2;
                scope = HighlightScope::Comment;
            }
            if (scope == HighlightScope::None) {
                ++k;
                continue;
            }
            mark(meta, k, HighlightScope::Meta);
            if (scope == HighlightScope::Comment)
                emitComment(k, end);
            else
                mark(k, end, scope);
            meta = k = end;
        }
        mark(meta, k, HighlightScope::Meta);
        i = k;
        pending = Pending::None;
        setPrev(Prev::Operator);
    }

    // #[derive(Debug)] and #![allow(unused)], strings inside kept as strings.
    void scanBracketMeta()
    {
        const qsizetype start = i;
        qsizetype k = s.indexOf(u'[', i) + 1;
        qsizetype meta = start;
        int depth = 1;
        while (k < n && depth > 0) {
            const char16_t ch = s[k].unicode();
            if (ch == u'[') {
                ++depth;
            } else if (ch == u']') {
                --depth;
            } else if (ch == u'"') {
                qsizetype end = k + 1;
                while (end < n && s[end] != u'"')
                    end += s[end] == u'\\' ? 2 : 1;
                end = std::min(end + 1, n);
                mark(meta, k, HighlightScope::Meta);
                mark(k, end, HighlightScope::MetaString);
                meta = k = end;
                continue;
            }
            ++k;
        }
        mark(meta, k, HighlightScope::Meta);
        i = k;
        setPrev(Prev::Operator);
    }

    // <?php, <?=, <? and ?>
    bool scanPhpTag(char16_t ch)
    {
        qsizetype len = 0;
        if (ch == u'<' && at(i + 1) == u'?')
            len = startsWithAtNoCase(s, i, "<?php") ? 5 : at(i + 2) == u'=' ? 3 : 2;
        else if (ch == u'?' && at(i + 1) == u'>')
            len = 2;
        if (len == 0)
            return false;
        mark(i, i + len, HighlightScope::Meta);
        i += len;
        setPrev(Prev::Operator);
        return true;
    }
};

} // namespace

void scanCode(QStringView text, const LanguageRules& rules, TokenSink& sink)
{
    Scanner(text, rules, compiled(rules), sink).run();
}

} // namespace velmor
