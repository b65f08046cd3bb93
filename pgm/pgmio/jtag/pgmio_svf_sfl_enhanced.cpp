// The enhanced serial flash loader through the SVF file: its instruction load through the
// hub node select, flash commands (write enable, 4-byte addressing, status write, flag-status
// read, die and bulk erase), chip selects, silicon-ID and block-protect reads, and the page
// loops of programming, read verify and CRC verify.
//
// The loader takes a shifted page (or command) on the next scan: programming therefore
// repeats page p after a reset when a loader ran out of pages, and repeats the last scan
// while a page is pending.  Flash geometry and images are device data (see pgmio_svf_sfl.cpp).
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"
#include "pgmio_svf_sfl_internal.h"

#include "asherbyl_crc.h"
#include "cfg.h"
#include "pgm_chain_element.h"
#include "pgmio_bitfield.h"
#include "pgmio_jam_internal.h"
#include "pgmio_msg.h"
#include "pgmio_pcf_info_export.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>

namespace {

// Passed as the fourth argument of every load_ir call in this file. Which loaders take part in a
// scan is decided elsewhere, by the operation mask of each chain element.
constexpr unsigned SVF_SFL_ENHANCED_ALL_DEVICES = 0xFFFFFFFFu;

// 16-bit reflection.
std::uint16_t reflect16(std::uint32_t value)
{
    // Bit i moves to bit 15 - i, so 0x0001 becomes 0x8000 and 0x8408 becomes 0x1021. Bits of the
    // argument above bit 15 are dropped.
    std::uint16_t r = 0;
    for (unsigned i = 0; i < 16; ++i)
        if ((value >> i) & 1u)
            r = static_cast<std::uint16_t>(r | (1u << (15 - i)));
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// Instruction load and commands
// ---------------------------------------------------------------------------

void PGMIO_SVF::reset_sfl_enhanced_multi_device()
{
    // Mask 1 selects every loader and mask 0 every other element. The scan builders below test the
    // mask against zero and size their registers by the result.
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
        element->set_operation_mask(element->is_sfl() ? 1 : 0);
}

// Scans the loader instruction `code` into the elements whose mask is nonzero. The code stays
// loaded until the next call, so a method that calls another one which loads its own code must
// load its code again before it goes on shifting.
void PGMIO_SVF::sfl_enhanced_load_asc_instruction(unsigned code)
{
    load_ir(14, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    // The node parameters are read at each load: a changed setting takes effect at once.
    const PGMIO_SVF_SLD_NODE node = pgmio_svf_sld_node(true, true);
    // This list can be longer than the chain: a selected element adds two registers, the node
    // address and then the instruction, while a skipped one adds a single zero bit. Use back()
    // here and not the chain index.
    std::vector<PGM_BIT_ARRAY> arrays;
    for (const PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        if (element->get_operation_mask() == 0)
        {
            arrays.emplace_back(1, 0);
            continue;
        }
        arrays.emplace_back(node.address_width, 0);
        pgmio_svf_put_lsb(arrays.back(), 0, node.address, node.address_width);
        arrays.emplace_back(node.instruction_width, 0);
        // At most 32 bits are written and a wider register keeps zeros above them. The codes used
        // in this file go up to 4095, which needs 12 instruction bits.
        pgmio_svf_put_lsb(arrays.back(), 0, code, std::min(32u, node.instruction_width));
    }
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
}

// The command registers of the taking-part loaders, then the load and the execute code: the
// loader takes the command on the first scan and runs it on the second.
void PGMIO_SVF::sfl_enhanced_command_pair(const std::vector<PGM_BIT_ARRAY>& arrays, unsigned execute)
{
    // The caller must have loaded the code for this first scan already; only the execute code is
    // loaded here. The masks must also be the ones `arrays` was sized with, because the
    // instruction load between the two scans reads them again.
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
    sfl_enhanced_load_asc_instruction(execute);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
}

namespace {

// An 8-bit (or `bits`-bit) register holding `opcode` for every taking-part element.
std::vector<PGM_BIT_ARRAY> opcode_registers(const std::vector<PGM_CHAIN_ELEMENT*>& chain, unsigned opcode,
                                            unsigned bits = 8)
{
    // The result has one register for each chain element, in chain order. It reflects the masks at
    // the time of the call and must be built again after they change.
    std::vector<PGM_BIT_ARRAY> arrays;
    for (const PGM_CHAIN_ELEMENT* element : chain)
    {
        // A skipped element still takes one zero bit, which keeps the registers of the others at
        // their right place in the chain.
        arrays.emplace_back(element->get_operation_mask() != 0 ? bits : 1, 0);
        // The opcode fills the low 8 bits whatever the register width, and the rest stays zero.
        // With 16 bits, opcode 0x80 is thus followed by a zero byte.
        if (element->get_operation_mask() != 0)
            pgmio_svf_put_lsb(arrays.back(), 0, opcode, 8);
    }
    return arrays;
}

}  // namespace

// Goes to the loaders selected by the current masks. The opcode is held bit-reversed, as flash
// commands are sent high bit first while the register is filled low bit first: 0x60 is the write
// enable command 0x06.
void PGMIO_SVF::write_enable_enhanced()
{
    sfl_enhanced_load_asc_instruction(1);
    sfl_enhanced_command_pair(opcode_registers(*m_chain, 0x60), 16);
}

// Code 1 takes the 8-bit command and code 16 runs it, as for the write enable. 0xED and 0x97 are
// 0xB7 and 0xE9 with their bits reversed, the commands that enter and leave 4-byte addressing.
// Send a write enable first, as sfl_enable_4byte_addressing does.
void PGMIO_SVF::write_EN4B_enhanced(bool enable)
{
    sfl_enhanced_load_asc_instruction(1);
    sfl_enhanced_command_pair(opcode_registers(*m_chain, enable ? 0xED : 0x97), 16);
}

// Expects the masks to select the loaders on entry, because the write enable and the load of code
// 256 are scanned with them. On return the loaders are left with mask 128, not with their former
// value.
void PGMIO_SVF::unprotect_sfl_atmel()
{
    write_enable_enhanced();
    sfl_enhanced_load_asc_instruction(256);
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
        element->set_operation_mask(element->is_sfl() ? 128 : 0);
    // The 16-bit register is the opcode followed by a zero byte, so the status value written is
    // zero. Code 512 runs what was taken under code 256.
    sfl_enhanced_command_pair(opcode_registers(*m_chain, 0x80, 16), 512);
    // The time is in microseconds, so the status write gets 15 ms before the next statement.
    create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(15000), "IDLE", nullptr);
}

// Emits a flag-status read for the selected loaders whose flash has two or more dies. The other
// selected loaders have their masks cleared for the read and get them back at the end, so the
// caller sees its own masks again.
void PGMIO_SVF::read_flag_status()
{
    if (m_read_flag_status == nullptr)
        PGMIO_INTERNAL_ERROR("m_read_flag_status != NULL");
    if (m_backup_active == nullptr)
        PGMIO_INTERNAL_ERROR("m_backup_active != NULL");
    const std::size_t n = m_chain->size();
    // The flags mark the chain indexes whose mask was taken away. They are cleared on every call,
    // since a flag left from an earlier call would write a zero from `saved` over a live mask.
    std::memset(m_backup_active, 0, n);
    std::vector<std::uint32_t> saved(n, 0);
    bool needed = false;
    for (std::size_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (element->get_operation_mask() == 0)
            continue;
        const int position = element->get_position();
        // The die table is indexed by element position, whereas the flags and saved masks go by
        // chain index. A position outside the chain counts as no dies, so that loader sits the
        // read out.
        const unsigned dies = position >= 0 && std::size_t(position) < n ? m_read_flag_status[position] : 0;
        if (dies < 2)
        {
            // One die: no flag status to wait for; the loader sits this read out.
            m_backup_active[k] = 1;
            saved[k] = element->get_operation_mask();
            element->set_operation_mask(0);
        }
        else
            needed = true;
    }
    // When no selected loader has several dies, nothing is written to the file and the instruction
    // that was loaded stays in place.
    if (needed)
    {
        sfl_enhanced_load_asc_instruction(256);
        // Built after the masks were cleared, so a loader that sits out contributes one bit and
        // not 16. 0x0E is the flag status command 0x70 with its bits reversed.
        const std::vector<PGM_BIT_ARRAY> arrays = opcode_registers(*m_chain, 0x0E, 16);
        load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
        pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
        sfl_enhanced_load_asc_instruction(512);
        load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
        pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
        // The page loop of generate_sfl_enhanced_scan_data shifts its pages under code 65. The
        // read has replaced that code, so it is loaded again here and the loop can continue with
        // its next page.
        sfl_enhanced_load_asc_instruction(65);
        load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    }
    // Restores just the flagged elements; the masks of the others were not touched.
    for (std::size_t k = 0; k < n; ++k)
        if (m_backup_active[k] != 0)
            (*m_chain)[k]->set_operation_mask(saved[k]);
}

// The active-serial record of a loader's flash; null after refusing the flash.
const PGMIO_ASC_INFO* PGMIO_SVF::loader_flash_asc(const ZUR_UROICE* flash)
{
    const PGMIO_PCF_FILE_INFO* record = pgmio_svf_flash_record(flash);
    if (record == nullptr || record->get_asc_info() == nullptr)
    {
        // A null flash has no name to report, so the failure is then reported with an empty one.
        fail_device_data(flash != nullptr ? flash->get_name() : std::string());
        return nullptr;
    }
    return record->get_asc_info();
}

// Only the loader at chain index `device` takes part, with operation mask `mask`.
void PGMIO_SVF::select_only_loader(unsigned device, std::uint32_t mask)
{
    // `device` is a chain index, not an element position. If it names no loader, every mask
    // becomes zero and the scans that follow carry one bit per element.
    for (std::size_t k = 0; k < m_chain->size(); ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        element->set_operation_mask(k == device && element->is_sfl() ? mask : 0);
    }
}

// First half of a block-protect read: the command is taken under code 256 with mask 128.
// push_enhanced_poll_blockprotect must follow directly, as it loads code 512 and scans the answer
// out.
void PGMIO_SVF::load_enhanced_poll_blockprotect(unsigned device)
{
    select_only_loader(device, 128);
    const std::vector<PGM_BIT_ARRAY> arrays = opcode_registers(*m_chain, 0xA0, 16);
    sfl_enhanced_load_asc_instruction(256);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
}

// The read-back scan of one loader's flash: only the loader at `device` takes part (operation
// mask `mask`) with the registers `build` makes; loader instruction `code` runs the read.
void PGMIO_SVF::enhanced_flash_read(unsigned device, const ZUR_UROICE* flash, std::uint32_t mask,
                                    unsigned (*build)(PGMIO_SVF_SFL_REGS&, std::size_t, const PGMIO_ASC_INFO&))
{
    // `build` is a plain function pointer, so the lambdas passed in cannot capture anything, and
    // the flash record reaches them as an argument. The masks are changed before the flash is
    // looked up and stay changed when it is refused.
    select_only_loader(device, mask);
    const PGMIO_ASC_INFO* asc = loader_flash_asc(flash);
    if (asc == nullptr)
        return;
    PGMIO_SVF_SFL_REGS regs(m_chain->size());
    unsigned code = 0;
    // At most one element is selected, so `build` runs once at most and there is a single code to
    // load. With no loader selected the code stays 0.
    for (std::size_t k = 0; k < m_chain->size(); ++k)
        if ((*m_chain)[k]->get_operation_mask() != 0)
            code = build(regs, k, *asc);
    sfl_enhanced_load_asc_instruction(code);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    // This scan carries expected values and a compare mask, so it checks the bits read back,
    // unlike the command scans that pass null for both.
    pgmio_svf_sfl_sdr(*this, regs.tdi, &regs.tdo, &regs.mask);
}

void PGMIO_SVF::push_enhanced_poll_blockprotect(unsigned device, const ZUR_UROICE* flash)
{
    // Mask 128 and code 512 belong to the load under code 256 in load_enhanced_poll_blockprotect.
    // The expected bits come from the protection data of the flash record.
    enhanced_flash_read(device, flash, 128, [](PGMIO_SVF_SFL_REGS& regs, std::size_t k, const PGMIO_ASC_INFO& asc) {
        pgmio_svf_block_protect_registers(regs, k, asc.m_protection);
        return 512u;
    });
}

void PGMIO_SVF::generate_sfl_enhanced_siid(unsigned device, const ZUR_UROICE* flash)
{
    select_only_loader(device, 1);
    const PGMIO_ASC_INFO* asc = loader_flash_asc(flash);
    if (asc == nullptr)
        return;
    // Bit 0x2000 of the flash record picks the ID command: set, it is 0xF9 in 32 bits under code
    // 1024; clear, it is 0xD5 in 40 bits under code 2. read_sfl_enhanced_siid tests the same bit,
    // and the two must agree or the read runs under the wrong code.
    const bool jedec = (asc->m_asc_info & 0x2000u) != 0;
    const std::vector<PGM_BIT_ARRAY> arrays = opcode_registers(*m_chain, jedec ? 0xF9 : 0xD5, jedec ? 32 : 40);
    sfl_enhanced_load_asc_instruction(jedec ? 1024 : 2);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
}

void PGMIO_SVF::read_sfl_enhanced_siid(unsigned device, const ZUR_UROICE* flash)
{
    // Must follow generate_sfl_enhanced_siid for the same loader and flash. Code 2048 reads the ID
    // requested under 1024, and code 32 the one requested under 2.
    enhanced_flash_read(device, flash, 1, [](PGMIO_SVF_SFL_REGS& regs, std::size_t k, const PGMIO_ASC_INFO& asc) {
        pgmio_svf_siid_registers(regs, k, asc);
        return (asc.m_asc_info & 0x2000u) != 0 ? 2048u : 32u;
    });
}

void PGMIO_SVF::sfl_enable_4byte_addressing(bool enable, bool masks_only, int position)
{
    const std::size_t n = m_chain->size();
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
        element->set_operation_mask(0);
    // In this mode nothing is written to the file. The masks select the loader at `position`, or
    // every loader for -1, and with `enable` false they all stay zero. The full path further down
    // does not look at `position`.
    if (masks_only)
    {
        for (PGM_CHAIN_ELEMENT* element : *m_chain)
            if (element->is_sfl() && (position == -1 || element->get_position() == position) && enable)
                element->set_operation_mask(1);
        return;
    }
    // The three tables checked here are filled by determine_sfl_file_version, which has to run
    // first.
    if (m_sfl_EN4B == nullptr)
        PGMIO_INTERNAL_ERROR("m_sfl_EN4B != NULL");
    if (m_sfl_reg_size == nullptr)
        PGMIO_INTERNAL_ERROR("m_sfl_reg_size != NULL");
    if (m_sfl_file_ip_version == nullptr)
        PGMIO_INTERNAL_ERROR("m_sfl_file_ip_version != NULL");
    bool any = false;
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        const int p = element->get_position();
        if (p < 0 || std::size_t(p) >= n)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        const std::uint32_t version = m_sfl_file_ip_version[p];
        // A loader needs a register size and version 2 or 3, and any other element must have zero
        // for both. A loader that the version pass left at its defaults has version 2 but size 0,
        // and is refused here.
        const bool loader_ok = m_sfl_reg_size[p] != 0 && (version == 2 || version == 3);
        const bool other_ok = m_sfl_reg_size[p] == 0 && version == 0;
        if (element->is_sfl() ? !loader_ok : !other_ok)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        if (element->is_sfl() && m_sfl_EN4B[p] != 0)
        {
            pgmio_svf_comment(*this, "Enable 4 Byte Addressing for device " + std::to_string(p + 1));
            element->set_operation_mask(1);
            any = true;
        }
    }
    // No flash needs 4-byte addresses, so no statement is written.
    if (!any)
        return;
    // Chip select 8 is outside the eight single selects and makes generate_sfl_ncs send the byte
    // 0xA5 to each loader; the call at the end returns them to flash 0. Both calls restore the
    // masks set above, so the commands between them still reach just the flagged loaders. The
    // write enable has to come directly before the addressing command.
    generate_sfl_ncs_for_chain(false, 8);
    enable_en4b_in_ip(true);
    write_enable_enhanced();
    write_EN4B_enhanced(enable);
    generate_sfl_ncs_for_chain(false, 0);
}

void PGMIO_SVF::sfl_enhanced_bulk_erase(unsigned wait_us, unsigned die, bool* found)
{
    PGMIO_ASSERT(found != nullptr);
    *found = false;
    const std::size_t n = m_chain->size();
    // An all-ones die number asks for the erase wait alone. No loader is selected, the masks are
    // left as they are and `found` stays false.
    if (die == 0xFFFFFFFFu)
    {
        create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(wait_us), "IDLE", nullptr);
        return;
    }
    if (die > 4)
        PGMIO_INTERNAL_ERROR("Invalid enhanced SFL erase operation");
    PGMIO_ASSERT(m_read_flag_status != nullptr);
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        element->set_operation_mask(0);
        if (!element->is_sfl())
            continue;
        const int p = element->get_position();
        const unsigned dies = p >= 0 && std::size_t(p) < n ? m_read_flag_status[p] : 0;
        // Die 0 means a whole-chip erase of single-die flashes, and die 1 to 4 erases that die of
        // a stacked flash. With a one-die and a four-die flash in the chain, die 0 selects just
        // the first and dies 1 to 4 just the second. A flash with no die count is not selected by
        // either.
        const bool valid = die == 0 ? dies == 1 : (dies >= die && dies != 1);
        if (valid)
        {
            element->set_operation_mask(128);
            *found = true;  // any loader taking part (not only the last one)
        }
    }
    // With no matching loader nothing is written, and the caller learns it from `found`.
    if (!*found)
        return;
    if (die >= 1)
    {
        for (int i = 0; i < 3; ++i)
            pgmio_svf_comment(*this, "");
        pgmio_svf_comment(*this, "DIE #" + std::to_string(die) + " BULK ERASE");
        for (int i = 0; i < 3; ++i)
            pgmio_svf_comment(*this, "");
    }
    write_enable_enhanced();
    // The code goes with the command length: 1 takes the 8-bit erase command and 16 runs it, while
    // 2 takes the 40-bit command with an address and 32 runs it.
    sfl_enhanced_load_asc_instruction(die > 0 ? 2 : 1);
    std::vector<PGM_BIT_ARRAY> arrays;
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        if (element->get_operation_mask() == 0)
        {
            arrays.emplace_back(1, 0);
            continue;
        }
        if (die == 0)
        {
            arrays.emplace_back(8, 0);
            pgmio_svf_put_lsb(arrays.back(), 0, 0xE3, 8);
            continue;
        }
        std::uint32_t cascaded = 0;
        const PGMIO_PCF_FILE_INFO* record = pgmio_svf_flash_record(element->get_asc_dev_info(cascaded));
        if (record == nullptr)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        // A loader is selected only if its position lies inside the chain and its die count is not
        // zero, so the table access and the division below need no further check.
        const std::uint64_t dies = m_read_flag_status[element->get_position()];
        // Start of the die in bytes. A flash of 536870912 bits with two dies has 33554432 bytes
        // per die, so die 1 starts at 0 and die 2 at 0x2000000.
        const std::uint64_t address = (die - 1) * (std::uint64_t(record->get_device_bit_count()) / 8 / dies);
        arrays.emplace_back(40, 0);
        pgmio_svf_put_lsb(arrays.back(), 0, 0x23, 8);
        // The address always takes 32 bits, high bit first, behind the 8-bit opcode, which gives
        // the 40 bits allocated above.
        pgmio_svf_put_msb(arrays.back(), 8, address & 0xFFFFFFFFu, 32);
    }
    sfl_enhanced_command_pair(arrays, die > 0 ? 32 : 16);
    create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(wait_us), "IDLE", nullptr);
}

void PGMIO_SVF::make_enhanced_crc_verify_vdata(PGM_BIT_ARRAY& array, unsigned, unsigned block_bytes,
                                               const unsigned char* data)
{
    // Fills `array` with the expected checksums, one 16-bit CRC per block of `block_bytes`. `data`
    // must cover PGMIO_CRC_VERIFIED_BITS / 16 blocks, and may be null only during a blank check.
    if (array.data() == nullptr)
        PGMIO_INTERNAL_ERROR("read_ptr != NULL");
    if (array.n_bits() < PGMIO_CRC_VERIFIED_BITS)
        PGMIO_INTERNAL_ERROR("ba.n_bits() >= PGMIO_CRC_VERIFIED_BITS");
    PGMIO_ASSERT(data != nullptr || m_blank_checking);
    // CRC-16/XMODEM over the bit-reversed bytes is the reflection of the reflected CRC
    // (polynomial 0x8408) over the bytes as they are.
    static const ASHERBYL_CRC_ENGINE engine(0x8408);
    // A blank check compares with erased flash, so every block is taken as all 0xFF and the image
    // is not read.
    const std::vector<unsigned char> blank(block_bytes, 0xFF);
    for (unsigned b = 0; b < PGMIO_CRC_VERIFIED_BITS / 16; ++b)
    {
        const unsigned char* block = m_blank_checking ? blank.data() : data + std::size_t(b) * block_bytes;
        // The CRC starts from 0 again for each block, so one checksum does not depend on the block
        // before it.
        const std::uint16_t crc = reflect16(engine.update(0, block, block_bytes));
        // The low byte goes first: a reflected CRC of 0x1234 is stored as 0x34, 0x12.
        array.data()[2 * b] = static_cast<unsigned char>(crc & 0xFFu);
        array.data()[2 * b + 1] = static_cast<unsigned char>(crc >> 8);
    }
}

// Compares the checksums of 512 pages, starting at `start_offset` in the image, for the selected
// loaders. It leaves code 137 loaded, so the page loop must load its read code again before it
// shifts more pages.
void PGMIO_SVF::sfl_enhanced_verify_crc(unsigned start_offset, unsigned page_bytes)
{
    PGMIO_SVF_SFL_REGS regs(m_chain->size());
    for (std::size_t k = 0; k < m_chain->size(); ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (element->get_operation_mask() == 0)
            continue;
        const unsigned char* data = pgmio_svf_loader_page(element, start_offset, 512ull * page_bytes);
        regs.reset(k, PGMIO_CRC_VERIFIED_BITS);
        make_enhanced_crc_verify_vdata(regs.tdo[k], 0, page_bytes, data);
        pgmio_svf_set_ones(regs.mask[k], 0, PGMIO_CRC_VERIFIED_BITS);
    }
    sfl_enhanced_load_asc_instruction(137);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, regs.tdi, &regs.tdo, &regs.mask);
}

void PGMIO_SVF::make_asc_enhanced_program_instruction(PGM_BIT_ARRAY& array, unsigned n_address_bits,
                                                      unsigned address, unsigned start, unsigned n_bytes,
                                                      const unsigned char* data)
{
    // Builds one self-contained page register. The address and data are placed from bit 24 on,
    // behind three command bytes: write enable (0x60), a zero byte and page program (0x40, which
    // is 0x02 reversed). As the write enable travels with each page, the page loop does not send
    // one separately.
    pgmio_svf_place_command(array, 24, n_address_bits, address, start, n_bytes, data);
    array.data()[0] = static_cast<unsigned char>(array.data()[0] | 0x60);
    array.data()[1] = 0;
    array.data()[2] = static_cast<unsigned char>(array.data()[2] | 0x40);
}

void PGMIO_SVF::read_sfl_enhanced_verify(unsigned device, unsigned word, unsigned count_index, unsigned address,
                                         const unsigned* counts, unsigned data_bits)
{
    PGMIO_ASSERT(counts != nullptr && data_bits % 8 == 0);
    // Past the end of this loader's pages the scans are still written, but with no loader selected
    // they carry one bit per element.
    const bool takes_part = word < counts[count_index];
    select_only_loader(device, takes_part ? 1 : 0);
    PGMIO_SVF_SFL_REGS regs(m_chain->size());
    for (std::size_t k = 0; k < m_chain->size(); ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (element->get_operation_mask() == 0)
            continue;
        const unsigned char* data = pgmio_svf_loader_page(element, address, data_bits / 8);
        // The register is 8 command bits, 24 address bits and one more bit ahead of the data, so
        // the data starts at bit 33. For 2048 data bits the register is 2081 bits long.
        regs.reset(k, data_bits + 33);
        pgmio_svf_put_lsb(regs.tdi[k], 0, 0xC0, 8);
        pgmio_svf_put_msb(regs.tdi[k], 8, address, 24);
        make_asc_instruction(255, regs.tdo[k], 24, 0xFFFFFFu, 1, data_bits / 8, data);
        // Only the data bits are compared. What comes back during the command, the address and the
        // extra bit is ignored.
        pgmio_svf_set_ones(regs.mask[k], 33, data_bits);
    }
    sfl_enhanced_load_asc_instruction(8);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    unsigned char* stream = nullptr;
    // The stream is allocated by the call and owned here, so it has to be freed after the
    // statement has been written.
    const unsigned n = make_last_to_first_shift_stream(pgmio_svf_pointers(regs.tdi), &stream);
    // This first scan sends the read command one bit short of the full length and compares
    // nothing. With a total of one bit there would be nothing left to shift, so it is left out.
    // The full scan under code 128 then does the comparison.
    if (n > 1)
        create_statement(SVF_SDR, n - 1, reinterpret_cast<const char*>(stream), nullptr, nullptr, nullptr, nullptr);
    delete[] stream;
    sfl_enhanced_load_asc_instruction(128);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, regs.tdi, &regs.tdo, &regs.mask);
}

// ---------------------------------------------------------------------------
// Loader version, chip selects, dummy clocks, reset
// ---------------------------------------------------------------------------

bool PGMIO_SVF::determine_sfl_file_version()
{
    // Works out register size, loader version and the 4-byte flag for each element, in tables
    // indexed by position. The page loops and the addressing commands depend on these tables. It
    // also clears the masks of the elements it visits.
    if (!m_sfl_enhanced_ip)
        PGMIO_INTERNAL_ERROR("m_sfl_enhanced_ip");
    const std::uint32_t n = std::uint32_t(m_chain->size());
    // An empty chain still gets tables of one entry.
    const std::uint32_t entries = n != 0 ? n : 1;
    // The tables belong to this object and are replaced on every call, so a pointer kept from
    // before is no longer valid.
    delete[] m_sfl_EN4B;
    delete[] m_sfl_reg_size;
    delete[] m_sfl_file_ip_version;
    m_sfl_EN4B = new unsigned char[entries]();
    m_sfl_reg_size = new std::uint32_t[entries]();
    m_sfl_file_ip_version = new std::uint32_t[entries]();
    bool result = true;
    for (PGM_CHAIN_ELEMENT* element : *m_chain)
    {
        const int p = element->get_position();
        if (p < 0 || std::size_t(p) >= n)
        {
            fail_device_data(element->get_device()->get_name());
            return false;
        }
        element->set_operation_mask(0);
        m_sfl_EN4B[p] = 0;
        m_sfl_reg_size[p] = 0;
        // Version 2 with register size 0 is the unfinished state of a loader; both are settled
        // further down once its flash is accepted.
        m_sfl_file_ip_version[p] = 2;
        if (!element->is_sfl())
        {
            m_sfl_file_ip_version[p] = 0;
            continue;
        }
        std::uint32_t cascaded = 0;
        const PGMIO_PCF_FILE_INFO* record = pgmio_svf_flash_record(element->get_asc_dev_info(cascaded));
        if (record == nullptr || element->get_bitfield() == nullptr)
        {
            fail_device_data(element->get_device()->get_name());
            return false;
        }
        const std::uint64_t bits = record->get_device_bit_count();
        // The limit is 268435456 bits, or 256 Mbit, which is 32 MiB. A 24-bit address reaches 16
        // MiB, so flashes of this size need 32-bit addresses and a version 3 loader.
        const bool large = bits >= 0x10000000ull;
        const bool version3 = element->get_bitfield()->get_first_sfl_instance_version() == 3 ||
                              int(element->get_device()->get_user_family_type()) == 44;
        if (large && !version3)
        {
            // The flash size is reported in megabits, for example 256 for 268435456 bits. The loop
            // goes on afterwards, so further incompatible loaders are reported in the same run.
            pgmio_post_message(msg_EPGMIO_INCOMPATIBLE_SFL_IP(int(bits / 1048576)));
            result = false;
        }
        else if (result)
        {
            // The version 3 register is 8 bits longer, the same as the step from a 24-bit to a
            // 32-bit address. A version 3 loader with a smaller flash still uses the longer
            // register but keeps 24-bit addresses.
            m_sfl_reg_size[p] = version3 ? 2108 : 2100;
            m_sfl_file_ip_version[p] = version3 ? 3 : 2;
            m_sfl_EN4B[p] = large ? 1 : 0;
        }
    }
    if (!result)
        m_failed = true;
    return result;
}

void PGMIO_SVF::generate_sfl_ncs(unsigned device, unsigned chip_select)
{
    // Selects one flash of the loader at chain index `device`. The masks are restored at the end,
    // so this can be called in the middle of a page loop, but code 2560 stays loaded and the
    // caller must load its own code again.
    pgmio_svf_comment(*this, "Set device " + std::to_string(device) + " ncs " + std::to_string(chip_select));
    const std::size_t n = m_chain->size();
    std::vector<std::uint32_t> saved(n);
    std::vector<PGM_BIT_ARRAY> arrays;
    for (std::size_t k = 0; k < n; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        saved[k] = element->get_operation_mask();
        element->set_operation_mask(k == device ? 1 : 0);
        arrays.emplace_back(k == device ? 8 : 1, 0);
        // The select byte has one bit set per flash: select 0 gives 0x01 and select 2 gives 0x04.
        // Any value from 8 up gives 0xA5.
        if (k == device)
            pgmio_svf_put_lsb(arrays.back(), 0, chip_select < 8 ? (1u << chip_select) : 0xA5u, 8);
    }
    sfl_enhanced_load_asc_instruction(2560);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
    for (std::size_t k = 0; k < n; ++k)
        (*m_chain)[k]->set_operation_mask(saved[k]);
}

void PGMIO_SVF::generate_sfl_ncs_for_chain(bool cascades_only, unsigned chip_select)
{
    for (std::size_t k = 0; k < m_chain->size() && !m_failed; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (!element->is_sfl())
            continue;
        std::uint32_t flashes = 0;
        if (element->get_asc_dev_info(flashes) == nullptr)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        // With `cascades_only` set, a loader that has a single flash is passed over.
        if (!cascades_only || flashes > 1)
            generate_sfl_ncs(unsigned(k), chip_select);
    }
}

void PGMIO_SVF::enable_en4b_in_ip(bool enable)
{
    // Switching off first selects every loader, so that each one receives the zero bit whatever
    // the masks were before.
    if (!enable)
        reset_sfl_enhanced_multi_device();
    sfl_enhanced_load_asc_instruction(273);
    std::vector<PGM_BIT_ARRAY> arrays;
    for (const PGM_CHAIN_ELEMENT* element : *m_chain)
        arrays.emplace_back(1, enable && element->get_operation_mask() != 0 ? 1 : 0);
    // The constructor's fill value may set more than the one bit in use, so a nonzero byte is
    // reduced to exactly 1.
    for (PGM_BIT_ARRAY& a : arrays)
        if (a.data()[0] != 0)
            a.data()[0] = 1;
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
    // Replaces code 273, so that a later data scan does not land in the addressing flag.
    sfl_enhanced_load_asc_instruction(4095);
}

void PGMIO_SVF::enhanced_sfl_adjust_dummy_clock(unsigned device, bool four_byte, bool mode7, bool option_a,
                                                unsigned option_b, unsigned dummy)
{
    pgmio_svf_comment(*this, "Adjust Dummy Clock " + std::to_string(device + 1));
    select_only_loader(device, 1);
    write_enable_enhanced();
    std::uint32_t word;
    // The count goes into bits 4 to 7 and only its low four bits are kept. With 4-byte addressing,
    // 10 gives 0xEE0F | 0xA0 = 0xEEAF. A count of 0 means use a default, and the fixed words below
    // have the same layout: 0xEFCF holds 12, 0xEE4F holds 4 and 0xEE8F holds 8.
    if (dummy != 0)
        word = (four_byte ? 0xEE0Fu : 0xEF0Fu) | ((dummy & 0xFu) << 4);
    else if (!option_a && !four_byte)
        word = 0xEFCF;
    else if (!option_a && mode7)
        word = 0xEE4F;
    else if (!option_a)
        word = 0xEEAF;
    else if (option_b != 0 && four_byte)
        word = 0xEE8F;
    else
        word = 0xEF8F;
    std::vector<PGM_BIT_ARRAY> arrays = opcode_registers(*m_chain, 0x8D, 24);
    // The 16-bit word follows the opcode high bit first. Skipped elements have a one-bit register
    // with no room for it.
    for (std::size_t k = 0; k < arrays.size(); ++k)
        if ((*m_chain)[k]->get_operation_mask() != 0)
            pgmio_svf_put_msb(arrays[k], 8, word, 16);
    // The same order as sfl_enhanced_command_pair: the registers are scanned once under code 11
    // and again, unchanged, under code 27.
    sfl_enhanced_load_asc_instruction(11);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
    sfl_enhanced_load_asc_instruction(27);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
    pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
    // One second, given in microseconds.
    create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(1000000), "IDLE", nullptr);
}

void PGMIO_SVF::enhanced_sfl_ip_reset()
{
    // The byte 0xA5 and then 0x00, each scanned under code 1, reset the selected loaders. Code 1
    // is still loaded afterwards, so the page loop loads code 65 again before it shifts.
    for (unsigned value : {0xA5u, 0x00u})
    {
        sfl_enhanced_load_asc_instruction(1);
        const std::vector<PGM_BIT_ARRAY> arrays = opcode_registers(*m_chain, value);
        load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
        pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
    }
}

void PGMIO_SVF::generate_poll_blockprotect_enhanced()
{
    for (std::size_t k = 0; k < m_chain->size() && !m_failed; ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (!element->is_sfl())
            continue;
        std::uint32_t flashes = 0;
        const ZUR_UROICE* flash = element->get_asc_dev_info(flashes);
        if (flash == nullptr)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        // Each flash of a cascade is selected, sent the status command and read before the next
        // one. The order matters, as both scans go to the flash selected at that moment. The last
        // flash stays selected at the end.
        for (std::uint32_t j = 0; j < flashes && !m_failed; ++j)
        {
            pgmio_svf_comment(*this, "Read block protect bits of device " + std::to_string(k) + " @ ncs " +
                                         std::to_string(j));
            generate_sfl_ncs(unsigned(k), j);
            load_enhanced_poll_blockprotect(unsigned(k));
            push_enhanced_poll_blockprotect(unsigned(k), flash);
        }
    }
}

// ---------------------------------------------------------------------------
// Page loops
// ---------------------------------------------------------------------------

// Flash count, pages and bytes per flash of the loader at chain index `k` with `pages` pages;
// false (device refused) when the pages do not divide among its flashes.
bool PGMIO_SVF::sfl_enhanced_geometry(std::size_t k, unsigned pages, unsigned page_bytes, PGMIO_SVF_SFL_GEOMETRY& g)
{
    PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
    std::uint32_t flashes = 0;
    element->get_asc_dev_info(flashes);
    const int p = element->get_position();
    // The pages must divide evenly among the flashes, and determine_sfl_file_version must have
    // given this loader a register size. On refusal `g` is left unchanged.
    if (flashes == 0 || pages % flashes != 0 || p < 0 || std::size_t(p) >= m_chain->size() ||
        m_sfl_reg_size == nullptr || m_sfl_EN4B == nullptr || m_sfl_reg_size[p] == 0)
    {
        fail_device_data(element->get_device()->get_name());
        return false;
    }
    g.flashes = flashes;
    // For example, 8192 pages of 256 bytes on two flashes give 4096 pages and 1048576 bytes per
    // flash.
    g.pages_per_flash = pages / flashes;
    g.bytes_per_flash = std::uint64_t(g.pages_per_flash) * page_bytes;
    g.address_bits = m_sfl_EN4B[p] != 0 ? 32 : 24;
    g.register_bits = m_sfl_reg_size[p];
    return true;
}

void PGMIO_SVF::generate_sfl_enhanced_data()
{
    std::vector<unsigned> counts;
    unsigned page_bits = 0;
    if (!sfl_page_counts(counts, page_bits, true))
        return;
    const unsigned largest = *std::max_element(counts.begin(), counts.end());
    // No loader has pages, so not even a chip select is written.
    if (largest == 0)
        return;
    for (std::size_t k = 0; k < m_chain->size(); ++k)
    {
        PGM_CHAIN_ELEMENT* element = (*m_chain)[k];
        if (!element->is_sfl())
            continue;
        std::uint32_t flashes = 0;
        if (element->get_asc_dev_info(flashes) == nullptr)
        {
            fail_device_data(element->get_device()->get_name());
            return;
        }
        // Both page loops begin with chip select 0 in their own bookkeeping, so every loader has
        // to be on its first flash before they start.
        generate_sfl_ncs(unsigned(k), 0);
    }
    const unsigned n = unsigned(m_chain->size());
    // Programming takes all loaders through the pages together, while the two verify methods take
    // one loader after the other. The ini setting 80 chooses the CRC comparison in place of
    // reading every page back.
    if (m_programming)
        generate_sfl_enhanced_scan_data(largest, counts.data(), page_bits);
    else if (cfg_user_ini_is_on(80, false))
        generate_sfl_enhanced_verify_crc_data(n, counts.data(), page_bits);
    else
        generate_sfl_enhanced_verify_data(n, counts.data(), page_bits);
}

void PGMIO_SVF::generate_sfl_enhanced_scan_data(unsigned long n_pages, const unsigned* counts, unsigned page_size)
{
    if (page_size % 8 != 0)
        PGMIO_INTERNAL_ERROR("(page_size % 8) == 0");
    const std::size_t n = m_chain->size();
    const unsigned page_bytes = page_size / 8;
    std::vector<PGMIO_SVF_SFL_GEOMETRY> geometry(n);
    std::vector<unsigned> chip_select(n, 0);
    // Elements without pages are not checked. Every loader with pages is, before the first
    // statement, so a refused one leaves no half-written page loop.
    for (std::size_t k = 0; k < n; ++k)
        if (counts[k] != 0 && !sfl_enhanced_geometry(k, counts[k], page_bytes, geometry[k]))
            return;
    enhanced_sfl_ip_reset();
    sfl_enhanced_load_asc_instruction(65);
    load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);

    auto page_of = [&](std::size_t k, std::uint64_t offset) {
        return pgmio_svf_loader_page((*m_chain)[k], offset, page_bytes);
    };
    std::vector<PGM_BIT_ARRAY> arrays(n, PGM_BIT_ARRAY(1, 0));
    // `offset` is always p * page_bytes. `pending` says that a page has been shifted but still
    // needs another scan to run, and `repeat` that a selected loader had no page p.
    unsigned long p = 0;
    std::uint64_t offset = 0;
    bool pending = false;
    bool repeat = false;
    while (p < n_pages)
    {
        // A page is skipped only if it is all 0xFF in every loader that has it, since erased flash
        // already holds that value. One loader with data is enough to shift the page to all of
        // them.
        bool data = false;
        for (std::size_t k = 0; k < n && !data; ++k)
            if (p < counts[k])
            {
                const unsigned char* page = page_of(k, offset);
                data = std::any_of(page, page + page_bytes, [](unsigned char b) { return b != 0xFF; });
            }
        if (!data)
        {
            if (repeat)
                repeat = false;
            else
            {
                ++p;
                offset += page_bytes;
            }
            continue;
        }
        pending = true;
        for (std::size_t k = 0; k < n; ++k)
        {
            PGM_BIT_ARRAY& a = arrays[k];
            if ((*m_chain)[k]->get_operation_mask() == 0)
            {
                a.resize(1);
                a.init_array(false);
                continue;
            }
            const PGMIO_SVF_SFL_GEOMETRY& g = geometry[k];
            // A selected loader without page p still gets its full register, filled with zeros.
            // That scan is what makes it run the page it took before.
            a.resize(std::max(1u, g.register_bits));
            a.init_array(false);
            // The address counts from the start of the selected flash: with 0x100000 bytes per
            // flash, offset 0x100100 becomes address 0x100.
            if (p < counts[k])
                make_asc_enhanced_program_instruction(a, g.address_bits, unsigned(offset % g.bytes_per_flash), 0,
                                                      page_bytes, page_of(k, offset));
            else
                repeat = true;
        }
        // The wait and the flag-status read after each scan belong to the page shifted on the scan
        // before, which is the one that has just been run.
        auto program_scan = [&]() {
            pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
            create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse), "IDLE", nullptr);
            read_flag_status();
        };
        program_scan();
        bool changed = false;
        for (std::size_t k = 0; k < n; ++k)
        {
            const PGMIO_SVF_SFL_GEOMETRY& g = geometry[k];
            if ((*m_chain)[k]->get_operation_mask() == 0 || counts[k] <= p || g.flashes <= 1)
                continue;
            // The select changes after page p has been shifted, because that scan still ran the
            // previous page. With 4096 pages per flash, the scan of page 4096 programs page 4095
            // into flash 0; flash 1 is then selected and receives page 4096 on the next scan.
            const unsigned select = unsigned(p / g.pages_per_flash);
            if (select != chip_select[k])
            {
                chip_select[k] = select;
                generate_sfl_ncs(unsigned(k), select);
                changed = true;
            }
        }
        // With 3 and 5 pages, the scan at p = 3 runs page 2 in both loaders. After the reset only
        // the second loader is selected and page 3 is shifted to it again, with p unchanged.
        if (repeat)
        {
            // A loader ran out of pages: the others get page p again after a reset.
            enhanced_sfl_ip_reset();
            // The masks change after the reset, so that the loader that has finished is still part
            // of it. Dropping it here also keeps `repeat` from being set again for the same page.
            for (std::size_t k = 0; k < n; ++k)
                (*m_chain)[k]->set_operation_mask(p < counts[k] ? 1 : 0);
            // The page held by the remaining loaders is shifted again, so no earlier page is
            // waiting to run.
            pending = false;
            sfl_enhanced_load_asc_instruction(65);
            load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
            repeat = false;
            continue;
        }
        if (changed)
        {
            // generate_sfl_ncs left code 2560 loaded, so the programming code has to be put back
            // before the next page.
            sfl_enhanced_load_asc_instruction(65);
            load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
        }
        ++p;
        offset += page_bytes;
    }
    // If every page was blank, nothing was shifted and no closing scan is needed.
    if (pending)
    {
        // The loader runs the page shifted last on this scan.
        pgmio_svf_sfl_sdr(*this, arrays, nullptr, nullptr);
        create_statement(SVF_RUNTEST, "IDLE", compute_n_tcks(m_program_pulse), "IDLE", nullptr);
        read_flag_status();
    }
    enhanced_sfl_ip_reset();
}

// Read verify (`crc` false) or CRC verify of every loader with pages, one after the other.
void PGMIO_SVF::sfl_enhanced_verify_pages(unsigned n_positions, const unsigned* counts, unsigned page_size, bool crc)
{
    if (page_size % 8 != 0)
        PGMIO_INTERNAL_ERROR("(page_size % 8) == 0");
    const unsigned page_bytes = page_size / 8;
    const std::size_t n = m_chain->size();
    for (unsigned d = 0; d < n_positions && d < n && !m_failed; ++d)
    {
        if (counts[d] == 0)
            continue;
        PGMIO_SVF_SFL_GEOMETRY g;
        if (!sfl_enhanced_geometry(d, counts[d], page_bytes, g))
            return;
        unsigned chip_select = 0;
        pgmio_svf_comment(*this, std::string(crc ? "CRC verify on device " : "Standard verify on device ") +
                                     std::to_string(d + 1));
        PGMIO_SVF_SFL_REGS regs(n);
        for (std::size_t k = 0; k < n; ++k)
            (*m_chain)[k]->set_operation_mask(k == d ? 6 : 0);
        // The first read command goes out before the loop, under code 9. Its address bits stay
        // zero, so page 0 is what the first scan of the loop brings back.
        regs.reset(d, g.register_bits);
        pgmio_svf_put_lsb(regs.tdi[d], 0, 0xC0, 8);
        sfl_enhanced_load_asc_instruction(9);
        load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
        pgmio_svf_sfl_sdr(*this, regs.tdi, nullptr, nullptr);
        sfl_enhanced_load_asc_instruction(129);
        load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
        // In SVF a mask stays in force until another one is given, so it is written on the first
        // compare after an instruction load and left out on the pages that follow.
        bool first = true;
        const unsigned char* image = pgmio_svf_loader_page((*m_chain)[d], 0, std::uint64_t(counts[d]) * page_bytes);
        std::uint64_t group_start = 0;
        // The registers keep their layout from page to page: only the command, the address
        // and the expected page change.
        const unsigned at = 8 + g.address_bits + 1;
        regs.reset(d, g.register_bits);
        if (!crc)
            pgmio_svf_set_ones(regs.mask[d], at, page_size);
        for (unsigned p = 0; p < counts[d]; ++p)
        {
            const std::uint64_t offset = std::uint64_t(p) * page_bytes;
            // Each scan returns page p while it sends the address of page p + 1. With 256-byte
            // pages, the scan for page 0 carries address 256. The address wraps to 0 at the end of
            // a flash, where the next one begins.
            const unsigned next = unsigned((offset + page_bytes) % g.bytes_per_flash);
            // In CRC mode the last page sends zeros in place of a read command, so no further page
            // is requested.
            const bool command = !crc || p + 1 < counts[d];
            pgmio_svf_put_lsb(regs.tdi[d], 0, command ? 0xC0 : 0, 8);
            pgmio_svf_put_msb(regs.tdi[d], 8, command ? next : 0, g.address_bits);
            if (crc)
            {
                pgmio_svf_sfl_sdr(*this, regs.tdi, nullptr, nullptr);
                // The page scans of CRC mode compare nothing themselves; the checksums are
                // compared after every 512th page.
                if ((p + 1) % 512 != 0)
                    continue;
                sfl_enhanced_verify_crc(unsigned(group_start), page_bytes);
                group_start = offset + page_bytes;
                if (p + 2 >= counts[d])
                    continue;
            }
            else
            {
                pgmio_svf_copy_bits(regs.tdo[d].data(), at, image + offset, page_size);
                // For a blank check the compare mask also serves as the expected value: it has
                // ones at exactly the data bits, which is what erased flash returns.
                pgmio_svf_sfl_sdr(*this, regs.tdi, m_blank_checking ? &regs.mask : &regs.tdo,
                                  first ? &regs.mask : nullptr);
                first = false;
            }
            bool reload = crc;
            if (g.flashes > 1 && (p + 1) / g.pages_per_flash != chip_select)
            {
                ++chip_select;
                generate_sfl_ncs(d, chip_select);
                reload = true;
            }
            // Both the checksum read and the chip select load other codes, so the read code 129 is
            // loaded again, and the compare mask is written anew with the next page.
            if (reload)
            {
                sfl_enhanced_load_asc_instruction(129);
                load_ir(12, 1, nullptr, SVF_SFL_ENHANCED_ALL_DEVICES, true);
                first = true;
            }
        }
    }
}

void PGMIO_SVF::generate_sfl_enhanced_verify_data(unsigned n_positions, const unsigned* counts, unsigned page_size)
{
    sfl_enhanced_verify_pages(n_positions, counts, page_size, false);
}

void PGMIO_SVF::generate_sfl_enhanced_verify_crc_data(unsigned n_positions, const unsigned* counts,
                                                      unsigned page_size)
{
    sfl_enhanced_verify_pages(n_positions, counts, page_size, true);
}
