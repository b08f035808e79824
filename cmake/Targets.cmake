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
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# kova_tests(NAME DIR LIBS...): one test executable for every *_test.cpp under DIR.
function(kova_tests name dir)
  if(NOT KOVA_BUILD_TESTS)
    return()
  endif()
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <gmock/gmock.h> <string> <vector>)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# Common precompiled headers of the library targets.
set(KOVA_STD_PCH <string> <string_view> <vector> <memory> <optional> <cstdint>
  <map> <unordered_map> <functional> <mutex> <algorithm> <tl/expected.hpp> <fmt/format.h>)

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
