# quessa: one assembler phase over a synthetic base-family-51 design with one setting object per
# group type the entry creates, beside the same phase with objects that only resolve their index.
suite_bench(quessa_phase_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_phase_bench.cpp
  LINK quessa ashwentil tollandry tamselt kelmarsk ardwynne koskelm scarlowe moltarn)
if(TARGET quessa_phase_bench)
  target_include_directories(quessa_phase_bench PRIVATE ${CMAKE_SOURCE_DIR}/comp/asmio/test/pin_model)
endif()
