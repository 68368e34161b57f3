# Shared build settings and the helpers every folder's CMakeLists uses.

set(PELVANE_WARNINGS -Wall -Wextra -Wno-missing-field-initializers)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12's optimiser reports overflows inside its own string and vector
  # code that cannot happen (false positives whenever it inlines them: the
  # lightly optimised ThreadSanitizer build meets them in std::string's +,
  # as overflows and as over-reads).
  list(APPEND PELVANE_WARNINGS -Wno-restrict -Wno-stringop-overflow -Wno-stringop-overread -Wno-array-bounds)
endif()
if(PELVANE_WERROR)
  list(APPEND PELVANE_WARNINGS -Werror)
endif()

if(PELVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The checked programs are linked at a fixed address. A position-independent
  # one spends half its start in the dynamic loader, relocating millions of
  # pointers in the checks' own data, and the tests start a program for every
  # few suites and for every game they run.
  add_link_options($<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>)
endif()
if(PELVANE_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
# The checking builds read the standard headers precompiled (see
# PELVANE_STANDARD_HEADERS). Every source is then compiled for threads, as
# the libraries some link ask for: the precompiled headers they share must be
# read in the same mode.
if(PELVANE_SANITIZE OR PELVANE_TSAN)
  set(PELVANE_PRECOMPILE ON)
  add_compile_options(-pthread)
endif()
# The checking builds link with lld where it is installed: a sanitized
# program that links the whole game takes the default linker more than twice
# as long, and there are dozens of them. The release and benchmark builds
# keep the default linker.
if(PELVANE_SANITIZE OR PELVANE_TSAN OR PELVANE_FUZZ)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=lld PELVANE_HAVE_LLD)
  if(PELVANE_HAVE_LLD)
    add_link_options(-fuse-ld=lld)
  endif()
endif()

# A test program's own code runs once a test, and its set-up and assertions
# are most of what there is to compile: the sanitized build compiles it
# unoptimised and without the fuzzer's coverage, which halves its time, while
# the code it tests keeps its libraries' flags.
set(PELVANE_TEST_CODE_OPTIONS "")
if(PELVANE_SANITIZE)
  list(APPEND PELVANE_TEST_CODE_OPTIONS -O0)
endif()
if(PELVANE_FUZZ)
  list(APPEND PELVANE_TEST_CODE_OPTIONS -fno-sanitize=fuzzer-no-link)
endif()

# pelvane_sources(<variable> <sub-folders> <extensions...>)
# The sources of the calling folder and of the named sub-folders, each
# folder's own files only (a sub-folder's sub-folders are programs or
# libraries of their own).
function(pelvane_sources out subdirs)
  set(patterns "")
  foreach(ext ${ARGN})
    list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/*.${ext})
  endforeach()
  foreach(dir ${subdirs})
    if(NOT IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
      message(FATAL_ERROR "${CMAKE_CURRENT_SOURCE_DIR}: no sub-folder ${dir}")
    endif()
    foreach(ext ${ARGN})
      list(APPEND patterns ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.${ext})
    endforeach()
  endforeach()
  file(GLOB found CONFIGURE_DEPENDS ${patterns})
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# pelvane_library(<target> [SUBDIRS <folders...>] [DEPS <targets...>])
# One static library made of every .cpp in the calling folder and in the
# sub-folders SUBDIRS names (not below them).
function(pelvane_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;SUBDIRS" ${ARGN})
  pelvane_sources(sources "${ARG_SUBDIRS}" cpp c)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/Source ${PROJECT_SOURCE_DIR})
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${PELVANE_WARNINGS}>)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  if(PELVANE_PRECOMPILE)
    pelvane_precompiled_header(PelvaneStandardHeaders ${PELVANE_STANDARD_HEADERS})
    target_precompile_headers(${target} REUSE_FROM PelvaneStandardHeaders)
  endif()
endfunction()

# The standard headers most sources include. The checking builds read them
# once, precompiled, rather than once a source: parsing them was a third of
# compiling a source there, and every source is compiled on every CI run.
set(PELVANE_STANDARD_HEADERS <algorithm> <atomic> <charconv> <chrono> <cmath> <cstdio> <cstdlib> <cstring>
    <functional> <limits> <map> <memory> <mutex> <set> <string> <string_view> <unordered_map> <utility> <vector>)

# pelvane_precompiled_header(<target> <headers...>)
# An object library of one empty source whose precompiled form of the headers
# the libraries or programs of the same flags take (REUSE_FROM), made once.
function(pelvane_precompiled_header target)
  if(TARGET ${target})
    return()
  endif()
  set(stub "${PROJECT_BINARY_DIR}/${target}.cpp")
  file(CONFIGURE OUTPUT ${stub} CONTENT "// The precompiled header's own translation unit.\n")
  add_library(${target} OBJECT ${stub})
  target_compile_options(${target} PRIVATE ${PELVANE_WARNINGS})
  target_precompile_headers(${target} PRIVATE ${ARGN})
endfunction()

# pelvane_test(<target> [SUBDIRS <folders...>] [BATCH <n>] [PROCESSORS <n>] LIBS <targets...>)
# One GoogleTest program made of every .cpp in the calling folder and in the
# sub-folders SUBDIRS names, registered with CTest BATCH suites a test (8
# unless told; see PelvaneSuiteTests.cmake): a program whose suites run whole
# games says 1. PROCESSORS: the cores each test keeps busy (a run of two games
# wants two), so that CTest's -j never starves it.
function(pelvane_test target)
  cmake_parse_arguments(ARG "" "BATCH;PROCESSORS" "LIBS;SUBDIRS" ${ARGN})
  if(NOT ARG_PROCESSORS)
    set(ARG_PROCESSORS 1)
  endif()
  if(NOT ARG_BATCH)
    set(ARG_BATCH 8)
  endif()
  pelvane_sources(sources "${ARG_SUBDIRS}" cpp)
  # The thread stress tests (suites or tests named *Concurrent* or *Stress*).
  # The ThreadSanitizer build ('make tsan') builds and runs just these: there a
  # program is made of the files that hold them and of the files that hold no
  # test at all (its helpers), and the programs that have any depend on the
  # target concurrency_tests.
  set(stress_sources "")
  set(helper_sources "")
  foreach(source ${sources})
    file(STRINGS ${source} stress REGEX "^TEST(_F|_P)?\\(.*(Concurrent|Stress)")
    file(STRINGS ${source} any REGEX "^TEST(_F|_P)?\\(")
    if(stress)
      list(APPEND stress_sources ${source})
    elseif(NOT any)
      list(APPEND helper_sources ${source})
    endif()
  endforeach()
  if(PELVANE_TSAN AND stress_sources)
    set(sources ${stress_sources} ${helper_sources})
  endif()
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${PELVANE_WARNINGS} ${PELVANE_TEST_CODE_OPTIONS})
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main Threads::Threads)
  # Every test file includes GoogleTest, whose header costs more to read
  # than most tests do to compile. Its precompiled form (with the standard
  # headers in the checking build) is made once, by a target of its own that
  # every program takes it from (compiling it for each program cost more
  # than it saved in the small ones).
  if(NOT TARGET PelvaneTestHeader)
    set(headers <gtest/gtest.h>)
    if(PELVANE_PRECOMPILE)
      list(APPEND headers ${PELVANE_STANDARD_HEADERS})
    endif()
    pelvane_precompiled_header(PelvaneTestHeader ${headers})
    target_compile_options(PelvaneTestHeader PRIVATE ${PELVANE_TEST_CODE_OPTIONS})
    target_link_libraries(PelvaneTestHeader PRIVATE GTest::gtest)
  endif()
  target_precompile_headers(${target} REUSE_FROM PelvaneTestHeader)
  target_compile_definitions(${target} PRIVATE
    PELVANE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    PELVANE_BINARY_DIR="${PROJECT_BINARY_DIR}")
  set(suites "${CMAKE_CURRENT_BINARY_DIR}/${target}-suites.cmake")
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -D PROGRAM=$<TARGET_FILE:${target}> -D NAME=${target} -D OUTPUT=${suites}
            -D WORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR} -D TIMEOUT=900 -D PROCESSORS=${ARG_PROCESSORS}
            -D BATCH=${ARG_BATCH}
            -P ${PROJECT_SOURCE_DIR}/cmake/PelvaneSuiteTests.cmake
    BYPRODUCTS ${suites}
    VERBATIM)
  # CTest reads the list when it runs; a program not built yet shows as one
  # failing test rather than as none.
  set(include "${CMAKE_CURRENT_BINARY_DIR}/${target}-include.cmake")
  file(WRITE ${include}
    "if(EXISTS [==[${suites}]==])\n"
    "  include([==[${suites}]==])\n"
    "else()\n"
    "  add_test(${target}_NOT_BUILT ${target}_NOT_BUILT)\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${include})
  if(PELVANE_TSAN AND stress_sources)
    add_test(NAME ${target}Concurrency COMMAND ${target} --gtest_filter=*Concurrent*:*Stress*)
    set_tests_properties(${target}Concurrency PROPERTIES LABELS concurrency TIMEOUT 600)
    if(NOT TARGET concurrency_tests)
      add_custom_target(concurrency_tests)
    endif()
    add_dependencies(concurrency_tests ${target})
  endif()
endfunction()

# pelvane_bench(<target> [SUBDIRS <folders...>] LIBS <targets...>)
# One Google Benchmark program made of every .cpp in the calling folder and
# in the sub-folders SUBDIRS names.
function(pelvane_bench target)
  cmake_parse_arguments(ARG "" "" "LIBS;SUBDIRS" ${ARGN})
  pelvane_sources(sources "${ARG_SUBDIRS}" cpp)
  add_executable(${target} ${sources})
  target_compile_options(${target} PRIVATE ${PELVANE_WARNINGS})
  target_link_libraries(${target} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()
