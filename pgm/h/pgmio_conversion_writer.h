// The conversion writer: turns the page bitstreams of a conversion setup (PGMIO_CCF) into the
// files its file options ask for.
//
//  - pgmio_write_conversion_files: the configuration-device images (POF, or JIC behind a flash
//    loader) through the flash mapping of the target device kind, with automatic raw
//    programming data (RPD) files and the map checksum; then the single-stream outputs of page
//    0 (TTF, RBF, Ulvek HEX, fault-injection file) or the ICD DAT dump.  With a file summary
//    list a device that does not fit still gets its single-stream outputs, but the result stays
//    false, since its POF was not written.
//  - pgmio_write_pr_bitstream_files: the same for one list of partial-reconfiguration frames,
//    placed as the setup's last lane of a single page.
//  - pgmio_write_update_image_files: the POF of a setup that appends a new configuration image
//    to an existing device image, and its difference file.
//  - pgmio_create_bitslice_page_data / pgmio_create_cfm_page_data: the data block of one page
//    (the lanes interleaved bit by bit, sized for the device, compressed and read-padded where
//    the device asks for it; or the frames of lane 0 one after another for on-chip flash).
//  - pgmio_create_flash_mapping: the mapping of a target device, by its kind.
//
// Lanes: a lane is a deque of frames whose stream order runs from the back to the front.  The
// caller owns pages, lanes and frames; whatever a writer creates it frees on every path.  Every
// file is written whole (temporary beside the target, renamed into place); a file name made
// from setup names must stay in the output folder ("Can't save or open file %1!s!" otherwise).
// Two outputs that would land on one file (an output name carrying another output's extension,
// such as RBF and HEX asked for "design.rbf") refuse the conversion before anything is written.
// A configuration device that the catalogue does not know, has no constant sets for, or that
// does not suit the mode is a setup error with a message, like any other bad setup value.
// Bad setups, switches, existing images and database entries give a posted message and false;
// broken caller contracts are internal errors.
//
// Threading: none; one conversion at a time, on the caller's thread.
#pragma once

#include "vessick_export.h"

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class PGMIO_BIT_VECTOR;
class PGMIO_CCF;
class PGMIO_FLASH_MAPPING;
class PGMIO_LOGICAL_ADDR_DATA;
class PGMIO_LOGICAL_PAGE;
class PGMIO_PCF_FILE_INFO;
class ZUR_UROICE;

// Writes every file of the setup from its pages (one per setup page; with the boot-information
// page in use and n_pages + 1 entries, entry 0 is that page).  Summary lines go to
// `asm_receipt` when given; a nonzero ratio is quoted in the RBF and DAT lines.
VESSICK_EXPORT bool pgmio_write_conversion_files(const std::vector<PGMIO_LOGICAL_PAGE*>& pages, PGMIO_CCF& setup,
                                                 std::vector<std::string>* asm_receipt,
                                                 std::uint32_t compression_ratio);

// One page of copies of `frames` (deque order kept) as lane get_width() - 1; the frames stay
// the caller's.  `device` is not used.
VESSICK_EXPORT bool pgmio_write_pr_bitstream_files(const std::deque<PGMIO_BIT_VECTOR*>& frames, PGMIO_CCF* setup,
                                                   const ZUR_UROICE* device,
                                                   std::vector<std::string>* asm_receipt,
                                                   std::uint32_t compression_ratio);

// The POF of an appended remote or local update (two pages; entry 1 of `pages` is the new
// configuration) and, when the setup names one, the difference file.
VESSICK_EXPORT bool pgmio_write_update_image_files(const std::vector<PGMIO_LOGICAL_PAGE*>& pages,
                                                   PGMIO_CCF& setup);

// The mapping of `eprom_device` for the setup's mode: on-chip configuration flash in mode 14,
// else by the device's user family (serial, older, CFI or configuration-flash devices).  `pcf`
// null means the device's first constant set.  *mapping receives a new mapping that the caller
// deletes.
VESSICK_EXPORT void pgmio_create_flash_mapping(PGMIO_CCF& setup, const ZUR_UROICE* eprom_device,
                                               PGMIO_FLASH_MAPPING** mapping, const PGMIO_PCF_FILE_INFO* pcf);

// The block of the setup's current page from its lanes: *page_data receives a new block (null
// on failure).  `trim` leaves the last frame of each lane out for older configuration devices;
// `mode_word` bits 0-4 a configuration mode, bits 6-8 flags (0 from the conversion writer).
VESSICK_EXPORT bool pgmio_create_bitslice_page_data(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lanes,
                                                    PGMIO_LOGICAL_ADDR_DATA** page_data, PGMIO_CCF& setup,
                                                    bool trim, std::uint32_t mode_word);

// The on-chip configuration-flash block "CFM<page>" of lane 0's frames; always true.
VESSICK_EXPORT bool pgmio_create_cfm_page_data(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lanes,
                                               PGMIO_LOGICAL_ADDR_DATA** page_data, PGMIO_CCF& setup);
