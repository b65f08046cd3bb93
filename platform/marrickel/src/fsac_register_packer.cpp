/*
 * Supplies fixed answers for the I/O, logic-cell and MAC register packing helpers, and drives the
 * register packing passes. The helper methods mostly return constants and keep no record of what
 * they are told. The passes all go through run_pass, which works with the family interface stored
 * by set_op_interface, so that interface must be set before a pass starts. A pass records its
 * call, has the interface create its packers, records a delay estimate for the driven data inputs
 * of the netlist's registers, and then has the packers deleted.
 */
#include "fsac_register_packer.h"
#include "marrickel_internal_error.h"

namespace {

// Shared by all FSAC_FF_REGISTER_PACKER_OP objects. This file never deletes it, so whoever sets it
// must keep it alive while passes run.
FSAC_FF_REGISTER_PACKER_OP_INTERFACE* s_op_interface = nullptr;

}  // namespace

// This class gives the same answers whatever atom is passed: the I/O atom has registers, its modes
// and power-up state are 0, and attempts to change it have no effect.
FSAC_IO_RP_IO_ATOM_UTIL::FSAC_IO_RP_IO_ATOM_UTIL() = default;
FSAC_IO_RP_IO_ATOM_UTIL::~FSAC_IO_RP_IO_ATOM_UTIL() = default;
CDB_ATOM_TYPE FSAC_IO_RP_IO_ATOM_UTIL::get_io_pad_atom_type() const { return static_cast<CDB_ATOM_TYPE>(0); }
bool FSAC_IO_RP_IO_ATOM_UTIL::io_atom_has_registers() const { return true; }
bool FSAC_IO_RP_IO_ATOM_UTIL::is_bigger_device() const { return false; }
bool FSAC_IO_RP_IO_ATOM_UTIL::get_io_atom_option(const CDB_ATOM_NODE*) const { return false; }
int FSAC_IO_RP_IO_ATOM_UTIL::get_reset_mode(const CDB_ATOM_NODE*, int) const { return 0; }
int FSAC_IO_RP_IO_ATOM_UTIL::get_synch_reset_mode(const CDB_ATOM_NODE*, int) const { return 0; }
int FSAC_IO_RP_IO_ATOM_UTIL::get_power_up_state(const CDB_ATOM_NODE*, int) const { return 0; }
// Both outputs are always written, so a caller never reads them uninitialised.
// DB_MAX_INPUT_PORT_TYPE stands for no port, whatever register type is asked about.
void FSAC_IO_RP_IO_ATOM_UTIL::get_buried_port_and_literal_index_for_register_type(int, DB_INPUT_PORT_TYPE& port,
                                                                                  int& literal) const
{
    port = DB_MAX_INPUT_PORT_TYPE;
    literal = 0;
}
// The three setters discard their values, so the matching getters above still return 0 afterwards.
void FSAC_IO_RP_IO_ATOM_UTIL::set_reset_mode(CDB_ATOM_NODE*, int, int) {}
void FSAC_IO_RP_IO_ATOM_UTIL::set_synch_reset_mode(CDB_ATOM_NODE*, int, int) {}
void FSAC_IO_RP_IO_ATOM_UTIL::set_power_up_state(CDB_ATOM_NODE*, int, int) {}
// False tells the caller that the register was not added to the I/O atom, so it must stay where it
// is.
bool FSAC_IO_RP_IO_ATOM_UTIL::add_register(CDB_ATOM_NODE*, CDB_ATOM_NODE*, int) { return false; }
void FSAC_IO_RP_IO_ATOM_UTIL::set_register_mode(CDB_ATOM_NODE*, int, int) {}

FSAC_IO_RP_LCELL_ATOM_UTIL::FSAC_IO_RP_LCELL_ATOM_UTIL() = default;
FSAC_IO_RP_LCELL_ATOM_UTIL::~FSAC_IO_RP_LCELL_ATOM_UTIL() = default;
// The one method of this class that looks at the atom: a flip-flop counts as a lab register, and
// null gives false.
bool FSAC_IO_RP_LCELL_ATOM_UTIL::is_lab_register(const CDB_ATOM_NODE* atom) const { return atom != nullptr && atom->is_ff(); }
bool FSAC_IO_RP_LCELL_ATOM_UTIL::check_register_type(const CDB_ATOM_NODE*, int) const { return true; }
bool FSAC_IO_RP_LCELL_ATOM_UTIL::register_needs_lcell_for_packing(const CDB_ATOM_NODE*) const { return false; }
bool FSAC_IO_RP_LCELL_ATOM_UTIL::is_lut_data_input(const CDB_ATOM_ITERM*) const { return false; }
// Null means that no cell was created, so a caller has to test the result before using it.
CDB_ATOM_NODE* FSAC_IO_RP_LCELL_ATOM_UTIL::create_lcell_atom() { return nullptr; }
bool FSAC_IO_RP_LCELL_ATOM_UTIL::feeds_register_data(const CDB_ATOM_NODE*, const CDB_ATOM_OTERM*) const { return false; }
// Returns false without writing through either pointer, so the caller must not read the two
// outputs after a false result.
bool FSAC_IO_RP_LCELL_ATOM_UTIL::get_register_data_port(const CDB_ATOM_NODE*, bool*, DB_INPUT_PORT_TYPE*) const
{
    return false;
}
bool FSAC_IO_RP_LCELL_ATOM_UTIL::is_sload_tied_high(const CDB_ATOM_NODE*) const { return false; }
// Leaves the LUT as it is, which fits is_lut_data_input and is_inverter_lut finding nothing to
// work on.
void FSAC_IO_RP_LCELL_ATOM_UTIL::process_inverted_lut_inputs(CDB_ATOM_NODE*) {}
bool FSAC_IO_RP_LCELL_ATOM_UTIL::remove_register_from_input_side(CDB_ATOM_NODE*) { return false; }
bool FSAC_IO_RP_LCELL_ATOM_UTIL::remove_register_from_output_side(CDB_ATOM_NODE*) { return false; }
// As with get_register_data_port, the port output is left unwritten when the answer is false.
bool FSAC_IO_RP_LCELL_ATOM_UTIL::is_inverter_lut(const CDB_ATOM_NODE*, DB_INPUT_PORT_TYPE*) const { return false; }
void FSAC_IO_RP_LCELL_ATOM_UTIL::invert_lut_input(CDB_ATOM_NODE*, int) {}
// Null here means that no multiplexer was made for the register.
CDB_ATOM_NODE* FSAC_IO_RP_LCELL_ATOM_UTIL::create_sload_mux(CDB_ATOM_NODE*) { return nullptr; }
void FSAC_IO_RP_LCELL_ATOM_UTIL::register_packed(CDB_ATOM_NODE*) {}
DEV_PHYS_IMPL_ENUM FSAC_IO_RP_LCELL_ATOM_UTIL::get_register_phys_impl() const { return static_cast<DEV_PHYS_IMPL_ENUM>(0); }
bool FSAC_IO_RP_LCELL_ATOM_UTIL::register_must_have_async_clear_port_connected(const CDB_ATOM_NODE*) const
{
    return false;
}

// The permission checks and actions of this class report success without doing anything, while its
// searches find nothing. A true from a pack or move method therefore does not mean that the
// netlist changed.
FSAC_IO_REGISTER_PACKER_INTERFACE::FSAC_IO_REGISTER_PACKER_INTERFACE() = default;
FSAC_IO_REGISTER_PACKER_INTERFACE::~FSAC_IO_REGISTER_PACKER_INTERFACE() = default;
bool FSAC_IO_REGISTER_PACKER_INTERFACE::initialize() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::pack_registers() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::pack_input_registers() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::pack_output_registers() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::pack_oe_registers() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::unpack_register(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::can_pack_input_register(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::can_pack_output_register(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::can_pack_oe_register(int, int) { return true; }
// The find methods return -1 for no register, so a caller must test for it before using the result
// as an id.
int FSAC_IO_REGISTER_PACKER_INTERFACE::find_input_register(int) { return -1; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::find_output_register(int) { return -1; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::find_oe_register(int) { return -1; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::is_packable_input_register(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::is_packable_output_register(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::is_packable_oe_register(int) { return true; }
// The compatibility checks accept whatever pair of ids they are given, so they never block a
// packing.
bool FSAC_IO_REGISTER_PACKER_INTERFACE::register_has_compatible_clock(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::register_has_compatible_clear(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::register_has_compatible_enable(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::register_has_compatible_power_up(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::io_allows_input_register(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::io_allows_output_register(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::io_allows_oe_register(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::move_register_into_io(int, int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::move_register_out_of_io(int, int) { return true; }
// Reports -1, meaning that no copy was made; the original register is left alone.
int FSAC_IO_REGISTER_PACKER_INTERFACE::duplicate_register_for_io(int) { return -1; }
// Nothing is stored, which is why the counts further down stay at 0 and the pad and register
// lookups return -1 even after this call.
void FSAC_IO_REGISTER_PACKER_INTERFACE::record_packed_register(int, int) {}
void FSAC_IO_REGISTER_PACKER_INTERFACE::forget_packed_register(int) {}
bool FSAC_IO_REGISTER_PACKER_INTERFACE::read_fast_io_assignments() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::check_fast_io_assignments() { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::honour_fast_input_assignment(int) { return true; }
bool FSAC_IO_REGISTER_PACKER_INTERFACE::honour_fast_output_assignment(int) { return true; }
void FSAC_IO_REGISTER_PACKER_INTERFACE::post_invalid_fast_io_assignment_messages() {}
// The only check in this class that answers false: invalid fast I/O assignments are not to be
// overridden.
bool FSAC_IO_REGISTER_PACKER_INTERFACE::allows_packing_despite_invalid_fast_io_assignments() { return false; }
// Looks up nothing: -1 is returned in both directions, from register to pad and from pad to
// register.
int FSAC_IO_REGISTER_PACKER_INTERFACE::get_pad_of_register(int) { return -1; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::get_register_of_pad(int) { return -1; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::count_packed_input_registers() { return 0; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::count_packed_output_registers() { return 0; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::count_packed_oe_registers() { return 0; }
void FSAC_IO_REGISTER_PACKER_INTERFACE::report_packing_summary() {}
void FSAC_IO_REGISTER_PACKER_INTERFACE::dump_packing() {}
// Both utility getters return null, so a caller must check before going through them.
FSAC_IO_RP_IO_ATOM_UTIL* FSAC_IO_REGISTER_PACKER_INTERFACE::get_io_atom_util() { return nullptr; }
FSAC_IO_RP_LCELL_ATOM_UTIL* FSAC_IO_REGISTER_PACKER_INTERFACE::get_lcell_atom_util() { return nullptr; }
// A limit of one, unlike the delay settings below, which are 0.
int FSAC_IO_REGISTER_PACKER_INTERFACE::get_max_register_fanout() { return 1; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::get_input_register_delay_setting() { return 0; }
int FSAC_IO_REGISTER_PACKER_INTERFACE::get_output_register_delay_setting() { return 0; }

// All four collaborators are required; a missing one fails the assertion at construction instead
// of later during packing.
FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP::FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP(FITCC_ENV* env, FITCC_DESIGN* design,
                                                                         FSAC_IO_RP_IO_ATOM_UTIL* io_util,
                                                                         FSAC_IO_RP_LCELL_ATOM_UTIL* lcell_util)
    : m_env(env), m_design(design), m_io_util(io_util), m_lcell_util(lcell_util)
{
    MARRICKEL_ASSERT(env != nullptr && design != nullptr && io_util != nullptr && lcell_util != nullptr);
}

FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP::~FSAC_FF_SPLIT_IO_REGISTER_PACKER_OP() = default;

FSAC_FF_RAM_REGISTER_PACKER::~FSAC_FF_RAM_REGISTER_PACKER() = default;

FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::FSAC_FF_MAC_REGISTER_PACKER_INTERFACE(FITCC_ENV* env) : m_env(env) {}
FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::~FSAC_FF_MAC_REGISTER_PACKER_INTERFACE() = default;
// Input and output registers are the two kinds that this class packs; the pipeline, round,
// saturate and accumulator queries below answer false.
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::packs_input_registers() const { return true; }
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::packs_output_registers() const { return true; }
// Treats all pairs as matching, without looking at the atoms.
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::register_polarities_match(const CDB_ATOM_NODE*, const CDB_ATOM_NODE*) const
{
    return true;
}
// Clears the lists instead of leaving them alone, so entries from a caller's earlier use are not
// taken for packing ports. Empty lists mean that there are no ports to pack through.
void FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::get_packing_ports(std::vector<DB_INPUT_PORT_TYPE>& mult_inputs,
                                                              std::vector<DB_INPUT_PORT_TYPE>& mac_out_inputs,
                                                              std::vector<DB_OUTPUT_PORT_TYPE>& mac_out_outputs) const
{
    mult_inputs.clear();
    mac_out_inputs.clear();
    mac_out_outputs.clear();
}
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::packs_pipeline_registers() const { return false; }
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::packs_round_registers() const { return false; }
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::packs_saturate_registers() const { return false; }
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::packs_accumulator_registers() const { return false; }
// False says that no scan chain was built.
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::build_scan_chains() { return false; }
// Sharing a clock enable or a clear is allowed, and dedicated feeds are not demanded, so these
// three queries put no restriction on packing.
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::allows_shared_clock_enable() const { return true; }
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::allows_shared_clear() const { return true; }
bool FSAC_FF_MAC_REGISTER_PACKER_INTERFACE::requires_dedicated_feeds() const { return false; }

FSAC_FF_MAC_REGISTER_PACKER::~FSAC_FF_MAC_REGISTER_PACKER() = default;

FSAC_FF_REGISTER_PACKER_OP_INTERFACE::FSAC_FF_REGISTER_PACKER_OP_INTERFACE() = default;
FSAC_FF_REGISTER_PACKER_OP_INTERFACE::~FSAC_FF_REGISTER_PACKER_OP_INTERFACE() = default;
// Registers no listeners, so a family that needs legality checks has to provide them itself.
void FSAC_FF_REGISTER_PACKER_OP_INTERFACE::create_register_packer_legality_listeners() {}

FSAC_FF_REGISTER_PACKER_OP::FSAC_FF_REGISTER_PACKER_OP() = default;
FSAC_FF_REGISTER_PACKER_OP::~FSAC_FF_REGISTER_PACKER_OP() = default;

// Replaces the current interface without deleting the old one. Null is accepted here, but a pass
// started afterwards fails its assertion.
void FSAC_FF_REGISTER_PACKER_OP::set_op_interface(FSAC_FF_REGISTER_PACKER_OP_INTERFACE* op_interface)
{
    s_op_interface = op_interface;
}

FSAC_FF_REGISTER_PACKER_OP_INTERFACE* FSAC_FF_REGISTER_PACKER_OP::get_op_interface() { return s_op_interface; }

// Only records the call; the interface set earlier stays in place and can be used by later passes.
void FSAC_FF_REGISTER_PACKER_OP::free_permanent_data()
{
    FMAIN_CALL_RECORDER::record_void("FSAC_FF_REGISTER_PACKER_OP", "free_permanent_data", "");
}

// The three public passes differ only in the name they hand to run_pass; the work on the netlist
// is the same for each.
bool FSAC_FF_REGISTER_PACKER_OP::initialize_and_sweep_netlist() { return run_pass("initialize_and_sweep_netlist"); }

bool FSAC_FF_REGISTER_PACKER_OP::pack_registers_due_to_location_assignments()
{
    return run_pass("pack_registers_due_to_location_assignments");
}

bool FSAC_FF_REGISTER_PACKER_OP::pack_registers_opportunistically() { return run_pass("pack_registers_opportunistically"); }

// Runs one named pass and returns the recorder's answer for it. The delay estimates are recorded
// as well but have no influence on the result.
bool FSAC_FF_REGISTER_PACKER_OP::run_pass(const char* pass)
{
    // The pass works from this local copy, so it stays with one interface from creating the
    // packers to deleting them.
    FSAC_FF_REGISTER_PACKER_OP_INTERFACE* family = s_op_interface;
    MARRICKEL_ASSERT(family != nullptr);
    FITCC_ENV* env = FITCC_ENV::get_env();
    // The pass is recorded before the packers are created, so its entry comes ahead of the delay
    // records that belong to it.
    const bool result = fitcc_record_call("FSAC_FF_REGISTER_PACKER_OP", pass, "", nullptr) != 0;

    // The I/O, RAM and MAC packers are created in this order, and the interface must return a
    // non-null packer for each. Their counterpart is delete_register_packers at the end of the
    // pass.
    MARRICKEL_ASSERT(family->create_io_register_packer_op(env, env->get_design()) != nullptr);
    MARRICKEL_ASSERT(family->create_ram_register_packer(env) != nullptr);
    MARRICKEL_ASSERT(family->create_mac_register_packer(env) != nullptr);

    std::vector<DB_INPUT_PORT_TYPE> data_ports;
    // Asked once per pass, since the list of data ports is the same for all registers.
    family->get_register_data_input_ports(data_ports);
    const CDB_ATOM_NETLIST* netlist = env->get_atom_netlist();
    for (auto it = netlist->begin_node_list(); it != netlist->end_node_list(); ++it) {
        const CDB_ATOM_NODE* reg = *it;
        // Atoms that are not flip-flops are passed over, so only registers appear as the receiving
        // end in the delay records.
        if (!reg->is_ff())
            continue;
        for (const DB_INPUT_PORT_TYPE port : data_ports) {
            const CDB_ATOM_ITERM* sink = reg->get_input_term_by_type(port);
            // The port list is general, so a register may lack one of the ports or have it
            // undriven. Both cases end as a null driver and are skipped: a register with three
            // listed ports, two of them driven, gives two records.
            const CDB_ATOM_OTERM* driver = sink == nullptr ? nullptr : sink->get_source();
            if (driver == nullptr)
                continue;
            // Reset for each connection, so an estimate that does not write the flag counts as not
            // dedicated instead of inheriting the previous value.
            bool dedicated = false;
            const int delay = family->estimate_connection_delay(driver, sink, &dedicated);
            // The arguments are, in order, the driving atom's id, the register's id, the port
            // number, the delay and the dedicated flag. A connection from atom 12 to input 20 of
            // register 30 with a delay of 150 is recorded as 12, 30, 20, 150 and a false flag.
            FMAIN_CALL_RECORDER::record_void(
                "FSAC_FF_REGISTER_PACKER_OP", "estimate_connection_delay",
                FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(driver->get_my_node()->get_id()),
                                           FMAIN_CALL_RECORDER::arg(reg->get_id()),
                                           FMAIN_CALL_RECORDER::arg(static_cast<int>(port)),
                                           FMAIN_CALL_RECORDER::arg(delay), FMAIN_CALL_RECORDER::arg(dedicated)}));
        }
    }
    // Comes after the last estimate, so the packers exist for the whole walk and the next pass
    // starts by creating new ones.
    family->delete_register_packers();
    return result;
}
