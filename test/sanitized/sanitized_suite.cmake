# Runs the test suite under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (halting on the first error, leaks looked for at exit, stack use after return checked):
# configures WORK_DIR as a sanitized build of the tree (warnings as errors when WERROR is on; no
# benchmarks, no ThreadSanitizer copies; the end-to-end tests only when E2E is ON), builds it and
# runs its tests there, all but those labelled not_sanitized (each says beside its label why it
# cannot run so; see suite_not_sanitized).  The fuzz seeds are replayed there too, as in every
# build with tests.  WORK_DIR is kept between runs, so a later run builds only what changed.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=... -DCXX_COMPILER=...
#         -DWERROR=ON|OFF -DE2E=ON|OFF -DCTEST_COMMAND=... -DJOBS=... -P sanitized_suite.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/suite_script_steps.cmake)
suite_script_require(sanitized_suite.cmake SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER WERROR E2E CTEST_COMMAND
                     JOBS)

suite_script_step("configuring the sanitized build" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
                  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                  -DSANITIZE_ADDRESS=ON -DWERROR=${WERROR} -DSUITE_E2E_TESTS=${E2E} -DBUILD_BENCH=OFF
                  -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
suite_script_step("building the sanitized tree" ${CMAKE_COMMAND} --build ${WORK_DIR} -j ${JOBS})
suite_script_step("running the tests sanitized" ${CMAKE_COMMAND} -E env
                  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:detect_stack_use_after_return=1
                  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
                  ${CTEST_COMMAND} --test-dir ${WORK_DIR} -LE not_sanitized -j ${JOBS} --output-on-failure)
