# Run after a test program is built: lists its GoogleTest suites and writes a
# CTest file that registers them, a few suites to a test, each test named
# PROGRAM/SUITE,SUITE,... (so that 'ctest -R SUITE' still finds a suite).
#
# A suite is never split over processes: the tests of a suite share their
# fixture's set-up (a whole game run, a GL context, loaded fonts). Several
# suites share a process because starting a sanitized program costs more
# than most suites do to run: the checks' data of a program that links the
# game is a hundred megabytes to register at the start and to scan for leaks
# at the end. A program of one suite a process (BATCH 1) is a run of games,
# long enough on its own.
#
# cmake -D PROGRAM=<file> -D NAME=<program name> -D OUTPUT=<file>
#       -D WORKING_DIRECTORY=<folder> -D TIMEOUT=<seconds> -D PROCESSORS=<n>
#       -D BATCH=<suites a process> -P PelvaneSuiteTests.cmake
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIRECTORY}"
  TIMEOUT 60
  RESULT_VARIABLE status
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

set(suites "")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  # A suite's line starts in the first column and ends with its name and a
  # dot, before any comment on its type parameter; a test's line is indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT suites)
  message(FATAL_ERROR "${PROGRAM} lists no test suite:\n${listing}")
endif()

# Runs of games are the longest tests: CTest starts them first (a measured
# time, once there is one, takes the place of this guess), and those that
# keep more than one core busy before the others: started later, they would
# wait for every core to be free at once, and end the whole run alone.
set(cost 1)
if(BATCH EQUAL 1)
  math(EXPR cost "100 * ${PROCESSORS}")
endif()

set(script "")
list(LENGTH suites count)
set(first 0)
while(first LESS count)
  list(SUBLIST suites ${first} ${BATCH} batch)
  list(JOIN batch "," name)
  list(TRANSFORM batch APPEND ".*")
  list(JOIN batch ":" filter)
  string(APPEND script
    "add_test([==[${NAME}/${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
    "set_tests_properties([==[${NAME}/${name}]==] PROPERTIES\n"
    "  WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==] TIMEOUT ${TIMEOUT} PROCESSORS ${PROCESSORS} COST ${cost})\n")
  math(EXPR first "${first} + ${BATCH}")
endwhile()
file(WRITE "${OUTPUT}" "${script}")
