# Compiler launcher, linker and flags shared by every target.

find_program(KOVA_CCACHE ccache)
if(KOVA_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER ${KOVA_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${KOVA_CCACHE})
endif()

# A fresh clone in another folder must hit the cache: paths in the objects are
# made relative to the checkout (CCACHE_BASEDIR is set by the scripts).
add_compile_options(-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.)

find_program(KOVA_MOLD mold)
if(KOVA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# "Check" is the build the tests and CI use: optimised enough to run the tests
# quickly, cheap enough to compile.
set(CMAKE_CXX_FLAGS_CHECK "-O1" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_CHECK "-O1" CACHE STRING "" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_CHECK "" CACHE STRING "" FORCE)
set(CMAKE_SHARED_LINKER_FLAGS_CHECK "" CACHE STRING "" FORCE)
set(CMAKE_CXX_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)
set(CMAKE_C_FLAGS_RELEASE "-O2 -DNDEBUG" CACHE STRING "" FORCE)

# g++ 12 reports many false -Warray-bounds/-Wstringop-overflow on std::string at -O1.
add_compile_options(-Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers
  -Wno-array-bounds -Wno-stringop-overflow -Wno-restrict)
