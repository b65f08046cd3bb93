// Output-buffer values copied from the atom's configuration: the differential output voltage
// (with a medium VOD forced on differential pads that no atom set), the pre-emphasis of true
// differential outputs, and the slew rate.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "cfg.h"
#include "dev_die_info.h"
#include "quessa_internal_error.h"

using namespace asmio_buf;

namespace
{

// The standard of the I/O's pad and whether a true differential output may carry it; false,
// after a report, when the standard needs one and the pad has none.
bool true_differential_allowed(const CDB_ATOM_NODE* pad_atom)
{
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(pad_atom);
    const DEV_PAD* dev_pad = pad_of(pad_atom);
    if (!standard_flag(dev_pad, io_standard, STD_48))
        return true;
    const bool is_differential = standard_flag(dev_pad, io_standard, STD_DIFFERENTIAL);
    ASMIO_ASSERT(is_differential);
    return ASMIO_CHECK(dev_pad->is_valid_bool_enum(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER) &&
                       dev_pad->get_bool_data(DEV_PAD_BOOL_HAS_TRUE_DIFFERENTIAL_OUT_BUFFER));
}

// The I/O index of the partner of a pad; -1 when the pad names none or the model lacks it.
long partner_index(const DEV_PAD* pad)
{
    const std::uint32_t location = partner_location(pad);
    if (location == static_cast<std::uint32_t>(-1))
        return -1;
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    return static_cast<std::int32_t>(pin_model().look_up_io_block_type_and_index(location, block_type));
}

}  // namespace

ASMIO_MIO_SET_VOD::ASMIO_MIO_SET_VOD(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    if (ASM_MODEL::s_base_family == 14 || ASM_MODEL::s_base_family == 47)
    {
        m_medium_value = 2;
        m_force_medium = cfg_is_on("force_VOD_setting_to_medium", false);
    }
}

void ASMIO_MIO_SET_VOD::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    const CDB_ATOM_NODE* pad_atom = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    if (!true_differential_allowed(pad_atom))
        return;
    int vod = read_int(atom, CGA_INT_VOD, "Illegal VOD setting");
    if (m_force_medium && vod == 1)
        vod = m_medium_value;
    const DEV_PAD* pad = pad_of(pad_atom);
    if (ASM_MODEL::s_user_family == 61 && pad_flag(pad, DEV_PAD_BOOL_72))
        index = partner_index(pad);
    mux_select(index, vod, streams);
    m_written_indexes.insert(index);
}

void ASMIO_MIO_SET_VOD::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    if (!m_force_medium)
        return;
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    if (die == nullptr)
        return;
    const int pads = die->get_num_elements(DEV_ELEMENT_IO_PAD);
    for (int element = 0; element < pads; ++element)
    {
        const auto location_id = static_cast<std::uint32_t>(die->get_global_id_of_element(DEV_ELEMENT_IO_PAD, element));
        const DEV_PAD* pad = pad_at(location_id);
        if (pad == nullptr)
            continue;
        ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
        const long index = static_cast<std::int32_t>(pin_model().look_up_io_block_type_and_index(location_id, block_type));
        if (block_type != BLOCK_HIO || index == -1)
            continue;
        const long partner = partner_index(pad);
        if (m_written_indexes.count(index) == 0 && m_written_indexes.count(partner) == 0)
            mux_select(index, m_medium_value, streams);
    }
}

void ASMIO_MIO_SET_PRE_EMPHASIS_AMPLITUDE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    if (!true_differential_allowed(io_pad_atom(get_arch_group()->get_block_type(), index, atom)))
        return;
    mux_select(index, read_int(atom, CGA_INT_PRE_EMPHASIS, "Illegal Pre-Emphasis setting"), streams);
}

void ASMIO_MIO_SET_SLEW_RATE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const auto write_slew_rate = [&] {
        const int slew_rate = read_int(atom, CGA_INT_SLEW_RATE, "Illegal SLEW RATE setting");
        if (slew_rate != -1)
            mux_select(index, slew_rate, streams);
    };
    if (atom->is_io_obuf())
        write_slew_rate();
    // The calibration input of an OCT pad carries the slew rate of its calibration block.
    if (ASM_MODEL::s_base_family == 14 && ASM_MODEL::s_user_family == 61 && atom->is_io_ibuf() &&
        is_oct_calibration_ibuf(atom, 385, 386))
        write_slew_rate();
}
