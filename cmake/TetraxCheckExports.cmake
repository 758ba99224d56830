# Test script: the plug-in library must export PluginMain and nothing else, whatever its sources define.
# Usage: cmake -DLIBRARY=<path to libtetrax.so> -DNM=<nm> -P TetraxCheckExports.cmake

if(NOT EXISTS "${LIBRARY}")
  message(FATAL_ERROR "Library not found: ${LIBRARY}")
endif()
execute_process(COMMAND "${NM}" -D --defined-only "${LIBRARY}"
                OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${err}")
endif()
string(REPLACE "\n" ";" lines "${out}")
set(exported)
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; version definitions (type A) are not symbols of the code.
  if(line MATCHES "^[0-9a-fA-F]* +([A-Za-z]) +([^ ]+)$" AND NOT CMAKE_MATCH_1 STREQUAL "A")
    list(APPEND exported "${CMAKE_MATCH_2}")
  endif()
endforeach()
if(NOT exported STREQUAL "PluginMain")
  message(FATAL_ERROR "libtetrax.so must export exactly PluginMain, it exports: ${exported}")
endif()
message(STATUS "libtetrax.so exports PluginMain only")
