# quessa: the assembler's I/O phase as a caller runs it on generated designs of 1 k, 10 k and
# 100 k I/O and logic atoms, beside the pin model's pass alone; a warm repeated phase, the first
# phase of a fresh process, and the warm phase again with the allocator keeping freed memory.
suite_bench(quessa_e2e_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/quessa_e2e_bench.cpp
  LINK quessa design_gen ashwentil tollandry tamselt moltarn)
