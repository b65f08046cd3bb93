# Replays every seed folder under AddressSanitizer, LeakSanitizer and UndefinedBehaviorSanitizer
# (halting on the first error): configures WORK_DIR as a sanitized build of the tree (warnings
# as errors when WERROR is on), builds there only the corpus runners with the libraries they
# link (target fuzz_corpora) and the fitter plug-in (no tests, no benchmarks, no ThreadSanitizer
# copies), and runs their corpus tests.  WORK_DIR is kept between runs, so a later run builds only what changed.
#   cmake -DSOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=... -DC_COMPILER=... -DCXX_COMPILER=...
#         -DWERROR=ON|OFF -DCTEST_COMMAND=... -DJOBS=... -P replay_seeds.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/suite_script_steps.cmake)
suite_script_require(replay_seeds.cmake SOURCE_DIR WORK_DIR GENERATOR C_COMPILER CXX_COMPILER WERROR CTEST_COMMAND JOBS)

suite_script_step("configuring the sanitized build" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR} -G ${GENERATOR}
                  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=${C_COMPILER} -DCMAKE_CXX_COMPILER=${CXX_COMPILER}
                  -DSANITIZE_ADDRESS=ON -DWERROR=${WERROR} -DBUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
suite_script_step("building the corpus runners" ${CMAKE_COMMAND} --build ${WORK_DIR} --target fuzz_corpora pellory -j ${JOBS})
suite_script_step("replaying the seeds" ${CTEST_COMMAND} --test-dir ${WORK_DIR} -R "^fuzz_corpus" -j ${JOBS}
                  --output-on-failure)
