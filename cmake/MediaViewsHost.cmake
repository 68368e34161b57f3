# Run after the media views' module is linked (Source/Media/CMakeLists.txt):
# cmake -D NM=<nm> -D MODULE=<the module> -D OUTPUT=<path without extension>
# -P MediaViewsHost.cmake
#
# Writes what a program that may load the module must hold and export: the
# engine's symbols in the module's dynamic table (mangled names of the
# Pelvane and KestUI namespaces).
#   OUTPUT.ld    a linker script of EXTERN lines: every one the module calls
#                is taken into the program from the engine's libraries;
#   OUTPUT.list  a dynamic list: those, and the engine's inline functions
#                and their static data that the module holds a copy of, are
#                exported, so that the module uses the program's (one
#                settings store, not two).
# A file is written only when its contents change: the programs are linked
# again only then.
execute_process(COMMAND ${NM} -D ${MODULE} OUTPUT_VARIABLE table RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} could not read ${MODULE}")
endif()
string(REPLACE "\n" ";" lines "${table}")
set(called "")
set(exported "")
foreach(line ${lines})
  if(NOT line MATCHES "^[0-9a-f ]* ([A-Za-z]) (_Z[A-Za-z0-9_]*(7Pelvane|6KestUI)[A-Za-z0-9_]*)$")
    continue()
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(name ${CMAKE_MATCH_2})
  list(APPEND exported ${name})
  if(kind STREQUAL "U")
    list(APPEND called ${name})
  endif()
endforeach()
list(SORT exported)
list(SORT called)

set(script "/* The engine's symbols the media views' module calls (MediaViewsHost.cmake). */\n")
foreach(name ${called})
  string(APPEND script "EXTERN(${name})\n")
endforeach()
set(dynamic "{\n")
foreach(name ${exported})
  string(APPEND dynamic "  ${name};\n")
endforeach()
string(APPEND dynamic "};\n")

foreach(pair "ld;script" "list;dynamic")
  list(GET pair 0 extension)
  list(GET pair 1 variable)
  set(path ${OUTPUT}.${extension})
  set(old "")
  if(EXISTS ${path})
    file(READ ${path} old)
  endif()
  if(NOT old STREQUAL "${${variable}}")
    file(WRITE ${path} "${${variable}}")
  endif()
endforeach()
