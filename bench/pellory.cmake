# pellory: the post-fit logic-cell check and the LAB check on a placed netlist of 200,000 logic
# cells, beside one plain pass over the same atoms that reads each atom's location and input
# terms.  The plug-in is a module, so the benchmark links its objects.
if(TARGET pellory_objects)
  suite_bench(pellory_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_bench.cpp
    LINK pellory_objects)
endif()

# pellory_qx_dq: the fan-out walk of the QX memory-pin placement from 64 PHY clock buffers over
# a routing graph with fan-out 6 per element, five levels deep, beside a breadth-first walk with
# a visited bitmap over the same graph.
if(TARGET pellory_objects)
  suite_bench(pellory_qx_dq_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_qx_dq_bench.cpp
    LINK pellory_objects)
endif()

# pellory_dq: the post-placement check pass of the DQ placement over 32 placed groups, beside one
# build of the supported I/O settings list (124 x 19 x 2 timing-model lookups).
if(TARGET pellory_objects)
  suite_bench(pellory_dq_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_dq_bench.cpp
    LINK pellory_objects)
endif()

# pellory_placement: the fitter framework's placement, one whole fit per iteration, of 100,000
# logic atoms without locations, with the builder's locations, and with 600 units constrained by
# the user's locations on top, beside one plain pass over the same atoms.
# Beside them, whole fits of the plug-in of generated designs with sets that no layout holds.
if(TARGET halvardt AND TARGET pellory AND TARGET design_gen_fitter)
  suite_bench(pellory_placement_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_placement_bench.cpp
    LINK halvardt pemberlyn ardwynne kelmarsk moltarn design_gen_fitter)
  if(TARGET pellory_placement_bench)
    target_include_directories(pellory_placement_bench PRIVATE ${CMAKE_SOURCE_DIR}/e2e)
    target_compile_definitions(pellory_placement_bench PRIVATE E2E_PELLORY_MODULE="$<TARGET_FILE:pellory>")
    add_dependencies(pellory_placement_bench pellory)
  endif()
endif()

# pellory_placement_sets: the fitter framework's placement under the plug-in's LAB rule on the
# small sets the placement's property test draws, 1,000 of them on the six families (the worst
# fit's time, the abandoned searches), beside the same sets' worlds built without a fit.
if(TARGET pellory_objects)
  suite_bench(pellory_placement_sets_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/pellory_placement_sets_bench.cpp
    LINK pellory_objects test_support)
  if(TARGET pellory_placement_sets_bench)
    target_include_directories(pellory_placement_sets_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/halvardt/test
                               ${CMAKE_SOURCE_DIR}/fitter/fhulm/netlist)
  endif()
endif()
