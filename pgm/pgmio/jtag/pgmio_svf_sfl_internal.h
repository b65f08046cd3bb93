// Helpers shared by the serial-flash-loader sources of the SVF writer.  Internal to vessick.
//
// Loader registers are PGM_BIT_ARRAYs, one per chain element in chain order (element 0
// nearest TDI); an element that takes no part holds one 0 bit (its BYPASS register).  Flash
// command bytes sit bit-reversed in bits 0-7 of a register; addresses follow most significant
// bit first.
#pragma once

#include "pgm_chain_element.h"
#include "pgmio_jtag_info.h"
#include "pgmio_svf.h"

#include <cstdint>
#include <vector>

class PGMIO_ASC_INFO;
class PGMIO_PCF_FILE_INFO;

// The registers of a loader scan: TDI, expected TDO and MASK per chain element.
struct PGMIO_SVF_SFL_REGS
{
    std::vector<PGM_BIT_ARRAY> tdi, tdo, mask;
    explicit PGMIO_SVF_SFL_REGS(std::size_t n) : tdi(n, PGM_BIT_ARRAY(1, 0)), tdo(tdi), mask(tdi) {}
    // Element `k` gets zeroed registers of `bits` bits (1 bit: it takes no part).
    void reset(std::size_t k, unsigned bits)
    {
        for (auto* list : {&tdi, &tdo, &mask})
        {
            (*list)[k].resize(bits);
            (*list)[k].init_array(false);
        }
    }
};

std::vector<const PGM_BIT_ARRAY*> pgmio_svf_pointers(const std::vector<PGM_BIT_ARRAY>& arrays);
// Writes the low `n` bits of `value` into `a` from bit `at`, least significant bit first.
void pgmio_svf_put_lsb(PGM_BIT_ARRAY& a, unsigned at, std::uint64_t value, unsigned n);
// Writes the low `n` bits of `value` into `a` from bit `at`, most significant bit first.
void pgmio_svf_put_msb(PGM_BIT_ARRAY& a, unsigned at, std::uint64_t value, unsigned n);
// Sets bits [from, from + n) of `a`.
void pgmio_svf_set_ones(PGM_BIT_ARRAY& a, unsigned from, unsigned n);
// Writes `address` (its low n_address_bits bits, a multiple of 8) most significant bit first
// from bit `at`, clears `start` bits after it and copies `n_bytes` data bytes (bit 0 of each
// byte first) after those; checks that the register holds it all.
void pgmio_svf_place_command(PGM_BIT_ARRAY& array, unsigned at, unsigned n_address_bits, unsigned address,
                             unsigned start, unsigned n_bytes, const unsigned char* data);
// The flash's first constant set, null when its container has none.
const PGMIO_PCF_FILE_INFO* pgmio_svf_flash_record(const ZUR_UROICE* flash);
// One SDR of the registers packed last element first; TDO and MASK only when given.
void pgmio_svf_sfl_sdr(PGMIO_SVF& svf, const std::vector<PGM_BIT_ARRAY>& tdi, const std::vector<PGM_BIT_ARRAY>* tdo,
                       const std::vector<PGM_BIT_ARRAY>* mask);
// "!" and the text.
void pgmio_svf_comment(PGMIO_SVF& svf, const std::string& text);

// Element `k`'s registers of a silicon-ID read (either loader): 33 bits with the identification
// command (JEDEC flash, flag bit 13) or 41 with the signature command; TDO ones on the command
// byte and the ID on the last byte, most significant bit first, compared under the mask.
void pgmio_svf_siid_registers(PGMIO_SVF_SFL_REGS& regs, std::size_t k, const PGMIO_ASC_INFO& asc);
// Element `k`'s 17-bit registers of a status read: every block-protect bit must read 0.
void pgmio_svf_block_protect_registers(PGMIO_SVF_SFL_REGS& regs, std::size_t k, unsigned protection);
// The `bytes` image bytes of a loader's flash from `offset` on ("data_ptr != NULL"; they lie
// inside the image).
const unsigned char* pgmio_svf_loader_page(const PGM_CHAIN_ELEMENT* element, std::uint64_t offset,
                                           std::uint64_t bytes);

// The hub node-select parameters of the loaders (settings "pgm_svf_total_sld_node",
// "pgm_svf_sfl_active_sld_node", "pgm_svf_sld_node_ir_length").
struct PGMIO_SVF_SLD_NODE
{
    unsigned address_width = 1;
    unsigned address = 1;
    unsigned instruction_width = 12;
    bool valid = false;
};
// `enhanced`: the enhanced loader is in use (the parameters are valid only then, unless
// `any_loader`).
PGMIO_SVF_SLD_NODE pgmio_svf_sld_node(bool enhanced, bool any_loader);

// Page geometry of an enhanced loader's flashes.
struct PGMIO_SVF_SFL_GEOMETRY
{
    unsigned flashes = 1;
    unsigned pages_per_flash = 0;
    std::uint64_t bytes_per_flash = 1;
    unsigned address_bits = 24;
    unsigned register_bits = 0;
};

// Bits of a flash of the standard loader's 24-bit page addresses at most (16 MiB).
constexpr std::uint64_t PGMIO_SVF_SFL_MAX_BITS = 0x8000000ull;
// Bits of the expected CRC words of one CRC verify (512 blocks of 16 bits).
constexpr unsigned PGMIO_CRC_VERIFIED_BITS = 8192;
