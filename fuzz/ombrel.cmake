# ombrel: the scripted set-up words of the timing model's scripting command, dispatched by their
# first byte to a util class (the util bases, the group-A utils, the group-C utils and the group-B
# block utils), and the number readers.
suite_fuzz(ombrel_word_lists
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_word_lists_fuzz.cpp
  LINK ombrel_objects)

# ombrel: the saved timing stores, their design records and the list of them, read through the
# store database.  The first byte of an input picks a whole file or a payload given a correct
# header (and, for a store, the store or its record).
suite_fuzz(ombrel_store_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_store_file_fuzz.cpp
  LINK ombrel_objects kelmarsk ardwynne garrowy pelgrith ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)
suite_fuzz(ombrel_store_list
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_store_list_fuzz.cpp
  LINK ombrel_objects kelmarsk garrowy pelgrith ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)

# ombrel: the records of the saved timing stores (devices, map and power nodes, delay trees, the
# hard-block delay cache), each read and then saved and read back.  The first byte picks a whole
# file or a payload given a correct header, and a store or a delay cache.
suite_fuzz(ombrel_store_records
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ombrel_store_records_fuzz.cpp
  LINK ombrel_objects kelmarsk garrowy pelgrith ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)
