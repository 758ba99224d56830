# Mirrors a source folder (resources, web client) into the build tree, the way the program finds it at run time.
# The copy re-runs when a file changes, appears or disappears; files removed from the source vanish from the copy.

# tetrax_copy_tree(<target> <source dir> <destination dir> [EXTRA_DIR <subdir> EXTRA_FILES <file>...])
# EXTRA_FILES (files from elsewhere, such as system fonts) are copied into <destination>/<subdir> with
# the rest, so that the fresh copy keeps them.
function(tetrax_copy_tree target src dst)
  cmake_parse_arguments(ARG "" "EXTRA_DIR" "EXTRA_FILES" ${ARGN})
  file(GLOB_RECURSE files CONFIGURE_DEPENDS LIST_DIRECTORIES false "${src}/*")
  list(SORT files)
  # The listing is rewritten only when it differs, so a removed file (which no DEPENDS entry can notice)
  # still makes the copy stale.
  set(listing "${CMAKE_BINARY_DIR}/stamps/${target}.files")
  string(REPLACE ";" "\n" listing_text "${files}")
  file(CONFIGURE OUTPUT "${listing}" CONTENT "${listing_text}\n" @ONLY)
  set(stamp "${CMAKE_BINARY_DIR}/stamps/${target}.stamp")
  if(IS_DIRECTORY "${src}")
    set(copy COMMAND "${CMAKE_COMMAND}" -E copy_directory "${src}" "${dst}")
  else()
    set(copy)
  endif()
  if(ARG_EXTRA_FILES)
    list(APPEND copy COMMAND "${CMAKE_COMMAND}" -E make_directory "${dst}/${ARG_EXTRA_DIR}"
                     COMMAND "${CMAKE_COMMAND}" -E copy ${ARG_EXTRA_FILES} "${dst}/${ARG_EXTRA_DIR}")
  endif()
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND "${CMAKE_COMMAND}" -E rm -rf "${dst}"
    COMMAND "${CMAKE_COMMAND}" -E make_directory "${dst}"
    ${copy}
    COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
    DEPENDS ${files} ${ARG_EXTRA_FILES} "${listing}"
    COMMENT "Copying ${src} to ${dst}"
    VERBATIM)
  add_custom_target(${target} DEPENDS "${stamp}")
endfunction()
