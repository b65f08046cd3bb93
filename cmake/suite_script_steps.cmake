# Shared by the scripts that tests run with `cmake -P`: each required variable must be set, and
# each step is one command whose failure stops the script with what it was doing.
#   suite_script_require(<script name> <variable>...)
#   suite_script_step(<what> <command> [<argument>...])

function(suite_script_require script)
  foreach(variable ${ARGN})
    if(NOT DEFINED ${variable})
      message(FATAL_ERROR "${script}: ${variable} is not set")
    endif()
  endforeach()
endfunction()

function(suite_script_step what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${what} failed (${result})")
  endif()
endfunction()
