// fulbecka: the frame-bitstream generator.  A generator is made by the factory, named with a
// family constant-set name (set_family_pcf) and a device constant-set name (set_pcf), given
// its settings (get_mgr_settings) and initialised; the family's description in the option-bit
// library (newholme, NPCF_DATA_SERVER) gives the data width W and the blocks in stream order,
// each block L = NPCF_BLOCK::get_length() words of W bits.  The caller then loads image data
// and fields into the blocks, calls generate, and reads the blocks back.
//
// Layout (fixed; callers outside rely on it).
//   - Bit k of a byte buffer is bit (k mod 8) of byte k / 8.
//   - Blocks are found by name (get_block) in every generator; a generator initialised for
//     bit access lists (get_block_count, get_block_at) only the blocks named by add_block.
//     write_field writes the part of the value that lies inside its group.
//   - Block "OPTION_BITS" (NPCF_BLOCK_OPTION_BITS): option bit c of its group OPTION_BITS
//     (dyn-data 10) lies on data line c div L, word c mod L, that is at block bit
//     (c div L) + W * (c mod L); an option-bit record covers c = bit index + bit offset + n
//     for its bits n.  These W * L bits are followed by a CRC-16 (start 0xFFFF, reflected
//     polynomial 0xA001, no final XOR) over the first B bits, written least significant bit
//     first at bit B, where B = W * L for W = 8 and W * L + 16 otherwise; update() and
//     generate() rewrite it.  The block's other groups follow from bit B + 16 one after the
//     other.
//   - Every other block: its groups follow one another from bit 0 (group g starts after the
//     lengths of groups 0 .. g - 1); a field bit p of a group is block bit (start + p).
//   - generate():
//       CRAM (data category 1), ERAM (2), IOCSR (0): with a frame count F from the
//       description (NPCF_PARAMETER_CRAM_FRAME_COUNT, NPCF_PARAMETER_ERAM_COL_COUNT,
//       NPCF_PARAMETER_IOCSR_CFF), the loaded image of w bits is read as R = ceil(w / F) rows
//       of F columns (image bit k at row k / F, column k mod F); frame j holds column j (its
//       R bits, row 0 first) and then the CRC-16 of those R bits; ceil((R + 16) / 8) bytes.
//       The IOCSR image is the CFF data followed by the MCU data.  With F = 0 the block is
//       one piece of W * L bits holding the image's first bits.
//       Settings: skip_block[b] leaves block type b out of the block list;
//       start/end_frame_index[b] (-1: first / last) keep only that range of frames;
//       set_cram_to_zero clears the CRAM frame bits before their CRCs; each pair (frame,
//       row) of fault_injection_locations flips that CRAM bit after the CRC (pairs out of
//       range and an odd last number are ignored) and is reported in the talkback as
//       SOF {frame, row}, BS {position of the frame in the CRAM block, row} and EDCRC
//       {frame, R + row mod 16}.
//       OPTION_BITS: only its CRC is written.  Any other block into which nothing was written
//       since initialisation gets the pattern byte i = (block type * 0x11 + i) mod 256.
//   - Talkback after generate: PR write count = CRAM frames emitted, PR read count = F,
//     CRAM frame size = R, fail-to-write-last-frame = fewer CRAM frames emitted than F,
//     bitstream CRC = CRC-32 (0xEDB88320, start 0xFFFFFFFF, final inversion) of the emitted
//     CRAM frames' bytes in order.
//   - Everything is deterministic: equal inputs give equal blocks.
//
// Errors come back as results: initialize answers 0 or a non-zero code (1 no description, 2
// width other than 8 or 32, 3 a block of more than 2^28 bits; a frame count above 2^20 is
// taken as 0), write_field / write_ob_field 0 or non-zero (no such field, width
// 0 or wider than the field, a field bit outside the block); a write never reads more than
// ceil(width / 8) bytes of its data.
//
// Frame layout of the blocks that process() builds (generators initialised while a test layout
// is set, see fulbecka_test.h; frame i has B_i bytes):
//   - CRAM (block type 37) frames: bytes 0-3 the frame number, bytes 4-7 zero, bytes 8-11 the
//     descriptor word, then the data area, then the EDCRC field and a zero tail word.  The
//     data area holds the loaded bits one frame after another (bits past the data are 0).
//     Ordinary frames: descriptor 0, data area bytes 12 .. B - 9, EDCRC at B - 8 (4 bytes).
//     W4 frames (w4_frame_mode): descriptor bit 0 = min_w4_segments >= 2, bit 1 = and_data,
//     bit 2 = w4_or_data, bits 8-15 enforce_w4_segments; with bit 0 set the EDCRC field is
//     8 bytes at B - 12 (the CRC and its complement) and the data area ends at B - 13.
//     The EDCRC is the CRC-32 (0xEDB88320, start 0xFFFFFFFF, final inversion) of the data
//     area, little-endian.
//   - ERAM (block type 38) frames: bytes 0-3 zero, bytes 4-7 the descriptor 0xE0000000 | i,
//     data area bytes 8 .. B - 5, a zero tail word.
//
// Threading: a generator belongs to one thread.
#ifndef FBGEN_H
#define FBGEN_H

#include "npcf.h"

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#define FULBECKA_EXPORT __attribute__((visibility("default")))

// Number of block types (NPCF_BLOCK_MAX).
constexpr unsigned FBGEN_N_BLOCK_TYPES = 73;

// Settings, written by the caller before FBGEN_IGEN::initialize (two after it).
class FULBECKA_EXPORT FBGEN_MGR_SETTINGS
{
public:
    FBGEN_MGR_SETTINGS();
    bool set_cram_to_zero = false;
    bool clear_addr_reg = false;
    std::int32_t start_frame_index[FBGEN_N_BLOCK_TYPES];
    std::int32_t end_frame_index[FBGEN_N_BLOCK_TYPES];
    bool skip_block[FBGEN_N_BLOCK_TYPES];
    std::int32_t enforce_w4_segments = 0;
    std::int32_t random_filler = 0;
    std::uint8_t error_injection_location_format = 0;
    std::vector<std::uint32_t> fault_injection_locations;
    bool calculate_column_edcrc = false;
    std::uint8_t error_correction_pattern = 0;
    bool eram_frame_skipping = false;
    bool cram_skip_phantombit_edcec_check = false;
    // Frame shaping of process(): W4 frames, AND data, OR data of W4 frames, least W4 segments.
    bool w4_frame_mode = false;
    bool and_data = false;
    bool w4_or_data = false;
    std::int32_t min_w4_segments = 0;
};

// One option-bit update that the generator asks of its caller.
struct FBGEN_OB_UPDATE
{
    NPCF_OB_DATA_TYPE ob_type;
    std::uint32_t value;
    bool quiet;
};

// What a generation reports.  The three fault lists have one entry per injected fault, each
// the frame and then the bits.
class FULBECKA_EXPORT FBGEN_MGR_TALKBACK
{
public:
    std::list<FBGEN_OB_UPDATE> ob_updates;
    std::uint32_t pr_write_count = 0;
    std::uint32_t pr_read_count = 0;
    std::uint32_t cram_non_w4_frame_size = 0;
    std::uint32_t bitstream_crc = 0;
    bool fail_to_write_last_frame = false;
    std::vector<std::vector<std::uint32_t>> cram_injected_faults;
    std::vector<std::vector<std::uint32_t>> cram_injected_bs_faults;
    std::vector<std::vector<std::uint32_t>> cram_injected_edcrc_faults;
};

// Image data kinds of FBGEN_IBLOCK::write_image.
enum FBGEN_IMAGE_KIND : int
{
    FBGEN_IMAGE_CRAM = 0,
    FBGEN_IMAGE_ERAM = 1,
    FBGEN_IMAGE_MCU = 2,
    FBGEN_IMAGE_CFF = 3
};

class FULBECKA_EXPORT FBGEN_IBLOCK
{
public:
    virtual ~FBGEN_IBLOCK() = default;
    virtual int write_field(const std::string& name, const unsigned char* data, std::uint32_t bit_offset,
                            std::uint32_t width) = 0;
    virtual int write_shadow_field(const std::string& name, const unsigned char* data, std::uint32_t width) = 0;
    virtual std::uint32_t get_field_bits(const std::string& name) const = 0;
    virtual int write_ob_field(const std::string& ob_name, const std::string& dyn_name, const unsigned char* data,
                               std::uint32_t width) = 0;
    virtual std::uint32_t get_ob_field_bits(const std::string& ob_name, const std::string& dyn_name) const = 0;
    // Image data of a kind (FBGEN_IMAGE_KIND) for the block's frames; kept by the generator.
    virtual int write_image(int kind, const unsigned char* data, std::uint32_t width) = 0;
    virtual void update() = 0;
    virtual std::uint32_t get_data_bytes() const = 0;
    virtual void copy_data(unsigned char* buffer) const = 0;
    virtual std::uint32_t get_frame_count() const = 0;
    virtual std::uint32_t get_frame_bytes(std::uint32_t frame) const = 0;
    virtual void copy_frame(std::uint32_t frame, unsigned char* buffer) const = 0;
    virtual int get_data_category() const = 0;
    virtual std::uint32_t get_block_type() const = 0;
    // Data for process(): the block's bits (an ERAM flag for the embedded-RAM block); 0 on
    // success.
    virtual int load(bool eram, const unsigned char* data, std::uint32_t bits) = 0;
    // Bytes of all frames that the last process() made (0 before).
    virtual std::uint32_t get_block_size() const = 0;
};

class FULBECKA_EXPORT FBGEN_IGEN
{
public:
    virtual ~FBGEN_IGEN() = default;
    virtual void set_family_pcf(const std::string& name) = 0;
    virtual void set_pcf(const std::string& name) = 0;
    virtual FBGEN_MGR_SETTINGS* get_mgr_settings() = 0;
    // `load_all` is not used; with `bit_access` the block list holds only the blocks that
    // add_block names; `keep_fields` is not used.  0 on success.
    virtual int initialize(bool load_all, bool bit_access, bool keep_fields, void* reserved) = 0;
    virtual FBGEN_IBLOCK* get_block(const std::string& name) = 0;
    virtual bool generate() = 0;
    virtual std::uint32_t get_block_count() const = 0;
    virtual FBGEN_IBLOCK* get_block_at(std::uint32_t index) = 0;
    virtual void add_block(const std::string& name) = 0;
    virtual FBGEN_MGR_TALKBACK* get_mgr_talkback() = 0;
    // Builds the frames of one block from its loaded data under the current settings; false
    // when the generator has no such block or is not initialised.
    virtual bool process(const std::string& block_name) = 0;
};

class FULBECKA_EXPORT FBGEN_IGEN_FACTORY
{
public:
    virtual ~FBGEN_IGEN_FACTORY() = default;
    // A new generator owned by the caller, or null.
    virtual FBGEN_IGEN* create_generator() = 0;
};

// The name of a block type ("CRAM" for 37, "ERAM" for 38); "" outside the table.
FULBECKA_EXPORT std::string fbgen_block_type_name(std::uint32_t type);

// The process's factory, or null.
FULBECKA_EXPORT FBGEN_IGEN_FACTORY* fbgen_get_factory();

#endif
