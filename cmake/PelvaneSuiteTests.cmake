# Run after a test program is built: lists its GoogleTest suites and writes a
# CTest file that registers one test for each suite, named PROGRAM/SUITE.
#
# A suite is one process rather than one process a test: the tests of a
# suite share their fixture's set-up (a whole game run, a GL context, loaded
# fonts), and starting a sanitized program costs more than most tests do.
#
# cmake -D PROGRAM=<file> -D NAME=<program name> -D OUTPUT=<file>
#       -D WORKING_DIRECTORY=<folder> -D TIMEOUT=<seconds> -D PROCESSORS=<n>
#       -P PelvaneSuiteTests.cmake
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

set(script "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its name and a
  # dot, before any comment on its type parameter; a test's line is indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    string(APPEND script
      "add_test([==[${NAME}/${suite}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${NAME}/${suite}]==] PROPERTIES\n"
      "  WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${TIMEOUT} PROCESSORS ${PROCESSORS})\n")
  endif()
endforeach()
if(script STREQUAL "")
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()
file(WRITE "${OUTPUT}" "${script}")
