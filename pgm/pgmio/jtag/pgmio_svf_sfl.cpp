// Serial flash loaders through the SVF file: the standard loader's ASC instruction, shift
// counters and streamed flash commands (write enable, bulk erase, status write), the loader
// checks shared with the enhanced loader (flash access grant, loader version), and the
// standard loader's silicon-ID, block-protect and page vectors.
//
// Flash size, page size and image of a loader are device data: a fault posts
// EPGMIO_SVF_DOES_NOT_SUPPORT once and fails the write.  A flash above 16 MiB behind the
// standard loader (24-bit page addresses would wrap onto its first pages) posts
// EPGMIO_INCOMPATIBLE_SFL_IP with its size in Mbit.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"
#include "pgmio_svf_sfl_internal.h"

#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_image_sources.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <memory>

namespace {

// Turns operations on flash behind a loader into SVF instruction loads, data scans and waits. A
// scan is held as one bit array per chain element: full width for an addressed loader, one bit for
// an element whose operation mask is zero. Those masks live on the chain elements and are shared
// state, so they must be right before a preamble or a write enable is built. A streamed command
// first loads start and stop counters worked out from the register lengths, then shifts the
// registers together with the prepad. Page vectors follow the same path after the page counts have
// been checked, and a refused loader ends the operation before its scan is written.
constexpr unsigned SVF_SFL_ALL_DEVICES = 0xFFFFFFFFu;
constexpr int FAMILY_ASC = 10;

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers
// ---------------------------------------------------------------------------

std::vector<const PGM_BIT_ARRAY*> pgmio_svf_pointers(const std::vector<PGM_BIT_ARRAY>& arrays)
{
    // The result points into the caller's vector. That vector must outlive the list and must not
    // grow while the list is in use, or the pointers dangle.
    std::vector<const PGM_BIT_ARRAY*> pointers;
    pointers.reserve(arrays.size());
    for (const PGM_BIT_ARRAY& a : arrays)
        pointers.push_back(&a);
    return pointers;
}

void pgmio_svf_put_lsb(PGM_BIT_ARRAY& a, unsigned at, std::uint64_t value, unsigned n)
{
    // The sum is formed in 64 bits so that a large position cannot wrap past the range check. Bit
    // i of the value lands at index at + i: 0xA0 over 8 bits sets indexes at + 5 and at + 7. A
    // width above 64 would shift out of range.
    PGMIO_ASSERT(std::uint64_t(at) + n <= a.n_bits() && a.data() != nullptr);
    for (unsigned i = 0; i < n; ++i)
        pgmio_svf_set_bit(a.data(), at + i, (value >> i) & 1u);
}

void pgmio_svf_put_msb(PGM_BIT_ARRAY& a, unsigned at, std::uint64_t value, unsigned n)
{
    // Mirror image of the LSB form: the top bit of the n-bit field goes to the lowest index. With
    // n = 24 and address 0x000100, value bit 8 lands at at + 15.
    PGMIO_ASSERT(std::uint64_t(at) + n <= a.n_bits() && a.data() != nullptr);
    for (unsigned i = 0; i < n; ++i)
        pgmio_svf_set_bit(a.data(), at + i, (value >> (n - 1 - i)) & 1u);
}

void pgmio_svf_set_ones(PGM_BIT_ARRAY& a, unsigned from, unsigned n)
{
    PGMIO_ASSERT(std::uint64_t(from) + n <= a.n_bits() && a.data() != nullptr);
    unsigned i = from;
    const unsigned end = from + n;
    // Single bits up to the next byte boundary, whole bytes by memset, then the remaining bits.
    // From 33 with n = 2048, bits 33 to 39 are set singly, 255 bytes cover 40 to 2079, and bit
    // 2080 is left for the last loop.
    for (; i < end && i % 8 != 0; ++i)
        pgmio_svf_set_bit(a.data(), i, true);
    if (end - i >= 8)
    {
        std::memset(a.data() + i / 8, 0xFF, (end - i) / 8);
        i += (end - i) / 8 * 8;
    }
    for (; i < end; ++i)
        pgmio_svf_set_bit(a.data(), i, true);
}

const PGMIO_PCF_FILE_INFO* pgmio_svf_flash_record(const ZUR_UROICE* flash)
{
    // Null stands for a missing flash, a flash without PCF information and an empty list alike, so
    // callers need one test. With several records the first one is taken.
    if (flash == nullptr || !pgmio_device_has_pcf_info(*flash))
        return nullptr;
    const std::vector<PGMIO_PCF_FILE_INFO*>* list = pgmio_device_pcf_file_info(*flash);
    return list != nullptr && !list->empty() ? list->front() : nullptr;
}

void pgmio_svf_sfl_sdr(PGMIO_SVF& svf, const std::vector<PGM_BIT_ARRAY>& tdi, const std::vector<PGM_BIT_ARRAY>* tdo,
                       const std::vector<PGM_BIT_ARRAY>* mask)
{
    unsigned char* tdi_stream = nullptr;
    unsigned char* tdo_stream = nullptr;
    unsigned char* mask_stream = nullptr;
    // The statement length comes from TDI alone, so TDO and MASK, when given, must hold arrays of
    // the same widths in the same order. An absent one stays a null stream, which delete[]
    // accepts.
    const unsigned n = svf.make_last_to_first_shift_stream(pgmio_svf_pointers(tdi), &tdi_stream);
    if (tdo != nullptr)
        svf.make_last_to_first_shift_stream(pgmio_svf_pointers(*tdo), &tdo_stream);
    if (mask != nullptr)
        svf.make_last_to_first_shift_stream(pgmio_svf_pointers(*mask), &mask_stream);
    svf.create_statement(SVF_SDR, n, reinterpret_cast<const char*>(tdi_stream),
                         reinterpret_cast<const char*>(tdo_stream), reinterpret_cast<const char*>(mask_stream),
                         nullptr, nullptr);
    delete[] tdi_stream;
    delete[] tdo_stream;
    delete[] mask_stream;
}

void pgmio_svf_siid_registers(PGMIO_SVF_SFL_REGS& regs, std::size_t k, const PGMIO_ASC_INFO& asc)
{
    // The flag picks both the command and where the answer ends. Without it the register has 41
    // bits and the ID byte sits at 33 to 40; with it the register has 33 bits and the byte sits at
    // 25 to 32.
    const bool jedec = (asc.m_asc_info & 0x2000u) != 0;
    const unsigned bits = jedec ? 33 : 41;
    regs.reset(k, bits);
    pgmio_svf_put_lsb(regs.tdi[k], 0, jedec ? 0xF9 : 0xD5, 8);
    pgmio_svf_set_ones(regs.tdo[k], 0, 8);
    pgmio_svf_put_msb(regs.tdo[k], bits - 8, asc.m_siid, 8);
    // The mask covers just the ID byte. The ones placed in TDO under the opcode are therefore not
    // compared.
    pgmio_svf_set_ones(regs.mask[k], bits - 8, 8);
}

void pgmio_svf_block_protect_registers(PGMIO_SVF_SFL_REGS& regs, std::size_t k, unsigned protection)
{
    // 8 opcode bits, one extra bit and 8 status bits.
    regs.reset(k, 17);
    pgmio_svf_put_lsb(regs.tdi[k], 0, 0xA0, 8);
    pgmio_svf_set_ones(regs.tdo[k], 0, 8);
    // Status bit b comes out at index 16 - b, highest bit first. A protection value of 0x1C
    // selects bits 2, 3 and 4 and so masks indexes 14, 13 and 12. No TDO bit is raised there, so a
    // protection bit that reads as one does not match.
    for (unsigned b = 0; b < 8; ++b)
        if ((protection >> b) & 1u)
            pgmio_svf_set_ones(regs.mask[k], 16 - b, 1);
}

const unsigned char* pgmio_svf_loader_page(const PGM_CHAIN_ELEMENT* element, std::uint64_t offset,
                                           std::uint64_t bytes)
{
    // The result points into the element's own bitfield, section 0, and is valid only as long as
    // that image is. Offset and length are in bytes while the section size is in bits, hence the
    // division in the range check.
    const PGMIO_BITFIELD* image = element->get_bitfield();
    const unsigned char* data = image != nullptr ? image->get_sec_base_address(0) : nullptr;
    if (data == nullptr)
        PGMIO_INTERNAL_ERROR("data_ptr != NULL");
    // The page counts were checked against the image: every page read lies inside it.
    PGMIO_ASSERT(offset + bytes <= std::uint64_t(image->get_sec_bit_size(0)) / 8);
    return data + offset;
}

void pgmio_svf_comment(PGMIO_SVF& svf, const std::string& text)
{
    std::string line = text;
    svf.create_statement(SVF_COMMENT, line.data());
}

PGMIO_SVF_SLD_NODE pgmio_svf_sld_node(bool enhanced, bool any_loader)
{
    PGMIO_SVF_SLD_NODE node;
    const int total = cfg_get_int_value("pgm_svf_total_sld_node", 0);
    const int active = cfg_get_int_value("pgm_svf_sfl_active_sld_node", 0);
    const int ir_length = cfg_get_int_value("pgm_svf_sld_node_ir_length", 0);
    // A standard loader gets a valid node only when the caller passes any_loader. The loader
    // checks in this code pass false, so a standard loader keeps its 4-bit code there whatever the
    // configuration says.
    node.valid = total >= 1 && active >= 1 && total <= 255 && active <= total && ir_length >= 0 && ir_length <= 255 &&
                 (enhanced || any_loader);
    if (!node.valid)
    {
        node.instruction_width = enhanced ? 12 : 4;
        return node;
    }
    node.address = unsigned(active);
    node.address_width = 0;
    // Counts the bits needed to write the total, not the highest index: 1 gives 1 bit, 3 gives 2
    // and 4 gives 3.
    for (unsigned t = unsigned(total); t != 0; t >>= 1)
        ++node.address_width;
    // The configured length can only widen the field beyond 12 bits, and only with more than one
    // address bit. A total of 3 and a length of 20 give 20; a total of 1 gives 12 for the same
    // length.
    node.instruction_width = node.address_width > 1 ? std::max(12u, unsigned(ir_length)) : 12u;
    return node;
}

// ---------------------------------------------------------------------------
// Standard loader protocol
// ---------------------------------------------------------------------------

void PGMIO_SVF::load_asc_instruction(unsigned code)
{
    // Reads the operation masks as they stand. An element with mask zero adds one bit to the scan,
    // an addressed one adds five: a single bit set to one and the 4-bit code. Callers must set the
    // masks first, or the code reaches the wrong elements.
    load_ir(14, 1, nullptr, SVF_SFL_ALL_DEVICES, true);
    std::vector<PGM_BIT_ARRAY> arrays;
    for (const PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        if (element->get_operation_mask() == 0)
        {
            arrays.emplace_back(1, 0);
            continue;
        }
        arrays.emplace_back(1, 1);
        arrays.back().init_array(false);
        pgmio_svf_put_lsb(arrays.back(), 0, 1, 1);
        arrays.emplace_back(4, 0);
        pgmio_svf_put_lsb(arrays.back(), 0, code, 4);
    }
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
}

void PGMIO_SVF::load_counter_value(const std::vector<const PGM_BIT_ARRAY*>& arrays, bool start)
{
    // Arrays are matched to the chain by index, so there must be one for each element, bypassed
    // ones included. Only their lengths matter here, not their contents.
    PGMIO_ASSERT(arrays.size() >= m_chain->size());
    load_asc_instruction(start ? 2 : 4);
    // Counting starts behind the prepad, which shares the scan with the registers. A negative
    // prepad length counts as zero.
    std::uint64_t running = std::uint64_t(std::max(0, m_sfl_prepad_bits));
    std::vector<PGM_BIT_ARRAY> counters;
    for (std::size_t k = 0; k < m_chain->size(); ++k)
    {
        if ((*m_chain)[k]->get_operation_mask() == 0)
        {
            counters.emplace_back(1, 0);
            continue;
        }
        const std::uint64_t length = arrays[k]->n_bits();
        std::uint64_t counter;
        // The start counter names the first bit of a loader's register and the stop counter its
        // last, each moved on by the chain position k. With a prepad of 7 and two 41-bit
        // registers, the starts are 7 and 49 and the stops 47 and 89. A bypassed element adds
        // nothing to the running length, but k still accounts for its one bit.
        if (start)
        {
            counter = k + running;
            running += length;
        }
        else
        {
            running += length - 1;
            counter = k + running;
            running += 1;
        }
        counters.emplace_back(27, 0);
        pgmio_svf_put_lsb(counters.back(), 0, counter & 0x7FFFFFFu, 27);
    }
    // The code loaded above selects which counter the following scan fills, so this instruction
    // load has to come after it.
    load_ir(12, 1, nullptr, SVF_SFL_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, counters, nullptr, nullptr);
}

void PGMIO_SVF::load_data_shift_instruction(const std::vector<const PGM_BIT_ARRAY*>& arrays)
{
    // Both counters must be in place before code 8 is sent. They describe one set of register
    // lengths, so a change of width or of an operation mask calls for a new preamble.
    load_counter_value(arrays, true);
    load_counter_value(arrays, false);
    load_asc_instruction(8);
}

void pgmio_svf_place_command(PGM_BIT_ARRAY& array, unsigned at, unsigned n_address_bits, unsigned address,
                             unsigned start, unsigned n_bytes, const unsigned char* data)
{
    if (n_address_bits % 8 != 0)
        PGMIO_INTERNAL_ERROR("(n_bits_to_copy % 8) == 0");
    if (array.data() == nullptr)
        PGMIO_INTERNAL_ERROR("write_ptr != NULL");
    // The caller's array has to hold the address, the gap and the data from `at` on. A 256-byte
    // page behind an 8-bit opcode and a 24-bit address needs 2080 bits and fits a 2081-bit
    // register with one to spare.
    if (std::uint64_t(array.n_bits()) < std::uint64_t(at) + n_address_bits + start + 8ull * n_bytes)
        PGMIO_INTERNAL_ERROR("ba.n_bits() >= 8 + n_bits_to_copy + start_index + n_data_bytes*8");
    pgmio_svf_put_msb(array, at, address, n_address_bits);
    const unsigned from = at + n_address_bits;
    for (unsigned i = 0; i < start; ++i)
        pgmio_svf_set_bit(array.data(), from + i, false);
    // Without data the bits behind the gap keep what the array already held, so a read command
    // needs a zeroed register if it is to shift zeros there.
    if (data != nullptr && n_bytes != 0)
        pgmio_svf_copy_bits(array.data(), from + start, data, 8ull * n_bytes);
}

void PGMIO_SVF::make_asc_instruction(unsigned opcode, PGM_BIT_ARRAY& array, unsigned n_address_bits,
                                     unsigned address, unsigned start, unsigned n_bytes, const unsigned char* data)
{
    // The range and null checks in the placement run first, which makes the write to byte 0 below
    // valid.
    pgmio_svf_place_command(array, 8, n_address_bits, address, start, n_bytes, data);
    // The opcode is ORed in, so the first byte must be zero beforehand. Its bit 0 takes index 0,
    // the reverse of the address order, so opcode constants are given mirrored: 0x60 reads
    // 00000110 in index order.
    array.data()[0] = static_cast<unsigned char>(array.data()[0] | (opcode & 0xFFu));
}

namespace {

// A streamed flash command of the standard loader: data-shift preamble, user register, one
// SDR of the registers and the prepad, packed first element first.
void stream_command(PGMIO_SVF& svf, std::vector<PGM_BIT_ARRAY>& arrays)
{
    std::vector<const PGM_BIT_ARRAY*> list = pgmio_svf_pointers(arrays);
    // The preamble sees the registers without the prepad, because the counters already add its
    // length as their starting offset. The prepad joins the list only for the data scan.
    svf.load_data_shift_instruction(list);
    svf.load_ir(12, 1, nullptr, SVF_SFL_ALL_DEVICES, true);
    list.push_back(svf.m_sfl_prepad);
    unsigned char* stream = nullptr;
    const unsigned n = svf.make_first_to_last_shift_stream(list, &stream);
    svf.create_statement(SVF_SDR, n, reinterpret_cast<const char*>(stream), nullptr, nullptr, nullptr, nullptr);
    delete[] stream;
}

}  // namespace

void PGMIO_SVF::write_enable()
{
    std::vector<PGM_BIT_ARRAY> arrays;
    for (const PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        // Goes to the elements the current operation masks select and leaves those masks alone.
        // The 9 bits are the opcode and one further bit; the other elements take one bit.
        arrays.emplace_back(element->get_operation_mask() != 0 ? 9 : 1, 0);
        if (element->get_operation_mask() != 0)
            make_asc_instruction(0x60, arrays.back(), 0, 0, 0, 0, nullptr);
    }
    stream_command(*this, arrays);
}

namespace {

// A flash command of every standard loader after a write enable: operation mask `mask` for the
// loaders, `bits`-bit registers with `opcode` and a zero value of `value_bits`, then a wait.
void loader_command(PGMIO_SVF& svf, std::uint32_t mask, unsigned opcode, unsigned bits, unsigned value_bits,
                    unsigned wait_us)
{
    // The write enable goes out under the masks the caller left behind, since the new ones are set
    // only below. The loaders must therefore already be addressed on entry.
    svf.write_enable();
    std::vector<PGM_BIT_ARRAY> arrays;
    for (PGM_CHAIN_ELEMENT* element : *svf.m_chain)
    {
        const bool loader = element->is_sfl();
        // The new masks remain set after the command, so whatever follows starts from them.
        element->set_operation_mask(loader ? mask : 0);
        arrays.emplace_back(loader ? bits : 1, 0);
        if (loader)
            svf.make_asc_instruction(opcode, arrays.back(), value_bits, 0, 0, 0, nullptr);
    }
    stream_command(svf, arrays);
    // The scan only starts the operation. The wait in IDLE gives the flash time to finish before
    // the next statement.
    svf.create_statement(SVF_RUNTEST, "IDLE", svf.compute_n_tcks(wait_us), "IDLE", nullptr);
}

}  // namespace

void PGMIO_SVF::sfl_bulk_erase(unsigned wait_us)
{
    // 9 bits: the opcode and one further bit, with no value field. The caller supplies the erase
    // time in microseconds.
    loader_command(*this, 1, 0xE3, 9, 0, wait_us);
}

void PGMIO_SVF::unprotect_sfl_zpds()
{
    // The address field of the command carries the 8-bit zero status value here. With the opcode
    // and one further bit that makes 17 bits, followed by a wait of 15 ms.
    loader_command(*this, 128, 0x80, 17, 8, 15000);
}

// ---------------------------------------------------------------------------
// Loader checks (either loader)
// ---------------------------------------------------------------------------

void PGMIO_SVF::sfl_checking_asmi_granted()
{
    const PGMIO_SVF_SLD_NODE node = pgmio_svf_sld_node(m_sfl_enhanced_ip, false);
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
        element->set_operation_mask(element->is_sfl() ? 1 : 0);
    const unsigned code = m_sfl_enhanced_ip ? 4095 : 2;
    if (m_sfl_enhanced_ip)
        sfl_enhanced_load_asc_instruction(code);
    else
        load_asc_instruction(code);
    // One second for the loader to obtain the flash before the answer is read. An SVF file cannot
    // loop until the grant comes, so the wait has to cover the slowest case.
    create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(1000000), "IDLE", nullptr);
    // Per loader: the request code (first in the scan) and the node address; the loader
    // answers with the grant in the top bit of its 12-bit (4-bit plain) code field.
    const unsigned width = node.address_width + node.instruction_width;
    std::vector<PGM_BIT_ARRAY> tdi, tdo, mask;
    for (const PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        if (element->get_operation_mask() == 0)
        {
            tdi.emplace_back(1, 0);
            tdo.emplace_back(1, 0);
            mask.emplace_back(1, 0);
            continue;
        }
        // The request code is shifted in again while the answer comes out, and no instruction is
        // loaded in between.
        tdi.emplace_back(width, 0);
        pgmio_svf_put_lsb(tdi.back(), 0, code, node.instruction_width);
        pgmio_svf_put_lsb(tdi.back(), node.instruction_width, node.address, node.address_width);
        tdo.emplace_back(width, 0);
        mask.emplace_back(width, 0);
        const unsigned grant = m_sfl_enhanced_ip ? 11 : 3;
        pgmio_svf_set_ones(tdo.back(), grant, 1);
        // Only the grant bit is compared: index 11 for the enhanced loader, even if its code field
        // was configured wider, and index 3 for the standard one.
        pgmio_svf_set_ones(mask.back(), grant, 1);
    }
    pgmio_svf_sfl_sdr(*this, tdi, &tdo, &mask);
}

void PGMIO_SVF::sfl_checking_ip_version()
{
    const std::size_t n = m_chain->size();
    auto registers = [&](unsigned bits) {
        std::vector<PGM_BIT_ARRAY> arrays;
        for (const PGM_CHAIN_ELEMENT* element : *m_chain)
            arrays.emplace_back(element->is_sfl() ? bits : 1, 0);
        return arrays;
    };
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
        element->set_operation_mask(element->is_sfl() ? 1 : 0);
    // Widths depend on whether an element is a loader, the same test that sets the masks just
    // above, so scans and masks agree.
    const std::vector<PGM_BIT_ARRAY> zeros32 = registers(32);
    load_ir(6, 1, nullptr, SVF_SFL_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, zeros32, nullptr, nullptr);
    load_ir(14, 1, nullptr, SVF_SFL_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, zeros32, nullptr, nullptr);
    load_ir(12, 1, nullptr, SVF_SFL_ALL_DEVICES, true);

    const PGMIO_SVF_SLD_NODE node = pgmio_svf_sld_node(m_sfl_enhanced_ip, false);
    const unsigned active = node.valid ? node.address : 1;
    const std::vector<PGM_BIT_ARRAY> zeros4 = registers(4);
    // The information is read four bits per scan, eight scans to a 32-bit word, and the words
    // ahead of the wanted one are discarded. Node 1 skips 8 scans and node 3 skips 24.
    for (unsigned s = 0; s < 8 * active; ++s)
        pgmio_svf_sfl_sdr(*this, zeros4, nullptr, nullptr);

    for (unsigned nibble = 0; nibble < 8; ++nibble)
    {
        std::vector<PGM_BIT_ARRAY> tdi = registers(4), tdo = registers(4), mask = registers(4);
        for (std::size_t k = 0; k < n; ++k)
        {
            const PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
            if (!element->is_sfl())
                continue;
            // The expected word is compared from its lowest nibble up. For 0x00206E00 the eight
            // scans expect 0, 0, E, 6, 0, 2, 0, 0.
            std::uint32_t word = 0x00206E00u;
            if (m_sfl_enhanced_ip)
            {
                const int position = element->get_position();
                // The version table is indexed by the element's own position, not by k. A missing
                // table or a position outside the chain falls back to the word for the other
                // versions.
                const bool version3 = m_sfl_file_ip_version != nullptr && position >= 0 && std::size_t(position) < n &&
                                      m_sfl_file_ip_version[position] == 3;
                word = version3 ? 0x18206E00u : 0x10206E00u;
            }
            pgmio_svf_put_lsb(tdo[k], 0, (word >> (4 * nibble)) & 0xFu, 4);
            pgmio_svf_set_ones(mask[k], 0, 4);
        }
        pgmio_svf_sfl_sdr(*this, tdi, &tdo, &mask);
    }
}

// ---------------------------------------------------------------------------
// Standard loader vectors
// ---------------------------------------------------------------------------

namespace {

// The standard loader scan: data-shift preamble over the TDI registers, the user register,
// and one SDR of the registers with the prepad (after them on TDI, before them on TDO and MASK).
void standard_loader_scan(PGMIO_SVF& svf, std::vector<PGM_BIT_ARRAY>& tdi, std::vector<PGM_BIT_ARRAY>* tdo,
                          std::vector<PGM_BIT_ARRAY>* mask, bool preamble, bool with_mask)
{
    std::vector<const PGM_BIT_ARRAY*> tdi_list = pgmio_svf_pointers(tdi);
    // Leaving out the preamble is valid only while the counters from the previous scan still fit,
    // that is, with the same register widths and masks and no other command in between.
    if (preamble)
    {
        svf.load_data_shift_instruction(tdi_list);
        svf.load_ir(12, 1, nullptr, SVF_SFL_ALL_DEVICES, true);
    }
    tdi_list.push_back(svf.m_sfl_prepad);
    unsigned char* tdi_stream = nullptr;
    unsigned char* tdo_stream = nullptr;
    unsigned char* mask_stream = nullptr;
    const unsigned n = svf.make_first_to_last_shift_stream(tdi_list, &tdi_stream);
    auto stream_of = [&](std::vector<PGM_BIT_ARRAY>* arrays, unsigned char** stream) {
        if (arrays == nullptr)
            return;
        std::vector<const PGM_BIT_ARRAY*> list{svf.m_sfl_prepad};
        for (const PGM_BIT_ARRAY* a : pgmio_svf_pointers(*arrays))
            list.push_back(a);
        svf.make_tdo_stream(list, stream);
    };
    stream_of(tdo, &tdo_stream);
    // An SVF MASK left out of an SDR keeps its last value as long as the scan length stays the
    // same, so a run of equal scans needs it only once.
    if (with_mask)
        stream_of(mask, &mask_stream);
    svf.create_statement(SVF_SDR, n, reinterpret_cast<const char*>(tdi_stream),
                         reinterpret_cast<const char*>(tdo_stream), reinterpret_cast<const char*>(mask_stream),
                         nullptr, nullptr);
    delete[] tdi_stream;
    delete[] tdo_stream;
    delete[] mask_stream;
}

}  // namespace

// The flash record of a standard loader's flash; refuses the loader (device data, or a flash
// too large for 24-bit page addresses) and answers null.
const PGMIO_PCF_FILE_INFO* PGMIO_SVF::standard_loader_flash(PGM_CHAIN_ELEMENT* element)
{
    const ZUR_UROICE* flash = element->get_sec_device(0);
    const PGMIO_PCF_FILE_INFO* record = pgmio_svf_flash_record(flash);
    if (record == nullptr || record->get_asc_info() == nullptr)
    {
        fail_device_data(element->get_device()->get_name());
        return nullptr;
    }
    const std::uint64_t bits = record->get_device_bit_count();
    // The size limit concerns the standard loader alone. The division turns bits into Mbit for the
    // message, so 536870912 bits are reported as 512.
    if (!m_sfl_enhanced_ip && bits > PGMIO_SVF_SFL_MAX_BITS)
    {
        if (!m_failed)
            pgmio_post_message(msg_EPGMIO_INCOMPATIBLE_SFL_IP(int(bits / 1048576)));
        m_failed = true;
        return nullptr;
    }
    return record;
}

namespace {

// One check scan of every standard loader's flash: `flash_of` gives a loader's flash record
// (null after refusing it), `build` fills its registers.
void standard_loader_check(PGMIO_SVF& svf, const std::function<const PGMIO_PCF_FILE_INFO*(PGM_CHAIN_ELEMENT*)>& flash_of,
                           void (*build)(PGMIO_SVF_SFL_REGS&, std::size_t, const PGMIO_ASC_INFO&))
{
    const std::size_t n = svf.m_chain->size();
    PGMIO_SVF_SFL_REGS regs(n);
    for (std::size_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*svf.m_chain)[k];
        element->set_operation_mask(0);
        if (!element->is_sfl())
            continue;
        element->set_operation_mask(1);
        const PGMIO_PCF_FILE_INFO* record = flash_of(element);
        // The refusal has already been reported by flash_of. Returning here drops the whole scan,
        // including loaders that were already built, and leaves the masks set so far.
        if (record == nullptr)
            return;
        build(regs, k, *record->get_asc_info());
    }
    standard_loader_scan(svf, regs.tdi, &regs.tdo, &regs.mask, true, true);
}

void block_protect_registers(PGMIO_SVF_SFL_REGS& regs, std::size_t k, const PGMIO_ASC_INFO& asc)
{
    // Adapts the shared helper, which takes a bare protection value, to the signature the check
    // expects.
    pgmio_svf_block_protect_registers(regs, k, asc.m_protection);
}

}  // namespace

void PGMIO_SVF::generate_sfl_siid()
{
    // The lambda binds this object, because the check lives outside the class and takes a plain
    // callable.
    standard_loader_check(*this, [this](PGM_CHAIN_ELEMENT* e) { return standard_loader_flash(e); },
                          pgmio_svf_siid_registers);
}

void PGMIO_SVF::generate_poll_blockprotect()
{
    standard_loader_check(*this, [this](PGM_CHAIN_ELEMENT* e) { return standard_loader_flash(e); },
                          block_protect_registers);
}

// Page counts of the loaders with data (by chain position) and the common page size in bits;
// false after a refusal.  `enhanced`: the pages go through the enhanced loader's program
// register and are halved by "pgmio_sfl_8M_support".
bool PGMIO_SVF::sfl_page_counts(std::vector<unsigned>& counts, unsigned& page_bits, bool enhanced)
{
    const std::size_t n = m_chain->size();
    counts.assign(n, 0);
    page_bits = 0;
    const int halve = cfg_get_int_value("pgmio_sfl_8M_support", 0);
    for (std::size_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        element->set_operation_mask(0);
        if (!element->is_sfl())
            continue;
        const std::string name = element->get_device()->get_name();
        if (element->get_n_children(4) != 1)
        {
            fail_device_data(name);
            return false;
        }
        const ZUR_UROICE* flash = element->get_sec_device(0);
        // PCF information is stored in the opposite order to the chain: with three devices,
        // position 0 uses entry 2. Positions beyond the device count have none.
        const PGMIO_PCF_INFO* info = k < m_n_devices ? m_pcf_info[m_n_devices - 1 - k] : nullptr;
        // A loader without a loaded flash image is no fault. It keeps mask zero and a count of
        // zero, and takes no part in the page scans.
        if (flash == nullptr || int(flash->get_user_family_type()) != FAMILY_ASC || info == nullptr ||
            !info->is_obj_loaded())
            continue;
        element->set_operation_mask(1);
        const PGMIO_PCF_FILE_INFO* record =
            enhanced ? pgmio_svf_flash_record(flash) : standard_loader_flash(element);
        // A flash refused just above has already been reported, so this must come before the
        // checks below.
        if (m_failed)
            return false;
        const PGMIO_ASC_INFO* asc = record != nullptr ? record->get_asc_info() : nullptr;
        const std::uint64_t flash_bits = record != nullptr ? record->get_device_bit_count() : 0;
        const std::uint64_t page = asc != nullptr ? std::uint64_t(asc->m_page_size) * 8 : 0;
        const PGMIO_BITFIELD* image = element->get_bitfield();
        // The page register of the enhanced loader (2100 bits, 2108 with 32-bit addresses) holds
        // 24 command bits, the address and the page.
        const bool page_fits = !enhanced || page + 24 + 24 <= 2100;
        // All loaders share one page size because their pages go out in the same scan. The flash
        // must be a whole number of pages, and a multiple of 16 bits so that half of it is a whole
        // number of bytes. The image must cover the full flash, which is what keeps later page
        // reads in range.
        if (page == 0 || flash_bits == 0 || flash_bits % 16 != 0 || flash_bits % page != 0 || !page_fits ||
            (page_bits != 0 && page != page_bits) || image == nullptr || image->get_sec_base_address(0) == nullptr ||
            image->get_sec_bit_size(0) < flash_bits)
        {
            fail_device_data(name);
            return false;
        }
        page_bits = unsigned(page);
        std::uint64_t pages = flash_bits / page;
        // Bit k of the setting selects the loader at chain position k, so 5 means positions 0 and
        // 2. The test for k below 32 keeps the shift within the width of the setting.
        if (enhanced && pages == 8192 && k < 32 && ((unsigned(halve) >> k) & 1u) != 0)
        {
            // Only half of the flash is written: the other half of the image must be blank.
            const unsigned char* data = image->get_sec_base_address(0);
            // Dividing bits by 16 gives half the flash in bytes. With 8192 pages of 2048 bits that
            // is 1048576, and the check reads as many bytes again from there.
            const std::uint64_t half = flash_bits / 16;
            if (std::any_of(data + half, data + 2 * half, [](unsigned char b) { return b != 0xFF; }))
            {
                fail_device_data(name);
                return false;
            }
            pages = 4096;
        }
        counts[k] = unsigned(pages);
    }
    return true;
}

void PGMIO_SVF::generate_sfl_data()
{
    std::vector<unsigned> counts;
    unsigned page_bits = 0;
    if (!sfl_page_counts(counts, page_bits, false))
        return;
    // The scan loop runs to the longest loader; shorter ones drop out on the way. If no loader has
    // data, nothing is written.
    const unsigned largest = *std::max_element(counts.begin(), counts.end());
    if (largest != 0)
        generate_sfl_scan_data(largest, counts.data(), page_bits);
}

void PGMIO_SVF::generate_sfl_scan_data(unsigned long n_pages, const unsigned* counts, unsigned page_size)
{
    if (page_size % 8 != 0)
        PGMIO_INTERNAL_ERROR("(page_size % 8) == 0");
    const std::size_t n = m_chain->size();
    const unsigned page_bytes = page_size / 8;
    const std::vector<unsigned char> blank(page_bytes, 0xFF);
    const bool skip_blank = cfg_is_on("pgm_skip_all_ones_sfl_block", false);
    bool preamble = true;
    std::uint64_t offset = 0;
    PGMIO_SVF_SFL_REGS regs(n);
    // The byte offset serves both as position in each image and as flash address. It advances in
    // the loop header, so a skipped page still moves it on.
    for (unsigned long p = 0; p < n_pages; ++p, offset += page_bytes)
    {
        if (m_programming)
        {
            // Needed before each page program. It loads counters for its own 9-bit registers, so
            // the page scan after it must load its own again. When reading, pages of unchanged
            // width reuse the first preamble.
            write_enable();
            preamble = true;
        }
        const unsigned opcode = m_programming ? 0x40 : 0xC0;
        auto image_page = [&](std::size_t k) { return pgmio_svf_loader_page((*m_chain)[k], offset, page_bytes); };
        if (skip_blank)
        {
            bool any = false;
            // Loaders past their last page are tested first and do not count, which also keeps
            // image_page from reading beyond their image.
            for (std::size_t k = 0; k < n && !any; ++k)
                any = p < counts[k] && std::memcmp(image_page(k), blank.data(), page_bytes) != 0;
            if (!any)
                continue;
        }
        for (std::size_t k = 0; k < n; ++k)
        {
            if (p >= counts[k])
            {
                // The register shrinks to a single bit, which changes the positions of the
                // registers after it and hence the counters.
                regs.reset(k, 1);
                (*m_chain)[k]->set_operation_mask(0);
                if (p == counts[k])
                    preamble = true;
                continue;
            }
            const unsigned char* page = image_page(k);
            // 8 opcode bits, 24 address bits, the page and one further bit: 2081 for a 2048-bit
            // page. When programming, the page starts at index 32; when reading, it comes back one
            // bit later, at 33, which is where the mask and the expected data begin.
            regs.reset(k, page_size + 33);
            pgmio_svf_set_ones(regs.mask[k], 33, page_size);
            // The offset fits the 24 address bits because standard_loader_flash refuses larger
            // flashes when the page counts are taken.
            if (m_programming)
                make_asc_instruction(opcode, regs.tdi[k], 24, unsigned(offset), 0, page_bytes, page);
            else
            {
                make_asc_instruction(opcode, regs.tdi[k], 24, unsigned(offset), 0, 0, nullptr);
                pgmio_svf_set_ones(regs.tdo[k], 0, 32);
                // A blank check uses the read command too, but expects all ones instead of the
                // image page.
                const unsigned char* expected = m_blank_checking ? blank.data() : page;
                pgmio_svf_copy_bits(regs.tdo[k].data(), 33, expected, page_size);
            }
        }
        // Programming scans carry neither TDO nor MASK, so nothing is compared until a later read.
        // When reading, the mask goes out with the preamble, whose shorter scans would have
        // replaced it, and holds for the pages that follow.
        standard_loader_scan(*this, regs.tdi, m_programming ? nullptr : &regs.tdo, &regs.mask, preamble,
                             !m_programming && preamble);
        preamble = false;
        // Gives the flash time to store the page before the next write enable.
        if (m_programming)
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse), "IDLE", nullptr);
    }
}
