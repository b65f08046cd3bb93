// Helpers shared by the bitstream forms (serial, parallel, option, CBI header, CFF and
// redundancy frames).  Internal to the library.
#pragma once

#include "pgmio_pcf_enums.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class PGM_CHAIN_ELEMENT;
class PGMIO_BITFIELD;
class PGMIO_PCF_OPTIONS;
class ZUR_UROICE;

// The family groups that decide every branch of the forms.
enum PGMIO_F2P_FORM_GROUP
{
    PGMIO_FORM_NONE,
    PGMIO_FORM_LEGACY_STRAIGHT,
    PGMIO_FORM_LEGACY_REVERSED,
    PGMIO_FORM_LANE_NO_CRC,
    PGMIO_FORM_LANE_BIT8,
    PGMIO_FORM_LANE_BIT9,
    PGMIO_FORM_LANE_CBI,
    PGMIO_FORM_28NM
};

PGMIO_F2P_FORM_GROUP pgmio_f2p_form_group(int family);
inline bool pgmio_f2p_is_lane_group(PGMIO_F2P_FORM_GROUP g)
{
    return g == PGMIO_FORM_LANE_NO_CRC || g == PGMIO_FORM_LANE_BIT8 || g == PGMIO_FORM_LANE_BIT9 ||
           g == PGMIO_FORM_LANE_CBI;
}
// Families that keep their options in the image's option-register bytes.
bool pgmio_f2p_is_newer_family(int family);

// The option records of the device's first constant set (fatal internal errors with the given
// texts when the device has none).
const std::vector<PGMIO_PCF_OPTIONS*>* pgmio_f2p_option_list(const ZUR_UROICE* device, const char* no_pcf,
                                                            const char* no_tree, const char* no_list);

// Bits of the option-register storage of an image: at least 32.
std::uint64_t pgmio_f2p_option_reg_storage_bits(const PGMIO_BITFIELD* image);
// n (at most 32) bits from bit pos of the image's option-register bytes; the range must lie
// inside the storage.
std::uint32_t pgmio_f2p_option_reg_bits(const PGMIO_BITFIELD* image, std::uint32_t pos, std::uint32_t n);

// Writes n bits from bit pos: those of value, least significant first, and zeros past its 32.
void pgmio_f2p_put_bits(unsigned char* data, std::uint64_t pos, std::uint32_t n, std::uint32_t value);
// Sets bits from .. to - 1.
void pgmio_f2p_set_ones(unsigned char* data, std::uint64_t from, std::uint64_t to);

// The CRAM CRC forced by "pgm_force_cram_crc": a whole hexadecimal number of 1 to 8 digits
// replaces `crc`; any other text keeps it (traced).
std::uint32_t pgmio_f2p_forced_cram_crc(std::uint32_t crc);

// The auto-detect-CRC flag (complement of option-register bit 8, bit 9 for the bit-9 and CBI
// groups) and the user-mode error-detection flag (option 62 reads one bit 0) of a CRC-flag group.
std::pair<bool, bool> pgmio_f2p_form_crc_flags(const PGM_CHAIN_ELEMENT* element, PGMIO_F2P_FORM_GROUP group);

// One frame position fed from the image: destination byte and bit in the frame, and the
// image bit of frame 0 (ascending: frame f reads base + f) or the image bit just past frame 0's
// (descending: frame f reads base - f - 1).
struct PGMIO_F2P_PLACEMENT
{
    std::uint32_t dst_byte;
    std::uint8_t dst_shift;
    std::uint64_t src_base;
};
constexpr unsigned k_pgmio_f2p_batch = 64;

// The positions of the lane families' data bits: `lines` data lines of P words with ph[i]
// phantom words, F' = frame bits less the EDCRC bits, M image frames.
void pgmio_f2p_lane_placements(std::vector<PGMIO_F2P_PLACEMENT>& table, std::uint32_t lines, std::uint32_t P,
                               const std::uint32_t* ph, std::uint32_t Fp, std::uint64_t M);
// Puts a table in frame-bit order (what it fills is the same in any order; in this order the
// positions of a whole frame byte are placed together).
void pgmio_f2p_order_placements(std::vector<PGMIO_F2P_PLACEMENT>& table);
// Fills the data bits of frames f0 .. f0 + n - 1 (n at most k_pgmio_f2p_batch) from the image;
// `frames` holds their bytes in frame order.  Each placement ORs its bit into its frame byte.
void pgmio_f2p_place_batch(const std::vector<PGMIO_F2P_PLACEMENT>& table, bool ascending, const unsigned char* image,
                           std::uint32_t f0, unsigned n, unsigned char* const* frames);
