# krl_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...] [ENVIRONMENT VAR=VALUE ...])
# A GoogleTest program registered with CTest, one CTest test per test case. Every test carries
# the label "unit" unless LABELS says otherwise; "threaded" marks tests that CI also runs under
# ThreadSanitizer, "peer" those that need a real protocol peer (root, network namespaces), "gui"
# those that open real windows under an X server of their own. ENVIRONMENT is set for each test.
include(GoogleTest)

function(krl_add_gtest name)
  if(NOT KRL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES TIMEOUT 300)
  # gtest_discover_tests passes its properties unquoted, so a list of labels would be read as
  # name/value pairs; the labels are set by a script that CTest runs after discovery.
  set(label_script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
  file(WRITE ${label_script}
    "foreach(t IN LISTS ${name}_TESTS)\n"
    "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${ARG_LABELS}\" ENVIRONMENT \"${ARG_ENVIRONMENT}\")\n"
    "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_script})
endfunction()

# krl_add_fuzzer(<name> SOURCES ... [LIBS ...])
# A libFuzzer target, built only with KRL_FUZZ; the program lands in <build>/fuzz/ as fuzz_<name>,
# where scripts/test.sh finds and runs every one for a bounded time. Its seed corpus is the folder
# seeds/<name>/ beside the target's CMakeLists.txt (made from real captures by
# scripts/make-fuzz-seeds.py), which must hold at least one file; <build>/fuzz/seeds/fuzz_<name>
# links to it.
function(krl_add_fuzzer name)
  if(NOT KRL_FUZZ)
    return()
  endif()
  set(seeds ${CMAKE_CURRENT_SOURCE_DIR}/seeds/${name})
  file(GLOB seed_files ${seeds}/*)
  if(NOT seed_files)
    message(FATAL_ERROR "fuzz target ${name}: no seed files in ${seeds}")
  endif()
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz/seeds)
  file(CREATE_LINK ${seeds} ${CMAKE_BINARY_DIR}/fuzz/seeds/fuzz_${name} SYMBOLIC)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(fuzz_${name} ${ARG_SOURCES})
  target_link_libraries(fuzz_${name} PRIVATE ${ARG_LIBS} Threads::Threads)
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
endfunction()

# krl_add_benchmark(<name> SOURCES ... [LIBS ...])
# A Google Benchmark program, built only with KRL_BUILD_BENCHMARKS, into <build>/benchmarks/.
function(krl_add_benchmark name)
  if(NOT KRL_BUILD_BENCHMARKS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(bench_${name} ${ARG_SOURCES})
  target_link_libraries(bench_${name} PRIVATE ${ARG_LIBS} benchmark::benchmark Threads::Threads)
  set_target_properties(bench_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/benchmarks)
endfunction()
