# Programming-file library: bit-array copies at an unaligned bit offset beside memcpy of
# the same bytes.
suite_bench(vessick_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_bench.cpp
  LINK vessick)
# Images and flash-map blocks: checksum, byte-pair reordering and bit stitching beside memcpy.
suite_bench(vessick_image_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_image_bench.cpp
  LINK vessick)
# Bitstream CRCs of a 64 Mbit device beside zlib's crc32 (their peer) and memcpy (a floor); the
# lane-major CRC-32 and the CRAM CRC beside a plain bit-by-bit loop as well.
suite_bench(vessick_f2p_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_f2p_bench.cpp
  LINK vessick_objects ZLIB::ZLIB)
# Packet compression of pages of 1 to 256 MB beside zlib level 1 and zlib's decompression; the
# flash-loader packetizer beside memcpy; compression of input without runs beside the scans
# the compressor used to make on it (an internal function, hence the objects).
suite_bench(vessick_cmp_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_cmp_bench.cpp
  LINK vessick_objects ZLIB::ZLIB)
# Flash mappings: a 512-Mbit serial-flash image of one full page beside memcpy of 64 MB; the
# HEX text of a 64 MB image written whole beside fwrite of the same text size.  The chain
# element's test world supplies the devices.
suite_bench(vessick_flash_mapping_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_flash_mapping_bench.cpp
          ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects test_support)
if(TARGET vessick_flash_mapping_bench)
  target_include_directories(vessick_flash_mapping_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test)
endif()
# Side-format writers: nibble compression of 64 MB beside zlib level 1 of the same bytes; the
# HEX writer on 64 MB beside fwrite of a text of the same size.
suite_bench(vessick_side_writers_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_side_writers_bench.cpp
  LINK vessick ZLIB::ZLIB)

# POF-family files with a 256 MB CRAM image: writer and reader beside memcpy and fwrite of the
# same bytes.
suite_bench(vessick_pof_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_pof_bench.cpp
  LINK vessick_objects)
if(TARGET vessick_pof_bench)
  target_include_directories(vessick_pof_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/files ${CMAKE_SOURCE_DIR}/test/support)
endif()

# Serial bitstream form of a 64 Mbit 28 nm device beside a plain bit-by-bit placement loop
# over the same image and memcpy of the image.  The converter tests' device helpers supply it.
suite_bench(vessick_f2p_form_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_f2p_form_bench.cpp
          ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects test_support)
if(TARGET vessick_f2p_form_bench)
  target_include_directories(vessick_f2p_form_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/bitstream)
endif()

# SOF files of the packet container with a 256 MB CRAM section: the I/O reader and a copy
# through the packet writer beside memcpy and fwrite of the same bytes.
suite_bench(vessick_pof2_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_pof2_bench.cpp
  LINK vessick_objects)
if(TARGET vessick_pof2_bench)
  target_include_directories(vessick_pof2_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/files ${CMAKE_SOURCE_DIR}/test/support)
endif()
# Page images: the bit-slice interleave of one lane of 128 MB and of eight lanes of 16 MB
# beside memcpy of the same bytes.
suite_bench(vessick_bitslice_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_bitslice_bench.cpp
  LINK vessick)

# PR bitstream generator: instruction lists serialised into one bit vector, frame-list AND and
# skippable test over 64 MB, and the instruction CRC of 4 KB frames, beside memcpy.
suite_bench(vessick_pr_bits_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_pr_bits_bench.cpp
          ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects fulbecka ZLIB::ZLIB)
if(TARGET vessick_pr_bits_bench)
  target_include_directories(vessick_pr_bits_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pr)
endif()

# vessick: PR mask merges and strict-preservation masking over 128 MB beside memcpy.
suite_bench(vessick_pr_masks_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_pr_masks_bench.cpp
  LINK vessick_objects)
if(TARGET vessick_pr_masks_bench)
  target_include_directories(vessick_pr_masks_bench PRIVATE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pr)
endif()

# Chain assembly: the on-chip compression stage of a 64 Mbit device body beside zlib level 1 of
# the same bytes (internal device factory, hence the objects).
suite_bench(vessick_chain_cmp_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/vessick_chain_cmp_bench.cpp
  LINK vessick_objects ZLIB::ZLIB)
