# vessick: the reader of the device-information database (raw files, payloads wrapped in a
# well-formed file so that the parser is reached, changes to the generated database), and the
# generator's reader of the source table.
suite_fuzz(pgmio_dev_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_dev_info_fuzz.cpp
  LINK vessick sorbice garrowy moltarn asherbyl ZLIB::ZLIB)
foreach(exe pgmio_dev_info_corpus pgmio_dev_info_fuzz)
  if(TARGET ${exe})
    target_compile_definitions(${exe} PRIVATE PGMIO_DATA_DIR="${CMAKE_SOURCE_DIR}/pgm/pgmio/data")
  endif()
endforeach()
suite_fuzz(pgmio_dev_info_csv
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_dev_info_csv_fuzz.cpp
  LINK vessick sorbice garrowy moltarn fennock asherbyl)

# vessick: the device catalogue's readers (parts file, user-defined device file, user parts
# file), the BSDL reader and the catalogue's name lookup; they reach the catalogue store, so they
# link the library's objects.
foreach(target pgm_parts_file pgm_user_device_file pgmio_bsdl zur_uroice_lookup pgmio_user_parts)
  suite_fuzz(${target}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp
    LINK vessick_objects)
  foreach(exe ${target}_corpus ${target}_fuzz)
    if(TARGET ${exe})
      target_compile_definitions(${exe} PRIVATE PGMIO_DATA_DIR="${CMAKE_SOURCE_DIR}/pgm/pgmio/data")
    endif()
  endforeach()
endforeach()

# Inputs that reach images, file options and flash-map blocks: clamp texts, frequency texts,
# clock divisors and block operations with hostile sizes and offsets.
suite_fuzz(pgmio_image_inputs
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_image_inputs_fuzz.cpp
  LINK vessick moltarn)

# The control-file reader with the mapped-tree build and both mappings; the constant and
# adapter database readers.
suite_fuzz(pgmio_pcf_control
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pcf_control_fuzz.cpp
  LINK vessick sorbice garrowy moltarn)
suite_fuzz(pgmio_pcf_archive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pcf_archive_fuzz.cpp
  LINK vessick sorbice garrowy moltarn pelgrith)

# vessick: the chain element's readers of outside data: option-bit page tables and addresses
# with NAND limits (flash-map rebuild), flash and child names (loader conversions, cascade
# suffixes).
suite_fuzz(pgm_chain_element
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgm_chain_element_fuzz.cpp
  LINK vessick_objects)

# vessick: the byte-code reader over arbitrary bytes, lengths and indices; the load and check
# of a byte-code file behind the fuzz catalogue.
suite_fuzz(pgmio_jbi_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_jbi_reader_fuzz.cpp
  LINK vessick)
suite_fuzz(pgmio_jbi_check
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_jbi_check_fuzz.cpp
  LINK vessick_objects)
foreach(exe pgmio_jbi_check_corpus pgmio_jbi_check_fuzz)
  if(TARGET ${exe})
    target_compile_definitions(${exe} PRIVATE PGMIO_DATA_DIR="${CMAKE_SOURCE_DIR}/pgm/pgmio/data")
  endif()
endforeach()

# vessick: the chain element's I/O pin state file reader on a small register, and its image
# checks (ICB headers, POF integrity, feature identifiers) over arbitrary bytes.
foreach(target pgm_ips_file pgm_chain_element_checks)
  suite_fuzz(${target}
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp
    LINK vessick_objects)
endforeach()

# vessick: the bitstream converter's flip list (a switch text).
suite_fuzz(pgmio_f2p_flip
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_f2p_flip_fuzz.cpp
  LINK vessick_objects)

# vessick: the compact flash map text read back from a programmer object file.
suite_fuzz(pgmio_flash_map_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_flash_map_text_fuzz.cpp
  LINK vessick_objects)

# The packet decompressor on arbitrary bytes, and compressor round trips, in both modes.
suite_fuzz(pgmio_adv_dynamic_cmp
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_adv_dynamic_cmp_fuzz.cpp
  LINK vessick)

# The JAM 2.0 template filter and the engine's API template filter.
suite_fuzz(pgmio_jam_template
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_jam_template_fuzz.cpp
  LINK vessick moltarn)

# vessick: the setup reader (XML and text forms) with a programming-file reader that opens nothing.
suite_fuzz(pgmio_read_cof
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_read_cof_fuzz.cpp
  LINK vessick_objects)

# vessick: the conversion setup's reader of a programming-file image's update information
# (option area and page table) on the test world's configuration-flash and serial devices,
# and its page-table sizer over arbitrary offsets.
suite_fuzz(pgmio_ccf_ru_info
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_ccf_ru_info_fuzz.cpp ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test)

# vessick: the POF difference writer on two configuration-flash images whose option areas and
# page tables come from the input, on the test world's small configuration flash.
suite_fuzz(pgmio_pof_diff
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pof_diff_fuzz.cpp ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test)

# vessick: the precheck and the reader of POF-family files of every kind, on raw bytes and on a
# gzip wrapping of them, for a device whose images are mirrored in memory.
suite_fuzz(pgmio_pof_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pof_reader_fuzz.cpp
  LINK vessick_objects ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/files)

# vessick: the SVF writer's TCK frequency texts.
suite_fuzz(pgmio_parse_tck_frequency
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_parse_tck_frequency_fuzz.cpp
  LINK vessick_objects)

# vessick: the serial-flash database file, its CSV table and the external flash switch value.
suite_fuzz(pgmio_flash_db
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_flash_db_fuzz.cpp
  LINK vessick garrowy moltarn ZLIB::ZLIB)
suite_fuzz(pgmio_flash_csv
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_flash_csv_fuzz.cpp
  LINK vessick garrowy moltarn fennock)
suite_fuzz(pgmio_flash_ini
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_flash_ini_fuzz.cpp
  LINK vessick umbrith)

# vessick: arbitrary images through the serial and parallel bitstream forms of tiny devices
# (the converter tests' device helpers supply them).
suite_fuzz(pgmio_f2p_form
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_f2p_form_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects test_support
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/bitstream)

# vessick: the chain description readers (CDF, JCF, FCF) and the user parts file, behind a
# small device world and a programming-file reader that opens no path from the input; user
# devices take the generic family of the device-information database generated from the data.
suite_fuzz(pgmio_cdf_read
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_cdf_read_fuzz.cpp
  LINK vessick_objects)
foreach(exe pgmio_cdf_read_corpus pgmio_cdf_read_fuzz)
  if(TARGET ${exe})
    target_compile_definitions(${exe} PRIVATE PGMIO_DATA_DIR="${CMAKE_SOURCE_DIR}/pgm/pgmio/data")
  endif()
endforeach()

# vessick: the SEU sensitivity definition loaders over a ".seu" archive, and the map of a small
# design built on what they load.
suite_fuzz(pgmio_sensitivity_archive
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_sensitivity_archive_fuzz.cpp
  LINK vessick_objects ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/platform/pelgrith/test)

# vessick: the device file reader on raw, compressed byte-code and POF-family bytes; the HPS I/O
# segment file reader in fill and print modes; the in-memory POF image writer.
suite_fuzz(pgmio_device_file_reader
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_device_file_reader_fuzz.cpp
  LINK vessick_objects
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/files)
suite_fuzz(pgmio_hps_iocsr_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_hps_iocsr_file_fuzz.cpp
  LINK vessick_objects)
suite_fuzz(pgmio_pof_image_writer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pof_image_writer_fuzz.cpp
  LINK vessick garrowy fennock)

# vessick: the frame-generator bridge's "@" lists and data masks (switch texts).
suite_fuzz(pgmio_fbgen_masks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_fbgen_masks_fuzz.cpp
  LINK vessick_objects)

# vessick: the packet container's parser with its debug listener and every reader, on raw bytes
# and on a gzip wrapping of them; what a reader accepts is written back and read again.
suite_fuzz(pgmio_pof2_parse
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pof2_parse_fuzz.cpp
  LINK vessick_objects ZLIB::ZLIB
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/files)

# vessick: the JSON device-programming description.
suite_fuzz(pgmio_devprog
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_devprog_fuzz.cpp
  LINK vessick)

# The HPS hand-off inputs: the assembler's HPS string and stored ID files.
suite_fuzz(pgmio_hps_signature
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_hps_signature_fuzz.cpp
  LINK vessick_objects)

# vessick: the PR generator's frame-generator flow on the synthetic device, from arbitrary PMSF
# masks, image bytes, counts and switches.
suite_fuzz(pgmio_pr_bits
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pr_bits_fuzz.cpp
          ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pgmio_pcf_fixtures.cpp
  LINK vessick_objects fulbecka
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pr)

# vessick: PR mask merges, PMSF generation and the invariance check on arbitrary files read
# through the file double.
suite_fuzz(pgmio_pr_merge
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pr_merge_fuzz.cpp
  LINK vessick_objects
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/pr)

# vessick: the on-chip flash mapping's reader of memory files (user flash data, inserted pages),
# HEX and memory initialisation files read for a size or for their own.
suite_fuzz(pgmio_memory_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_memory_file_fuzz.cpp
  LINK vessick_objects)

# vessick: control files converted as the database builder does (read and stored as an archive,
# then read back) and read by the file reader.
suite_fuzz(pgmio_pcf_file
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_pcf_file_fuzz.cpp
  LINK vessick_objects)

# vessick: the assembler's read-back of POF-family files of every kind, for a device whose
# images are mirrored in memory.
suite_fuzz(pgmio_scribe_pof
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_scribe_pof_fuzz.cpp
  LINK vessick_objects
  INCLUDE ${CMAKE_SOURCE_DIR}/pgm/pgmio/test ${CMAKE_SOURCE_DIR}/pgm/pgmio/test/files)

# vessick: the HPS I/O segment file written by the chain element from an image and a segment
# table of the input, and read back through the element.
suite_fuzz(pgm_chain_element_hiof
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgm_chain_element_hiof_fuzz.cpp
  LINK vessick_objects)

# vessick: the text form of a conversion setup read on its own, with configuration devices of
# every kind whose options it sets, behind a programming-file reader that opens no path from the
# input.
suite_fuzz(pgmio_ccf_text
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_ccf_text_fuzz.cpp
  LINK vessick_objects)

# vessick: a flash mapping's HEX data blocks, from HEX texts placed by every rule within a start
# and a last address.
suite_fuzz(pgmio_flash_hex_blocks
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgmio_flash_hex_blocks_fuzz.cpp
  LINK vessick_objects)

# vessick: the user-defined flash parts of the JTAG server, read from a registry store file of
# arbitrary content, written back and removed.
suite_fuzz(pgm_user_flash
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pgm_user_flash_fuzz.cpp
  LINK vessick winreg)
