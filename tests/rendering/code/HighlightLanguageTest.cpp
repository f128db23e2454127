// Each language family's core tokens: a snippet and the scope expected at fragments of it.
#include "TokenExpectations.h"

#include "rendering/code/CodeLanguage.h"

#include <gtest/gtest.h>

using namespace velmor;
using velmor::testing::ScopeAt;

namespace {

struct LanguageCase {
    const char* language;
    const char* code;
    std::vector<ScopeAt> expected;
};

const std::vector<LanguageCase>& languageCases()
{
    static const std::vector<LanguageCase> cases = {
        {"c",
         "#include <stdio.h>\n#define MAX 10 /* cap */\nstatic int count_items(const char *s) {\n"
         "  printf(\"%d\\n\", 0x1Fu); // done\n  return s == NULL ? 'x' : 1.5e3f;\n}\n",
         {{"#", "hljs-meta"}, {"include", "hljs-meta hljs-keyword"}, {"<stdio.h>", "hljs-meta hljs-string"},
          {"MAX 10", "hljs-meta"}, {"/* cap */", "hljs-comment"}, {"static", "hljs-keyword"}, {"int", "hljs-type"},
          {"count_items", "hljs-title.function_"}, {"char", "hljs-type"}, {"printf", "hljs-built_in"},
          {"\"%d\\n\"", "hljs-string"}, {"0x1Fu", "hljs-number"}, {"// done", "hljs-comment"}, {"return", "hljs-keyword"},
          {"NULL", "hljs-literal"}, {"'x'", "hljs-string"}, {"1.5e3f", "hljs-number"}, {"s ==", ""}}},
        {"cpp",
         "namespace app {\nclass Widget final : public Base {\n  std::vector<int> sizes() const;\n};\n"
         "void Widget::draw(int* p) {\n  auto s = R\"x(raw \"text\")x\";\n  if (p != nullptr) draw(p);\n"
         "  long n = 1'000'000;\n  /* multi\n     line */ co_return static_cast<int>(n);\n}\n}\n",
         {{"namespace", "hljs-keyword"}, {"app", "hljs-title.class_"}, {"Widget", "hljs-title.class_"},
          {"final", "hljs-keyword"}, {"std", "hljs-built_in"}, {"vector", "hljs-built_in"},
          {"sizes", "hljs-title.function_"}, {"draw", "hljs-title.function_"}, {"draw", "", 1},
          {"auto", "hljs-keyword"}, {"R\"x(raw \"text\")x\"", "hljs-string"}, {"nullptr", "hljs-literal"},
          {"1'000'000", "hljs-number"}, {"/* multi\n     line */", "hljs-comment"}, {"co_return", "hljs-keyword"},
          {"static_cast", "hljs-keyword"}}},
        {"csharp",
         "#region Setup\npublic sealed class Greeter {\n  public string Greet(string name) {\n"
         "    var path = @\"C:\\dir\\\"\"\";\n    return $\"Hi {name}!\";\n  }\n}\n",
         {{"#", "hljs-meta"}, {"region", "hljs-meta hljs-keyword"}, {"sealed", "hljs-keyword"},
          {"Greeter", "hljs-title.class_"}, {"string", "hljs-type"}, {"Greet", "hljs-title.function_", 1},
          {"var", "hljs-keyword"}, {"@\"C:\\dir\\\"\"\"", "hljs-string"}, {"$\"Hi ", "hljs-string"},
          {"{name}", "hljs-string hljs-subst"}, {"!\"", "hljs-string"}}},
        {"java",
         "/** Entry point. @param args the arguments */\n@Override\npublic static void main(String[] args) {\n"
         "  char c = 'c';\n  String block = \"\"\"\n    text\n    \"\"\";\n  System.out.println(args.length > 0);\n}\n",
         {{"/** Entry point. ", "hljs-comment"}, {"@param", "hljs-doctag"}, {"@Override", "hljs-meta"},
          {"static", "hljs-keyword"}, {"void", "hljs-type"}, {"main", "hljs-title.function_"},
          {"String", "hljs-built_in"}, {"'c'", "hljs-string"}, {"\"\"\"\n    text\n    \"\"\"", "hljs-string"},
          {"println", ""}, {"0", "hljs-number"}}},
        {"kotlin",
         "/* outer /* inner */ still comment */\n@JvmStatic\nfun greet(name: String): Unit {\n"
         "  val text = \"Hello $name, ${name.length}\"\n  println(text)\n}\n",
         {{"/* outer /* inner */ still comment */", "hljs-comment"}, {"@JvmStatic", "hljs-meta"},
          {"fun", "hljs-keyword"}, {"greet", "hljs-title.function_"}, {"String", "hljs-type"},
          {"val", "hljs-keyword"}, {"\"Hello ", "hljs-string"}, {"$name", "hljs-string hljs-variable"},
          {"${name.length}", "hljs-string hljs-subst"}, {"println", "hljs-built_in"}}},
        {"swift",
         "@objc func render(_ value: Int) -> String {\n  if #available(macOS 14, *) { }\n"
         "  let raw = #\"no \\(escape)\"#\n  return \"Value: \\(value)\"\n}\nstruct Point { }\n",
         {{"@objc", "hljs-meta"}, {"func", "hljs-keyword"}, {"render", "hljs-title.function_"}, {"Int", "hljs-type"},
          {"#available", "hljs-keyword"}, {"14", "hljs-number"}, {"#\"no \\(escape)\"#", "hljs-string"},
          {"\"Value: ", "hljs-string"}, {"\\(value)", "hljs-string hljs-subst"}, {"Point", "hljs-title.class_"}}},
        {"objectivec",
         "#import <Foundation/Foundation.h>\n@interface Greeter : NSObject\n@property (nonatomic) BOOL loud;\n@end\n"
         "NSString *s = @\"hi\"; BOOL ok = YES;\n",
         {{"import", "hljs-meta hljs-keyword"}, {"@interface", "hljs-keyword"}, {"Greeter", "hljs-title.class_"},
          {"NSObject", "hljs-built_in"}, {"@property", "hljs-keyword"}, {"BOOL", "hljs-type"}, {"@end", "hljs-keyword"},
          {"@\"hi\"", "hljs-string"}, {"YES", "hljs-literal"}}},
        {"go",
         "package main\n\n// Start runs.\nfunc (s *Server) Start(port int) error {\n"
         "\tmsg := `raw\nstring`\n\tif s == nil { return nil }\n\tr := 'x'\n\treturn fmt.Errorf(\"%d\", len(msg))\n}\n"
         "type Server struct{}\n",
         {{"package", "hljs-keyword"}, {"// Start runs.", "hljs-comment"}, {"func", "hljs-keyword"},
          {"s *Server", ""}, {"Start", "hljs-title.function_", 1}, {"int", "hljs-type"}, {"error", "hljs-type"},
          {"`raw\nstring`", "hljs-string"}, {"nil", "hljs-literal"}, {"'x'", "hljs-string"}, {"len", "hljs-built_in"},
          {"Server", "hljs-title.class_", 1}}},
        {"rust",
         "#[derive(Debug, \"x\")]\nstruct Holder<'a> { name: &'a str }\n/* a /* nested */ b */\n"
         "fn main() {\n    let mut v: Vec<u8> = Vec::new();\n    let c = 'q';\n    let r = r#\"raw \"q\" \"#;\n"
         "    println!(\"{}\", compute(1_000u32));\n    if let Some(x) = v.pop() {}\n}\n",
         {{"#[derive(Debug, ", "hljs-meta"}, {"\"x\"", "hljs-meta hljs-string"}, {"struct", "hljs-keyword"},
          {"Holder", "hljs-title.class_"}, {"'a", "hljs-symbol"}, {"str", "hljs-type", 1},
          {"/* a /* nested */ b */", "hljs-comment"}, {"fn", "hljs-keyword"}, {"main", "hljs-title.function_"},
          {"mut", "hljs-keyword"}, {"Vec", "hljs-built_in"}, {"u8", "hljs-type"}, {"'q'", "hljs-string"},
          {"r#\"raw \"q\" \"#", "hljs-string"}, {"println!", "hljs-built_in"}, {"compute", "hljs-title.function_"},
          {"1_000u32", "hljs-number"}, {"Some", "hljs-built_in"}}},
        {"python",
         "@dataclass\nclass Item(Base):\n    \"\"\"A thing.\n    Two lines.\"\"\"\n    def total(self, n=1_000):\n"
         "        # sum it\n        print(f\"{n} items\", r'\\d', b\"x\")\n        return None if n else True\n",
         {{"@dataclass", "hljs-meta"}, {"class", "hljs-keyword", 1}, {"Item", "hljs-title.class_"},
          {"\"\"\"A thing.\n    Two lines.\"\"\"", "hljs-string"}, {"def", "hljs-keyword"}, {"total", "hljs-title.function_"},
          {"self", "hljs-variable.language_"}, {"1_000", "hljs-number"}, {"# sum it", "hljs-comment"},
          {"print", "hljs-built_in"}, {"f\"", "hljs-string"}, {"{n}", "hljs-string hljs-subst"}, {" items\"", "hljs-string"},
          {"r'\\d'", "hljs-string"}, {"b\"x\"", "hljs-string"}, {"None", "hljs-literal"}, {"True", "hljs-literal"}}},
        {"ruby",
         "=begin\nblock comment\n=end\nmodule Shop\n  def greet(name)\n    @count += 1\n"
         "    puts \"Hi #{name}\" if name =~ /ab+c/i\n    { key: :value, empty?: nil }\n  end\nend\n",
         {{"=begin\nblock comment\n=end", "hljs-comment"}, {"module", "hljs-keyword"}, {"Shop", "hljs-title.class_"},
          {"greet", "hljs-title.function_"}, {"@count", "hljs-variable"}, {"puts", "hljs-built_in"},
          {"\"Hi ", "hljs-string"}, {"#{name}", "hljs-string hljs-subst"}, {"/ab+c/i", "hljs-regexp"},
          {"key:", "hljs-symbol"}, {":value", "hljs-symbol"}, {"nil", "hljs-literal"}, {"end", "hljs-keyword", 1}}},
        {"php",
         "<?php\n# note\nfunction greet(string $name): string {\n  $msg = \"Hi $name\";\n  return strtoupper($msg) ?? NULL;\n}\n?>\n",
         {{"<?php", "hljs-meta"}, {"# note", "hljs-comment"}, {"function", "hljs-keyword"}, {"greet", "hljs-title.function_"},
          {"string", "hljs-type"}, {"$name", "hljs-variable"}, {"\"Hi ", "hljs-string"}, {"$name", "hljs-string hljs-variable", 1},
          {"strtoupper", "hljs-title.function_"}, {"NULL", "hljs-literal"}, {"?>", "hljs-meta"}}},
        {"javascript",
         "const re = /ab+c[/]/gi; // find\nconst half = total / 2 / 3;\nfunction greet(name) {\n"
         "  console.log(`Hi ${name}`, this, undefined);\n}\nclass Store extends Base {}\n",
         {{"const", "hljs-keyword"}, {"/ab+c[/]/gi", "hljs-regexp"}, {"// find", "hljs-comment"}, {"total /", ""},
          {"2", "hljs-number"}, {"greet", "hljs-title.function_"}, {"console", "hljs-built_in"},
          {"log", "hljs-title.function_"}, {"`Hi ", "hljs-string"}, {"${name}", "hljs-string hljs-subst"},
          {"this", "hljs-variable.language_"}, {"undefined", "hljs-literal"}, {"Store", "hljs-title.class_"}}},
        {"typescript",
         "interface Props { title: string; count?: number }\ntype Id = string | number;\n"
         "export const make = (p: Props): Id => p.title;\n",
         {{"interface", "hljs-keyword"}, {"Props", "hljs-title.class_"}, {"string", "hljs-type"}, {"number", "hljs-type"},
          {"type", "hljs-keyword"}, {"Id", "hljs-title.class_"}, {"export", "hljs-keyword"}, {"title", "", 1}}},
        {"json",
         "{\n  \"name\": \"velmor\", // comment\n  \"n\": -1.5e3,\n  \"ok\": true,\n  \"none\": null,\n  \"list\": [\"a\", 2]\n}\n",
         {{"\"name\"", "hljs-attr"}, {"\"velmor\"", "hljs-string"}, {"// comment", "hljs-comment"},
          {"1.5e3", "hljs-number"}, {"true", "hljs-literal"}, {"null", "hljs-literal"}, {"\"list\"", "hljs-attr"},
          {"\"a\"", "hljs-string"}}},
        {"yaml",
         "# settings\n---\nname: velmor\nport: 8080\nenabled: yes\nquoted: \"a # not comment\"\n"
         "base: &base\n  - one\n  - 'two'\ntext: |\n  line one\n  line two\nnext: ~ # trailing\n",
         {{"# settings", "hljs-comment"}, {"---", "hljs-meta"}, {"name", "hljs-attr"}, {"8080", "hljs-number"},
          {"yes", "hljs-literal"}, {"\"a # not comment\"", "hljs-string"}, {"&base", "hljs-type"}, {"-", "hljs-bullet", 3},
          {"'two'", "hljs-string"}, {"|", "hljs-meta"}, {"  line one", "hljs-string"}, {"next", "hljs-attr"},
          {"~", "hljs-literal"}, {"# trailing", "hljs-comment"}}},
        {"toml",
         "[server]\nhost = \"localhost\" # local\nport = 8080\nenabled = true\n[[items]]\n"
         "notes = \"\"\"\nfirst\nsecond\"\"\"\nlist = [\n  1,\n  \"two\",\n]\n",
         {{"[server]", "hljs-section"}, {"host", "hljs-attr"}, {"\"localhost\"", "hljs-string"}, {"# local", "hljs-comment"},
          {"8080", "hljs-number"}, {"true", "hljs-literal"}, {"[[items]]", "hljs-section"},
          {"\"\"\"\nfirst\nsecond\"\"\"", "hljs-string"}, {"1", "hljs-number"}, {"\"two\"", "hljs-string"}}},
        {"html",
         "<!DOCTYPE html>\n<div class=\"card\" id=main hidden>Fish &amp; chips<!-- note --></div>\n"
         "<script>let x = \"s\";</script>\n<style>.a { color: red; }</style>\n",
         {{"<!DOCTYPE html>", "hljs-meta"}, {"<", "hljs-tag", 1}, {"div", "hljs-tag hljs-name"},
          {"class", "hljs-tag hljs-attr"}, {"\"card\"", "hljs-tag hljs-string"}, {"main", "hljs-tag hljs-string"},
          {"hidden", "hljs-tag hljs-attr"}, {"Fish", ""}, {"&amp;", "hljs-symbol"}, {"<!-- note -->", "hljs-comment"},
          {"let", "hljs-keyword"}, {"\"s\"", "hljs-string"}, {".a", "hljs-selector-class"}, {"color", "hljs-attribute"}}},
        {"css",
         "@media (max-width: 600px) {\n  .card > a:hover, #main { color: #fff !important; margin: 0 auto;\n"
         "    background: url(img/bg.png); font-family: \"Fira Code\"; }\n}\n/* note */\n",
         {{"@media", "hljs-keyword"}, {"600px", "hljs-number"}, {".card", "hljs-selector-class"}, {"a", "hljs-selector-tag", 3},
          {":hover", "hljs-selector-pseudo"}, {"#main", "hljs-selector-id"}, {"color", "hljs-attribute"},
          {"#fff", "hljs-number"}, {"!important", "hljs-meta"}, {"0", "hljs-number", 2}, {"url", "hljs-built_in"},
          {"img/bg.png", "hljs-string"}, {"\"Fira Code\"", "hljs-string"}, {"/* note */", "hljs-comment"}}},
        {"sql",
         "SELECT name, COUNT(*) AS n FROM \"users\" -- all\nWHERE note = 'it''s' AND id > 10\nORDER BY n desc;\n",
         {{"SELECT", "hljs-keyword"}, {"COUNT", "hljs-built_in"}, {"AS", "hljs-keyword"}, {"\"users\"", ""},
          {"-- all", "hljs-comment"}, {"'it''s'", "hljs-string"}, {"10", "hljs-number"}, {"desc", "hljs-keyword"}}},
        {"bash",
         "#!/usr/bin/env bash\nfor f in *.txt; do\n  echo \"File: $f in ${HOME}\" # list\ndone\n"
         "count=$#\ncat <<EOF > out.txt\nbody $x\nEOF\nbuild() {\n  apt-get install -y foo\n}\n",
         {{"#!/usr/bin/env bash", "hljs-meta"}, {"for", "hljs-keyword"}, {"in", "hljs-keyword", 1}, {"echo", "hljs-built_in"},
          {"\"File: ", "hljs-string"}, {"$f", "hljs-string hljs-variable"}, {"${HOME}", "hljs-string hljs-variable"},
          {"# list", "hljs-comment"}, {"$#", "hljs-variable"}, {"<<EOF", "hljs-string"}, {"body $x\nEOF", "hljs-string"},
          {"out.txt", ""}, {"build", "hljs-title.function_"}, {"apt-get", ""}}},
        {"powershell",
         "<# block\ncomment #>\nfunction Get-Report {\n  param([string]$Path = $env:HOME)\n"
         "  Get-ChildItem -Path $Path | Where-Object { $_.Length -gt 1kb } # big\n  return $true\n}\n",
         {{"<# block\ncomment #>", "hljs-comment"}, {"function", "hljs-keyword"}, {"Get-Report", "hljs-title.function_"},
          {"param", "hljs-keyword"}, {"string", "hljs-type"}, {"$Path", "hljs-variable"}, {"$env:HOME", "hljs-variable"},
          {"Get-ChildItem", "hljs-built_in"}, {"Where-Object", "hljs-built_in"}, {"-gt", "hljs-keyword"},
          {"1kb", "hljs-number"}, {"# big", "hljs-comment"}, {"$true", "hljs-literal"}}},
        {"markdown",
         "# Title\n\nSome *em* and **strong** with `code` and [link](https://x.org).\n\n- item\n1. first\n> quote\n"
         "```js\nlet x = 1;\n```\nSetext\n---\n    indented code\n",
         {{"# Title", "hljs-section"}, {"*em*", "hljs-emphasis"}, {"**strong**", "hljs-strong"}, {"`code`", "hljs-code"},
          {"[link]", "hljs-string"}, {"https://x.org", "hljs-link"}, {"-", "hljs-bullet"}, {"1.", "hljs-bullet"},
          {"> quote", "hljs-quote"}, {"```js\nlet x = 1;\n```", "hljs-code"}, {"Setext\n---", "hljs-section"},
          {"    indented code", "hljs-code"}}},
        {"lua",
         "-- settings\nlocal function area(w, h)\n  local s = [[long\nstring]] --[==[ long\ncomment ]==]\n"
         "  return w * h, nil\nend\n",
         {{"-- settings", "hljs-comment"}, {"local", "hljs-keyword"}, {"area", "hljs-title.function_"},
          {"[[long\nstring]]", "hljs-string"}, {"--[==[ long\ncomment ]==]", "hljs-comment"}, {"nil", "hljs-literal"},
          {"end", "hljs-keyword"}}},
        {"r",
         "x <- c(1, 2.5) # values\nif (any(is.na(x))) print(TRUE)\ns <- \"text\"\n",
         {{"c", "hljs-built_in"}, {"2.5", "hljs-number"}, {"# values", "hljs-comment"}, {"if", "hljs-keyword"},
          {"is.na", "hljs-built_in"}, {"TRUE", "hljs-literal"}, {"\"text\"", "hljs-string"}}},
        {"dockerfile",
         "FROM ubuntu:22.04 AS build\n# comment\nRUN apt-get update && echo \"$HOME\" # not a comment\nENV A=$B\n",
         {{"FROM", "hljs-keyword"}, {"# comment", "hljs-comment"}, {"RUN", "hljs-keyword"}, {"apt-get", ""},
          {"\"$HOME\"", "hljs-string"}, {"# not a comment", ""}, {"ENV", "hljs-keyword"}, {"$B", "hljs-variable"}}},
        {"diff",
         "diff --git a/x b/x\nindex 1..2\n--- a/x\n+++ b/x\n@@ -1,2 +1,2 @@\n-old line\n+new line\n same\n",
         {{"diff --git a/x b/x", "hljs-comment"}, {"--- a/x", "hljs-comment"}, {"+++ b/x", "hljs-comment"},
          {"@@ -1,2 +1,2 @@", "hljs-meta"}, {"-old line", "hljs-deletion"}, {"+new line", "hljs-addition"}, {" same", ""}}},
        {"latex",
         "\\documentclass{article}\n% preamble\n\\begin{document}\nInline $x^2 + \\alpha$ and $$\\sum_i i$$ and \\% sign.\n"
         "\\end{document}\n",
         {{"\\documentclass", "hljs-keyword"}, {"% preamble", "hljs-comment"}, {"\\begin", "hljs-keyword"},
          {"document", "hljs-name", 1}, {"$x^2 + \\alpha$", "hljs-formula"}, {"$$\\sum_i i$$", "hljs-formula"},
          {"\\%", "hljs-keyword"}, {"sign", ""}}},
    };
    return cases;
}

} // namespace

TEST(HighlightLanguages, CoreTokensOfEachLanguage)
{
    for (const LanguageCase& c : languageCases()) {
        SCOPED_TRACE(c.language);
        velmor::testing::expectScopes(QString::fromUtf8(c.language), QString::fromUtf8(c.code), c.expected);
    }
}

TEST(HighlightLanguages, EveryLanguageGivesWellFormedTokensOnEverySnippet)
{
    // Each scanner over every other language's snippet: foreign text must not break the token
    // invariants either.
    for (const CodeLanguage& language : CodeLanguage::all()) {
        for (const LanguageCase& c : languageCases()) {
            const QString code = QString::fromUtf8(c.code);
            SCOPED_TRACE(language.name().toStdString() + " over " + c.language);
            velmor::testing::expectWellFormed(language.tokenize(code), code.size());
        }
    }
}

TEST(HighlightLanguages, NamesAndAliasesFindTheirLanguage)
{
    const std::vector<std::pair<const char*, const char*>> aliases = {
        {"c++", "cpp"}, {"hpp", "cpp"}, {"h", "c"}, {"cs", "csharp"}, {"c#", "csharp"}, {"kt", "kotlin"},
        {"objc", "objectivec"}, {"golang", "go"}, {"rs", "rust"}, {"py", "python"}, {"rb", "ruby"},
        {"js", "javascript"}, {"jsx", "javascript"}, {"ts", "typescript"}, {"tsx", "typescript"}, {"jsonc", "json"},
        {"yml", "yaml"}, {"toml", "ini"}, {"html", "xml"}, {"svg", "xml"}, {"scss", "css"}, {"postgresql", "sql"},
        {"sh", "bash"}, {"zsh", "bash"}, {"shell", "bash"}, {"ps1", "powershell"}, {"md", "markdown"},
        {"docker", "dockerfile"}, {"patch", "diff"}, {"tex", "latex"}, {"text", "plaintext"},
        {"  Python ", "python"}, {"JavaScript", "javascript"}, {"C++", "cpp"},
    };
    for (const auto& [alias, name] : aliases) {
        const CodeLanguage* language = CodeLanguage::find(QString::fromUtf8(alias));
        ASSERT_NE(language, nullptr) << alias;
        EXPECT_EQ(language->name().toStdString(), name) << alias;
    }
    for (const CodeLanguage& language : CodeLanguage::all())
        EXPECT_EQ(CodeLanguage::find(language.name()), &language);
    for (const char* unknown : {"", "brainfuck", "c+", "pythonic"})
        EXPECT_EQ(CodeLanguage::find(QString::fromUtf8(unknown)), nullptr) << unknown;
    EXPECT_GE(CodeLanguage::all().size(), 25u);
}

TEST(HighlightLanguages, DetectionGuessesCommonCode)
{
    const std::vector<std::pair<const char*, const char*>> samples = {
        {"#include <iostream>\nint main() { std::cout << 1; }\n", "cpp"},
        {"#include <stdio.h>\nint main(void) { return 0; }\n", "c"},
        {"def area(w, h):\n    return w * h\n\nprint(area(2, 3))\n", "python"},
        {"{\"name\": \"velmor\", \"n\": 1}", "json"},
        {"<!DOCTYPE html>\n<html><body></body></html>", "xml"},
        {"#!/bin/bash\necho hi\n", "bash"},
        {"package main\n\nfunc main() {\n\tx := 1\n}\n", "go"},
        {"fn main() {\n    let mut x = 1;\n}\n", "rust"},
        {"SELECT id FROM users WHERE id = 1;", "sql"},
        {"diff --git a/x b/x\n--- a/x\n+++ b/x\n", "diff"},
        {"const x = require('fs');\nconsole.log(x);\n", "javascript"},
    };
    for (const auto& [code, name] : samples) {
        const CodeLanguage* language = CodeLanguage::detect(QString::fromUtf8(code));
        ASSERT_NE(language, nullptr) << code;
        EXPECT_EQ(language->name().toStdString(), name) << code;
    }
    EXPECT_EQ(CodeLanguage::detect(u"just some words here"), nullptr);
    EXPECT_EQ(CodeLanguage::detect(u""), nullptr);
}
