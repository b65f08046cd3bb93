// Group-B calculator, embedded RAMs: the ec visit with its state fill and the RAM queries.
#include "cdb_chip_db_entry.h"
#include "cga_interface.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_ec_util.h"
#include "tis_hulm_util_common.h"
#include "tis_zeroed.h"

namespace
{
using EC = TIS_GORSE_EC_UTIL;

// For this family value, set_ec_state leaves a true-dual-port mode as it is and marks the atom
// duty-cycle dependent without reading the setting.
constexpr int GORSE_ATOM_CALCULATOR_EC_GORSE_FAMILY = 55;
constexpr int RAM_NODE = 6;
constexpr int COMPATIBILITY_OPTION = 1009;
constexpr int DUTY_CYCLE_SETTING = 134;

bool ec_ram_flag(const CDB_ATOM_NODE* atom, int port, int flag)
{
    return CUT_RAM_UTIL::ram_mode_is(atom, port, flag);
}

// An input that is absent, or present without a source and tied to a constant.
bool ec_input_absent_or_tied(const CDB_ATOM_NODE* atom, int port)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(tis_in(port), 0);
    // A term with a source returns false here, and so does a term that has no source but is not
    // tied to vcc or gnd.
    return term == nullptr || (term->get_source() == nullptr && term->is_vcc_or_gnd());
}

// The width of a port's mode flags: the first flag of the list that the port holds.
int ec_port_width(const CDB_ATOM_NODE* atom, int port)
{
    static const struct
    {
        int flag;
        int width;
    } widths[] = {{14, 1},  {15, 2},  {16, 4},  {17, 8},  {40, 9},  {18, 16},
                  {41, 18}, {39, 32}, {42, 36}, {43, 72}, {44, 144}};
    // The table order decides when a port holds several flags: with both 15 and 43 set the result
    // is 2, not 72. The rows are sorted by width, not by flag number, which is why flag 40 (width
    // 9) sits between 17 and 18.
    for (const auto& w : widths)
    {
        if (ec_ram_flag(atom, port, w.flag))
            return w.width;
    }
    // Zero means that the port holds none of the flags; get_ec_physical_width relies on it to move
    // on to the other port.
    return 0;
}
}  // namespace

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_ec(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<EC> held_util(tis_create_zeroed<EC>());
    EC* util = held_util.get();
    set_ec_state(util, atom);
    DTM_NODE* node = nullptr;
    // Only the two known block types have a node here. TIS_EC_ILLEGAL_BLOCK, which
    // get_ec_block_type returns for an unexpected target type, ends in the internal error while
    // held_util still owns the util.
    switch (util->get_ec_block_type())
    {
    case EC::TIS_MEAB: node = m_dtm_root_node->get_node(tis_node_enum(RAM_NODE), tis_node_enum(79)); break;
    case EC::TIS_MRAM: node = m_dtm_root_node->get_node(tis_node_enum(RAM_NODE), tis_node_enum(80)); break;
    default: TIS_INTERNAL_ERROR("unknown EC block type");
    }
    // The util has to be filled by now, because release() gives up ownership along with the
    // pointer.
    annotate(atom, held_util.release(), TIS_GORSE_EC_UTIL_ENUM, node, {"RAM", "ec_dtm_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::set_ec_state(TIS_GORSE_EC_UTIL* util, CDB_ATOM_NODE* atom) const
{
    // The chip entry's family takes precedence; the current family is the fallback for a
    // calculator without an entry.
    const int family = m_chip_db_entry != nullptr ? static_cast<int>(m_chip_db_entry->get_user_family_enum())
                                                  : static_cast<int>(tis_hulm_current_family());
    util->set_ec_block_type(get_ec_block_type(atom));
    // The condition is the whole "flag 4 or flag 1" test, so the port is looked up only for atoms
    // holding one of these flags. They are the ones get_ram_mode maps to single port and
    // read-only; otherwise the port starts out illegal.
    util->set_ec_physical_port(ec_ram_flag(atom, 0, 4) || ec_ram_flag(atom, 0, 1) ? get_ec_physical_port(atom)
                                                                                    : EC::TIS_EC_ILLEGAL_PORT);
    util->set_ec_physical_width(get_ec_physical_width(atom));
    util->set_ec_mode(get_ram_mode(atom));
    // A true-dual-port atom with inputs 90 and 102 both absent or tied is treated as read-only on
    // port B. This must follow the mode and port setters above, since it reads the mode back from
    // the util and overwrites both values.
    if (family != GORSE_ATOM_CALCULATOR_EC_GORSE_FAMILY && util->get_ec_ram_mode() == EC::TIS_EC_TRUE_DUAL_PORT &&
        ec_input_absent_or_tied(atom, 90) && ec_input_absent_or_tied(atom, 102))
    {
        util->set_ec_mode(EC::TIS_EC_READ_ONLY);
        util->set_ec_physical_port(EC::TIS_EC_PORT_B);
    }
    util->set_ec_write_mode(get_ram_write_mode(atom));
    util->set_ec_ecc(ec_ram_flag(atom, 0, 82));
    // Without a chip entry the CRC state is false.
    util->set_ec_crc_enabled(m_chip_db_entry != nullptr && m_chip_db_entry->is_crc_error());
    util->set_ec_byte_enable_used(get_ec_byte_enable_used(atom));
    util->set_ec_compatibility_on(get_compatibility_on());
    // The family test comes first, so for family 55 get_duty_cycle_dependent is not called and its
    // internal error for an unknown setting cannot occur.
    util->set_ec_duty_cycle_dependent(family == GORSE_ATOM_CALCULATOR_EC_GORSE_FAMILY || get_duty_cycle_dependent(atom));
}

TIS_GORSE_EC_UTIL::TIS_EC_BLOCK_TYPE TIS_GORSE_ATOM_CALCULATOR::get_ec_block_type(CDB_ATOM_NODE* atom) const
{
    switch (CUT_RAM_UTIL::get_target_block_type(atom))
    {
    case 1: return EC::TIS_MEAB;
    case 2: return EC::TIS_MRAM;
    // Target type 3 leaves the choice open, and flag 82, the same flag that set_ec_state stores as
    // ECC, settles it.
    case 3: return ec_ram_flag(atom, 0, 82) ? EC::TIS_MRAM : EC::TIS_MEAB;
    default: return EC::TIS_EC_ILLEGAL_BLOCK;
    }
}

TIS_GORSE_EC_UTIL::TIS_EC_PHYSICAL_PORT TIS_GORSE_ATOM_CALCULATOR::get_ec_physical_port(CDB_ATOM_NODE* atom) const
{
    switch (CUT_RAM_UTIL::get_physical_port(atom))
    {
    case 0: return EC::TIS_EC_PORT_A;
    case 1: return EC::TIS_EC_PORT_B;
    default: return EC::TIS_EC_ILLEGAL_PORT;
    }
}

int TIS_GORSE_ATOM_CALCULATOR::get_ec_physical_width(CDB_ATOM_NODE* atom) const
{
    // Port A's width wins whenever it is nonzero: flag 17 on A and flag 42 on B give 8, not 36.
    // Port B counts only when A has no width flag, and the result is 0 when neither has one.
    const int port_a = ec_port_width(atom, 0);
    return port_a != 0 ? port_a : ec_port_width(atom, 1);
}

TIS_GORSE_EC_UTIL::TIS_EC_RAM_MODE TIS_GORSE_ATOM_CALCULATOR::get_ram_mode(CDB_ATOM_NODE* atom) const
{
    // The tests form a priority list, all on port 0. An atom with flags 1 and 4 is read-only, and
    // one with 30 and 4 is true dual port, so reordering them changes the result for atoms with
    // several flags.
    if (ec_ram_flag(atom, 0, 1))
        return EC::TIS_EC_READ_ONLY;
    if (ec_ram_flag(atom, 0, 30))
        return EC::TIS_EC_TRUE_DUAL_PORT;
    if (ec_ram_flag(atom, 0, 3))
        return EC::TIS_EC_SIMPLE_DUAL_PORT;
    if (ec_ram_flag(atom, 0, 4))
        return EC::TIS_EC_SINGLE_PORT;
    // No error is raised here; the illegal mode is returned for the caller to handle.
    return EC::TIS_EC_ILLEGAL_MODE;
}

TIS_GORSE_EC_UTIL::TIS_EC_RAM_WRITE_MODE TIS_GORSE_ATOM_CALCULATOR::get_ram_write_mode(CDB_ATOM_NODE* atom) const
{
    // Flag 79 outranks 80, and 80 outranks 81, if more than one is set.
    if (ec_ram_flag(atom, 0, 79))
        return EC::TIS_EC_FAST_WRITE;
    if (ec_ram_flag(atom, 0, 80))
        return EC::TIS_EC_DELAYED_WRITE;
    if (ec_ram_flag(atom, 0, 81))
        return EC::TIS_EC_READ_BEFORE_WRITE;
    return EC::TIS_EC_ILLEGAL_WRITE_MODE;
}

bool TIS_GORSE_ATOM_CALCULATOR::get_ec_byte_enable_used(CDB_ATOM_NODE* atom) const
{
    for (const auto& term : atom->get_iterms())
    {
        // A byte-enable input counts only when something drives it. A term on input 173 or 174
        // without a source is passed over, even if it is tied to a constant.
        if (term != nullptr && (term->is_used_as(tis_in(173)) || term->is_used_as(tis_in(174))) &&
            term->get_source() != nullptr)
            return true;
    }
    return false;
}

bool TIS_GORSE_ATOM_CALCULATOR::get_compatibility_on() const
{
    return is_project_option_on(COMPATIBILITY_OPTION);
}

bool TIS_GORSE_ATOM_CALCULATOR::get_duty_cycle_dependent(CDB_ATOM_NODE* atom) const
{
    int setting = 0;
    // A missing interface or a failed read counts as setting 0, hence not dependent. The reset
    // discards anything the failed call may have written.
    if (m_cga_interface == nullptr ||
        !m_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(DUTY_CYCLE_SETTING), &setting))
        setting = 0;
    switch (setting)
    {
    case 0: return false;
    case 1:
    case 2: return true;
    // Values other than 0, 1 and 2 are an internal error, not a silent false.
    default: TIS_INTERNAL_ERROR("Unknown clock duty cycle dependence setting");
    }
}

bool TIS_GORSE_ATOM_CALCULATOR::get_ec_same_port_flow_thru(CDB_ATOM_NODE* atom, CDB_RAM_PORT_ENUM port) const
{
    const bool old_data = ec_ram_flag(atom, port, 56);
    const bool new_data_w_be = ec_ram_flag(atom, port, 77);
    const bool new_data_wo_be = ec_ram_flag(atom, port, 78);
    // Flag 77 may not be combined with 56 or 78; both checks run before any result is returned.
    if (new_data_w_be && old_data)
        TIS_INTERNAL_ERROR("old_data == false");
    if (new_data_w_be && new_data_wo_be)
        TIS_INTERNAL_ERROR("new_data_w_be == false");
    // The result is true with flag 77 alone and also with none of the three flags set; flag 56 or
    // flag 78 makes it false.
    return !old_data && !new_data_wo_be;
}

bool TIS_GORSE_ATOM_CALCULATOR::get_ec_porta_flow_thru(CDB_ATOM_NODE* atom) const
{
    // The mode is read from the atom, not from the util, so the change to read-only made in
    // set_ec_state is not seen here. Single port goes straight to the same-port query, true dual
    // port needs a nonzero mixed-port mode first, and other modes give false.
    const EC::TIS_EC_RAM_MODE mode = get_ram_mode(atom);
    if (mode == EC::TIS_EC_SINGLE_PORT ||
        (mode == EC::TIS_EC_TRUE_DUAL_PORT && CUT_RAM_UTIL::get_mixed_port_feed_through_mode(atom) != 0))
        return get_ec_same_port_flow_thru(atom, CDB_RAM_PORT_A);
    return false;
}

bool TIS_GORSE_ATOM_CALCULATOR::get_ec_portb_flow_thru(CDB_ATOM_NODE* atom) const
{
    // Port B flows through only in true dual port; a single-port atom is answered by the port A
    // query alone.
    if (get_ram_mode(atom) == EC::TIS_EC_TRUE_DUAL_PORT && CUT_RAM_UTIL::get_mixed_port_feed_through_mode(atom) != 0)
        return get_ec_same_port_flow_thru(atom, CDB_RAM_PORT_B);
    return false;
}
