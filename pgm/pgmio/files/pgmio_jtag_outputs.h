// The files written after compilation beside the SOF and POF: the output kinds a device
// supports (PGMIO_SUPPORTED_FILE), the JTAG programming files of a compiled design
// (pgmio_write_programming_files), the compiled configuration bitstreams
// (pgmio_write_compiled_bitstream_files), the chain element of a sibling device
// (pgmio_create_sibling_chain_element) and the regression output predicate.
//
// Files read back here (the SOF or POF just written) are outside input: a file that cannot be
// read, or device data that do not fit, give a posted message and a false result.  Internal to
// the library.  One thread at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

class FIO_PATH;
class PGM_CHAIN_ELEMENT;
class PGMIO_BIT_VECTOR;
class PGMIO_CCF;
class PGMIO_FILE_OPTIONS;
class PGMIO_LOGICAL_PAGE;
class PGMIO_PCF_INFO;
class ZUR_UROICE;

// Output kinds by bit number.
enum PGMIO_OUTPUT_KIND : unsigned
{
    PGMIO_KIND_JAM = 1,
    PGMIO_KIND_JBC = 2,
    PGMIO_KIND_ISC = 3,
    PGMIO_KIND_RBF = 4,
    PGMIO_KIND_DAT = 5,
    PGMIO_KIND_TTF = 6,
    PGMIO_KIND_HEX = 7,
    PGMIO_KIND_SVF = 8,
    PGMIO_KIND_CFG_JAM = 9,
    PGMIO_KIND_CFG_JBC = 10,
    PGMIO_KIND_CFG_ISC = 11,
    PGMIO_KIND_HEXPOF = 12,
    PGMIO_KIND_CFG_SVF = 13,
    PGMIO_KIND_SOF = 14,
    PGMIO_KIND_POF = 15,
    PGMIO_KIND_PLD_POF = 16
};

// The requested output kinds of one set of file options and those of them that a device
// supports.
class PGMIO_SUPPORTED_FILE
{
public:
    // `device` must exist ("device != NULL"); `options` must exist ("options != NULL").
    PGMIO_SUPPORTED_FILE(const ZUR_UROICE* device, PGMIO_FILE_OPTIONS* options);

    // True when kind `bit` is requested and supported.  A requested kind that the device does
    // not support posts "Device %1!s! does not support %2!s! file type" with `name`.
    bool is_supported(unsigned bit, std::string name) const;

    std::uint32_t get_supported_mask() const { return m_supported; }
    std::uint32_t get_requested_mask() const { return m_requested; }

    // The kinds (bit mask) a device supports.
    static std::uint32_t supported_kinds(const ZUR_UROICE* device);

private:
    std::uint32_t m_supported = 0;
    std::uint32_t m_requested = 0;
    std::string m_device_name;
};

// Writes the JTAG files (plain: kinds 1, 2, 3, 8 of the device, the name suffixed by
// `suffix`; configuration-device variant: kinds 9 to 13, the name suffixed by "_zpd") from
// the ".pof" (`from_pof`) or ".sof" files of `base` (top, top_1, top_2, ... for the options'
// POF count).  True when every step that ran succeeded (no step: true); a file that cannot be
// read stops before any file is written.
bool pgmio_write_programming_files(const FIO_PATH& base, PGMIO_FILE_OPTIONS* options, bool cfg_variant,
                                   bool from_pof, std::vector<std::string>* asm_receipt, std::string suffix);

// One logical page of `width` lanes, lane i holding copies of the frames of lists[i] (a lane
// without a list stays empty).  The caller owns the page; the lists stay the caller's.
PGMIO_LOGICAL_PAGE* pgmio_compiled_bitstream_page(const std::vector<std::deque<PGMIO_BIT_VECTOR*>>& lists,
                                                  unsigned width);

// The page of the lists handed to the conversion writer; its result.  `device` is not used.
bool pgmio_write_compiled_bitstream_files(std::vector<std::deque<PGMIO_BIT_VECTOR*>> lists, PGMIO_CCF* setup,
                                          const ZUR_UROICE* device, std::vector<std::string>* asm_receipt,
                                          std::uint32_t compression_ratio);

// Replaces *element (deleting what it held) by a new element for the catalogue device `name`
// carrying the programming data of tree `tree_index` of `source`.  The result of reading the
// new element's constant tree; false after a message when the device is unknown, or when the
// trees do not fit (no tree `tree_index` in the source, no tree 0 in the new element, an entry
// that the other side cannot hold) — nothing is copied then.
bool pgmio_create_sibling_chain_element(PGM_CHAIN_ELEMENT* source, unsigned tree_index, const std::string& name,
                                        PGM_CHAIN_ELEMENT** element);

// Copies the words of every entry of `source`'s mapped tree `tree_index` that has a word
// buffer into the matching entry of `target`'s tree 0, as many as the target entry counts.
// False, nothing copied, when a tree is missing or an entry does not fit (the target lacks the
// entry, or its count exceeds either buffer).
bool pgmio_copy_mapped_tree(PGMIO_PCF_INFO* source, unsigned tree_index, PGMIO_PCF_INFO* target);

// Regression output: "pgmio_chiptest" on, or "pgmio_regtest" on and the path lies in
// .../torvane_regtest/<one of the regression families>/<x>/<file>.
bool is_regression_test_output(const FIO_PATH& path);
