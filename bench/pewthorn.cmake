# Timing-model trees: arc and value reads on a 10,000-node tree beside a std::unordered_map of
# the same keys; light hash tables: 1 M 64-bit keys inserted and found beside
# std::unordered_map<uint64_t, uint64_t>; archive reads of a 10,001-node chain beside as many
# nodes two levels deep.
suite_bench(pewthorn_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pewthorn_bench.cpp
  LINK pewthorn pelgrith nestrell)
target_include_directories(pewthorn_bench PRIVATE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)
