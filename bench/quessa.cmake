# quessa: the pin model's most used queries (usage masks, classification of an atom, index
# conversion) for every I/O of a 2,000-I/O model, each beside a standard hash map holding the
# same keys.
suite_bench(quessa_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_bench.cpp
  LINK quessa ashwentil tollandry tamselt kelmarsk ardwynne koskelm scarlowe moltarn)
if(TARGET quessa_bench)
  target_include_directories(quessa_bench PRIVATE ${CMAKE_SOURCE_DIR}/comp/asmio/test/pin_model)
endif()
