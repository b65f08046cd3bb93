// The family data generators of the JAM 2.0 composition, the clamp vector, the stripe
// placeholders and the key and fuse arrays.
#include "pgmio_jam.h"

#include "cfg.h"
#include "pgmio_bitfield.h"
#include "pgmio_debug_print.h"
#include "pgmio_jam_chain_view.h"
#include "pgmio_jam_family.h"
#include "pgmio_jtag_info.h"
#include "vessick_internal_error.h"

#include <algorithm>
#include <cstring>
#include <ostream>

namespace {

// The largest column count over the devices that take part.
std::uint32_t column_count(PGMIO_JAM& jam)
{
    // Stays 0 when no device takes part or none has a mapped-data entry.
    std::uint32_t n = 0;
    for (std::uint32_t j = 0; j < jam.m_n_devices; ++j)
    {
        // A register length of 0 or 1 means the device has no column data in this pass. The length
        // is looked up with the current m_algorithm in mind, with 8 as last argument in mode 4 and
        // 0 otherwise.
        if (jam.get_register_length(j, -1, jam.m_algorithm == 4 ? 8 : 0) <= 1)
            continue;
        const PGMIO_PCF_MAPPED_DATA* entry = pgmio_jam_mapped_entry(jam.m_pcf_info[j]);
        if (entry != nullptr)
            n = std::max(n, entry->m_n_columns);
    }
    return n;
}

bool column_family(PGMIO_JAM& jam, std::ostream& out, std::uint32_t mode, std::uint32_t column)
{
    // The mode has to be stored before column_count runs, because that function reads m_algorithm.
    jam.m_algorithm = mode;
    // The member keeps the address of the caller's stream and nothing here resets it, so the
    // stream must outlive any later writing through m_data_out.
    jam.m_data_out = &out;
    jam.m_column = column;
    jam.m_n_columns = column_count(jam);
    return jam.create_vectors();
}

// Whether chain element k is clamped: its user family is in `families` (or, for quillstoke,
// it is a loaded quillstoke element) and its boundary-scan register asks for the clamp.
bool clamped(PGMIO_JAM_CHAIN_VIEW& chain, std::uint32_t k, bool quillstoke, const std::vector<int>& families,
             PGM_JTAG_BSR** bsr_out)
{
    PGM_CHAIN_ELEMENT* element = chain.element(k);
    PGM_JTAG_BSR* bsr = element->get_jtag_bsr();
    *bsr_out = bsr;
    // The register is handed back even when the answer is false, so callers may rely on it being
    // non-null only after a true result.
    if (bsr == nullptr)
        return false;
    const int family = static_cast<int>(chain.device(k)->get_user_family_type());
    // In the quillstoke case the family list is ignored, which is why those callers pass an empty
    // one. use_isp_clamp is asked only of elements that pass this test.
    const bool listed = quillstoke ? (element->is_quillstoke(false) && chain.loaded(k))
                                   : std::find(families.begin(), families.end(), family) != families.end();
    return listed && bsr->use_isp_clamp();
}

// The clamp array: 2 bits per pin of each clamped device, 1 bit for every other one.
bool clamp_array(PGMIO_JAM& jam, bool quillstoke, const std::vector<int>& families, std::uint64_t* cells)
{
    PGMIO_JAM_CHAIN_VIEW chain{jam};
    // Sizes the array before anything is written. For example, three devices of which one is
    // clamped with 100 cells give 200 + 1 + 1 = 202 bits, and cells becomes 100.
    std::uint64_t count = 0;
    *cells = 0;
    for (std::uint32_t k = 0; k < chain.size(); ++k)
    {
        PGM_JTAG_BSR* bsr = nullptr;
        if (clamped(chain, k, quillstoke, families, &bsr))
        {
            count += 2ull * bsr->n_bsr_cells();
            *cells += bsr->n_bsr_cells();
        }
        else
            count += 1;
    }
    if (count == 0 || count > 0x7FFFFFFFu)
        PGMIO_INTERNAL_ERROR("n_total_clamp_bits > 0");
    if (!pgmio_jam_new_apl(jam, count))
        return false;
    // create_clamp_vector writes straight into the buffer and does not move the index, so the fill
    // level is set by hand to the full size.
    jam.svf_apl_buffer_index = static_cast<std::uint32_t>(count);
    jam.operation = 8;
    jam.create_clamp_vector(reinterpret_cast<char*>(jam.svf_apl_buffer));
    // create_clamp_vector returns nothing, so its failure shows only through has_failed. The write
    // must come before the buffer is freed, and the buffer is freed on failure too.
    const bool ok = !jam.has_failed() && jam.apl_write_buffer();
    pgmio_jam_free_apl(jam);
    return ok;
}

}  // namespace

// Fills the vector from the last chain element to the first, least significant bit of each byte
// first. The caller must pass zeroed memory, since bits are only ever set and a skipped bit counts
// as 0.
void PGMIO_JAM::create_clamp_vector(char* clamp_vector)
{
    if (clamp_vector == nullptr)
        PGMIO_INTERNAL_ERROR("clamp_vector != NULL");
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    const bool quillstoke = m_algorithm == 1024;
    const std::vector<int> families{38, 41, 57};
    std::uint64_t p = 0;
    // Bit 10, for example, lands in byte 1 under mask 4.
    auto set = [&](std::uint64_t bit) { clamp_vector[bit / 8] = static_cast<char>(clamp_vector[bit / 8] | (1 << (bit % 8))); };
    for (std::uint32_t i = chain.size(); i-- > 0;)
    {
        PGM_JTAG_BSR* bsr = nullptr;
        if (!clamped(chain, i, quillstoke, families, &bsr))
        {
            // An unclamped device keeps its single bit at 0.
            p += 1;
            continue;
        }
        const int family = static_cast<int>(chain.device(i)->get_user_family_type());
        const unsigned cells = bsr->n_bsr_cells();
        // Three bits per cell: input, output enable and output. The offsets of cell 0 plus 3 * j
        // address the same bits of cell j.
        PGM_BIT_ARRAY vector(3 * cells, 0);
        bsr->make_bsr_vector(vector, true);
        const unsigned in = bsr->get_input_offset(0), oe = bsr->get_oe_offset(0), o = bsr->get_output_offset(0);
        for (unsigned j = 0; j < cells; ++j, p += 2)
        {
            const bool oe_bit = vector.get_data_in_dword(oe + 3 * j, 1) != 0;
            // For families 57, 41 and 61 the enable bit counts as active when it is 0, for others
            // when it is 1. Family 61 is not in the list above, so it gets here only in quillstoke
            // mode.
            const bool active = (family == 57 || family == 41 || family == 61) ? !oe_bit : oe_bit;
            // Packs input as 1, active enable as 2 and output as 4. A family 41 cell with input 0,
            // enable bit 0 and output 1 gives 0 + 2 + 4 = 6, which sets only the second bit of its
            // pair.
            const unsigned state = (vector.get_data_in_dword(in + 3 * j, 1) ? 1u : 0u) + (active ? 2u : 0u) +
                                   (vector.get_data_in_dword(o + 3 * j, 1) ? 4u : 0u);
            switch (state)
            {
            case 0:
                set(p);
                break;
            case 1:
                set(p);
                set(p + 1);
                break;
            // Both bits of the pair stay 0.
            case 2:
                break;
            case 6:
                set(p + 1);
                break;
            // States 3, 4, 5 and 7 have no two-bit code. The device is reported and filling stops,
            // leaving the remaining bits as they were.
            default:
                fail_device_data(chain.name(i));
                return;
            }
        }
    }
}

bool PGMIO_JAM::apl_create_stripe_bitstream()
{
    operation = 5;
    pgmio_jam_free_apl(*this);
    std::ostream& out = *m_data_out;
    // One zero per device; three devices give "INTEGER A92[3] = 0, 0, 0;".
    for (const char* name : {"A92", "A94"})
    {
        out << "INTEGER " << name << "[" << m_n_devices << "] =";
        for (std::uint32_t i = 0; i < m_n_devices; ++i)
            out << (i == 0 ? " 0" : ", 0");
        out << ";\n";
    }
    out << "BOOLEAN A95[" << 1 << "] = $0;\n";
    // A93 gets its one-bit placeholder only when the buffer is not being kept.
    if (!m_keep_apl_buffer)
    {
        out << "BOOLEAN A93[" << 1 << "] = $0;\n";
        pgmio_jam_free_apl(*this);
    }
    return true;
}

bool PGMIO_JAM::generate_ekp_data()
{
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    // Totals are 64 bits wide so that the sum over a long chain can be checked against the 31-bit
    // limit below before a buffer is requested.
    std::uint64_t key_bits = 0, fuse_bits = 0;
    for (std::uint32_t k = 0; k < chain.size(); ++k)
    {
        const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
        if (image != nullptr && chain.element(k)->is_ekp(false))
        {
            key_bits += image->get_n_key_bits();
            fuse_bits += image->get_n_fuse_bits();
        }
    }
    // One output pass: its operation code, its size in bits, and whether it reads the fuse or the
    // key array.
    struct PART
    {
        int operation;
        std::uint64_t total;
        bool fuse;
    };
    // Keys are handled before fuses, each in a new buffer. A kind with no bits in the whole chain
    // produces no output.
    for (const PART& part : {PART{SVF_PROGRAM_KEY, key_bits, false}, PART{1, fuse_bits, true}})
    {
        if (part.total == 0)
            continue;
        if (part.total > 0x7FFFFFFFu || !pgmio_jam_new_apl(*this, part.total))
            return false;
        operation = part.operation;
        // Devices are appended last to first, the same order as in the clamp vector.
        for (std::uint32_t k = chain.size(); k-- > 0;)
        {
            const PGMIO_BITFIELD* image = chain.element(k)->get_bitfield();
            if (image == nullptr || !chain.element(k)->is_ekp(false))
                continue;
            const std::uint32_t n = part.fuse ? image->get_n_fuse_bits() : image->get_n_key_bits();
            const unsigned char* source = part.fuse ? image->get_fuse_data_base_address() : image->get_key_data_base_address();
            // A key of 0 or 1 bits is passed over, while a fuse array is passed over only at 0
            // bits.
            if (n <= 1 && !part.fuse)
                continue;
            if (n == 0)
                continue;
            // A device that reports bits but has no data behind them ends the whole generation
            // with an error naming it.
            if (source == nullptr)
            {
                fail_device_data(chain.name(k));
                return false;
            }
            pgmio_jam_append_bits(*this, source, 0, n);
        }
        // With m_keep_apl_buffer set, nothing is written or freed here and the bits stay in the
        // buffer.
        if (!m_keep_apl_buffer && !apl_write_buffer())
            return false;
        if (!m_keep_apl_buffer)
            pgmio_jam_free_apl(*this);
    }
    return true;
}

// ---- Family data of the composition.

bool PGMIO_JAM::jam2_generate_7k_data(std::ostream& out)
{
    return column_family(*this, out, 1, 0xFFFFFFFFu);
}

// Sets m_column to 0, where the other column families set 0xFFFFFFFF.
bool PGMIO_JAM::jam2_generate_9k_data(std::ostream& out)
{
    return column_family(*this, out, 2, 0);
}

bool PGMIO_JAM::jam2_generate_zpd_data(std::ostream& out)
{
    return column_family(*this, out, 16, 0xFFFFFFFFu);
}

bool PGMIO_JAM::jam2_generate_brannow_data(std::ostream& out)
{
    return column_family(*this, out, 32, 0xFFFFFFFFu);
}

bool PGMIO_JAM::jam2_generate_7kae_data(std::ostream& out)
{
    // Mode and stream are needed before column_family sets them again, because the clamp array is
    // written first and create_clamp_vector picks its device test by mode.
    m_algorithm = 8;
    m_data_out = &out;
    std::uint64_t cells = 0;
    if (!clamp_array(*this, false, {38, 41, 57}, &cells))
        return false;
    return column_family(*this, out, 8, 0xFFFFFFFFu);
}

bool PGMIO_JAM::jam2_generate_qevii_data(std::ostream& out)
{
    m_algorithm = 64;
    m_data_out = &out;
    std::uint64_t cells = 0;
    if (!clamp_array(*this, false, {41, 57}, &cells))
        return false;
    // Calls create_vectors directly, so m_column and m_n_columns keep whatever they held before.
    return create_vectors();
}

bool PGMIO_JAM::jam2_generate_quillstoke_data(std::ostream& out)
{
    m_algorithm = 1024;
    m_data_out = &out;
    std::uint64_t cells = 0;
    if (!clamp_array(*this, true, {}, &cells))
        return false;
    PGMIO_JAM_CHAIN_VIEW chain{*this};
    // Repeats the count of clamp_array, which hands back only the cell total.
    std::uint64_t count = 0;
    for (std::uint32_t k = 0; k < chain.size(); ++k)
    {
        PGM_JTAG_BSR* bsr = nullptr;
        count += clamped(chain, k, true, {}, &bsr) ? 2ull * bsr->n_bsr_cells() : 1;
    }
    // The delay is 20000 microseconds unless setting 85 is on, in which case setting 86 supplies
    // it.
    const int delay = cfg_user_ini_is_on(85, false) ? cfg_get_user_ini_int_value(86, 0) : 20000;
    // Adding the cells once more gives three bits per clamped cell, against two in the clamp
    // array. With 100 clamped cells and two other devices, 202 + 100 makes V420[302].
    out << "BOOLEAN V420[" << count + cells << "];" << "\n";
    out << "INTEGER V434 = " << count + cells << ";\n";
    out << "INTEGER V433 = " << delay << ";\n";
    pgmio_debug_print("QX ISP Clamp enter user mode delay %d us in JAM", delay);
    return create_vectors();
}

// Only declares the arrays, one entry per device and without initial values; no vectors are
// created.
bool PGMIO_JAM::jam2_generate_qx_speed_mode_data(std::ostream& out)
{
    m_algorithm = 1024;
    m_data_out = &out;
    for (const char* name : {"A197", "A198", "A193", "A199", "A200", "A201", "A202", "A203", "A204", "A205"})
        out << "INTEGER " << name << "[" << m_n_devices << "];\n";
    out << "BOOLEAN A215[" << m_n_devices << "];\n";
    return true;
}

bool PGMIO_JAM::jam2_generate_sfl_data(std::ostream& out)
{
    m_algorithm = 128;
    m_data_out = &out;
    return create_vectors();
}

bool PGMIO_JAM::jam2_generate_ekp_data(std::ostream& out)
{
    m_algorithm = 256;
    m_data_out = &out;
    return create_vectors();
}

bool PGMIO_JAM::jam2_generate_pfl_data(std::ostream& out)
{
    m_algorithm = 512;
    m_data_out = &out;
    return create_vectors();
}
