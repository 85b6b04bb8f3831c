# The test programs built for Windows run under CMAKE_CROSSCOMPILING_EMULATOR (Wine, see
# scripts/wine-run.sh). Each program runs as one test: starting Wine once a test case would take
# far longer than the cases. Cases that cannot run on Windows are left out by name, each with the
# reason, which the configure step lists.
#
#   quillmere_add_windows_tests(TARGET NAME [PATTERN REASON]...)
#
# PATTERN is a GoogleTest filter pattern ("Suite.Case", "Suite.*").
function(quillmere_add_windows_tests target name)
  set(rest ${ARGN})
  set(patterns)
  while(rest)
    list(POP_FRONT rest pattern reason)
    if(NOT reason)
      message(FATAL_ERROR "${name}: ${pattern} is left out on Windows without a reason")
    endif()
    # A ";" in a reason would split it, and its second half would pass for a pattern.
    if(pattern MATCHES " ")
      message(FATAL_ERROR "${name}: \"${pattern}\" is no test pattern (a \";\" in a reason?)")
    endif()
    list(APPEND patterns ${pattern})
    message(STATUS "Left out on Windows: ${name} ${pattern}: ${reason}")
  endwhile()
  set(filter)
  if(patterns)
    list(JOIN patterns ":" joined)
    set(filter "--gtest_filter=-${joined}")
  endif()
  add_test(NAME ${name} COMMAND ${target} ${filter})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# A whole source file of tests that cannot be built for Windows, with the reason.
function(quillmere_windows_skipped_file name file reason)
  message(STATUS "Left out on Windows: ${name} ${file}: ${reason}")
endfunction()
