# krl_add_gtest(<name> SOURCES ... [LIBS ...] [LABELS ...])
# A GoogleTest program registered with CTest, one CTest test per test case. Every test carries
# the label "unit" unless LABELS says otherwise; "threaded" marks tests that CI also runs under
# ThreadSanitizer, "peer" those that need a real protocol peer (root, network namespaces).
include(GoogleTest)

function(krl_add_gtest name)
  if(NOT KRL_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT 300)
endfunction()
