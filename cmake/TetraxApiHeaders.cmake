# Proves that every interface header stands alone, in C11 and in C++20, with pedantic warnings as errors:
# both sides of the contract include these headers and nothing else of each other.

# tetrax_api_header_check(<target>)
function(tetrax_api_header_check target)
  file(GLOB headers CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/api/*.h")
  list(SORT headers)
  set(units)
  foreach(h IN LISTS headers)
    get_filename_component(name "${h}" NAME_WE)
    # Included twice: a missing include guard shows up as a redefinition.
    set(body "/* Generated: ${name}.h must compile on its own. */\n#include \"${name}.h\"\n#include \"${name}.h\"\n/* ISO C wants one declaration even when a header only defines macros. */\ntypedef int tetrax_header_check;\n")
    set(base "${CMAKE_BINARY_DIR}/api_headers/${name}")
    file(CONFIGURE OUTPUT "${base}.c" CONTENT "${body}" @ONLY)
    file(CONFIGURE OUTPUT "${base}.cpp" CONTENT "${body}" @ONLY)
    list(APPEND units "${base}.c" "${base}.cpp")
  endforeach()
  if(NOT units)
    set(units "${CMAKE_BINARY_DIR}/api_headers/none.c")
    file(CONFIGURE OUTPUT "${units}" CONTENT "/* No interface header yet. */\ntypedef int tetrax_no_api_header;\n" @ONLY)
  endif()
  add_library(${target} OBJECT EXCLUDE_FROM_ALL ${units})
  target_link_libraries(${target} PRIVATE tetrax_api)
  set_target_properties(${target} PROPERTIES
    C_STANDARD 11 C_STANDARD_REQUIRED ON C_EXTENSIONS OFF
    CXX_STANDARD 20 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -pedantic -Werror)
  add_test(NAME api_headers
           COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target ${target})
endfunction()
