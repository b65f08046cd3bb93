// On-chip flash of the QUILLSTOKE family through the SVF file: the DSM clear, blank check,
// programming and verification of the flash blocks 32-bit word by word, the done words, and
// the start-up of ISP-clamped devices on leaving the file.
//
// Block tables and images are device data: a device without a DONE_BITS block, with a DSM
// block above one window (16384 bits), with fewer than two constant sets, or whose blocks lie
// outside its image is refused (EPGMIO_SVF_DOES_NOT_SUPPORT).  A window ends at the end of
// the largest block taking part; a word past a device's own block end is left alone by it
// (all ones when programming, not compared when reading).
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_image_sources.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Block names by block number.
const char* const pgmio_internal_flash_block_names[9] = {"",    "UFM1", "UFM0", "CFM2",     "CFM1",
                                                         "CFM0", "DSM", "MFM",  "DONE_BITS"};

namespace {

constexpr unsigned SVF_QUILLSTOKE_ALL_DEVICES = 0xFFFFFFFFu;
constexpr std::uint32_t DONE_WORD = 0x6C48A50Fu;
// Reads load the address once per window. A DSM block must fit in one window because its operation
// stops after the first.
constexpr unsigned WINDOW_BITS = 16384;  // 512 words of 32 bits
// The block numbers index pgmio_internal_flash_block_names, so the constants and that table must
// change together.
constexpr unsigned BLOCK_DSM = 6;
constexpr unsigned BLOCK_DONE_BITS = 8;

void banner(PGMIO_SVF& svf, const std::string& title)
{
    char empty[1] = "";
    std::string text = title;
    svf.create_statement(SVF_COMMENT, empty);
    svf.create_statement(SVF_COMMENT, text.data());
    svf.create_statement(SVF_COMMENT, empty);
}

void sdr(PGMIO_SVF& svf, std::uint64_t bits, const unsigned char* tdi, const unsigned char* tdo,
         const unsigned char* mask)
{
    svf.create_statement(SVF_SDR, unsigned(bits), reinterpret_cast<const char*>(tdi),
                         reinterpret_cast<const char*>(tdo), reinterpret_cast<const char*>(mask), nullptr, nullptr);
}

// The 32 image bits of the word at bit `offset` of the block at byte `address`.
std::uint32_t image_word(const PGM_CHAIN_ELEMENT* element, unsigned address, std::uint64_t offset)
{
    // Lowest byte first: bytes 01 02 03 04 give 0x04030201. Four bytes are read even when the
    // block ends inside the word, which is why quillstoke_blocks checks that the last word lies
    // whole inside the image.
    const unsigned char* data = element->get_bitfield()->get_base_address() + address + offset / 8;
    return std::uint32_t(data[0]) | std::uint32_t(data[1]) << 8 | std::uint32_t(data[2]) << 16 |
           std::uint32_t(data[3]) << 24;
}

// Lowest bit first. `at` need not be a byte boundary: one device taking no part ahead of it puts a
// word at bit 1.
void put_word(unsigned char* buffer, std::uint64_t at, std::uint32_t value)
{
    for (unsigned b = 0; b < 32; ++b)
        pgmio_svf_set_bit(buffer, at + b, (value >> b) & 1u);
}

}  // namespace

// True when the first sizes[i] image bits from byte addresses[i] are all ones for every
// taking-part element (chain position i); true with none taking part.
bool pgmio_svf_region_all_ones(const unsigned* addresses, const unsigned* sizes,
                               const std::vector<PGM_CHAIN_ELEMENT*>& chain)
{
    for (std::size_t i = chain.size(); i-- > 0;)
    {
        const PGM_CHAIN_ELEMENT* element = chain[i];
        if (element->get_operation_mask() == 0)
            continue;
        const unsigned char* data = element->get_bitfield()->get_base_address() + addresses[i];
        for (std::uint64_t b = 0; b < sizes[i]; ++b)
            if (!pgmio_svf_get_bit(data, b))
                return false;
    }
    return true;
}

// The flash constants come from the second file-info entry, so a shorter list gives null, as a
// missing one does.
const PGMIO_INTERNAL_FLASH_CONSTANTS* pgmio_svf_quillstoke_flash_constants(const ZUR_UROICE* device)
{
    const std::vector<PGMIO_PCF_FILE_INFO*>* list =
        device != nullptr && pgmio_device_has_pcf_info(*device) ? pgmio_device_pcf_file_info(*device) : nullptr;
    return list != nullptr && list->size() >= 2 && (*list)[1] != nullptr ? (*list)[1]->get_internal_flash_constants()
                                                                          : nullptr;
}

// Checks a device's block table and image before vectors are created from them, since image_word
// reads without a check of its own. Null means the device has been refused.
const PGMIO_INTERNAL_FLASH_CONSTANTS* PGMIO_SVF::quillstoke_blocks(PGM_CHAIN_ELEMENT* element)
{
    const ZUR_UROICE* device = element->get_device();
    const PGMIO_INTERNAL_FLASH_CONSTANTS* flash = pgmio_svf_quillstoke_flash_constants(device);
    const PGMIO_BITFIELD* image = element->get_bitfield();
    bool ok = flash != nullptr && image != nullptr && image->get_base_address() != nullptr &&
              (flash->m_block_count == 0 ||
               (flash->m_block_enums != nullptr && flash->m_block_sizes != nullptr && flash->m_block_addresses != nullptr));
    if (ok)
    {
        unsigned size = 0, address = 0;
        flash->get_block_info(BLOCK_DONE_BITS, size, address);
        ok = size > 0;
        flash->get_block_info(BLOCK_DSM, size, address);
        ok = ok && size <= WINDOW_BITS;
        // Every block read here lies inside the image, its last word whole.
        for (unsigned b = 1; ok && b <= BLOCK_DSM; ++b)
        {
            // The size in bits is rounded up to whole words: 33 bits need (33 + 31) / 32 * 4 = 8
            // bytes. DONE_BITS is outside this range because its image bytes are not read; the
            // done steps shift DONE_WORD.
            flash->get_block_info(b, size, address);
            ok = size == 0 || std::uint64_t(address) + (std::uint64_t(size) + 31) / 32 * 4 <= image->get_byte_size();
        }
    }
    if (!ok)
    {
        fail_device_data(device->get_name());
        return nullptr;
    }
    return flash;
}

// Writes the sequence for the chain: DSM clear, optional blank check, programming, verify, DSM
// programming and done words. With m_action other than 0, only the verify of blocks 1 to 5 runs.
// Operation masks on the chain elements tell create_quillstoke_operation_vector which devices take
// part; they are rewritten for each block and not restored at the end.
bool PGMIO_SVF::create_quillstoke_vectors()
{
    const std::size_t n = m_chain->size();
    std::vector<unsigned char> selected(n, 0);
    std::vector<const PGMIO_INTERNAL_FLASH_CONSTANTS*> tables(n, nullptr);
    std::size_t a = 0;
    for (std::size_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        element->set_operation_mask(0);
        if (element->is_quillstoke(false) && !element->get_path().fullpath().empty())
        {
            element->set_operation_mask(1);
            selected[k] = 1;
            ++a;
        }
    }
    if (a == 0 || a > n)
    {
        fail_device_data(n != 0 ? (*m_chain)[0]->get_device()->get_name() : std::string());
        return false;
    }
    // The selected devices are checked before the first statement is written, so a refusal leaves
    // no partial sequence.
    for (std::size_t k = 0; k < n; ++k)
        if (selected[k] && (tables[k] = quillstoke_blocks((*m_chain)[k])) == nullptr)
            return false;

    // A selected device takes 32 bits and another one 1 bit. Three devices with two selected give
    // 3 + 62 = 65 bits, or 9 bytes.
    const std::uint64_t scan_bits = n + 31ull * a;
    const std::size_t bytes = std::size_t((scan_bits + 7) / 8);
    std::vector<unsigned> addresses(n, 0), sizes(n, 0);
    std::vector<unsigned char> work(bytes, 0), expect(bytes, 0), done(bytes, 0), zeros(bytes, 0);
    std::uint64_t at = 0;
    std::uint64_t g = 0;
    // The last chain element comes first in the shift, as in create_quillstoke_operation_vector. g
    // is the length of the shorter clear shift, 23 bits for a selected device: 47 bits for the
    // same three devices.
    for (std::size_t k = n; k-- > 0;)
    {
        if (selected[k])
        {
            put_word(done.data(), at, DONE_WORD);
            at += 32;
            g += 23;
        }
        else
        {
            ++at;
            ++g;
        }
    }
    auto clear = [](std::vector<unsigned char>& b) { std::fill(b.begin(), b.end(), 0); };
    if (m_action == 0)
    {
        banner(*this, "Qev 10 DSM Clear");
        load_ir(515, 1, nullptr, SVF_QUILLSTOKE_ALL_DEVICES, true);
        sdr(*this, g, zeros.data(), nullptr, nullptr);
        load_ir(1010, 350000, nullptr, SVF_QUILLSTOKE_ALL_DEVICES, true);
        clear(work);
        create_quillstoke_dsm_verify_vector(work.data());
    }
    for (unsigned phase = 0; phase < 4; ++phase)
    {
        // Phases are 0 blank check, 1 program, 2 verify and 3 DSM. Verify runs whatever the
        // action, so m_action 0 without m_blank_check gives phases 1, 2 and 3.
        const bool runs = phase == 2 || (m_action == 0 && (phase != 0 || m_blank_check));
        if (!runs)
            continue;
        // The DSM follows the verify of the other blocks. DONE_BITS comes last and writes nothing
        // in this loop: it leaves its addresses, sizes and operation masks behind for the done
        // steps, so its place in the list must be kept.
        const std::vector<unsigned> blocks =
            phase == 3 ? std::vector<unsigned>{BLOCK_DSM, BLOCK_DONE_BITS} : std::vector<unsigned>{1, 2, 3, 4, 5};
        for (unsigned b : blocks)
        {
            unsigned largest = 0;
            for (std::size_t k = n; k-- > 0;)
            {
                if (!selected[k])
                    continue;
                // The mask is set anew for each block, because the previous operation clears it
                // for devices that have finished. `selected` keeps the original choice apart from
                // it.
                tables[k]->get_block_info(b, sizes[k], addresses[k]);
                (*m_chain)[k]->set_operation_mask(sizes[k] > 0 ? 1 : 0);
                largest = std::max(largest, sizes[k]);
            }
            if (b != BLOCK_DONE_BITS && largest > 0)
                create_quillstoke_operation_vector(phase == 3 ? 1 : phase, pgmio_internal_flash_block_names[b],
                                                   addresses.data(), sizes.data(), n, largest, bytes, work.data(),
                                                   expect.data());
        }
    }
    if (m_action == 0)
    {
        // Two done words per device: the first at the DONE_BITS address, the second directly after
        // the block. Sizes are in bits and addresses in bytes, so a 32-bit block moves the address
        // by 4.
        for (int k = 0; k < 2; ++k)
        {
            banner(*this, k == 0 ? "Qev 10 Program Done Bit" : "Qev 10 ICB Program Success");
            clear(work);
            create_quillstoke_address_vector(addresses.data(), 0, n, work.data());
            load_ir(1012, 1, nullptr, SVF_QUILLSTOKE_ALL_DEVICES, true);
            sdr(*this, scan_bits, done.data(), nullptr, nullptr);
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(320), "IDLE", nullptr);
            clear(work);
            create_quillstoke_dsm_verify_vector(work.data());
            if (k == 0)
                for (std::size_t i = 0; i < n; ++i)
                    addresses[i] += sizes[i] / 8;
        }
    }
    return true;
}

// Writes one operation for one block: 0 blank check, 1 program, 2 verify. A device with its mask
// set takes 32 bits of each shift and the others 1, so the length drops as devices finish: two
// active devices need 64 bits, and 33 once one is done. work and expect are scratch buffers of the
// caller and are overwritten.
void PGMIO_SVF::create_quillstoke_operation_vector(unsigned long operation, std::string block_name,
                                                   const unsigned* addresses, const unsigned* sizes, unsigned long n,
                                                   unsigned long largest_size, unsigned long buffer_bytes,
                                                   unsigned char* work, unsigned char* expect)
{
    PGMIO_ASSERT(operation <= 2 && n == m_chain->size() && work != nullptr && expect != nullptr);
    // The blank check expects ones from erased flash, so a block of ones needs no programming and
    // gets no banner.
    if (operation == 1 && pgmio_svf_region_all_ones(addresses, sizes, *m_chain))
        return;
    // The name picks the instruction and the single-window ending, so it must match the entry in
    // pgmio_internal_flash_block_names.
    const bool dsm = block_name == "DSM";
    const unsigned instruction = operation == 1 ? (dsm ? 1012 : 756) : 517;
    static const char* const names[3] = {"BlankCheck", "Program", "Verify"};
    banner(*this, std::string("Qev 10 ") + names[operation] + " " + block_name);
    const std::vector<unsigned char> zeros(buffer_bytes, 0);
    for (std::uint64_t d = 0; d < largest_size; d += WINDOW_BITS)
    {
        // Reads set the address once and then shift word after word through the window.
        // Programming loads it further down, where it is known which words are skipped.
        if (operation != 1)
        {
            std::memset(work, 0, buffer_bytes);
            create_quillstoke_address_vector(addresses, d, n, work);
            load_ir(instruction, 1, nullptr, SVF_QUILLSTOKE_ALL_DEVICES, true);
        }
        // True when the next word to write does not directly follow the last one written: at the
        // start of a window and after a skipped word.
        bool reload = true;
        // Rounded up to whole words: 100 bits left give 131 / 32 = 4 words, and a full window
        // gives 16384 / 32 = 512.
        const std::uint64_t words = std::min<std::uint64_t>(WINDOW_BITS, largest_size - d + 31) / 32;
        for (std::uint64_t f = 0; f < 32 * words; f += 32)
        {
            std::memset(work, 0, buffer_bytes);
            std::memset(expect, 0, buffer_bytes);
            std::uint64_t k = 0;
            bool all_ones = true;
            for (unsigned long i = n; i-- > 0;)
            {
                const PGM_CHAIN_ELEMENT* element = (*m_chain)[i];
                if (element->get_operation_mask() == 0)
                {
                    ++k;
                    continue;
                }
                const bool inside = d + f < sizes[i];
                const std::uint32_t word = inside && operation != 0 ? image_word(element, addresses[i], d + f)
                                                                    : (operation == 1 ? 0xFFFFFFFFu : 0u);
                // A word is skipped only if it is ones for the active devices together; if one has
                // data, the others shift their ones along.
                all_ones = all_ones && word == 0xFFFFFFFFu;
                put_word(work, k, word);
                put_word(expect, k, inside ? 0xFFFFFFFFu : 0u);
                k += 32;
            }
            // In a blank check `expect` serves as both the expected ones and the mask. In a verify
            // `work` is the expected data and `expect` the mask.
            if (operation == 0)
                sdr(*this, k, zeros.data(), expect, expect);
            else if (operation == 2)
                sdr(*this, k, zeros.data(), work, expect);
            else if (all_ones)
                reload = true;
            else
            {
                if (reload)
                {
                    // A separate buffer, because `work` already holds the data word that is
                    // shifted next.
                    std::vector<unsigned char> address(buffer_bytes, 0);
                    create_quillstoke_address_vector(addresses, d + f, n, address.data());
                    load_ir(instruction, 1, nullptr, SVF_QUILLSTOKE_ALL_DEVICES, true);
                    reload = false;
                }
                sdr(*this, k, work, nullptr, nullptr);
                create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(320), "IDLE", nullptr);
            }
        }
        // quillstoke_blocks limits the DSM to one window, so the block is complete here. The masks
        // are still set when create_quillstoke_dsm_verify_vector is called.
        if (dsm)
        {
            std::memset(work, 0, buffer_bytes);
            create_quillstoke_dsm_verify_vector(work);
            return;
        }
        // A device whose block ends in this window drops to one bit in later ones. At d = 0 a size
        // of 16384 is finished and 16385 is not.
        for (unsigned long i = 0; i < n; ++i)
            if ((*m_chain)[i]->get_operation_mask() != 0 && sizes[i] <= d + WINDOW_BITS)
                (*m_chain)[i]->set_operation_mask(0);
    }
}

// Shifts the clamp data twice with different status pairs, waits, and resets the TAP. The clamp
// bits and vectors must have been set up for the whole chain; they are edited in place and freed
// at the end, so another call needs them set up again.
void PGMIO_SVF::create_quillstoke_start_up_vector()
{
    if (m_n_clamp_bits == nullptr || m_clamp_vector == nullptr)
        PGMIO_INTERNAL_ERROR("n_clamp_bits && clamp_vector");
    const std::uint32_t n = m_n_devices;
    PGMIO_ASSERT(m_n_clamp_devices == n);
    std::vector<std::uint32_t> saved(n);
    std::vector<bool> clamped(n, false);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(n);
    std::uint64_t total = 0;
    bool ok = true;
    for (std::uint32_t i = 0; i < n; ++i)
    {
        PGM_CHAIN_ELEMENT* element = element_of(i);
        saved[i] = element->get_operation_mask();
        element->set_operation_mask(0);
        total += m_n_clamp_bits[i];
        const PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
        clamped[i] = bsr != nullptr && bsr->use_isp_clamp() && m_algorithm == SVF_QUILLSTOKE_MODE &&
                     int(element->get_device()->get_user_family_type()) == 61;
        if (!clamped[i])
            continue;
        element->set_operation_mask(1);
        const PGMIO_PCF_INFO* info = m_pcf_info != nullptr ? m_pcf_info[i] : nullptr;
        const auto* tree = info != nullptr ? info->get_tree() : nullptr;
        const PGMIO_JTAG_CONSTANTS* constants =
            tree != nullptr && !tree->empty() && (*tree)[0] != nullptr ? (*tree)[0]->get_jtag_constants() : nullptr;
        // Clamp data and its two status pairs come from the device: a mismatch refuses it.
        if (m_n_clamp_bits[i] != 3ull * bsr->n_bsr_cells() || m_clamp_vector[i] == nullptr || constants == nullptr ||
            std::uint64_t(constants->m_condone_index) + 1 >= m_n_clamp_bits[i] ||
            std::uint64_t(constants->m_nstatus_index) + 1 >= m_n_clamp_bits[i])
        {
            fail_device_data(element->get_device()->get_name());
            ok = false;
            break;
        }
        // A pair is the index and the bit after it. With 100 boundary-scan cells there are 300
        // clamp bits, and the check above then accepts an index up to 298.
        pairs[i] = {constants->m_condone_index, constants->m_nstatus_index};
    }
    if (ok)
    {
        const PGMIO_SVF_LONGER_DR<PGMIO_SVF> longer(*this, total);
        // The second pair is driven to ones on both calls; the first follows the argument.
        auto set_pairs = [&](bool condone) {
            for (std::uint32_t i = 0; i < n; ++i)
                if (clamped[i])
                    for (std::uint32_t b = 0; b < 2; ++b)
                    {
                        pgmio_svf_set_bit(m_clamp_vector[i], pairs[i].first + b, condone);
                        pgmio_svf_set_bit(m_clamp_vector[i], pairs[i].second + b, true);
                    }
        };
        // The first shift has the condone pair at 0 and the second at 1, with a wait of 150000 us
        // between them. load_ir is not repeated, so both use instruction 15.
        set_pairs(false);
        load_ir(15, 1, nullptr, SVF_QUILLSTOKE_ALL_DEVICES, true);
        load_dr(m_n_clamp_bits, m_clamp_vector, nullptr);
        create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(150000), "IDLE", nullptr);
        set_pairs(true);
        load_dr(m_n_clamp_bits, m_clamp_vector, nullptr);
        create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(1000), "IDLE", nullptr);
        // Delay in microseconds, 20000 unless the user setting is on. A negative setting becomes 0
        // instead of wrapping to a huge unsigned value.
        const int configured = cfg_user_ini_is_on(85, false) ? cfg_get_user_ini_int_value(86, 20000) : 20000;
        const unsigned delay = unsigned(std::max(0, configured));
        pgmio_debug_print("QX ISP Clamp enter user mode delay %d us in SVF", int(delay));
        create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(delay), "IDLE", nullptr);
        // Kept last, since resetting the TAP discards the instruction that the shifts above rely
        // on.
        write_line("STATE RESET;");
    }
    for (std::uint32_t i = 0; i < n; ++i)
        element_of(i)->set_operation_mask(saved[i]);
    // Reached after a refusal as well, so the clamp data does not outlive this call.
    free_clamp_vector();
}
