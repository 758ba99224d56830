# Source discovery: every target takes the files of its folder, so adding a file needs no edit of the build.
# Folders still empty get a placeholder unit, so the tree keeps configuring while it is being filled.

# tetrax_glob(<var> <pattern>... [EXCLUDE <regex>...])
# Recursive glob re-checked at build time; EXCLUDE drops paths (relative to the source dir) that match.
function(tetrax_glob var)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "EXCLUDE")
  set(patterns)
  foreach(p IN LISTS arg_UNPARSED_ARGUMENTS)
    list(APPEND patterns "${CMAKE_SOURCE_DIR}/${p}")
  endforeach()
  file(GLOB_RECURSE found CONFIGURE_DEPENDS LIST_DIRECTORIES false ${patterns})
  set(kept)
  foreach(f IN LISTS found)
    file(RELATIVE_PATH rel "${CMAKE_SOURCE_DIR}" "${f}")
    set(drop FALSE)
    foreach(rx IN LISTS arg_EXCLUDE)
      if(rel MATCHES "${rx}")
        set(drop TRUE)
      endif()
    endforeach()
    if(NOT drop)
      list(APPEND kept "${f}")
    endif()
  endforeach()
  list(SORT kept)
  set(${var} "${kept}" PARENT_SCOPE)
endfunction()

# A library with no sources yet is still a valid, empty library for its dependents.
function(tetrax_placeholder_if_empty var name)
  if("${${var}}" STREQUAL "")
    set(file "${CMAKE_BINARY_DIR}/placeholders/${name}.cpp")
    file(CONFIGURE OUTPUT "${file}"
         CONTENT "// Stands in for ${name} while its folder has no sources.\nnamespace { [[maybe_unused]] constexpr int tetrax_placeholder = 0; }\n" @ONLY)
    message(STATUS "Tetrax: ${name} has no sources yet, building it empty")
    set(${var} "${file}" PARENT_SCOPE)
  endif()
endfunction()
