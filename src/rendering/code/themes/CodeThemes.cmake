# Colour themes of the code highlighter, taken from highlight.js's own stylesheets so that code
# looks the way readers of highlight.js output expect. The stylesheets are not kept in this
# repository: the pinned highlight.js package is fetched with npm at configure time (checked
# against its SHA-512), and ConvertHighlightCss.cmake turns the two stylesheets into a C++ table
# at build time. Offline builds point VELMOR_HLJS_STYLES_DIR at a folder with the two .css files.
#
# Included from src/rendering/CMakeLists.txt after velmor_rendering is defined.

set(VELMOR_HLJS_VERSION 11.11.1)
set(VELMOR_HLJS_SHA512
  5f0c28e38c21281542628962050c1a3efb5dff6b58164450b570d68f59da724695d893d7c772f4f89bddf3fa82276a7e30bd3f5d5909daaf8cafe51576924ae7)
set(VELMOR_HLJS_THEMES xcode atom-one-dark)
set(VELMOR_HLJS_STYLES_DIR "" CACHE PATH
  "Folder holding highlight.js's xcode.css and atom-one-dark.css (empty: fetch highlight.js ${VELMOR_HLJS_VERSION} with npm)")

function(_velmor_fetch_hljs_styles out_dir)
  set(fetch_dir ${CMAKE_BINARY_DIR}/_deps/highlightjs-${VELMOR_HLJS_VERSION})
  set(tarball ${fetch_dir}/highlight.js-${VELMOR_HLJS_VERSION}.tgz)
  set(styles ${fetch_dir}/package/styles)

  set(have_tarball FALSE)
  if(EXISTS ${tarball})
    file(SHA512 ${tarball} actual)
    if(actual STREQUAL VELMOR_HLJS_SHA512)
      set(have_tarball TRUE)
    endif()
  endif()

  if(NOT have_tarball)
    find_program(VELMOR_NPM_EXECUTABLE npm)
    if(NOT VELMOR_NPM_EXECUTABLE)
      message(FATAL_ERROR
        "The code highlighter's themes come from highlight.js ${VELMOR_HLJS_VERSION}, fetched with npm, "
        "but npm was not found. Install nodejs and npm (scripts/setup does), or set "
        "VELMOR_HLJS_STYLES_DIR to a folder holding xcode.css and atom-one-dark.css.")
    endif()
    file(REMOVE_RECURSE ${fetch_dir})
    file(MAKE_DIRECTORY ${fetch_dir})
    message(STATUS "Fetching highlight.js ${VELMOR_HLJS_VERSION} stylesheets with npm")
    execute_process(
      COMMAND ${VELMOR_NPM_EXECUTABLE} pack highlight.js@${VELMOR_HLJS_VERSION}
              --pack-destination ${fetch_dir} --ignore-scripts --no-fund --no-audit --loglevel=error
      WORKING_DIRECTORY ${fetch_dir}
      RESULT_VARIABLE rc
      OUTPUT_VARIABLE out
      ERROR_VARIABLE err
      TIMEOUT 300)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${tarball})
      message(FATAL_ERROR
        "Could not fetch highlight.js ${VELMOR_HLJS_VERSION} with npm (exit: ${rc}).\n${err}\n"
        "The code highlighter's themes are built from its stylesheets. Check that the npm registry "
        "is reachable, or set VELMOR_HLJS_STYLES_DIR to a folder holding xcode.css and atom-one-dark.css.")
    endif()
    file(SHA512 ${tarball} actual)
    if(NOT actual STREQUAL VELMOR_HLJS_SHA512)
      file(REMOVE ${tarball})
      message(FATAL_ERROR
        "highlight.js ${VELMOR_HLJS_VERSION} as fetched by npm does not match its pinned SHA-512 "
        "(got ${actual}). Refusing to build themes from it.")
    endif()
  endif()

  set(patterns package/LICENSE)
  foreach(theme IN LISTS VELMOR_HLJS_THEMES)
    list(APPEND patterns package/styles/${theme}.css)
  endforeach()
  file(ARCHIVE_EXTRACT INPUT ${tarball} DESTINATION ${fetch_dir} PATTERNS ${patterns})
  set(${out_dir} ${styles} PARENT_SCOPE)
endfunction()

if(VELMOR_HLJS_STYLES_DIR)
  set(_velmor_hljs_styles ${VELMOR_HLJS_STYLES_DIR})
else()
  _velmor_fetch_hljs_styles(_velmor_hljs_styles)
endif()

set(_velmor_hljs_inputs)
set(_velmor_hljs_args)
foreach(theme IN LISTS VELMOR_HLJS_THEMES)
  set(css ${_velmor_hljs_styles}/${theme}.css)
  if(NOT EXISTS ${css})
    message(FATAL_ERROR "highlight.js stylesheet missing: ${css}")
  endif()
  list(APPEND _velmor_hljs_inputs ${css})
  list(APPEND _velmor_hljs_args "${theme}=${css}")
endforeach()

set(_velmor_hljs_output ${CMAKE_CURRENT_BINARY_DIR}/generated/rendering/code/HighlightThemeSheets.cpp)
string(REPLACE ";" "|" _velmor_hljs_args "${_velmor_hljs_args}")
add_custom_command(
  OUTPUT ${_velmor_hljs_output}
  COMMAND ${CMAKE_COMMAND}
          "-DSTYLES=${_velmor_hljs_args}"
          -DOUTPUT=${_velmor_hljs_output}
          "-DSOURCE_NAME=highlight.js ${VELMOR_HLJS_VERSION}"
          -P ${CMAKE_CURRENT_LIST_DIR}/ConvertHighlightCss.cmake
  DEPENDS ${_velmor_hljs_inputs} ${CMAKE_CURRENT_LIST_DIR}/ConvertHighlightCss.cmake
  COMMENT "Converting highlight.js stylesheets to the code theme table"
  VERBATIM)
target_sources(velmor_rendering PRIVATE ${_velmor_hljs_output})
