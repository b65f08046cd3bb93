# The package as a caller outside the tree uses it: the build installed into a fresh prefix,
# this folder's project configured and built against it with find_package(Torvane) and nothing
# else named, and its programs run (the last loads the installed fitter plug-in from the prefix,
# with no LD_LIBRARY_PATH).  First, the tree configures without tests and benchmarks
# while GoogleTest and Google Benchmark cannot be found: building the libraries alone needs
# neither, and neither do the libFuzzer executables of the fuzz targets (FUZZ; only configured
# here, never built: a fuzz target that links GoogleTest fails this step).
# Then the same program built once more by the compiler alone, with what pkg-config says of the
# libraries it calls, and run; and each library's installed headers (the file the consumer's
# project wrote for it) compiled for syntax with what pkg-config says of that library.
#   cmake -DSOURCE_DIR=... -DBUILD_DIR=... -DCONSUMER_SOURCE_DIR=... -DWORK_DIR=... -DGENERATOR=...
#         -DCXX_COMPILER=... -DPKG_CONFIG=... -P consumer_test.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/suite_script_steps.cmake)
suite_script_require(consumer_test.cmake SOURCE_DIR BUILD_DIR CONSUMER_SOURCE_DIR WORK_DIR GENERATOR CXX_COMPILER PKG_CONFIG)

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
suite_script_step("configuring without tests" ${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK_DIR}/libraries_only -G ${GENERATOR}
                  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DBUILD_TESTING=OFF -DBUILD_BENCH=OFF -DFUZZ=ON
                  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON)
suite_script_step("installing the build" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
suite_script_step("configuring the consumer" ${CMAKE_COMMAND} -S ${CONSUMER_SOURCE_DIR} -B ${WORK_DIR}/build -G ${GENERATOR}
                  -DCMAKE_CXX_COMPILER=${CXX_COMPILER} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF)
suite_script_step("building the consumer" ${CMAKE_COMMAND} --build ${WORK_DIR}/build)
file(MAKE_DIRECTORY ${WORK_DIR}/out)
suite_script_step("running the consumer" ${WORK_DIR}/build/torvane_consumer ${WORK_DIR}/out)
# No LD_LIBRARY_PATH: the plug-in's libraries are found beside it through its run path.
unset(ENV{LD_LIBRARY_PATH})
suite_script_step("loading the installed fitter plug-in" ${WORK_DIR}/build/torvane_consumer_plugin ${prefix}/lib/libpellory.so)

set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags --libs vessick sorbice fandle
  OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "pkg-config --cflags --libs vessick sorbice fandle failed (${result})")
endif()
separate_arguments(flags UNIX_COMMAND "${flags}")
suite_script_step("building the consumer with pkg-config" ${CXX_COMPILER} ${CONSUMER_SOURCE_DIR}/torvane_consumer.cpp
                  -o ${WORK_DIR}/torvane_consumer_pc ${flags})
file(MAKE_DIRECTORY ${WORK_DIR}/out_pc)
suite_script_step("running the consumer built with pkg-config" ${WORK_DIR}/torvane_consumer_pc ${WORK_DIR}/out_pc)

file(GLOB pc_files ${prefix}/lib/pkgconfig/*.pc)
if(NOT pc_files)
  message(FATAL_ERROR "no .pc file was installed into ${prefix}/lib/pkgconfig")
endif()
foreach(pc_file IN LISTS pc_files)
  get_filename_component(library ${pc_file} NAME_WE)
  set(headers ${WORK_DIR}/build/installed_headers/${library}.cpp)
  if(NOT EXISTS ${headers})
    message(FATAL_ERROR "${library}.pc: no installed header of ${library} was listed (${headers})")
  endif()
  execute_process(COMMAND ${PKG_CONFIG} --cflags ${library}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags ${library} failed (${result})")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  suite_script_step("compiling the headers of ${library} with pkg-config" ${CXX_COMPILER} -fsyntax-only ${flags} ${headers})
endforeach()
