# Warning policy for Tetrax's own targets: strict and fatal, so that a warning never lingers in the tree.
# Third-party headers come in through imported targets or the system include path and stay silent.

option(TETRAX_WERROR "Turn warnings of our own code into errors" ON)

function(tetrax_strict target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TETRAX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
