# Writes the golden wave traces with wavesim:
#   cmake -DWAVESIM=<wavesim> -DDATA=<data folder> -DOUT=<folder> -P WaveGoldens.cmake
# One file mode<N>-seed<S>.trace for every mode and seed of
# WaveGoldenList.cmake. Run through the build's "wave-goldens" target.
include(${CMAKE_CURRENT_LIST_DIR}/WaveGoldenList.cmake)
foreach(var WAVESIM DATA OUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "WaveGoldens.cmake: give -D${var}=...")
  endif()
endforeach()
file(MAKE_DIRECTORY ${OUT})
foreach(mode ${WAVE_GOLDEN_MODES})
  foreach(seed ${WAVE_GOLDEN_SEEDS})
    set(file ${OUT}/mode${mode}-seed${seed}.trace)
    execute_process(
      COMMAND ${WAVESIM} --mode ${mode} --seed ${seed} --seconds ${WAVE_GOLDEN_SECONDS} --data ${DATA}
      OUTPUT_FILE ${file}
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "wavesim failed for mode ${mode}, seed ${seed} (${status})")
    endif()
    file(SIZE ${file} size)
    message(STATUS "${file}: ${size} bytes")
  endforeach()
endforeach()
