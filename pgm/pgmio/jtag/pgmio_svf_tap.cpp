// The SVF writer's TAP primitives: chain-wide instruction loads, data scans, waits, the stream
// builders of per-device registers and the configuration DMA command.
#include "pgmio_svf.h"
#include "pgmio_svf_internal.h"

#include "pgm_chain_element.h"
#include "pgmio_jtag_info.h"
#include "pgmio_pcf_info_export.h"
#include "pgmio_pcf_tree.h"
#include "vessick_internal_error.h"
#include "zur_uroice.h"

#include <algorithm>
#include <cstring>
#include <memory>

// Builds chain-wide instruction and data scans from per-device values and writes them through
// create_statement. load_ir composes the instruction register of the whole chain and adds its
// wait; load_dr, read_dr and swap_dr lay the devices' registers end to end, in index order, in
// shared chain buffers, while the stream builders allocate arrays that the caller owns. read_dr
// shifts m_chain_tdi as all-ones filler, so whoever writes into that buffer must restore the ones.
// load_ir also depends on the previous instruction, the current column and the erase flag, which
// must be right before the call.
void PGMIO_SVF::load_ir(unsigned instruction, unsigned wait_us, char* comment, unsigned target, bool bypass_85)
{
    PGMIO_ASSERT(m_ir_buffer != nullptr && m_chain != nullptr);
    const std::uint64_t wait_cycles = compute_n_tcks(wait_us);
    // An m_ir_wait of -1 means that no minimum applies; otherwise the longer of the two waits is
    // used below.
    const std::uint64_t min_cycles = m_ir_wait == -1 ? 0 : compute_n_tcks(unsigned(m_ir_wait));
    std::uint32_t surplus = 0;
    bool irpause_wait = false;
    if ((m_algorithm == SVF_QEV7K_MODE && m_last_ir == 10 && instruction == 18) ||
        (m_algorithm == SVF_QEV9K_MODE && m_last_ir == 10 && instruction == 914))
    {
        // Instruction 10 followed by 18 or 914 gets an extra data scan when the IR buffer and the
        // chain's IR length differ. The IRPAUSE wait applies during bulk_erase, which sets
        // m_erase_op.
        surplus = m_ir_buffer_bits - m_total_ir_length;
        irpause_wait = m_erase_op;
    }

    std::memset(m_ir_buffer, 0xFF, (m_ir_buffer_bits + 7) / 8);
    std::uint64_t position = 0;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        PGM_CHAIN_ELEMENT* element = element_of(d);
        const ZUR_UROICE* device = element->get_device();
        bool takes_part;
        // 0xFFFFFFFF means that there is no single target, and the algorithm decides for each
        // device.
        if (target != 0xFFFFFFFFu)
            takes_part = d == target;
        else
        {
            switch (m_algorithm)
            {
            case SVF_NO_MODE:
                takes_part = false;
                break;
            case SVF_PLOV_MODE:
                takes_part = element->get_bitstream_size(true) != 0;
                break;
            case SVF_HOLLERD_MODE:
            case SVF_SFL_MODE:
            case SVF_QUILLSTOKE_MODE:
            case SVF_QUILLSTOKE_EKP_MODE:
                takes_part = element->get_operation_mask() != 0;
                break;
            default:
                // A register of one bit marks a device that is bypassed for this column, so
                // m_column must be set before the load.
                takes_part = get_register_length(d, int(m_column), 0) > 1;
                break;
            }
        }
        // m_hollerd_brannow_positions is indexed from the other end of the chain: with 3 devices,
        // d = 0 is position 2. A hit overrides even an explicit target.
        const std::uint32_t chain_position = m_n_devices - 1 - d;
        if (m_algorithm == SVF_BRANNOW_MODE && chain_position < m_hollerd_brannow_positions.size() &&
            m_hollerd_brannow_positions[chain_position])
            takes_part = false;

        std::uint64_t value;
        if (takes_part)
        {
            value = instruction;
            if ((m_algorithm == SVF_QEV7KAE_MODE && instruction == 818) ||
                ((m_algorithm == SVF_HOLLERD_MODE || m_algorithm == SVF_QUILLSTOKE_MODE) && instruction == 716))
            {
                const PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
                // A device that uses the ISP clamp gets another instruction in place of the
                // requested one: 206 for 818, 563 for 716.
                if (bsr != nullptr && bsr->use_isp_clamp())
                    value = m_algorithm == SVF_QEV7KAE_MODE ? 206 : 563;
            }
            // With bypass_85 set, a device keeps instruction 85 only if its family type is 38; the
            // others get all ones, the JTAG BYPASS instruction.
            if (instruction == 85 && bypass_85 && static_cast<int>(device->get_user_family_type()) != 38)
                value = ~std::uint64_t(0);
        }
        else
        {
            value = ~std::uint64_t(0);
            const PGMIO_PCF_INFO* info = m_pcf_info ? m_pcf_info[d] : nullptr;
            // A device left out normally gets BYPASS, but one whose first constant set has m_mode
            // 1 gets 62. The earlier tests guard each pointer on the way to that field.
            if (device->is_dovrel_provided() && info != nullptr && info->get_tree() != nullptr &&
                !info->get_tree()->empty() && (*info->get_tree())[0] != nullptr &&
                (*info->get_tree())[0]->get_device_constants() != nullptr &&
                (*info->get_tree())[0]->get_device_constants()->m_mode == 1)
                value = 62;
        }
        const unsigned length = device->ir_length();
        // Low bit first. Shifting a 64-bit value by 64 or more is undefined, so bits from 64 up
        // are written as 0.
        for (unsigned b = 0; b < length && position < m_ir_buffer_bits; ++b, ++position)
            pgmio_svf_set_bit(m_ir_buffer, position, b < 64 && ((value >> b) & 1u));
    }

    if (surplus != 0)
    {
        // One bit per device is shifted with DRPAUSE as the end state, and the second ENDDR puts
        // IDLE back for later scans. The 50 is a TCK count, not microseconds.
        create_statement(SVF_ENDDR, "DRPAUSE", nullptr);
        create_statement(SVF_SDR, m_n_devices, reinterpret_cast<const char*>(m_chain_tdi), nullptr, nullptr, nullptr,
                         nullptr);
        create_statement(SVF_WAIT, "DRPAUSE", 50, "DRPAUSE", nullptr);
        create_statement(SVF_ENDDR, "IDLE", nullptr);
    }
    create_statement(SVF_SIR, m_total_ir_length, reinterpret_cast<const char*>(m_ir_buffer), nullptr, nullptr,
                     nullptr, comment);
    if (irpause_wait)
        create_statement(SVF_WAIT, "IRPAUSE", 50, "IDLE", nullptr);
    if (!m_skip_ir_wait)
    {
        // Three more cycles go to modes whose value is not 0 and has none of the bits 4, 8, 16, 32
        // and 256.
        const bool extra = m_algorithm != 0 && (m_algorithm & (4u | 8u | 16u | 32u | 256u)) == 0;
        create_statement(SVF_RUNTEST, "IDLE", std::max(wait_cycles, min_cycles) + (extra ? 3 : 0), "IDLE", comment);
    }
    // The instruction-pair test at the top of the next call reads this.
    m_last_ir = instruction;
}

void PGMIO_SVF::load_dr(const unsigned* lengths, unsigned char** tdi, char* comment)
{
    PGMIO_ASSERT(lengths != nullptr && tdi != nullptr && m_chain_data != nullptr);
    std::uint64_t position = 0;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        // Checked before the copy, so that no device's bits run past the chain's total length.
        // Lengths 1, 8 and 1 start at bits 0, 1 and 9 of a 10-bit scan.
        PGMIO_ASSERT(position + lengths[d] <= m_total_dr_length);
        pgmio_svf_copy_bits(m_chain_data, position, tdi[d], lengths[d]);
        position += lengths[d];
    }
    create_statement(SVF_SDR, unsigned(position), reinterpret_cast<const char*>(m_chain_data), nullptr, nullptr,
                     nullptr, comment);
}

void PGMIO_SVF::read_dr(std::uint32_t* lengths, unsigned char** expected, unsigned char** masks, const char* comment)
{
    PGMIO_ASSERT(lengths != nullptr && expected != nullptr && m_chain_data != nullptr && m_chain_mask != nullptr);
    std::uint64_t position = 0;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        PGMIO_ASSERT(position + lengths[d] <= m_total_dr_length);
        pgmio_svf_copy_bits(m_chain_data, position, expected[d], lengths[d]);
        // A device without a mask has its bits cleared one by one, because m_chain_mask still
        // holds the mask of an earlier scan.
        if (masks != nullptr && masks[d] != nullptr)
            pgmio_svf_copy_bits(m_chain_mask, position, masks[d], lengths[d]);
        else
            for (std::uint32_t i = 0; i < lengths[d]; ++i)
                pgmio_svf_set_bit(m_chain_mask, position + i, false);
        position += lengths[d];
    }
    // create_statement empties the comment it is given, so the const text is copied first.
    std::string text = comment != nullptr ? comment : "";
    create_statement(SVF_SDR, unsigned(position), reinterpret_cast<const char*>(m_chain_tdi),
                     reinterpret_cast<const char*>(m_chain_data), reinterpret_cast<const char*>(m_chain_mask), nullptr,
                     text.empty() ? nullptr : text.data());
}

void PGMIO_SVF::swap_dr(const unsigned* lengths, unsigned char** tdi, unsigned char** expected, unsigned char** masks,
                        char* comment)
{
    PGMIO_ASSERT(lengths != nullptr && tdi != nullptr && expected != nullptr && m_chain_tdi != nullptr);
    std::uint64_t position = 0;
    std::uint64_t mask_position = 0;
    for (std::uint32_t d = 0; d < m_n_devices; ++d)
    {
        PGMIO_ASSERT(position + lengths[d] <= m_total_dr_length);
        pgmio_svf_copy_bits(m_chain_tdi, position, tdi[d], lengths[d]);
        pgmio_svf_copy_bits(m_chain_data, position, expected[d], lengths[d]);
        if (masks != nullptr && masks[d] != nullptr)
        {
            pgmio_svf_copy_bits(m_chain_mask, mask_position, masks[d], lengths[d]);
            mask_position += lengths[d];
        }
        position += lengths[d];
    }
    create_statement(SVF_SDR, unsigned(position), reinterpret_cast<const char*>(m_chain_tdi),
                     reinterpret_cast<const char*>(m_chain_data), reinterpret_cast<const char*>(m_chain_mask), nullptr,
                     comment);
    // The ones are put back because read_dr and advance_dr shift this buffer as filler.
    for (std::uint64_t i = 0; i < position; ++i)
        pgmio_svf_set_bit(m_chain_tdi, i, true);
}

void PGMIO_SVF::runtest(const char* run_state, unsigned wait_us, const char* end_state, char* comment)
{
    create_statement(SVF_RUNTEST, run_state, compute_n_tcks(wait_us), end_state, comment);
}

// Packs the arrays from the first on, followed by one zero bit per chain device, and returns the
// bit count. Arrays under 2 bits are left out: a chain of 3 with arrays of 1, 8 and 1 bits gives
// 11 bits, with data in bits 0 to 7. The old *stream is deleted, so it must be null or come from
// new[].
unsigned PGMIO_SVF::make_first_to_last_shift_stream(const std::vector<const PGM_BIT_ARRAY*>& arrays,
                                                    unsigned char** stream)
{
    PGMIO_ASSERT(stream != nullptr && m_chain != nullptr);
    std::uint64_t n_tdi_bits = m_chain->size();
    for (const PGM_BIT_ARRAY* a : arrays)
        if (a->n_bits() >= 2)
            n_tdi_bits += a->n_bits();
    delete[] *stream;
    *stream = new unsigned char[(n_tdi_bits + 7) / 8 + 1]();
    std::uint64_t dst_index = 0;
    for (const PGM_BIT_ARRAY* a : arrays)
        if (a->n_bits() >= 2)
        {
            pgmio_svf_copy_bits(*stream, dst_index, a->data(), a->n_bits());
            dst_index += a->n_bits();
        }
    if (!(dst_index <= n_tdi_bits))
        PGMIO_INTERNAL_ERROR("dst_index <= n_tdi_bits");
    return unsigned(n_tdi_bits);
}

unsigned PGMIO_SVF::make_first_to_last_shift_stream(const std::vector<const PGM_BIT_ARRAY*>& tdi_arrays,
                                                    unsigned char** tdi_stream,
                                                    const std::vector<const PGM_BIT_ARRAY*>& tdo_arrays,
                                                    unsigned char** tdo_stream)
{
    if (tdi_arrays.size() != tdo_arrays.size())
        PGMIO_INTERNAL_ERROR("tdi_bav.size() == tdo_bav.size()");
    std::uint64_t n_tdo_bits = m_chain->size();
    // The TDI width decides which pairs count, but the TDO width is added, so the check below
    // catches widths that differ in total.
    for (std::size_t i = 0; i < tdi_arrays.size(); ++i)
        if (tdi_arrays[i]->n_bits() >= 2)
            n_tdo_bits += tdo_arrays[i]->n_bits();
    const unsigned n_tdi_bits = make_first_to_last_shift_stream(tdi_arrays, tdi_stream);
    if (n_tdi_bits != n_tdo_bits)
        PGMIO_INTERNAL_ERROR("n_tdi_bits == n_tdo_bits");
    delete[] *tdo_stream;
    *tdo_stream = new unsigned char[(n_tdo_bits + 7) / 8 + 1]();
    return n_tdi_bits;
}

// Packs the arrays from the last to the first, with no minimum width and no extra chain bits: an
// 8-bit array followed by a 1-bit one puts the single bit at 0 and the other eight at 1 to 8.
unsigned PGMIO_SVF::make_last_to_first_shift_stream(const std::vector<const PGM_BIT_ARRAY*>& arrays,
                                                    unsigned char** stream)
{
    PGMIO_ASSERT(stream != nullptr);
    std::uint64_t n_tdi_bits = 0;
    for (const PGM_BIT_ARRAY* a : arrays)
        n_tdi_bits += a->n_bits();
    delete[] *stream;
    *stream = new unsigned char[(n_tdi_bits + 7) / 8 + 1]();
    std::uint64_t dst_index = 0;
    for (auto it = arrays.rbegin(); it != arrays.rend(); ++it)
    {
        pgmio_svf_copy_bits(*stream, dst_index, (*it)->data(), (*it)->n_bits());
        dst_index += (*it)->n_bits();
    }
    if (dst_index != n_tdi_bits)
        PGMIO_INTERNAL_ERROR("dst_index == n_tdi_bits");
    return unsigned(n_tdi_bits);
}

void PGMIO_SVF::make_tdo_stream(const std::vector<const PGM_BIT_ARRAY*>& arrays, unsigned char** stream)
{
    PGMIO_ASSERT(stream != nullptr && m_chain != nullptr && !m_chain->empty());
    std::uint64_t n_tdi_bits = m_chain->size();
    for (const PGM_BIT_ARRAY* a : arrays)
        if (a->n_bits() >= 2)
            n_tdi_bits += a->n_bits();
    delete[] *stream;
    *stream = new unsigned char[(n_tdi_bits + 7) / 8 + 1]();
    // Data starts chain size - 1 bits in, which would wrap for an empty chain. With 3 devices and
    // one 8-bit array it lies in bits 2 to 9 of 11, and the check at the end confirms that exactly
    // one bit is left.
    std::uint64_t dst_index = m_chain->size() - 1;
    for (const PGM_BIT_ARRAY* a : arrays)
        if (a->n_bits() >= 2)
        {
            for (unsigned i = 0; i < a->n_bits(); ++i)
                if (pgmio_svf_get_bit(a->data(), i))
                    pgmio_svf_set_bit(*stream, dst_index + i, true);
            dst_index += a->n_bits();
        }
    if (n_tdi_bits - dst_index != 1)
        PGMIO_INTERNAL_ERROR("n_tdi_bits - dst_index == 1");
}

// Sends an 80-bit command, waits, then scans again and compares one bit of the response. The
// second word fills bytes 0 to 3 and the first word bytes 4 to 7, both low byte first; byte 8 is
// the instruction, and byte 9 sets bit 79 unless the command carries no instruction.
void PGMIO_SVF::make_command(PGMIO_CONF_DMA_INSTRUCTION instruction, std::uint32_t first_word,
                             std::uint32_t second_word, unsigned bit_offset)
{
    unsigned char command[10];
    for (int i = 0; i < 4; ++i)
    {
        command[i] = static_cast<unsigned char>(second_word >> (8 * i));
        command[4 + i] = static_cast<unsigned char>(first_word >> (8 * i));
    }
    command[8] = static_cast<unsigned char>(instruction);
    command[9] = instruction == PGMIO_CONF_DMA_NO_INSTRUCTION ? 0 : 0x80;
    // The 80 command bits and one for each other device: 82 for a chain of 3.
    const std::uint64_t n_bits = std::uint64_t(m_n_devices) + 79;
    // Large enough both for the whole scan and for a command that starts at bit_offset, so the
    // copies stay inside.
    const std::size_t n_bytes = (m_n_devices + 86) / 8 + (bit_offset + 80) / 8 + 1;
    std::unique_ptr<unsigned char[]> tdi(new unsigned char[n_bytes]());
    std::unique_ptr<unsigned char[]> tdo(new unsigned char[n_bytes]());
    std::unique_ptr<unsigned char[]> mask(new unsigned char[n_bytes]());
    pgmio_svf_copy_bits(tdi.get(), bit_offset, command, 80);
    create_statement(SVF_SDR, unsigned(n_bits), reinterpret_cast<const char*>(tdi.get()), nullptr, nullptr, nullptr,
                     nullptr);
    if (instruction == 0)
    {
        command[8] = command[9] = 0;
        pgmio_svf_copy_bits(tdi.get(), bit_offset, command, 80);
    }
    // A wait that carries no ENDSTATE.
    std::string line = "RUNTEST";
    // This text does not go through create_statement, so the remembered run state is compared and
    // updated by hand; otherwise the next RUNTEST could omit a state it needs.
    if (std::strcmp(m_run_state, "IDLE") != 0)
        line += " IDLE";
    line += " 1000 TCK;\n";
    std::strcpy(m_run_state, "IDLE");
    m_svf_file << line;
    // The expected bits stay zero, so this single mask bit makes the second scan demand a 0 at
    // command bit 79.
    if (bit_offset + 79 < n_bits)
        pgmio_svf_set_bit(mask.get(), bit_offset + 79, true);
    create_statement(SVF_SDR, unsigned(n_bits), reinterpret_cast<const char*>(tdi.get()),
                     reinterpret_cast<const char*>(tdo.get()), reinterpret_cast<const char*>(mask.get()), nullptr,
                     nullptr);
}
