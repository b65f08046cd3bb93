// PGMIO_FBGEN_PROXY: the bridge from a chain element of the frame-generator flow to the outside
// frame-bitstream generator (fulbecka) or, for devices whose information record sets
// support_ba_flow, the bitstream assembler (hobsleigh).  A proxy is made for one conversion of
// one element and deleted after it; it owns its main generator.  create_bit_access hands a
// new PGMIO_FBGEN_BIT_ACCESS to the element, which owns it from then on.
//
// Calling order: construct; create_bit_access; PGMIO_F2P::set_programmer_bits_in_fbgen adds
// the programmer-bit records; create_bitstream appends the element's bit vectors; destroy.
//
// create_bitstream leaves the element without generator frames when the generator cannot be
// made, fails to initialise or generate, or a programmer bit cannot be written; no user
// message is posted for that.  Broken invariants (element without device, image or frame
// list, missing blocks, inconsistent talkback) are internal errors of this source.
//
// Switches (umbrith, read each time a step runs):
//   generator settings   "PGM_FBGEN_SET_CRAM_TO_ZERO", "PGM_FBGEN_CLEAR_ADDR_REG",
//                        "PGM_FBGEN_<block>_START_FRAME_INDEX", "PGM_FBGEN_<block>_END_FRAME_INDEX",
//                        "PGM_FBGEN_SKIP_<block>_BLOCK" (every block name, the empty one too),
//                        "PGM_FBGEN_ENFORCE_W4_SEGMENTS", "PGM_FBGEN_RANDOM_FILLER",
//                        "FBGEN_ERROR_INJECTION_LOCATION_FORMAT", "PGM_FBGEN_FAULT_INJECTION_LOCATIONS",
//                        "FBGEN_CALCULATE_COLUMN_EDCRC", "FBGEN_CALCULATE_ERROR_CORRECTION_PATTERN",
//                        "PGM_DISABLE_ERAM_FRAME_SKIPPING", "PGM_ENABLE_ERAM_FRAME_SKIPPING",
//                        "PGM_FBGEN_CRAM_SKIP_PHANTOMBIT_EDCEC_CHECK";
//   talkback             "PGM_FI_UPDATE_COL_CRC_OB" (default on);
//   range masks          PGMIO_FBGEN_RANGE_MASK_PREFIX "_<word>" + "_DATA_SIZE", "_DATA", "_MASKOFF";
//   rectangle masks      PGMIO_FBGEN_RECT_MASK_PREFIX "_<word>" + "_DATA_COL_SIZE", "_DATA_ROW_SIZE",
//                        "_DATA", "_MASKOFF", and "PGM_SOF_<word>_DATA_IN_COL_ADDRESSING";
//   option-bit overrides PGMIO_FBGEN_OB_PREFIX "_<option bit>_OB" (asherbyl general INI), read
//                        only while asherbyl's hidden timed switch 1 is on;
//   EMODE overrides      "WRITE_<dyn-data group>".
// <word> is "CFF", "MCU", "CRAM" or "ERAM".  Every INI text is outside input: a malformed mask
// switches that mask off, a malformed "@" list is empty, an override text that does not convert
// or that is wider than its field is skipped.  Masks only clear bits, and only inside the
// data's width.
//
// Internal to the library; threading: one thread at a time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class FBGEN_IGEN;
class PGM_CHAIN_ELEMENT;
class PGMIO_FBGEN_BIT_ACCESS;
class PGMIO_FBGEN_PROGRAMMER_BITS;

// Key prefixes of the data masks and the option-bit overrides.
#define PGMIO_FBGEN_RANGE_MASK_PREFIX "PGM_FBGEN_RANGE_MASK"
#define PGMIO_FBGEN_RECT_MASK_PREFIX "PGM_FBGEN_RECT_MASK"
#define PGMIO_FBGEN_OB_PREFIX "PGM_FBGEN_SET"

class PGMIO_FBGEN_PROXY
{
public:
    explicit PGMIO_FBGEN_PROXY(PGM_CHAIN_ELEMENT* element);
    ~PGMIO_FBGEN_PROXY();
    PGMIO_FBGEN_PROXY(const PGMIO_FBGEN_PROXY&) = delete;
    PGMIO_FBGEN_PROXY& operator=(const PGMIO_FBGEN_PROXY&) = delete;

    void create_bit_access();
    // A new record (the caller appends it to the bit-access object, which then owns it); the
    // proxy must hold its bit-access object (create_bit_access).
    PGMIO_FBGEN_PROGRAMMER_BITS* create_programmer_bits(const std::string& block_name,
                                                        const std::string& dyn_data_name,
                                                        const std::string& ob_name, const unsigned char* data,
                                                        std::uint32_t n_bits);
    void create_bitstream();

    PGMIO_FBGEN_BIT_ACCESS* get_bit_access() const { return m_bit_access; }

    // ---- Generator settings and data masks
    void apply_generator_settings();
    // Clear bits of `data` (`width` bits) as the mask switches of block word `word` say.
    static void mask_block_ranges(unsigned char* data, std::uint32_t width, const std::string& prefix,
                                  const std::string& word);
    static void mask_block_rectangles(unsigned char* data, std::uint32_t width, const std::string& prefix,
                                      const std::string& word);
    // The numbers between "@" signs; empty when a field is empty or not a number.
    static std::vector<std::uint32_t> parse_number_list(const std::string& text);
    void apply_ini_option_bits();
    void apply_ini_emode_data();

private:
    bool initialize_generators();
    bool load_generator_image();
    bool load_bit_access_image();
    bool apply_programmer_bits();
    void apply_talkback_option_bits();
    void copy_talkback_to_element();
    void collect_generator_blocks();
    void collect_bitasm_data();
    void apply_settings_after_initialize();

    PGM_CHAIN_ELEMENT* m_element;
    FBGEN_IGEN* m_generator = nullptr;
    PGMIO_FBGEN_BIT_ACCESS* m_bit_access = nullptr;
};
