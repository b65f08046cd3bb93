# Undefined behaviour stops a fuzzing run and saves the input that caused it, as any other
# sanitizer report does: the probe (undefined_behaviour_probe.cpp, built with the fuzz targets'
# flags) is run from an empty corpus; the run must fail, say what it found and leave the input
# as a crash file.
#   cmake -DPROBE=... -DWORK_DIR=... -P undefined_behaviour_stops.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/suite_script_steps.cmake)
suite_script_require(undefined_behaviour_stops.cmake PROBE WORK_DIR)

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/corpus ${WORK_DIR}/artifacts)
execute_process(COMMAND ${PROBE} -runs=100 -artifact_prefix=${WORK_DIR}/artifacts/ ${WORK_DIR}/corpus
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(GLOB saved ${WORK_DIR}/artifacts/crash-*)
if(result EQUAL 0)
  message(FATAL_ERROR "the fuzzing run went on past undefined behaviour:\n${output}")
endif()
if(NOT output MATCHES "runtime error: signed integer overflow")
  message(FATAL_ERROR "the fuzzing run failed (${result}) without reporting the overflow:\n${output}")
endif()
if(NOT saved)
  message(FATAL_ERROR "the fuzzing run stopped at undefined behaviour but saved no input:\n${output}")
endif()
