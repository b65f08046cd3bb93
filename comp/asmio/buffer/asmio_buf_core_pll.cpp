// The core PLL selection of an output pin: a pin that carries a PLL's external clock is driven
// from the PLL, not from the core; a differential PLL clock-out pin that is not so driven is
// refused or reported.
#include "asmio_buf.h"
#include "asmio_buf_facts.h"

#include "dev_die_info.h"
#include "quessa_internal_error.h"

#include <initializer_list>

using namespace asmio_buf;

namespace
{

constexpr int ATOM_TYPE_CLKBUF = 277;
constexpr int ATOM_TYPE_PSEUDO_DIFF_OUT = 283;

const char* const DIFFERENTIAL_CLOCK_OUT_TEXT =
    "You can't use differential IO on PLL clock out pin that is not connected directly to an external clock "
    "buffer connected to the counter 0 output of a PLL.";

bool accepts(int family, std::initializer_list<int> families)
{
    for (int f : families)
        if (f == family)
            return true;
    return false;
}

// A family outside the list is only reported as a non-fatal error, so the object is still built
// and goes on to process atoms.
void check_user_family(std::initializer_list<int> families)
{
    if (!accepts(ASM_MODEL::s_user_family, families))
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unexpected Family for IO archgroup");
}

// The atom that drives an output buffer's data input, past a pseudo-differential output, and
// whether it is a clock buffer in EXTCLK mode.  `by_type` tells the atoms by their types
// (a pseudo-differential output without its own driven input then feeds no external clock).
struct CLOCK_SOURCE
{
    const CDB_ATOM_NODE* atom = nullptr;
    bool extclk = false;
};

// Walks back from the output buffer's data input by one atom, or by two when the first is a
// pseudo-differential output. The result keeps a null atom when nothing drives the data input.
// extclk becomes true only for a clock buffer whose location reads back as DEV_PHYS_IMPL_EXTCLK.
CLOCK_SOURCE external_clock_source(const CDB_ATOM_NODE* obuf, bool by_type)
{
    CLOCK_SOURCE result;
    const CDB_ATOM_NODE* source = driving_atom(obuf, DB_DATA_IN_PORT);
    if (source == nullptr)
        return result;
    const bool pseudo_diff =
        by_type ? source->get_atom_type() == ATOM_TYPE_PSEUDO_DIFF_OUT : source->is_pseudo_diff_out();
    if (pseudo_diff)
    {
        // With a driven input, the atom behind the pseudo-differential output becomes the source.
        // Without one, by_type ends with a null atom, while the other mode keeps the
        // pseudo-differential output itself as the source.
        if (const CDB_ATOM_NODE* input = driving_atom(source, DB_PSEUDO_DIFF_IN))
            source = input;
        else if (by_type)
            return result;
    }
    // Recorded before the clock buffer test, because a caller may still need the driver when
    // extclk is false: the Gorse variant then asks this atom whether it is a PLL external clock
    // output.
    result.atom = source;
    const bool clock_buffer = by_type ? source->get_atom_type() == ATOM_TYPE_CLKBUF : source->is_clkbuf();
    if (!clock_buffer)
        return result;
    const unsigned gid = static_cast<unsigned>(source->get_location_index());
    int int_data = 0;
    // EXTCLK mode belongs to the clock buffer's location on the die, not to the atom, so it is
    // read from the die data by global id. A missing die or a failed read is raised as an internal
    // error.
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    if (die == nullptr || !die->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &int_data))
        ASMIO_INTERNAL_ERROR("s_ddb_proxy->get_die_info()->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &int_data)");
    result.extclk = int_data == DEV_PHYS_IMPL_EXTCLK;
    return result;
}

// Whether the I/O's pad is a PLL clock-out pin with a differential standard.
bool is_differential_clock_out(const CDB_ATOM_NODE* pad_atom)
{
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(pad_atom);
    const DEV_PAD* pad = pad_of(pad_atom);
    // Both conditions must hold: a single-ended standard on a clock-out pad is accepted, and so is
    // a differential standard on a pad that is not a clock-out.
    return pad_flag(pad, DEV_PAD_BOOL_IS_PLL_CLKOUT) && standard_flag(pad, io_standard, STD_DIFFERENTIAL);
}

}  // namespace

ASMIO_MIO_CORE_PLL_SELECT::ASMIO_MIO_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    check_user_family({14, 15, 17, 47, 53});
}

void ASMIO_MIO_CORE_PLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    // The differential check runs only when no external clock was found, so a clock-out pin
    // properly driven from the PLL is never reported. An ordinary pin falls through both tests and
    // gets no setting.
    if (external_clock_source(atom, true).extclk)
        mux_select(index, 1, streams);
    else if (is_differential_clock_out(io_pad_atom(get_arch_group()->get_block_type(), index, atom)))
        ASMIO_INTERNAL_ERROR_NON_FATAL(DIFFERENTIAL_CLOCK_OUT_TEXT);
}

ASMIO_MIO_MARBECK_CORE_PLL_SELECT::ASMIO_MIO_MARBECK_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    check_user_family({45});
}

void ASMIO_MIO_MARBECK_CORE_PLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    // Same decision as in ASMIO_MIO_CORE_PLL_SELECT, but the atoms are told apart by their own
    // predicates. An undriven pseudo-differential output therefore stays the source, and then
    // counts only if it is itself a clock buffer.
    if (external_clock_source(atom, false).extclk)
        mux_select(index, 1, streams);
    else if (is_differential_clock_out(io_pad_atom(get_arch_group()->get_block_type(), index, atom)))
        ASMIO_INTERNAL_ERROR_NON_FATAL(DIFFERENTIAL_CLOCK_OUT_TEXT);
}

ASMIO_MIO_GORSE_CORE_PLL_SELECT::ASMIO_MIO_GORSE_CORE_PLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
    check_user_family({7, 8, 9, 18, 51, 54, 55});
}

void ASMIO_MIO_GORSE_CORE_PLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    const CLOCK_SOURCE source = external_clock_source(atom, false);
    // Two kinds of driver qualify here: a clock buffer in EXTCLK mode, or an atom that calls
    // itself a PLL external clock output. The null test must come first, since an undriven data
    // input leaves no atom to ask.
    if (!source.extclk && (source.atom == nullptr || !source.atom->is_pll_extclk_output()))
        return;
    const CDB_ATOM_NODE* pad_atom = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    const DEV_IO_STANDARD_ENUM io_standard = read_io_standard(pad_atom);
    const DEV_PAD* pad = pad_of(pad_atom);
    // A single-ended pin selects the PLL for itself. With a differential standard only a pad that
    // has DEV_PAD_BOOL_72 writes, and a pad without it is passed over silently.
    if (!standard_flag(pad, io_standard, STD_DIFFERENTIAL) || pad_flag(pad, DEV_PAD_BOOL_72))
        mux_select(index, 1, streams);
}

void ASMIO_MIO_SET_CORE_PLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    const bool extclk = external_clock_source(atom, true).extclk;
    // Base family 14 leaves before the differential clock-out check. User family 61 writes the
    // selection either way, 1 for an external clock and 0 otherwise, while other user families of
    // this base write nothing.
    if (ASM_MODEL::s_base_family == 14)
    {
        if (ASM_MODEL::s_user_family == 61)
            mux_select(index, extclk ? 1 : 0, streams);
        return;
    }
    if (extclk)
        mux_select(index, 1, streams);
    else if (is_differential_clock_out(io_pad_atom(get_arch_group()->get_block_type(), index, atom)))
        ASMIO_INTERNAL_ERROR(DIFFERENTIAL_CLOCK_OUT_TEXT);
}

void ASMIO_MIO_BFX_CORE_PLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    const CLOCK_SOURCE source = external_clock_source(atom, false);
    bool qualifies = false;
    if (source.extclk)
    {
        DEV_LOCATION location;
        ASM_MODEL::s_ddb_proxy->get_die_info()->get_location(static_cast<unsigned>(source.atom->get_location_index()),
                                                             location);
        const int z = location.get_data(DEV_LOCATION_Z);
        // Maps z to 0 or 1 and compares it with the index of this arch group, so each external
        // clock counts for one parity only. z = 1 gives 0 and z = 2 gives 1. The added 2 covers z
        // = 0, where (0 - 1) % 2 is -1 in C++ and the result must still be 1.
        qualifies = ((z - 1) % 2 + 2) % 2 == get_arch_group()->get_index();
    }
    const CDB_ATOM_NODE* pad_atom = io_pad_atom(get_arch_group()->get_block_type(), index, atom);
    read_io_standard(pad_atom);
    if (!qualifies)
        return;
    const DEV_PAD* pad = pad_of(pad_atom);
    // A pad with this flag carries the setting at its own index. Without the flag, the setting
    // goes to the index of the partner pad, found below from the partner's location.
    if (pad_flag(pad, DEV_PAD_BOOL_72))
    {
        mux_select(index, 1, streams);
        return;
    }
    const std::uint32_t partner = partner_location(pad);
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const long partner_index =
        partner == static_cast<std::uint32_t>(-1)
            ? -1
            : static_cast<std::int32_t>(pin_model().look_up_io_block_type_and_index(partner, block_type));
    mux_select(partner_index, 1, streams);
}
