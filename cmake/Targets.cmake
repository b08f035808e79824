# Targets are built from whole folders: a new source file is picked up by the
# next build without editing any list. Tests are `*_test.cpp` beside the code;
# benchmarks are `*_bench.cpp` under bench/; fuzz targets are `*_fuzz.cpp`
# beside the code they feed (built only by the `fuzz` preset).

# kova_library(NAME DIR [PCH headers...]): every .cpp/.c/.S under DIR except tests.
function(kova_library name dir)
  cmake_parse_arguments(ARG "" "" "PCH" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
    ${dir}/*.cpp ${dir}/*.c ${dir}/*.S)
  list(FILTER srcs EXCLUDE REGEX "_test\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "_fuzz\\.cpp$")
  list(FILTER srcs EXCLUDE REGEX "/testdata/")
  list(FILTER srcs EXCLUDE REGEX "/main\\.cpp$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(KOVA_UNITY)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  endif()
  if(ARG_PCH)
    kova_precompile(${name} ${ARG_PCH})
  endif()
endfunction()

# kova_precompile(TARGET headers...): a target asking for the common headers
# (KOVA_STD_PCH) reuses the one precompiled header built for them, so it is
# compiled once for the whole build rather than once per target. g++ only:
# the clang builds (fuzz) keep a header of their own per target.
function(kova_precompile name)
  if("${ARGN}" STREQUAL "${KOVA_STD_PCH}" AND TARGET kova_std_pch)
    target_precompile_headers(${name} REUSE_FROM kova_std_pch)
  else()
    target_precompile_headers(${name} PRIVATE ${ARGN})
  endif()
endfunction()

# kova_tests(NAME DIR LIBS... [ALONE files...] [ISOLATED patterns...] [SHARDS n]):
# one test executable for every *_test.cpp under DIR.
#
# Build: test sources are unity-built in batches of at most
# KOVA_TEST_UNITY_BATCH files of one folder, so file-local names in tests must
# be unique within their folder, as in the libraries (an anonymous namespace is
# not private to its file in a batch; give helpers names that say what they
# build, e.g. `tape_feed_print`, not `make`). A file that cannot share a
# translation unit (it includes a header that defines macros such as X11's, or
# needs its own compile flags) is named after ALONE, relative to DIR, and
# compiles by itself. Every test target reuses one precompiled header.
#
# Run: CTest runs each executable whole, split over SHARDS processes (gtest
# sharding, default KOVA_TEST_SHARDS). A test that needs a process of its own
# (it starts the terminal, changes process-wide state such as the environment,
# signal handlers, the working folder or SDL's video driver, or loads a driver
# that later tests must not find loaded) has a suite name ending in `Isolated`
# (`TEST(SoftwareStartIsolated, ...)`, `TEST_F(TerminalStartIsolated, ...)`):
# each such test runs as a CTest test of its own, labelled `isolated`; the
# shards carry the label `batch`. Isolated tests also run with nothing beside
# them (RUN_SERIAL): the window tests share one display, where another test's
# window would take the keyboard focus. ISOLATED adds gtest patterns
# (`Suite.*`) for suites that are isolated without that suffix.
set(KOVA_TEST_UNITY_BATCH 24 CACHE STRING "Test sources of one folder per unity translation unit")
set(KOVA_TEST_SHARDS 2 CACHE STRING "Processes each test executable is split over by default")
set(KOVA_ISOLATED_TESTS "*Isolated.*:*Isolated/*")

# The one precompiled header of the test targets: GoogleTest, GoogleMock and
# the common standard and outside headers.
if(KOVA_BUILD_TESTS)
  add_library(kova_test_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/test_pch.cpp)
  target_link_libraries(kova_test_pch PRIVATE GTest::gtest GTest::gmock tl::expected fmt::fmt)
  target_precompile_headers(kova_test_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>
    <string> <string_view> <vector> <memory> <optional> <cstdint> <map> <unordered_map>
    <functional> <mutex> <algorithm> <chrono> <filesystem> <tl/expected.hpp> <fmt/format.h>)
endif()

function(kova_tests name dir)
  if(NOT KOVA_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "SHARDS" "ALONE;ISOLATED" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  list(SORT srcs)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_UNPARSED_ARGUMENTS}
    GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads tl::expected fmt::fmt)
  target_precompile_headers(${name} REUSE_FROM kova_test_pch)

  if(KOVA_UNITY)
    set(alone "")
    foreach(f IN LISTS ARG_ALONE)
      list(APPEND alone ${dir}/${f})
    endforeach()
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
    # Batches follow the folders: a folder's tests share headers and helpers.
    set(folder_seen "")
    foreach(src IN LISTS srcs)
      if(src IN_LIST alone)
        set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        continue()
      endif()
      get_filename_component(folder ${src} DIRECTORY)
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${folder})
      string(MAKE_C_IDENTIFIER "${rel}" key)
      if(NOT DEFINED count_${key})
        set(count_${key} 0)
      endif()
      math(EXPR batch "${count_${key}} / ${KOVA_TEST_UNITY_BATCH}")
      math(EXPR count_${key} "${count_${key}} + 1")
      set_source_files_properties(${src} PROPERTIES UNITY_GROUP ${key}_${batch})
    endforeach()
  endif()

  set(shards ${KOVA_TEST_SHARDS})
  if(ARG_SHARDS)
    set(shards ${ARG_SHARDS})
  endif()
  set(isolated ${KOVA_ISOLATED_TESTS})
  foreach(p IN LISTS ARG_ISOLATED)
    string(APPEND isolated ":${p}")
  endforeach()
  kova_register_tests(${name} ${shards} "${isolated}")
endfunction()

# CTest entries of a test executable: SHARDS processes over every test that
# is not isolated, and one entry per isolated test (found after the build).
function(kova_register_tests name shards isolated)
  math(EXPR last "${shards} - 1")
  foreach(i RANGE ${last})
    add_test(NAME ${name}/${i} COMMAND ${name} --gtest_filter=-${isolated})
    set_tests_properties(${name}/${i} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}"
      LABELS batch TIMEOUT 900)
  endforeach()
  gtest_discover_tests(${name} TEST_FILTER ${isolated}
    DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300 LABELS isolated RUN_SERIAL TRUE)
endfunction()

# Common precompiled headers of the library targets, built once by
# kova_std_pch and reused by every target that asks for exactly these.
set(KOVA_STD_PCH <string> <string_view> <vector> <memory> <optional> <cstdint>
  <map> <unordered_map> <functional> <mutex> <algorithm> <tl/expected.hpp> <fmt/format.h>)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_library(kova_std_pch OBJECT ${CMAKE_CURRENT_LIST_DIR}/std_pch.cpp)
  target_link_libraries(kova_std_pch PRIVATE tl::expected fmt::fmt)
  target_precompile_headers(kova_std_pch PRIVATE ${KOVA_STD_PCH})
endif()

# kova_embed_fonts(TARGET): the font files gathered by scripts/fetch-fonts.sh
# are linked into TARGET; each is reachable as an EmbeddedFile (see
# toolkit/fonts/embedded.h) by its file name. The terminal never depends on the
# fonts the desktop has installed.
function(kova_embed_fonts target)
  set(font_dir ${CMAKE_SOURCE_DIR}/.cache/fonts)
  file(GLOB font_files CONFIGURE_DEPENDS ${font_dir}/*.ttf ${font_dir}/*.otf)
  if(NOT font_files)
    message(FATAL_ERROR "No fonts in ${font_dir}: run scripts/install-deps.sh first")
  endif()
  list(SORT font_files)
  set(asm "")
  set(table "")
  set(decls "")
  set(i 0)
  foreach(f IN LISTS font_files)
    get_filename_component(n ${f} NAME)
    string(APPEND asm "  .section .rodata.kova_font_${i},\"a\"\n  .balign 16\n  .global kova_font_${i}_begin\n  .global kova_font_${i}_end\nkova_font_${i}_begin:\n  .incbin \"${f}\"\nkova_font_${i}_end:\n  .byte 0\n")
    string(APPEND decls "extern const unsigned char kova_font_${i}_begin[];\nextern const unsigned char kova_font_${i}_end[];\n")
    string(APPEND table "    {\"${n}\", kova_font_${i}_begin, kova_font_${i}_end},\n")
    math(EXPR i "${i} + 1")
  endforeach()
  string(APPEND asm "  .section .note.GNU-stack,\"\",@progbits\n")
  set(gen ${CMAKE_BINARY_DIR}/generated)
  file(CONFIGURE OUTPUT ${gen}/embedded_fonts.S CONTENT "${asm}")
  file(CONFIGURE OUTPUT ${gen}/embedded_fonts.cpp CONTENT
"// Generated at configure time from .cache/fonts.
#include \"toolkit/fonts/embedded.h\"
#include <vector>
extern \"C\" {
${decls}}
namespace kova::fonts {
namespace {
struct Raw { const char* name; const unsigned char* begin; const unsigned char* end; };
constexpr Raw kRaw[] = {
${table}};
}
std::span<const EmbeddedFile> embedded_files() {
  static const std::vector<EmbeddedFile> files = [] {
    std::vector<EmbeddedFile> v;
    for (const Raw& r : kRaw)
      v.push_back({r.name, std::span<const unsigned char>(r.begin, static_cast<size_t>(r.end - r.begin))});
    return v;
  }();
  return files;
}
}
")
  set_source_files_properties(${gen}/embedded_fonts.S PROPERTIES OBJECT_DEPENDS "${font_files}")
  target_sources(${target} PRIVATE ${gen}/embedded_fonts.S ${gen}/embedded_fonts.cpp)
  set_source_files_properties(${gen}/embedded_fonts.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# kova_fuzzers(DIR LIBS...): one libFuzzer executable for every *_fuzz.cpp under
# DIR, named after the file (bin1_fuzz.cpp -> fuzz_bin1). Built only when
# KOVA_FUZZ is on (the `fuzz` preset, clang with the sanitizers); a seed corpus
# sits in `testdata/fuzz/<name>/` beside the file when there is one.
function(kova_fuzzers dir)
  if(NOT KOVA_FUZZ)
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*_fuzz.cpp)
  foreach(src IN LISTS srcs)
    get_filename_component(stem ${src} NAME_WE)
    string(REGEX REPLACE "_fuzz$" "" stem ${stem})
    add_executable(fuzz_${stem} ${src})
    target_link_libraries(fuzz_${stem} PRIVATE ${ARGN} Threads::Threads)
    target_link_options(fuzz_${stem} PRIVATE -fsanitize=fuzzer)
    set_property(GLOBAL APPEND PROPERTY KOVA_FUZZ_TARGETS fuzz_${stem})
  endforeach()
endfunction()
