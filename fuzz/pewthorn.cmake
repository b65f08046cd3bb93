# Timing model: the reader of saved nodes, on raw files and on payloads wrapped in a
# well-formed header so that the checksums do not stop the input.
suite_fuzz(pewthorn_archive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pewthorn_archive_fuzz.cpp
  LINK pewthorn pelgrith tessalyn ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)
