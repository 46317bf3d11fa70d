# GoogleTest: Debian's package natively; built from Debian's sources for
# Windows (they define the GTest:: targets themselves).
if(CMAKE_CROSSCOMPILING)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
else()
  find_package(GTest REQUIRED)
endif()

set(TAV_TEST_RESULTS "${CMAKE_BINARY_DIR}/test-results")
# Under Wine a path needs its drive: Z: is the Unix root.
if(CMAKE_CROSSCOMPILING)
  set(TAV_TEST_RESULTS_ARG "Z:${TAV_TEST_RESULTS}")
else()
  set(TAV_TEST_RESULTS_ARG "${TAV_TEST_RESULTS}")
endif()

# tav_add_gtest(NAME SOURCES... [LIBS lib...] [LABELS label...])
# One GoogleTest program, one CTest test. Every test case writes its result to
# test-results/NAME.xml, which scripts/test adds up into the run's counts.
function(tav_add_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES} ${T_UNPARSED_ARGUMENTS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest_main GTest::gtest)
  target_compile_definitions(${name} PRIVATE
      TAV_CORPUS_DIR="${TAV_CORPUS_DIR}"
      TAV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      TAV_BINARY_DIR="${CMAKE_BINARY_DIR}"
      TAV_VERSION="${PROJECT_VERSION}")
  add_test(NAME ${name}
           COMMAND ${name} --gtest_output=xml:${TAV_TEST_RESULTS_ARG}/${name}.xml)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
