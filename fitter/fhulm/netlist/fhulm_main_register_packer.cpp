/*
 * Supplies the family's answers to a shared register packing framework: how I/O cells, logic cells
 * and multiplier blocks may absorb registers, and roughly how long a connection takes. The
 * interface object creates the packers on request, keeps a pointer to each and deletes them
 * together after a pass. The I/O packer in turn owns the two atom helpers it hands to its base
 * class. Operations that the family has no use for stop with an internal error. The largest edit
 * made here turns a register's synchronous load into a multiplexer cell in front of its data
 * input.
 */
#include "fhulm_main_register_packer.h"

#include <cmath>
#include <memory>

#include "bpm_boundary_port_manager.h"
#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_lcell_util.h"
#include "cut_util.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "fitcc_env.h"
#include "pellory_internal_error.h"

namespace
{

constexpr DEV_PHYS_IMPL_ENUM PACKER_LAB = static_cast<DEV_PHYS_IMPL_ENUM>(392);
// LUT input n of a logic cell is port 12 + n, so input 2 is port 14. The mask functions take n,
// the terminal functions take the port.
constexpr int PACKER_LUT_FIRST = 12;
constexpr DB_INPUT_PORT_TYPE PACKER_ADATA = static_cast<DB_INPUT_PORT_TYPE>(0);
constexpr DB_INPUT_PORT_TYPE PACKER_DATA = static_cast<DB_INPUT_PORT_TYPE>(20);
constexpr DB_INPUT_PORT_TYPE PACKER_SDATA = static_cast<DB_INPUT_PORT_TYPE>(32);
constexpr DB_INPUT_PORT_TYPE PACKER_SLOAD = static_cast<DB_INPUT_PORT_TYPE>(33);
constexpr DB_INPUT_PORT_TYPE PACKER_IBUF_SLEEP = static_cast<DB_INPUT_PORT_TYPE>(3648);
constexpr DB_OUTPUT_PORT_TYPE PACKER_COMB_OUTPUT = static_cast<DB_OUTPUT_PORT_TYPE>(9);
constexpr DB_OUTPUT_PORT_TYPE PACKER_MAC_OUT_DATA = static_cast<DB_OUTPUT_PORT_TYPE>(3);
constexpr int PACKER_DELAY_CHAIN = 8;
constexpr int PACKER_BIT_NO_DATA_PORT = 41;
constexpr int PACKER_IO_OPTION_PARAM = 110;
constexpr DEV_FAMILY_ENUM PACKER_QUILLSTOKE = static_cast<DEV_FAMILY_ENUM>(61);

DB_INPUT_PORT_TYPE input_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }

// The delay of a base value: the whole units of x times 208, computed in double.
int delay_units(double x) { return static_cast<int>(std::floor(x * 208.0)); }

bool current_family_is_quillstoke()
{
    // With no current device, or one without basic information, the answer is false and the
    // general family rules apply.
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    return device != nullptr && device->get_basic_info() != nullptr &&
           device->get_basic_info()->get_family_enum() == PACKER_QUILLSTOKE;
}

// A logic cell or register may drive an input buffer (or pad) only on its sleep control, and
// only on the QX sub-family.
double io_input_sink(const CDB_ATOM_ITERM* sink, const char* error)
{
    // 6.175 is a base value that the caller still scales: floor(6.175 * 208) = 1284. Every other
    // case ends in the error, which does not return.
    if (current_family_is_quillstoke() && sink->get_port_type() == PACKER_IBUF_SLEEP)
        return 6.175;
    FHULM_INTERNAL_ERROR(error);
}

// An inverter LUT whose only fan-out is a register's data input.
bool is_inverter_feeding_one_register(const CDB_ATOM_NODE* cell)
{
    if (!CUT_LCELL_UTIL::atom_is_inverter_lut(cell))
        return false;
    const CDB_ATOM_OTERM* output = cell->get_output_term_by_type(PACKER_COMB_OUTPUT);
    // The count is tested first, so the first fan-out read next exists and is the only sink.
    if (output == nullptr || output->get_number_of_fanout(1) != 1)
        return false;
    const CDB_ATOM_ITERM* fanout = output->get_first_fanout(1);
    return fanout->get_my_node()->is_ff() && fanout->is_used_as(PACKER_DATA);
}

// Asks the family's own class when the atom has the kind that as_multiplier names; if the cast
// fails, the atom's general polarity answer is used instead.
bool mac_port_is_active_high(const CDB_ATOM_NODE* mac, DB_INPUT_PORT_TYPE port, bool as_multiplier)
{
    if (as_multiplier) {
        if (const auto* mult = dynamic_cast<const CDB_ATOM_HULM_MAC_MULT*>(mac))
            return mult->port_is_active_high(port);
    } else if (const auto* out = dynamic_cast<const CDB_ATOM_HULM_MAC_OUT*>(mac)) {
        return out->port_is_active_high(port);
    }
    return mac->is_active_high(port);
}

}  // namespace

// ---- I/O atoms ----

CDB_ATOM_TYPE FHULM_IO_RP_HULM_IO_ATOM_UTIL::get_io_pad_atom_type() const { return CDB_ATOM_HULM_IO_PAD_ENUM; }

// The registers are separate atoms in this family, so the register functions of this class further
// down stop the fit when called.
bool FHULM_IO_RP_HULM_IO_ATOM_UTIL::io_atom_has_registers() const { return false; }

bool FHULM_IO_RP_HULM_IO_ATOM_UTIL::is_bigger_device() const
{
    return CUT_DEVICE_INFORMATION_UTIL::is_quillstoke_bigger_device();
}

bool FHULM_IO_RP_HULM_IO_ATOM_UTIL::get_io_atom_option(const CDB_ATOM_NODE* atom) const
{
    bool value = false;
    // The option's value comes back through the pointer and the return value only says whether the
    // option applies to this atom. An atom without it stops the fit and is not reported as false.
    const bool enum_valid = cga_current_interface()->get_bool_param(atom, PACKER_IO_OPTION_PARAM, &value);
    if (!enum_valid)
        FHULM_INTERNAL_ERROR("enum_valid");
    return value;
}

int FHULM_IO_RP_HULM_IO_ATOM_UTIL::get_reset_mode(const CDB_ATOM_NODE*, int) const
{
    FHULM_INTERNAL_ERROR("get_reset_mode(): Invalid Architecture");
}

int FHULM_IO_RP_HULM_IO_ATOM_UTIL::get_synch_reset_mode(const CDB_ATOM_NODE*, int) const
{
    FHULM_INTERNAL_ERROR("get_synch_reset_mode(): Invalid Architecture");
}

int FHULM_IO_RP_HULM_IO_ATOM_UTIL::get_power_up_state(const CDB_ATOM_NODE*, int) const
{
    FHULM_INTERNAL_ERROR("get_power_up_state(): Invalid Architecture");
}

void FHULM_IO_RP_HULM_IO_ATOM_UTIL::get_buried_port_and_literal_index_for_register_type(int, DB_INPUT_PORT_TYPE&,
                                                                                       int&) const
{
    FHULM_INTERNAL_ERROR("get_buried_port_and_literal_index_for_register_type(): Invalid Architecture");
}

void FHULM_IO_RP_HULM_IO_ATOM_UTIL::set_reset_mode(CDB_ATOM_NODE*, int, int)
{
    FHULM_INTERNAL_ERROR("set_reset_mode(): Invalid Architecture");
}

void FHULM_IO_RP_HULM_IO_ATOM_UTIL::set_synch_reset_mode(CDB_ATOM_NODE*, int, int)
{
    FHULM_INTERNAL_ERROR("set_synch_reset_mode(): Invalid Architecture");
}

void FHULM_IO_RP_HULM_IO_ATOM_UTIL::set_power_up_state(CDB_ATOM_NODE*, int, int)
{
    FHULM_INTERNAL_ERROR("set_power_up_state(): Invalid Architecture");
}

bool FHULM_IO_RP_HULM_IO_ATOM_UTIL::add_register(CDB_ATOM_NODE*, CDB_ATOM_NODE*, int)
{
    FHULM_INTERNAL_ERROR("add_register(): Invalid Architecture");
}

void FHULM_IO_RP_HULM_IO_ATOM_UTIL::set_register_mode(CDB_ATOM_NODE*, int, int)
{
    FHULM_INTERNAL_ERROR("set_register_mode(): Invalid Architecture");
}

// ---- Logic cells ----

bool FHULM_IO_RP_LCELL_ATOM_UTIL::is_lab_register(const CDB_ATOM_NODE* atom) const
{
    // Being a register is not enough: its mode must also place it in a LAB. A null atom is simply
    // not one.
    return atom != nullptr && atom->is_ff() && atom->get_mode() == PACKER_LAB;
}

bool FHULM_IO_RP_LCELL_ATOM_UTIL::check_register_type(const CDB_ATOM_NODE*, int register_type) const
{
    // Types 0, 1 and 2 are accepted for any atom; another value stops the fit, so callers do not
    // see a false answer.
    if (register_type < 0 || register_type > 2)
        FHULM_INTERNAL_ERROR("Unsupported reg type");
    return true;
}

bool FHULM_IO_RP_LCELL_ATOM_UTIL::register_needs_lcell_for_packing(const CDB_ATOM_NODE*) const { return false; }

bool FHULM_IO_RP_LCELL_ATOM_UTIL::is_lut_data_input(const CDB_ATOM_ITERM* iterm) const
{
    if (iterm == nullptr)
        FHULM_INTERNAL_ERROR("iterm != 0");
    // The test goes by the usage of the input, not its port type: usage 14 on a logic cell counts,
    // usage 20 does not.
    const int usage = iterm->get_any_usage_as();
    return iterm->get_my_node()->is_lcell_comb() && usage >= 12 && usage <= 18;
}

CDB_ATOM_NODE* FHULM_IO_RP_LCELL_ATOM_UTIL::create_lcell_atom() { return new CDB_ATOM_HULM_LCELL_COMB(false); }

// Looks for a data input of the atom, asynchronous, normal or synchronous, that this output
// drives. An output that reaches only other inputs, such as the clock, gives false.
bool FHULM_IO_RP_LCELL_ATOM_UTIL::feeds_register_data(const CDB_ATOM_NODE* atom, const CDB_ATOM_OTERM* oterm) const
{
    for (const auto& iterm : atom->get_iterms()) {
        if (iterm->get_source(1) == oterm &&
            (iterm->is_used_as(PACKER_ADATA) || iterm->is_used_as(PACKER_DATA) || iterm->is_used_as(PACKER_SDATA)))
            return true;
    }
    return false;
}

// Either pointer may be null when the caller does not need that answer. Without a data port, the
// port is set to DB_MAX_INPUT_PORT_TYPE and the result is false; the flag is set to false in both
// cases.
bool FHULM_IO_RP_LCELL_ATOM_UTIL::get_register_data_port(const CDB_ATOM_NODE* atom, bool* flag,
                                                         DB_INPUT_PORT_TYPE* port) const
{
    bool has_data_port = false;
    DB_INPUT_PORT_TYPE data_port = DB_MAX_INPUT_PORT_TYPE;
    // With synchronous load tied high the register takes its synchronous data at every clock, so
    // its normal data input has no effect and is not offered.
    if (!is_sload_tied_high(atom)) {
        has_data_port = true;
        data_port = PACKER_DATA;
        // Whether the bit exists for this atom is checked first, so an atom without it is not
        // tested and keeps its data port.
        if (atom->bit_is_legal(PACKER_BIT_NO_DATA_PORT) && atom->test_bit(PACKER_BIT_NO_DATA_PORT)) {
            has_data_port = false;
            data_port = DB_MAX_INPUT_PORT_TYPE;
        }
    }
    if (port != nullptr)
        *port = data_port;
    if (flag != nullptr)
        *flag = false;
    return has_data_port;
}

bool FHULM_IO_RP_LCELL_ATOM_UTIL::is_sload_tied_high(const CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr)
        FHULM_INTERNAL_ERROR("lcell_atom != 0");
    const CDB_ATOM_ITERM* sload = atom->get_input_term_by_type(PACKER_SLOAD);
    // A missing or unconnected load input is not tied high; it must be connected and at VCC.
    return sload != nullptr && sload->is_connected(1) && sload->is_vcc();
}

void FHULM_IO_RP_LCELL_ATOM_UTIL::process_inverted_lut_inputs(CDB_ATOM_NODE* atom)
{
    // A null atom, or one that is not a logic cell of this family, is left as it is.
    if (CDB_ATOM_HULM_LCELL_COMB* cell = atom == nullptr ? nullptr : atom->cast_to_hulm_lcell_comb())
        cell->process_inverted_lut_inputs();
}

bool FHULM_IO_RP_LCELL_ATOM_UTIL::remove_register_from_input_side(CDB_ATOM_NODE*)
{
    FHULM_INTERNAL_ERROR("remove_register_from_input_side() - Invalid Family");
}

bool FHULM_IO_RP_LCELL_ATOM_UTIL::remove_register_from_output_side(CDB_ATOM_NODE*)
{
    FHULM_INTERNAL_ERROR("remove_register_from_input_side() - Invalid Family");
}

bool FHULM_IO_RP_LCELL_ATOM_UTIL::is_inverter_lut(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE* port) const
{
    const bool inverter = CUT_LCELL_UTIL::atom_is_inverter_lut(atom);
    if (inverter && port != nullptr) {
        // Reports the lowest connected port of 12 to 15: an inverter fed only at LUT input 2 gives
        // port 14. An inverter with none of these connected stops the fit. A caller that passes no
        // port skips the search.
        for (int lut_port = PACKER_LUT_FIRST; lut_port < PACKER_LUT_FIRST + 4; ++lut_port) {
            const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(input_port(lut_port));
            if (iterm != nullptr && iterm->is_connected(1)) {
                *port = input_port(lut_port);
                return true;
            }
        }
        FHULM_INTERNAL_ERROR("Unknown input port");
    }
    return inverter;
}

void FHULM_IO_RP_LCELL_ATOM_UTIL::invert_lut_input(CDB_ATOM_NODE* atom, int lut_input)
{
    CDB_ATOM_HULM_LCELL_COMB* cell =
        atom != nullptr && atom->is_lcell_comb() ? atom->cast_to_hulm_lcell_comb() : nullptr;
    if (cell == nullptr)
        FHULM_INTERNAL_ERROR("lcell_atom != 0 && lcell_atom->is_lcell_comb()");
    // The inversion is put into the cell's function: its mask is rewritten for the opposite level
    // on this input, while the input's connection and inversion flag stay unchanged.
    CDB_LUTMASK mask = cell->get_lutmask(PACKER_COMB_OUTPUT);
    mask.invert_input(lut_input);
    cell->set_lutmask(mask, PACKER_COMB_OUTPUT);
}

void FHULM_IO_RP_LCELL_ATOM_UTIL::set_moved_input_polarity(const CDB_ATOM_ITERM* source, CDB_ATOM_ITERM* dest) const
{
    if (source == nullptr)
        FHULM_INTERNAL_ERROR("src_iterm != 0");
    if (dest == nullptr)
        FHULM_INTERNAL_ERROR("dst_iterm != 0");
    const CDB_ATOM_NODE* cell = dest->get_my_node();
    if (cell == nullptr)
        FHULM_INTERNAL_ERROR("lcell_atom != 0");
    // When both ports have the same active level the inversion is kept, otherwise it is flipped. A
    // signal that is not inverted at an active-high port and moves to an active-low one therefore
    // becomes inverted and has the same effect.
    const bool same_polarity = cell->is_active_high(source->get_port_type()) == cell->is_active_high(dest->get_port_type());
    dest->set_inverted(same_polarity ? source->is_inverted() : !source->is_inverted());
}

void FHULM_IO_RP_LCELL_ATOM_UTIL::clone_moved_input(const CDB_ATOM_ITERM* source, CDB_ATOM_ITERM* dest) const
{
    if (source == nullptr || dest == nullptr)
        FHULM_INTERNAL_ERROR("source != 0 && dest != 0");
    // The copy takes the source's inversion; the polarity set before stays.
    const bool same_inversion = source->is_inverted() == dest->is_inverted();
    // The port type is saved before the clone and put back after it, and the usages are reset to
    // match; otherwise the new input would pass for the port it was copied from.
    const DB_INPUT_PORT_TYPE port = dest->get_port_type();
    dest->initialize_clone(*source);
    dest->set_port_type(port);
    dest->clear_usages();
    dest->set_usage(port);
    // Restores the polarity that dest had on entry. If the source is inverted and dest was not,
    // the clone makes dest inverted and this turns it back.
    if (!same_inversion)
        dest->invert();
    if (BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager())
        ports->set_boundary_port_id(dest, ports->get_boundary_port_id(source));
}

// Moves a register's synchronous load into a new logic cell that computes load ? synchronous data
// : data and drives the register's data input. All three inputs must be connected on entry;
// afterwards only the data input is, fed by the new cell. Inputs tied to a constant are worked
// into the LUT mask and take up no LUT input.
CDB_ATOM_NODE* FHULM_IO_RP_LCELL_ATOM_UTIL::create_sload_mux(CDB_ATOM_NODE* reg)
{
    if (reg == nullptr)
        FHULM_INTERNAL_ERROR("lcell_atom != 0");
    CDB_ATOM_ITERM* sload_iterm = reg->get_input_term_by_type(PACKER_SLOAD);
    CDB_ATOM_ITERM* sdata_iterm = reg->get_input_term_by_type(PACKER_SDATA);
    CDB_ATOM_ITERM* data_iterm = reg->get_input_term_by_type(PACKER_DATA);
    if (!(::cdb_is_connected(sload_iterm) && ::cdb_is_connected(sdata_iterm) && ::cdb_is_connected(data_iterm)))
        FHULM_INTERNAL_ERROR(
            "::cdb_is_connected( sload_iterm ) && ::cdb_is_connected( sdata_iterm ) && ::cdb_is_connected( data_iterm )");

    const CDB_ATOM_OTERM* named_oterm = reg->get_preferred_oterm();
    if (named_oterm == nullptr)
        FHULM_INTERNAL_ERROR("oterm != 0");
    // The name is derived from the register's preferred output and made unique; the same name then
    // serves the cell and its output.
    const std::unique_ptr<HDB_INSTANCE_NAME> name(
        m_env->get_design()->create_unique_synthesized_name(named_oterm->get_instance_name(), "SLOAD_MUX", true));

    CDB_ATOM_NETLIST* netlist = reg->get_netlist();
    if (netlist == nullptr)
        FHULM_INTERNAL_ERROR("netlist != 0");
    CDB_ATOM_NODE* mux_atom = netlist->add_node(new CDB_ATOM_HULM_LCELL_COMB(true), false);
    if (mux_atom == nullptr)
        FHULM_INTERNAL_ERROR("mux_atom != 0");
    CDB_ATOM_HULM_LCELL_COMB* mux = mux_atom->cast_to_hulm_lcell_comb();
    mux->create_atom_info();
    mux->set_instance_name(*name);
    mux->set_hierarchy(reg->get_hierarchy());
    BPM_BOUNDARY_PORT_MANAGER* ports = m_env->get_boundary_port_manager();
    // The new cell belongs to the same boundary port as the register. The id is stored under the
    // cell's id, so the cell joins the netlist first.
    if (ports != nullptr)
        ports->set_boundary_port_id(mux->get_id(), ports->get_boundary_port_id(reg->get_id()));

    CDB_ATOM_OTERM* mux_output = mux->create_oterm_if_necessary(PACKER_COMB_OUTPUT);
    if (mux_output == nullptr)
        FHULM_INTERNAL_ERROR("oterm != 0");
    mux_output->set_instance_name(*name);
    for (int lut_port = PACKER_LUT_FIRST; lut_port <= PACKER_LUT_FIRST + 2; ++lut_port) {
        if (mux->create_iterm_if_necessary(input_port(lut_port)) == nullptr)
            FHULM_INTERNAL_ERROR("iterm != 0");
    }

    // LUT input 0 selects input 1 when high and input 2 when low.
    CDB_LUTMASK mask;
    // In each byte D8 bits 3, 4, 6 and 7 are set. Number 3 has load 1 and synchronous data 1,
    // number 4 has load 0 and data 1, both giving 1; number 5 has load 1 and synchronous data 0,
    // giving 0 although data is 1.
    mask.set_value(4, 0xD8D8);
    mux->set_sum_lutmask(mask, false);

    int next_port = PACKER_LUT_FIRST;
    // The order load, synchronous data, data must match the mask above. next_port moves on only
    // for a real signal, so the signals fill the ports from 12 without gaps: with synchronous data
    // at GND, load goes to port 12 and data to port 13.
    for (CDB_ATOM_ITERM* moved : {sload_iterm, sdata_iterm, data_iterm}) {
        if (moved->is_vcc()) {
            mask.make_independent_of(next_port - PACKER_LUT_FIRST);
        } else if (moved->is_gnd()) {
            mask.make_independent_of_bar(next_port - PACKER_LUT_FIRST);
        } else {
            CDB_ATOM_ITERM* dest = mux->get_input_term_by_type(input_port(next_port));
            // The polarity is set before the copy because clone_moved_input keeps the inversion it
            // finds on the destination.
            set_moved_input_polarity(moved, dest);
            clone_moved_input(moved, dest);
            if (CDB_ATOM_OTERM* driver = moved->get_source(1))
                driver->insert_fanout(dest);
            ++next_port;
        }
        // The old input is released last, since the constant tests, the copy and the driver lookup
        // above all read its connection. Constant inputs are released too, so the register no
        // longer sees a load signal.
        moved->set_connect_state(CDB_ATOM_ITERM::DISCONNECT);
    }
    // The ids were copied to the new cell's inputs in the loop, so clearing them only now keeps
    // them from being lost and leaves each with one holder.
    if (ports != nullptr) {
        for (const CDB_ATOM_ITERM* moved : {sload_iterm, sdata_iterm, data_iterm})
            ports->set_boundary_port_id(moved, BPM_OPEN);
    }

    // The data input was disconnected in the loop and is free to take the multiplexer's output.
    mux_output->insert_fanout(data_iterm);
    data_iterm->set_connected_to_delay_chain(PACKER_DELAY_CHAIN, false);
    // The mask set earlier was the full multiplexer; the loop may have removed constant inputs
    // from it, so the final one has to be written again. The inverted inputs are handled after
    // this, against the mask that the cell keeps.
    mux->set_sum_lutmask(mask, false);
    CUT_LCELL_UTIL::process_inverted_lut_inputs(mux);
    return mux;
}

void FHULM_IO_RP_LCELL_ATOM_UTIL::register_packed(CDB_ATOM_NODE*) {}

DEV_PHYS_IMPL_ENUM FHULM_IO_RP_LCELL_ATOM_UTIL::get_register_phys_impl() const { return PACKER_LAB; }

// ---- The I/O register packer ----

namespace
{
// The family group's families pass; another is refused before the packer makes its utilities
// (a constructor that stops would leave them to no one): each utility is made after the check.
void fhulm_io_packer_family_check(FITCC_ENV* env)
{
    switch (static_cast<int>(env->get_internal_family_code())) {
    case 14:  // HULM
    case 15:  // ZENNOCK10LP
    case 17:  // ZENNOCKIVE
    case 47:  // LARKSPUR
    case 53:  // SOLLAN
    case 61:  // QUILLSTOKE
        break;
    default:
        FHULM_INTERNAL_ERROR("New family.  Please check functionality in FHULM_IO_RP_IO_ATOM_UTIL");
    }
}

FHULM_IO_RP_HULM_IO_ATOM_UTIL* fhulm_new_io_atom_util(FITCC_ENV* env)
{
    fhulm_io_packer_family_check(env);
    return new FHULM_IO_RP_HULM_IO_ATOM_UTIL();
}

FHULM_IO_RP_LCELL_ATOM_UTIL* fhulm_new_lcell_atom_util(FITCC_ENV* env)
{
    fhulm_io_packer_family_check(env);
    return new FHULM_IO_RP_LCELL_ATOM_UTIL(env);
}
}  // namespace

// The helpers are created inside the base class arguments, so this class has no pointer to them
// until the base is built. The members then fetch them back, for the destructor to delete.
FHULM_IO_REGISTER_PACKER_OP::FHULM_IO_REGISTER_PACKER_OP(FITCC_ENV* env, FITCC_DESIGN* design)
    : FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP(env, design, fhulm_new_io_atom_util(env), fhulm_new_lcell_atom_util(env)),
      m_io_atom_util(FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP::get_io_atom_util()),
      m_lcell_atom_util(FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP::get_lcell_atom_util()),
      m_input_register_delay_setting(865),
      m_output_register_delay_setting(870)
{
}

FHULM_IO_REGISTER_PACKER_OP::~FHULM_IO_REGISTER_PACKER_OP()
{
    // Both helpers go before the base class destructor runs, which therefore must not use them.
    delete m_io_atom_util;
    delete m_lcell_atom_util;
}

bool FHULM_IO_REGISTER_PACKER_OP::allows_packing_despite_invalid_fast_io_assignments() { return true; }

int FHULM_IO_REGISTER_PACKER_OP::get_input_register_delay_setting() { return m_input_register_delay_setting; }

int FHULM_IO_REGISTER_PACKER_OP::get_output_register_delay_setting() { return m_output_register_delay_setting; }

// ---- The MAC register packer's rules ----

bool FHULM_MAC_REGISTER_PACKER_INTERFACE::packs_input_registers() const { return false; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::packs_output_registers() const { return true; }

// A register can only move into a multiplier block if its control inputs act on the same level
// there. Ports 7, 6 and 8 are compared, and a single difference is enough to refuse.
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::register_polarities_match(const CDB_ATOM_NODE* reg,
                                                                    const CDB_ATOM_NODE* mac) const
{
    const int base_family = static_cast<int>(m_env->get_base_family_code());
    if (base_family != 14 && base_family != 47)
        FHULM_INTERNAL_ERROR("m_env->get_base_family_code() == DEV_FAMILY_HULM || m_env->get_base_family_code() == "
                             "DEV_FAMILY_LARKSPUR");
    if (reg == nullptr || mac == nullptr)
        FHULM_INTERNAL_ERROR("reg != 0 && mac != 0");
    const auto* ff = dynamic_cast<const CDB_ATOM_HULM_FF*>(reg);
    const auto reg_active_high = [&](DB_INPUT_PORT_TYPE port) {
        // A family register is asked for its polarity as a LAB register, whatever its present
        // mode; another register type gives its general answer.
        return ff != nullptr ? ff->port_is_active_high(port, PACKER_LAB) : reg->is_active_high(port);
    };
    // The block is tested both as a multiplier and as an output stage. It can be only one of them,
    // so one round uses its own class and the other its general polarity; both must agree with the
    // register.
    for (const bool as_multiplier : {true, false}) {
        for (const int port : {7, 6, 8}) {
            if (reg_active_high(input_port(port)) != mac_port_is_active_high(mac, input_port(port), as_multiplier))
                return false;
        }
    }
    return true;
}

void FHULM_MAC_REGISTER_PACKER_INTERFACE::get_packing_ports(std::vector<DB_INPUT_PORT_TYPE>& mult_inputs,
                                                            std::vector<DB_INPUT_PORT_TYPE>& mac_out_inputs,
                                                            std::vector<DB_OUTPUT_PORT_TYPE>& mac_out_outputs) const
{
    // Earlier contents of all three lists are replaced. The output stage offers no inputs for
    // packing, so its input list is returned empty.
    mult_inputs = {input_port(12), input_port(13), input_port(171), input_port(172)};
    mac_out_inputs.clear();
    mac_out_outputs = {PACKER_MAC_OUT_DATA};
}

bool FHULM_MAC_REGISTER_PACKER_INTERFACE::packs_pipeline_registers() const { return false; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::packs_round_registers() const { return false; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::packs_saturate_registers() const { return false; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::packs_accumulator_registers() const { return false; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::build_scan_chains() { FHULM_INTERNAL_ERROR("Invalid family for scan chains"); }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::allows_shared_clock_enable() const { return true; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::allows_shared_clear() const { return true; }
bool FHULM_MAC_REGISTER_PACKER_INTERFACE::requires_dedicated_feeds() const { return false; }

// ---- The family's interface ----

FHULM_REGISTER_PACKER_OP_INTERFACE::FHULM_REGISTER_PACKER_OP_INTERFACE()
{
    // The family has multipliers, not DSP blocks.
    FSAC_RP_UTIL::set_family_has_multipliers_instead_of_dsps(true);
}

// The framework deletes the packers through slot 5 after every pass; what a pass left behind
// goes with the interface.
FHULM_REGISTER_PACKER_OP_INTERFACE::~FHULM_REGISTER_PACKER_OP_INTERFACE() { delete_register_packers(); }

// The interface keeps ownership of the packer it returns. There is room for one packer of each
// kind, so delete_register_packers has to run before the next one is created.
FSAC_IO_REGISTER_PACKER_INTERFACE* FHULM_REGISTER_PACKER_OP_INTERFACE::create_io_register_packer_op(FITCC_ENV* env,
                                                                                                   FITCC_DESIGN* design)
{
    m_io_register_packer = new FHULM_IO_REGISTER_PACKER_OP(env, design);
    return m_io_register_packer;
}

FSAC_FF_RAM_REGISTER_PACKER* FHULM_REGISTER_PACKER_OP_INTERFACE::create_ram_register_packer(FITCC_ENV* env)
{
    m_ram_register_packer = new FSAC_FF_RAM_REGISTER_PACKER(env);
    return m_ram_register_packer;
}

FSAC_FF_MAC_REGISTER_PACKER* FHULM_REGISTER_PACKER_OP_INTERFACE::create_mac_register_packer(FITCC_ENV* env)
{
    // The rules object is made first because the packer is constructed with it and refers to it
    // while it works.
    m_mac_register_packer_interface = new FHULM_MAC_REGISTER_PACKER_INTERFACE(env);
    m_mac_register_packer = new FSAC_FF_MAC_REGISTER_PACKER(env, m_mac_register_packer_interface);
    return m_mac_register_packer;
}

void FHULM_REGISTER_PACKER_OP_INTERFACE::delete_register_packers()
{
    // Pointers are set to null after deletion, so the destructor can call this again after a pass
    // has already cleaned up.
    delete m_io_register_packer;
    m_io_register_packer = nullptr;
    if (m_mac_register_packer != nullptr) {
        // The packer goes before the rules object that it was given, the reverse of their
        // creation.
        delete m_mac_register_packer;
        m_mac_register_packer = nullptr;
        delete m_mac_register_packer_interface;
        m_mac_register_packer_interface = nullptr;
    }
    delete m_ram_register_packer;
    m_ram_register_packer = nullptr;
}

// Estimates a delay from the kinds of the two atoms and, for some, from the ports in use. Most
// branches choose a base value x, which the last line turns into floor(x * 208); a few return a
// fixed delay at once. Connections that cannot exist in the family, such as a pad driving a
// register, stop the fit.
int FHULM_REGISTER_PACKER_OP_INTERFACE::estimate_connection_delay(const CDB_ATOM_OTERM* driver,
                                                                  const CDB_ATOM_ITERM* sink, bool* dedicated)
{
    if (driver == nullptr || sink == nullptr)
        FHULM_INTERNAL_ERROR("driver != 0 && sink != 0");
    const CDB_ATOM_NODE* from = driver->get_my_node();
    const CDB_ATOM_NODE* to = sink->get_my_node();
    const int driver_usage = driver->get_any_usage_as();
    const int sink_usage = sink->get_any_usage_as();
    // Marks a fixed connection with no delay. The flag is only ever set to true, so the caller
    // must set it to false beforehand.
    const auto dedicated_path = [dedicated]() {
        if (dedicated != nullptr)
            *dedicated = true;
        return 0;
    };

    // Pairs that no branch below names keep this value: 3.25 * 208 = 676.
    double x = 3.25;
    // For a register sink the input matters: the data input (20) gives 0.5 * 208 = 104, inputs 0
    // and 32 give 416, and the others floor(2.349 * 208) = 488.
    if (from->is_lcell_comb()) {
        if (to->is_pin() || to->is_io_ibuf())
            x = io_input_sink(sink, "lcells can only drive io_obufs, not pads or ibufs");
        else if (to->is_io_obuf())
            x = 6.175;
        else if (to->is_ram())
            x = 3.451;
        else if (to->is_mac_mult())
            x = 3.509;
        else if (to->is_lcell_comb()) {
            // The carry output (0) has a fixed delay of 45, and usage 252 one of 320. Both are
            // final delays and bypass the scaling; an ordinary cell-to-cell connection comes to
            // 488.
            if (driver_usage == 0)
                return 45;
            if (driver_usage == 252)
                return 320;
            x = 2.349;
        } else if (to->is_ff())
            x = sink_usage == 0 || sink_usage == 32 ? 2.0 : sink_usage == 20 ? 0.5 : 2.349;
    } else if (from->is_ff()) {
        // Registers differ from logic cells only when they drive logic: a cell and a register sink
        // both get 2.349, whatever the input.
        if (to->is_pin() || to->is_io_ibuf())
            x = io_input_sink(sink, "ffs can only drive io_obufs, not pads or ibufs");
        else if (to->is_io_obuf())
            x = 6.175;
        else if (to->is_ram())
            x = 3.451;
        else if (to->is_mac_mult())
            x = 3.509;
        else if (to->is_lcell_comb() || to->is_ff())
            x = 2.349;
    } else if (from->is_pin()) {
        // A pad reaches the device only through its input buffer, so that connection is dedicated
        // and costs nothing.
        if (!to->is_io_ibuf())
            FHULM_INTERNAL_ERROR("Hulm IO pad should only drive ibufs");
        return dedicated_path();
    } else if (from->is_io_ibuf()) {
        if (to->is_pin())
            FHULM_INTERNAL_ERROR("Hulm IBUF cannot drive a pad");
        if (to->is_io_obuf())
            x = 4.884;
        else if (to->is_ram())
            x = 7.298;
        else if (to->is_mac_mult())
            x = 6.652;
        else if (to->is_lcell_comb()) {
            // Only the dedicated flag is used here; the 0 from dedicated_path is dropped, and the
            // connection still gets floor(4.911 * 208) = 1021.
            if (is_inverter_feeding_one_register(to))
                dedicated_path();
            x = 4.911;
        } else if (to->is_ff())
            x = 4.911;
    } else if (from->is_io_obuf()) {
        if (!to->is_pin())
            FHULM_INTERNAL_ERROR("Hulm IO output buffer should only drive pads");
        return dedicated_path();
    } else if (from->is_ram()) {
        if (to->is_pin() || to->is_io_ibuf())
            FHULM_INTERNAL_ERROR("lcell cannot drive pads or ibufs, only obufs");
        if (to->is_io_obuf())
            x = 7.605;
        else if (to->is_lcell_comb() || to->is_ff())
            x = 3.396;
    } else if (from->is_mac_out()) {
        // Logic cells and registers get floor(2.304 * 208) = 479; another sink keeps the default
        // of 676.
        if (to->is_lcell_comb() || to->is_ff())
            x = 2.304;
    } else if (from->is_mac_mult()) {
        // A multiplier has a dedicated path to its output stage, and from outputs with usage 106
        // or 107 to any sink. Its other connections fall through to the default.
        if (to->is_mac_out() || driver_usage == 106 || driver_usage == 107)
            return dedicated_path();
    }
    return delay_units(x);
}

void FHULM_REGISTER_PACKER_OP_INTERFACE::get_register_data_input_ports(std::vector<DB_INPUT_PORT_TYPE>& ports)
{
    // The list is replaced, not extended. It holds the normal and the synchronous data input but
    // not the asynchronous one, which feeds_register_data does accept.
    ports.clear();
    ports.push_back(PACKER_DATA);
    ports.push_back(PACKER_SDATA);
}
