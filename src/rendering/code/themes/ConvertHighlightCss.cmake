# Converts highlight.js stylesheets into the C++ rule table read by HighlightTheme.
#   cmake -DSTYLES="name=path.css|name=path.css" -DOUTPUT=file.cpp -DSOURCE_NAME=text -P ConvertHighlightCss.cmake
#
# Only what a text format can carry is kept: rules whose selectors are made of class names
# (".hljs-title.class_", ".hljs-meta .hljs-string"), with their color, background, font-weight,
# font-style and text-decoration. Selector matching and the cascade happen at run time, so each
# selector of a rule's list becomes one row, in source order.
cmake_minimum_required(VERSION 3.25)

if(NOT STYLES OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -DSTYLES=name=file.css|... -DOUTPUT=out.cpp -P ConvertHighlightCss.cmake")
endif()

function(_cxx_string value out)
  if(value STREQUAL "")
    set(${out} "nullptr" PARENT_SCOPE)
  else()
    set(${out} "\"${value}\"" PARENT_SCOPE)
  endif()
endfunction()

# A colour as Qt's QColor reads it: #rgb, #rrggbb (#rgba forms are CSS-only, refused), or a name.
function(_css_colour value out)
  string(STRIP "${value}" value)
  string(TOLOWER "${value}" value)
  if(value MATCHES "^#([0-9a-f][0-9a-f][0-9a-f]|[0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f][0-9a-f])$"
     OR value MATCHES "^[a-z]+$")
    if(value STREQUAL "transparent" OR value STREQUAL "inherit" OR value STREQUAL "none")
      set(${out} "" PARENT_SCOPE)
    else()
      set(${out} "${value}" PARENT_SCOPE)
    endif()
  else()
    set(${out} "" PARENT_SCOPE)
  endif()
endfunction()

set(body "")
set(sheets "")
set(credits "")
string(REPLACE "|" ";" STYLES "${STYLES}")
foreach(pair IN LISTS STYLES)
  string(FIND "${pair}" "=" eq)
  if(eq LESS 1)
    message(FATAL_ERROR "ConvertHighlightCss: bad STYLES entry '${pair}'")
  endif()
  string(SUBSTRING "${pair}" 0 ${eq} name)
  math(EXPR from "${eq} + 1")
  string(SUBSTRING "${pair}" ${from} -1 path)
  file(READ "${path}" css)

  # The authors' credit comment travels with the generated table.
  if(css MATCHES "/\\*(([^*]|\\*+[^*/])*)\\*+/")
    string(STRIP "${CMAKE_MATCH_1}" credit)
    string(REPLACE "\n" "\n//   " credit "${credit}")
    string(REGEX REPLACE "[ \t]+\n" "\n" credit "${credit}")
    string(APPEND credits "//\n// ${name}.css:\n//   ${credit}\n")
  endif()

  # Comments out; semicolons (CMake's list separator) become line breaks.
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" css "${css}")
  string(REPLACE ";" "\n" css "${css}")

  string(MAKE_C_IDENTIFIER "${name}" ident)
  set(rows "")
  set(row_count 0)
  set(has_base FALSE)
  while(TRUE)
    string(FIND "${css}" "{" open)
    if(open EQUAL -1)
      break()
    endif()
    string(FIND "${css}" "}" close)
    if(close LESS open)
      message(FATAL_ERROR "ConvertHighlightCss: ${path}: unbalanced braces")
    endif()
    string(SUBSTRING "${css}" 0 ${open} selectors)
    math(EXPR decl_from "${open} + 1")
    math(EXPR decl_len "${close} - ${decl_from}")
    string(SUBSTRING "${css}" ${decl_from} ${decl_len} declarations)
    math(EXPR rest_from "${close} + 1")
    string(SUBSTRING "${css}" ${rest_from} -1 css)

    if(selectors MATCHES "@")
      continue() # at-rules (media queries) carry nothing a text format can use
    endif()

    set(colour "")
    set(background "")
    set(bold -1)
    set(italic -1)
    set(underline -1)
    string(REGEX MATCHALL "[^\n]+" lines "${declarations}")
    foreach(line IN LISTS lines)
      string(FIND "${line}" ":" colon)
      if(colon EQUAL -1)
        continue()
      endif()
      string(SUBSTRING "${line}" 0 ${colon} property)
      math(EXPR value_from "${colon} + 1")
      string(SUBSTRING "${line}" ${value_from} -1 value)
      string(STRIP "${property}" property)
      string(TOLOWER "${property}" property)
      string(STRIP "${value}" value)
      string(TOLOWER "${value}" value)
      string(REGEX REPLACE "[ \t]*!important$" "" value "${value}")
      if(property STREQUAL "color")
        _css_colour("${value}" colour)
      elseif(property STREQUAL "background" OR property STREQUAL "background-color")
        _css_colour("${value}" background)
      elseif(property STREQUAL "font-weight")
        if(value MATCHES "^(bold|bolder|[6-9]00)$")
          set(bold 1)
        elseif(value MATCHES "^(normal|lighter|[1-5]00)$")
          set(bold 0)
        endif()
      elseif(property STREQUAL "font-style")
        if(value MATCHES "^(italic|oblique)")
          set(italic 1)
        elseif(value STREQUAL "normal")
          set(italic 0)
        endif()
      elseif(property STREQUAL "text-decoration" OR property STREQUAL "text-decoration-line")
        if(value MATCHES "underline")
          set(underline 1)
        elseif(value STREQUAL "none")
          set(underline 0)
        endif()
      endif()
    endforeach()
    if(colour STREQUAL "" AND background STREQUAL "" AND bold EQUAL -1 AND italic EQUAL -1 AND underline EQUAL -1)
      continue()
    endif()

    string(REPLACE "," ";" selector_list "${selectors}")
    foreach(selector IN LISTS selector_list)
      string(STRIP "${selector}" selector)
      string(REGEX REPLACE "[ \t\r\n]+" " " selector "${selector}")
      if(NOT selector MATCHES "^(\\.[A-Za-z0-9_-]+)+( (\\.[A-Za-z0-9_-]+)+)*$")
        continue() # element, id, attribute or child selectors: not a text style
      endif()
      if(selector STREQUAL ".hljs")
        set(has_base TRUE)
      endif()
      _cxx_string("${colour}" c)
      _cxx_string("${background}" b)
      string(APPEND rows "    {\"${selector}\", ${c}, ${b}, ${bold}, ${italic}, ${underline}},\n")
      math(EXPR row_count "${row_count} + 1")
    endforeach()
  endwhile()

  if(row_count EQUAL 0 OR NOT has_base)
    message(FATAL_ERROR "ConvertHighlightCss: ${path} has no usable rules or no .hljs base rule")
  endif()
  string(APPEND body "const ThemeCssRule k_${ident}[] = {\n${rows}};\n\n")
  string(APPEND sheets "    {\"${name}\", k_${ident}, std::size(k_${ident})},\n")
endforeach()

set(text "// Generated at build time by ConvertHighlightCss.cmake from the stylesheets of ${SOURCE_NAME}.
// Do not edit. highlight.js and its styles: BSD-3-Clause, Copyright (c) 2006, Ivan Sagalaev.
${credits}
#include \"rendering/code/HighlightThemeSheets.h\"

#include <iterator>

namespace velmor {
namespace {

${body}} // namespace

const ThemeCssSheet kThemeCssSheets[] = {
${sheets}};
const std::size_t kThemeCssSheetCount = std::size(kThemeCssSheets);

} // namespace velmor
")
file(WRITE "${OUTPUT}" "${text}")
