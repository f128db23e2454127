# Shared build helpers. Every folder under src/ is one static library whose sources are
# globbed, so adding a file never means editing a list.

set(VELMOR_WARNINGS -Wall -Wextra -Wno-unused-parameter)

# velmor_library(<target> DEPS <libs...>) — a static library of the current folder (recursively).
function(velmor_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  list(FILTER sources EXCLUDE REGEX "/tests/")
  if(NOT sources)
    # A folder whose first sources have not landed yet still forms a library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${stub} "")
    set(sources ${stub})
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# velmor_test(<target> DIR <folder under tests/> LIBS <libs...>) — one gtest executable per folder.
function(velmor_test target)
  cmake_parse_arguments(ARG "" "DIR" "LIBS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.cpp ${PROJECT_SOURCE_DIR}/tests/${ARG_DIR}/*.h)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${VELMOR_WARNINGS})
  target_link_libraries(${target} PRIVATE velmor_test_support ${ARG_LIBS})
  # Where tests find their fixtures and write what a person may want to look at (screenshots).
  target_compile_definitions(${target} PRIVATE
    VELMOR_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VELMOR_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${target}
    DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
               TIMEOUT 120)
endfunction()
