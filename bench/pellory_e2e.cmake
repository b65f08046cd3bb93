# pellory_e2e: the fitter plug-in's whole flow, loaded and run as the suite's fitter runs it, on
# generated designs of 1 k, 10 k and 100 k I/O and logic atoms, beside one plain pass over the
# same atoms.  Time per atom at each size and the peak resident memory while the fit runs.
if(TARGET design_gen_fitter AND TARGET pellory)
  suite_bench(pellory_e2e_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_e2e_bench.cpp
    LINK design_gen_fitter halvardt ardwynne moltarn)
  if(TARGET pellory_e2e_bench)
    add_dependencies(pellory_e2e_bench pellory)
    target_compile_definitions(pellory_e2e_bench PRIVATE PELLORY_E2E_MODULE="$<TARGET_FILE:pellory>")
  endif()
endif()
