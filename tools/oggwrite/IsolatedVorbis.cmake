# pelvane_isolated_vorbis(<target> SOURCES <c files> ARCHIVES <static libs> KEEP <symbols>)
#
# The float Vorbis libraries export many of the names that the engine's
# integer decoder exports too, with different structures behind them, so a
# program cannot link both the usual way. This partially links the given C
# sources with the static archives into one object in which only the KEEP
# symbols stay global, and wraps it in a static library. Ogg framing stays
# shared: both decoders use the same library for it.
function(pelvane_isolated_vorbis target)
  cmake_parse_arguments(ARG "" "" "SOURCES;ARCHIVES;KEEP" ${ARGN})
  set(archives)
  foreach(name ${ARG_ARCHIVES})
    find_library(PELVANE_STATIC_${name} NAMES lib${name}.a REQUIRED)
    list(APPEND archives ${PELVANE_STATIC_${name}})
  endforeach()
  add_library(${target}_parts OBJECT ${ARG_SOURCES})
  target_compile_options(${target}_parts PRIVATE ${PELVANE_WARNINGS})
  set(merged ${CMAKE_CURRENT_BINARY_DIR}/${target}_merged.o)
  set(isolated ${CMAKE_CURRENT_BINARY_DIR}/${target}_isolated.o)
  list(TRANSFORM ARG_KEEP PREPEND "--keep-global-symbol=" OUTPUT_VARIABLE keep_flags)
  add_custom_command(OUTPUT ${isolated}
    COMMAND ${CMAKE_LINKER} -r -o ${merged} $<TARGET_OBJECTS:${target}_parts> --start-group ${archives} --end-group
    COMMAND ${CMAKE_OBJCOPY} ${keep_flags} ${merged} ${isolated}
    DEPENDS ${target}_parts $<TARGET_OBJECTS:${target}_parts> ${archives}
    COMMAND_EXPAND_LISTS VERBATIM)
  set_source_files_properties(${isolated} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  add_library(${target} STATIC ${isolated})
  set_target_properties(${target} PROPERTIES LINKER_LANGUAGE C)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(PELVANE_OGG REQUIRED IMPORTED_TARGET ogg)
  target_link_libraries(${target} PUBLIC PkgConfig::PELVANE_OGG m)
endfunction()
