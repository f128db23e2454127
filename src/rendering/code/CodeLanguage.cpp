#include "rendering/code/CodeLanguage.h"

#include "rendering/code/CodeScanner.h"
#include "rendering/code/DocumentScanners.h"
#include "rendering/code/ScanText.h"

#include <QHash>

namespace velmor {

namespace {

// ---- shared pieces ----

constexpr BlockCommentRule kSlashStar[] = {{"/*", "*/"}};
constexpr BlockCommentRule kSlashStarNested[] = {{"/*", "*/", true}};

constexpr StringRule kCStrings[] = {
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

#define C_KEYWORDS                                                                                          \
    "auto break case const continue default do else extern for goto if inline register restrict return "   \
    "sizeof static switch typedef volatile while _Alignas _Alignof _Atomic _Generic _Noreturn "            \
    "_Static_assert _Thread_local alignas alignof static_assert thread_local "
#define C_TYPES                                                                                             \
    "char double float int long short signed unsigned void bool _Bool _Complex size_t ssize_t ptrdiff_t "  \
    "intptr_t uintptr_t int8_t int16_t int32_t int64_t uint8_t uint16_t uint32_t uint64_t wchar_t FILE "   \
    "va_list "
#define C_BUILTINS                                                                                          \
    "printf fprintf sprintf snprintf scanf sscanf fscanf puts putchar getchar fgets fputs malloc calloc "   \
    "realloc free memcpy memmove memset memcmp strlen strcmp strncmp strcpy strncpy strcat strchr strrchr " \
    "strstr strdup fopen fclose fread fwrite fseek ftell fflush exit abort atexit assert abs labs qsort "   \
    "bsearch atoi atol strtol strtoul strtod isalpha isdigit isspace toupper tolower stdin stdout stderr "  \
    "errno "

constexpr LanguageRules kC{
    .keywords = C_KEYWORDS,
    .types = C_TYPES,
    .builtIns = C_BUILTINS,
    .literals = "true false NULL nullptr",
    .classDefiners = "struct union enum",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kCStrings,
    .stringPrefixes = "L u U u8",
    .preprocessor = true,
    .cDeclarations = true,
};

constexpr LanguageRules kCpp{
    .keywords = C_KEYWORDS
    "and and_eq asm bitand bitor catch co_await co_return co_yield compl concept const_cast consteval "
    "constexpr constinit decltype delete dynamic_cast explicit export final friend mutable new noexcept not "
    "not_eq operator or or_eq override private protected public reinterpret_cast requires static_cast "
    "template this throw try typeid typename using virtual xor xor_eq import module",
    .types = C_TYPES "char8_t char16_t char32_t auto",
    .builtIns = "std string wstring string_view vector array list deque map multimap set multiset "
                "unordered_map unordered_set pair tuple optional variant any function shared_ptr unique_ptr "
                "weak_ptr make_shared make_unique make_pair move forward swap cout cin cerr clog endl size_t "
                "printf malloc free memcpy strlen assert",
    .literals = "true false nullptr NULL",
    .classDefiners = "class struct union enum namespace",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kCStrings,
    .stringPrefixes = "L u U u8",
    .rawStrings = RawStrings::Cpp,
    .preprocessor = true,
    .cDeclarations = true,
    .digitSeparator = u'\'',
};

constexpr StringRule kCSharpStrings[] = {
    {.open = "$@\"", .close = "\"", .escape = 0, .multiline = true, .doubledClose = true, .interpolation = StringInterpolation::Brace},
    {.open = "@$\"", .close = "\"", .escape = 0, .multiline = true, .doubledClose = true, .interpolation = StringInterpolation::Brace},
    {.open = "@\"", .close = "\"", .escape = 0, .multiline = true, .doubledClose = true},
    {.open = "\"\"\"", .close = "\"\"\"", .escape = 0, .multiline = true},
    {.open = "$\"", .close = "\"", .interpolation = StringInterpolation::Brace},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kCSharp{
    .keywords = "abstract as base break case catch checked const continue default delegate do else event "
                "explicit extern finally fixed for foreach goto if implicit in internal is lock new operator "
                "out override params private protected public readonly ref return sealed sizeof stackalloc "
                "static switch this throw try typeof unchecked unsafe using virtual volatile while async await "
                "var dynamic yield init get set add remove when where global partial nameof with not and or "
                "value required scoped",
    .types = "bool byte char decimal double float int long object sbyte short string uint ulong ushort void nint nuint",
    .literals = "true false null",
    .classDefiners = "class struct interface enum record namespace",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kCSharpStrings,
    .preprocessor = true,
    .cDeclarations = true,
};

constexpr StringRule kJavaStrings[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kJava{
    .keywords = "abstract assert break case catch const continue default do else extends final finally for "
                "goto if implements import instanceof native new package private protected public return "
                "static strictfp super switch synchronized this throw throws transient try volatile while var "
                "sealed permits yield",
    .types = "boolean byte char short int long float double void",
    .builtIns = "String System Object Integer Long Double Boolean Character Math List ArrayList Map HashMap "
                "Set HashSet Optional Thread Exception RuntimeException StringBuilder Arrays Collections",
    .literals = "true false null",
    .classDefiners = "class interface enum record",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kJavaStrings,
    .cDeclarations = true,
    .annotations = true,
};

constexpr StringRule kKotlinStrings[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .escape = 0, .multiline = true, .interpolation = StringInterpolation::KotlinDollar},
    {.open = "\"", .close = "\"", .interpolation = StringInterpolation::KotlinDollar},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kKotlin{
    .keywords = "as break continue do else for if in is package return super this throw try typealias "
                "typeof val var when while by catch constructor delegate dynamic field file finally get import "
                "init param property receiver set setparam where abstract actual annotation companion const "
                "crossinline data enum expect external final infix inline inner internal lateinit noinline open "
                "operator out override private protected public reified sealed suspend tailrec vararg value",
    .types = "Int Long Short Byte Float Double Boolean Char String Unit Any Nothing Array List MutableList Map "
             "MutableMap Set MutableSet Pair Triple Sequence",
    .builtIns = "println print listOf mutableListOf mapOf mutableMapOf setOf mutableSetOf arrayOf emptyList "
                "emptyMap require requireNotNull check error TODO lazy repeat run let apply also with takeIf",
    .literals = "true false null",
    .functionDefiners = "fun",
    .classDefiners = "class interface object",
    .lineComments = "//",
    .blockComments = kSlashStarNested,
    .strings = kKotlinStrings,
    .annotations = true,
};

constexpr StringRule kSwiftStrings[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .multiline = true, .interpolation = StringInterpolation::BackslashParen},
    {.open = "\"", .close = "\"", .interpolation = StringInterpolation::BackslashParen},
};

constexpr LanguageRules kSwift{
    .keywords = "associatedtype deinit fileprivate import init inout internal let open operator private "
                "precedencegroup public rethrows static subscript typealias var break case catch continue "
                "default defer do else fallthrough for guard if in repeat return throw throws switch where "
                "while as is try async await some any convenience dynamic final lazy mutating nonmutating "
                "optional override required weak unowned indirect get set willSet didSet Self "
                "#available #unavailable #if #else #elseif #endif #selector #keyPath #file #fileID #filePath "
                "#line #column #function #warning #error #sourceLocation",
    .types = "Int Int8 Int16 Int32 Int64 UInt UInt8 UInt16 UInt32 UInt64 Double Float Float80 CGFloat Bool "
             "String Character Array Dictionary Set Optional Result Void Any AnyObject Error Never Data Date URL",
    .builtIns = "print debugPrint min max abs zip stride fatalError precondition assert type",
    .literals = "true false nil",
    .languageVariables = "self super",
    .functionDefiners = "func",
    .classDefiners = "class struct enum protocol extension actor",
    .lineComments = "//",
    .blockComments = kSlashStarNested,
    .strings = kSwiftStrings,
    .rawStrings = RawStrings::Swift,
    .annotations = true,
};

constexpr StringRule kObjectiveCStrings[] = {
    {.open = "@\"", .close = "\""},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kObjectiveC{
    .keywords = C_KEYWORDS
    "@implementation @end @property @synthesize @dynamic @class @selector @encode @try @catch @finally "
    "@throw @autoreleasepool @public @private @protected @package @optional @required @import @synchronized "
    "in out inout oneway bycopy byref nonatomic atomic strong weak copy assign retain readonly readwrite "
    "nullable nonnull",
    .types = C_TYPES "id BOOL SEL Class IMP NSInteger NSUInteger CGFloat instancetype",
    .builtIns = "NSString NSArray NSMutableArray NSDictionary NSMutableDictionary NSNumber NSObject NSLog "
                "NSError NSData NSURL NSSet dispatch_async dispatch_get_main_queue",
    .literals = "YES NO nil Nil NULL true false",
    .languageVariables = "self super",
    .classDefiners = "@interface @implementation @protocol struct union enum",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kObjectiveCStrings,
    .preprocessor = true,
    .cDeclarations = true,
};

constexpr StringRule kGoStrings[] = {
    {.open = "`", .close = "`", .escape = 0, .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kGo{
    .keywords = "break case chan const continue default defer else fallthrough for go goto if import "
                "interface map package range return select struct switch var",
    .types = "bool byte complex64 complex128 error float32 float64 int int8 int16 int32 int64 rune string "
             "uint uint8 uint16 uint32 uint64 uintptr any comparable",
    .builtIns = "append cap close complex copy delete imag len make new panic print println real recover clear min max",
    .literals = "true false nil iota",
    .functionDefiners = "func",
    .classDefiners = "type",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kGoStrings,
    .goReceivers = true,
};

constexpr StringRule kRustStrings[] = {
    {.open = "\"", .close = "\"", .multiline = true},
};

constexpr LanguageRules kRust{
    .keywords = "as async await break const continue crate dyn else extern for if in let loop match move mut "
                "pub ref return static super unsafe use where while macro_rules yield",
    .types = "i8 i16 i32 i64 i128 isize u8 u16 u32 u64 u128 usize f32 f64 bool char str",
    .builtIns = "String Vec Option Result Box Rc Arc RefCell Cell HashMap HashSet BTreeMap BTreeSet VecDeque "
                "Some None Ok Err Self drop",
    .literals = "true false",
    .languageVariables = "self",
    .functionDefiners = "fn",
    .classDefiners = "struct enum trait type union mod impl",
    .lineComments = "//",
    .blockComments = kSlashStarNested,
    .strings = kRustStrings,
    .stringPrefixes = "b",
    .rawStrings = RawStrings::Rust,
    .callsAsTitles = true,
    .rustAttributes = true,
    .rustLifetimes = true,
    .macrosWithBang = true,
};

constexpr StringRule kPythonStrings[] = {
    {.open = "\"\"\"", .close = "\"\"\"", .multiline = true},
    {.open = "'''", .close = "'''", .multiline = true},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kPython{
    .keywords = "and as assert async await break continue del elif else except finally for from global if "
                "import in is lambda nonlocal not or pass raise return try while with yield match case",
    .builtIns = "print len range int str float list dict set tuple bool bytes open isinstance issubclass super "
                "type enumerate zip map filter sorted reversed min max sum abs any all input repr hasattr "
                "getattr setattr iter next round format object property staticmethod classmethod id hash "
                "Exception ValueError TypeError KeyError IndexError RuntimeError StopIteration",
    .literals = "True False None NotImplemented Ellipsis __debug__",
    .languageVariables = "self cls",
    .functionDefiners = "def",
    .classDefiners = "class",
    .lineComments = "#",
    .strings = kPythonStrings,
    .stringPrefixes = "r u b f br rb fr rf",
    .formatPrefixes = true,
    .annotations = true,
    .shebang = true,
};

constexpr StringRule kRubyStrings[] = {
    {.open = "\"", .close = "\"", .interpolation = StringInterpolation::HashBrace},
    {.open = "'", .close = "'"},
    {.open = "`", .close = "`", .interpolation = StringInterpolation::HashBrace},
};

constexpr LanguageRules kRuby{
    .keywords = "alias and begin BEGIN break case defined? do else elsif end END ensure for if in next not or "
                "redo rescue retry return super then undef unless until when while yield __FILE__ __LINE__ "
                "__method__ __dir__",
    .builtIns = "puts print p pp require require_relative include extend attr_accessor attr_reader "
                "attr_writer private protected public raise lambda proc loop",
    .literals = "true false nil",
    .languageVariables = "self",
    .functionDefiners = "def",
    .classDefiners = "class module",
    .lineComments = "#",
    .strings = kRubyStrings,
    .heredocs = Heredocs::Ruby,
    .regexLiterals = true,
    .dollarVariables = true,
    .rubySigils = true,
    .shebang = true,
};

constexpr StringRule kPhpStrings[] = {
    {.open = "\"", .close = "\"", .interpolation = StringInterpolation::Php},
    {.open = "'", .close = "'"},
};

constexpr LanguageRules kPhp{
    .keywords = "abstract and as break callable case catch clone const continue declare default do echo else "
                "elseif empty enddeclare endfor endforeach endif endswitch endwhile eval exit extends final "
                "finally for foreach global goto if implements include include_once instanceof insteadof "
                "isset list match new or print private protected public readonly require require_once return "
                "static switch throw try unset use var while xor yield",
    .types = "int float bool string array object mixed void never iterable callable self parent",
    .literals = "true false null",
    .functionDefiners = "function fn",
    .classDefiners = "class interface trait enum namespace",
    .caseInsensitive = true,
    .lineComments = "// #",
    .blockComments = kSlashStar,
    .strings = kPhpStrings,
    .callsAsTitles = true,
    .dollarVariables = true,
    .phpTags = true,
};

constexpr StringRule kJavaScriptStrings[] = {
    {.open = "`", .close = "`", .multiline = true, .interpolation = StringInterpolation::DollarBrace},
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'"},
};

#define JS_KEYWORDS                                                                                         \
    "as async await break case catch const continue debugger default delete do else export extends "       \
    "finally for from get if import in instanceof let new of return set static switch throw try typeof "   \
    "var void while with yield "
#define JS_BUILTINS                                                                                         \
    "console window document globalThis Math JSON Promise Array Object String Number Boolean Symbol Map "   \
    "Set WeakMap WeakSet Date RegExp Error TypeError RangeError parseInt parseFloat isNaN isFinite "        \
    "setTimeout clearTimeout setInterval clearInterval require module exports process Reflect Proxy "      \
    "BigInt fetch Intl"

constexpr LanguageRules kJavaScript{
    .keywords = JS_KEYWORDS,
    .builtIns = JS_BUILTINS,
    .literals = "true false null undefined NaN Infinity",
    .languageVariables = "this super arguments",
    .functionDefiners = "function",
    .classDefiners = "class",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kJavaScriptStrings,
    .callsAsTitles = true,
    .annotations = true,
    .regexLiterals = true,
    .dollarInIdentifiers = true,
    .shebang = true,
};

constexpr LanguageRules kTypeScript{
    .keywords = JS_KEYWORDS "abstract declare implements keyof private protected public readonly module infer "
                            "is asserts satisfies override accessor unique",
    .types = "any boolean never number object string symbol unknown void bigint",
    .builtIns = JS_BUILTINS,
    .literals = "true false null undefined NaN Infinity",
    .languageVariables = "this super arguments",
    .functionDefiners = "function",
    .classDefiners = "class interface enum type namespace",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kJavaScriptStrings,
    .callsAsTitles = true,
    .annotations = true,
    .regexLiterals = true,
    .dollarInIdentifiers = true,
    .shebang = true,
};

constexpr LanguageRules kJson{
    .literals = "true false null",
    .lineComments = "//",
    .blockComments = kSlashStar,
    .strings = kCStrings,
    .stringKeysAsAttributes = true,
};

constexpr StringRule kShellStrings[] = {
    {.open = "\"", .close = "\"", .multiline = true, .interpolation = StringInterpolation::Shell},
    {.open = "$'", .close = "'"},
    {.open = "'", .close = "'", .escape = 0, .multiline = true},
};

constexpr LanguageRules kBash{
    .keywords = "if then else elif fi for while until do done case esac in select time coproc",
    .builtIns = "echo printf read cd pwd export local declare typeset readonly unset set shift source alias "
                "unalias eval exec exit return trap wait kill test let getopts type command builtin hash "
                "ulimit umask jobs bg fg disown pushd popd dirs shopt enable help logout mapfile readarray "
                "caller complete compgen",
    .literals = "true false",
    .functionDefiners = "function",
    .lineComments = "#",
    .strings = kShellStrings,
    .heredocs = Heredocs::Shell,
    .dollarVariables = true,
    .shebang = true,
    .hashCommentNeedsBoundary = true,
    .shellFunctionDefinitions = true,
    .dashInIdentifiers = true,
};

constexpr BlockCommentRule kPowerShellComments[] = {{"<#", "#>"}};

constexpr StringRule kPowerShellStrings[] = {
    {.open = "@\"", .close = "\"@", .escape = u'`', .multiline = true, .interpolation = StringInterpolation::Shell},
    {.open = "@'", .close = "'@", .escape = 0, .multiline = true},
    {.open = "\"", .close = "\"", .escape = u'`', .multiline = true, .interpolation = StringInterpolation::Shell},
    {.open = "'", .close = "'", .escape = 0, .multiline = true, .doubledClose = true},
};

constexpr LanguageRules kPowerShell{
    .keywords = "begin break catch class continue data define do dynamicparam else elseif end enum exit filter "
                "finally for foreach from hidden if in inlinescript parallel param process return sequence "
                "switch throw trap try until using var while workflow "
                "-and -or -not -xor -band -bor -bnot -bxor -eq -ne -gt -ge -lt -le -like -notlike -match "
                "-notmatch -contains -notcontains -in -notin -replace -split -join -is -isnot -as -f -shl -shr "
                "-ceq -cne -ieq -ine -clike -cmatch -imatch",
    .types = "string int long double decimal bool byte char array hashtable object datetime void psobject "
             "pscustomobject regex xml scriptblock",
    .literals = "$true $false $null",
    .functionDefiners = "function filter",
    .classDefiners = "class enum",
    .powershellVerbs = "add clear close copy enter exit find format get hide join lock move new open optimize pop "
                       "push redo remove rename reset resize search select set show skip split step switch undo "
                       "unlock watch connect disconnect read receive send write backup checkpoint compare "
                       "compress convert convertfrom convertto dismount edit expand export group import "
                       "initialize limit merge mount out publish restore save sync unpublish update approve "
                       "assert build complete confirm deny deploy disable enable install invoke register "
                       "request restart resume start stop submit suspend uninstall unregister wait debug "
                       "measure ping repair resolve test trace protect unprotect use grant revoke block "
                       "unblock where foreach sort tee",
    .caseInsensitive = true,
    .lineComments = "#",
    .blockComments = kPowerShellComments,
    .strings = kPowerShellStrings,
    .dollarVariables = true,
    .dashOperators = true,
    .dashInIdentifiers = true,
};

constexpr StringRule kSqlStrings[] = {
    {.open = "'", .close = "'", .escape = 0, .doubledClose = true},
    {.open = "\"", .close = "\"", .escape = 0, .doubledClose = true, .scope = HighlightScope::None},
    {.open = "`", .close = "`", .escape = 0, .scope = HighlightScope::None},
};

constexpr LanguageRules kSql{
    .keywords = "select from where and or not insert into values update set delete create table drop alter add "
                "column index view primary key foreign references unique default check constraint join inner "
                "left right full outer cross on as distinct group by order having limit offset union all "
                "exists in between like ilike is case when then else end begin commit rollback transaction "
                "grant revoke with recursive returning if replace truncate database schema asc desc cascade "
                "trigger procedure function returns declare fetch next rows only over partition window explain "
                "analyze natural using lateral merge matched temporary temp",
    .types = "int integer smallint bigint tinyint decimal numeric real float double precision char varchar "
             "nvarchar text blob clob boolean bool date time timestamp datetime interval serial bigserial uuid "
             "json jsonb bytea binary varbinary",
    .builtIns = "count sum avg min max coalesce nullif cast convert now current_date current_time "
                "current_timestamp upper lower length substring trim round abs ifnull isnull concat row_number "
                "rank dense_rank lag lead extract date_trunc strftime",
    .literals = "true false null unknown",
    .caseInsensitive = true,
    .lineComments = "--",
    .blockComments = kSlashStar,
    .strings = kSqlStrings,
};

constexpr LanguageRules kLua{
    .keywords = "and break do else elseif end for goto if in local not or repeat return then until while",
    .builtIns = "print pairs ipairs require type tostring tonumber setmetatable getmetatable pcall xpcall error "
                "assert select next rawget rawset rawequal rawlen unpack load loadfile dofile collectgarbage "
                "table string math io os coroutine utf8 debug _G _ENV",
    .literals = "true false nil",
    .languageVariables = "self",
    .functionDefiners = "function",
    .lineComments = "--",
    .strings = kCStrings,
    .luaLongBrackets = true,
    .shebang = true,
};

constexpr LanguageRules kR{
    .keywords = "if else repeat while function for in next break return switch",
    .builtIns = "c list library require print paste paste0 cat length seq rep sum mean median sd var min max "
                "range nrow ncol dim names colnames rownames data.frame matrix vector factor levels apply "
                "lapply sapply vapply mapply tapply is.na is.null which unique sort order rev head tail str "
                "summary table subset merge rbind cbind round abs sqrt exp log invisible stop warning message "
                "tryCatch setwd getwd read.csv write.csv plot ggplot aes",
    .literals = "TRUE FALSE NULL NA NA_integer_ NA_real_ NA_character_ Inf NaN",
    .lineComments = "#",
    .strings = kCStrings,
    .shebang = true,
    .dotInIdentifiers = true,
};

constexpr StringRule kDockerfileStrings[] = {
    {.open = "\"", .close = "\""},
    {.open = "'", .close = "'", .escape = 0},
};

constexpr LanguageRules kDockerfile{
    .lineStartKeywords = "from run cmd label maintainer expose env add copy entrypoint volume user workdir arg "
                         "onbuild stopsignal healthcheck shell",
    .caseInsensitive = true,
    .lineComments = "#",
    .strings = kDockerfileStrings,
    .dollarVariables = true,
    .hashCommentOnlyAtLineStart = true,
    .dashInIdentifiers = true,
};

void scanPlainText(QStringView, TokenSink&) {}

// highlight.js names first, then its aliases and a few common spellings of code fences.
constexpr CodeLanguage kLanguages[] = {
    {"c", "h", &kC, nullptr},
    {"cpp", "c++ cc cxx hpp hh hxx h++ cplusplus", &kCpp, nullptr},
    {"csharp", "cs c# dotnet", &kCSharp, nullptr},
    {"java", "jsp", &kJava, nullptr},
    {"kotlin", "kt kts", &kKotlin, nullptr},
    {"swift", "", &kSwift, nullptr},
    {"objectivec", "objc obj-c objective-c mm obj-c++ objective-c++", &kObjectiveC, nullptr},
    {"go", "golang", &kGo, nullptr},
    {"rust", "rs", &kRust, nullptr},
    {"python", "py gyp ipython python3 py3", &kPython, nullptr},
    {"ruby", "rb gemspec podspec thor irb", &kRuby, nullptr},
    {"php", "php3 php4 php5 php7 php8", &kPhp, nullptr},
    {"javascript", "js jsx mjs cjs node", &kJavaScript, nullptr},
    {"typescript", "ts tsx mts cts", &kTypeScript, nullptr},
    {"json", "jsonc json5", &kJson, nullptr},
    {"yaml", "yml", nullptr, &scanYaml},
    {"ini", "toml cfg conf properties", nullptr, &scanIni},
    {"xml", "html xhtml htm rss atom xjb xsd xsl plist wsf svg", nullptr, &scanMarkup},
    {"css", "scss less", nullptr, &scanStyleSheet},
    {"sql", "mysql postgresql postgres psql sqlite plsql tsql", &kSql, nullptr},
    {"bash", "sh zsh shell console shellsession ksh", &kBash, nullptr},
    {"powershell", "pwsh ps ps1 psm1", &kPowerShell, nullptr},
    {"markdown", "md mkdown mkd", nullptr, &scanMarkdown},
    {"lua", "", &kLua, nullptr},
    {"r", "rscript", &kR, nullptr},
    {"dockerfile", "docker containerfile", &kDockerfile, nullptr},
    {"diff", "patch udiff", nullptr, &scanDiff},
    {"latex", "tex", nullptr, &scanLatex},
    {"plaintext", "text txt plain", nullptr, &scanPlainText},
};

const QHash<QString, const CodeLanguage*>& languagesByName()
{
    static const QHash<QString, const CodeLanguage*> byName = [] {
        QHash<QString, const CodeLanguage*> map;
        for (const CodeLanguage& language : kLanguages) {
            map.insert(language.name(), &language);
            for (const QString& alias : language.aliases())
                map.insert(alias, &language);
        }
        return map;
    }();
    return byName;
}

// ---- detection ----

// Whether one of `needles` occurs in the first part of the code.
bool has(QStringView code, std::initializer_list<const char*> needles)
{
    for (const char* needle : needles)
        if (code.contains(QLatin1String(needle)))
            return true;
    return false;
}

// Whether a line starts with one of `prefixes` (after indentation).
bool hasLineStarting(QStringView code, std::initializer_list<const char*> prefixes, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    qsizetype line = 0;
    while (line < code.size()) {
        const qsizetype end = scan::lineEnd(code, line);
        const QStringView text = code.mid(line, end - line).trimmed();
        for (const char* prefix : prefixes)
            if (text.startsWith(QLatin1String(prefix), cs))
                return true;
        line = end + 1;
    }
    return false;
}

const char* detectName(QStringView code)
{
    const QStringView head = code.trimmed().left(4000);
    if (head.isEmpty())
        return nullptr;
    if (head.startsWith(u"#!")) {
        const QStringView shebang = head.left(scan::lineEnd(head, 0));
        if (shebang.contains(u"python"))
            return "python";
        if (shebang.contains(u"node") || shebang.contains(u"deno"))
            return "javascript";
        if (shebang.contains(u"ruby"))
            return "ruby";
        if (shebang.contains(u"pwsh"))
            return "powershell";
        if (shebang.contains(u"php"))
            return "php";
        if (shebang.contains(u"sh"))
            return "bash";
        if (shebang.contains(u"lua"))
            return "lua";
        if (shebang.contains(u"Rscript"))
            return "r";
    }
    if (head.contains(u"<?php"))
        return "php";
    if (head.startsWith(u"<?xml") || head.startsWith(u"<!DOCTYPE", Qt::CaseInsensitive) || head.startsWith(u"<html", Qt::CaseInsensitive)
        || (head.startsWith(u'<') && head.contains(u"</")))
        return "xml";
    if (head.startsWith(u"diff --git") || head.startsWith(u"--- ") || (hasLineStarting(head, {"@@ -"}) && hasLineStarting(head, {"+++ "})))
        return "diff";
    if ((head.startsWith(u'{') || head.startsWith(u'[')) && head.contains(u"\":"))
        return "json";
    if (has(head, {"\\documentclass", "\\begin{", "\\usepackage"}))
        return "latex";
    if (hasLineStarting(head, {"FROM "}) && hasLineStarting(head, {"RUN ", "COPY ", "CMD ", "ENTRYPOINT ", "WORKDIR "}))
        return "dockerfile";
    if (has(head, {"@interface", "@implementation", "#import <Foundation"}))
        return "objectivec";
    if (has(head, {"#include", "#define", "#pragma", "#ifndef"})) {
        if (has(head, {"std::", "template", "class ", "namespace ", "nullptr", "#include <iostream>", "cout"}))
            return "cpp";
        return "c";
    }
    if (has(head, {"std::", "template <", "template<"}))
        return "cpp";
    if (hasLineStarting(head, {"package main", "func "}) && has(head, {":=", "package "}))
        return "go";
    if (has(head, {"fn main(", "let mut ", "impl ", "use std::", "pub fn ", "#[derive"}))
        return "rust";
    if (has(head, {"using System", "namespace ", "Console.Write"}) && head.contains(u';'))
        return "csharp";
    if (has(head, {"public static void main", "import java.", "System.out.print", "public class "}))
        return "java";
    if (hasLineStarting(head, {"fun ", "val ", "data class "}) || has(head, {"fun main("}))
        return "kotlin";
    if (has(head, {"import SwiftUI", "import UIKit", "import Foundation", "func ", "guard let ", "if let "}) && !has(head, {"function"}))
        return "swift";
    if (hasLineStarting(head, {"def ", "class ", "import ", "from "}) && has(head, {"def ", "import ", "print("}) && !head.contains(u"end\n") && !has(head, {"{", ";\n"}))
        return "python";
    if (hasLineStarting(head, {"def ", "class ", "module ", "require "}) && hasLineStarting(head, {"end"}))
        return "ruby";
    if (has(head, {"interface ", ": string", ": number", ": boolean"}) && has(head, {"const ", "let ", "function", "=>", "export "}))
        return "typescript";
    if (has(head, {"function ", "const ", "let ", "=>", "console.", "document.", "require("}) && has(head, {";", "=>", "{"}))
        return "javascript";
    if (hasLineStarting(head, {"SELECT ", "INSERT ", "UPDATE ", "DELETE ", "CREATE ", "ALTER ", "DROP ", "WITH "}, Qt::CaseInsensitive))
        return "sql";
    if (has(head, {"Write-Host", "Get-", "Set-", "$PSVersionTable", "param("}))
        return "powershell";
    if (hasLineStarting(head, {"local ", "function "}) && hasLineStarting(head, {"end"}))
        return "lua";
    if (has(head, {"<- function", "library(", "<- c("}))
        return "r";
    if (hasLineStarting(head, {"$ ", "sudo ", "apt ", "apt-get ", "npm ", "pip ", "cd ", "echo ", "export ", "brew ", "git ", "curl ", "mkdir "}))
        return "bash";
    if (hasLineStarting(head, {"# ", "## ", "```", "- [", "> "}) && has(head, {"](", "**", "```", "\n# ", "\n## "}))
        return "markdown";
    if (head.contains(u'{') && head.contains(u'}') && head.contains(u':') && head.contains(u';') && !head.contains(u'('))
        return "css";
    if (hasLineStarting(head, {"[", "#", ";"}) && head.contains(u'=') && !head.contains(u'{'))
        return "ini";
    if (hasLineStarting(head, {"---", "- "}) || (head.contains(u": ") && !head.contains(u'{') && !head.contains(u';')))
        return "yaml";
    return nullptr;
}

} // namespace

QStringList CodeLanguage::aliases() const
{
    return QString::fromLatin1(m_aliases).split(u' ', Qt::SkipEmptyParts);
}

void CodeLanguage::scan(QStringView text, TokenSink& sink) const
{
    if (m_scanner)
        m_scanner(text, sink);
    else if (m_rules)
        scanCode(text, *m_rules, sink);
}

std::vector<HighlightToken> CodeLanguage::tokenize(QStringView text) const
{
    std::vector<HighlightToken> tokens;
    tokens.reserve(size_t(text.size() / 6));
    TokenSink sink(tokens);
    scan(text, sink);
    return tokens;
}

const CodeLanguage* CodeLanguage::find(QStringView nameOrAlias)
{
    const QString key = nameOrAlias.trimmed().toString().toLower();
    return languagesByName().value(key, nullptr);
}

const CodeLanguage* CodeLanguage::detect(QStringView code)
{
    const char* name = detectName(code);
    return name ? find(QString::fromLatin1(name)) : nullptr;
}

std::span<const CodeLanguage> CodeLanguage::all()
{
    return kLanguages;
}

} // namespace velmor
