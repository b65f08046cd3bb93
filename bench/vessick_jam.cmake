# JAM writer: the STAPL array compressor on 16 MB of synthetic frames, of random bytes and of
# random bytes with short periods, on every processor beside one (the serial compressor) and
# beside zlib level 9 of the same bytes; the engine's bit copy of 100 Mbit at bit offset 3
# beside memcpy of the same bytes.
suite_bench(vessick_jam_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_jam_bench.cpp
  LINK vessick polwyck ZLIB::ZLIB)
