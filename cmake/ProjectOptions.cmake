# Build options: warnings, sanitizers and fuzzing.
option(KRL_WERROR "Treat warnings as errors" OFF)
option(KRL_BUILD_TESTS "Build the test suite" ON)
option(KRL_BUILD_BENCHMARKS "Build the benchmark programs" OFF)
option(KRL_FUZZ "Build the libFuzzer targets (needs clang)" OFF)
set(KRL_SANITIZE "" CACHE STRING "Sanitizer build: empty, 'address' (ASan+UBSan) or 'thread' (TSan)")
set_property(CACHE KRL_SANITIZE PROPERTY STRINGS "" address thread)

add_compile_options(-Wall -Wextra)
if(KRL_WERROR)
  add_compile_options(-Werror)
endif()

if(KRL_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
elseif(KRL_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT KRL_SANITIZE STREQUAL "")
  message(FATAL_ERROR "KRL_SANITIZE must be empty, 'address' or 'thread'")
endif()

if(KRL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KRL_FUZZ needs clang (configure with CXX=clang++-14)")
  endif()
  # Every object is instrumented for coverage; only the fuzz targets link the libFuzzer driver.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Shared libraries report unresolved symbols at link time, as a Windows DLL would (clang links
# its sanitizer runtimes only into programs, so its instrumented builds leave them to the program).
if(NOT KRL_FUZZ)
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,SHARED_LIBRARY>:LINKER:--no-undefined>)
endif()
