# The wave trace's determinism, for one mode: wavesim run twice in two
# processes with the same seed gives byte-identical traces, equal to the
# golden file; another seed gives another trace.
#   cmake -DWAVESIM=... -DDATA=... -DFIXTURES=... -DMODE=... -DSEED=... -DOTHER_SEED=... -DSECONDS=...
#         -DWORK=<scratch folder> -P WaveTraceCheck.cmake
foreach(var WAVESIM DATA FIXTURES MODE SEED OTHER_SEED SECONDS WORK)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WaveTraceCheck.cmake: give -D${var}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY ${WORK})

function(run_wavesim seed out)
  execute_process(
    COMMAND ${WAVESIM} --mode ${MODE} --seed ${seed} --seconds ${SECONDS} --data ${DATA}
    OUTPUT_FILE ${out}
    ERROR_VARIABLE errors
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "wavesim --mode ${MODE} --seed ${seed} failed (${status}): ${errors}")
  endif()
endfunction()

set(first ${WORK}/mode${MODE}-seed${SEED}-a.trace)
set(second ${WORK}/mode${MODE}-seed${SEED}-b.trace)
set(other ${WORK}/mode${MODE}-seed${OTHER_SEED}.trace)
run_wavesim(${SEED} ${first})
run_wavesim(${SEED} ${second})
run_wavesim(${OTHER_SEED} ${other})

file(STRINGS ${first} throws REGEX "^throw ")
file(STRINGS ${first} waves REGEX "^wave ")
list(LENGTH throws throw_count)
list(LENGTH waves wave_count)
if(throw_count EQUAL 0 OR wave_count EQUAL 0)
  message(FATAL_ERROR "mode ${MODE}: ${wave_count} waves and ${throw_count} throws in ${SECONDS} s: nothing to compare")
endif()

file(SHA256 ${first} first_sum)
file(SHA256 ${second} second_sum)
file(SHA256 ${other} other_sum)
if(NOT first_sum STREQUAL second_sum)
  message(FATAL_ERROR "mode ${MODE}, seed ${SEED}: two runs differ (${first}, ${second})")
endif()
set(golden ${FIXTURES}/mode${MODE}-seed${SEED}.trace)
if(NOT EXISTS ${golden})
  message(FATAL_ERROR "no golden trace ${golden}: write them with the build's wave-goldens target")
endif()
file(SHA256 ${golden} golden_sum)
if(NOT first_sum STREQUAL golden_sum)
  message(FATAL_ERROR "mode ${MODE}, seed ${SEED}: the trace ${first} is not the golden ${golden} "
                      "(if the waves changed on purpose, write the goldens again with the wave-goldens target)")
endif()
if(first_sum STREQUAL other_sum)
  message(FATAL_ERROR "mode ${MODE}: seeds ${SEED} and ${OTHER_SEED} give the same trace")
endif()
message(STATUS "mode ${MODE}: ${wave_count} waves, ${throw_count} throws; the same in two runs and as the golden file")
