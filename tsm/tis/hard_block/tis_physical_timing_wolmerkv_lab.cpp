// The logic-array-block annotator: clock-enable arcs that the physical netlist draws into the
// register's clock pin become clock-enable-to-register arcs (and are folded in front of the
// clear and synchronous-load arcs), self-feeding registers can get a hold adder on their
// minimum delays, registers clocked through local routing get the family's clock jitter, and
// every block's combinational, register and carry arcs are checked.
//
// Logic-block task lists run in parallel: everything here works on the call's own table and
// only reads the netlist, the port map and the switches.  The banner flag is the one
// process-wide state written, atomically.
#include <atomic>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_util.h"
#include "dtm.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"

namespace
{
// Values for the last selector of `get_logical_ports`: group 0 yields ports that belong to an atom
// and carry a database port type, group 1 yields routing-element ports, which `list_logical_ports`
// prints by their own type and index.
constexpr int PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP = 0;
constexpr int PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_RE_GROUP = 1;
// Port indexes must stay strictly below this, because `DB_PORT_ID` holds the index in a signed
// 16-bit field; 32767 itself is rejected as well.
constexpr int PHYSICAL_TIMING_WOLMERKV_LAB_MAX_SHORT_VALUE = 32767;

// A port number means something only together with its direction. The numbers down to
// `DB_NO_COMBOUT_ARC` are compared with input usages, `DB_COUT`, `DB_COMBOUT` and `DB_REG_OUT` are
// output ports, and `DB_FF` is used with the buried direction, so pairing a number with the wrong
// direction names a different port.
constexpr int DB_CIN = 2;
constexpr int DB_CLEAR = 6;
constexpr int DB_CLOCK = 7;
constexpr int DB_CLOCK_ENABLE = 8;
constexpr int DB_DATA_IN = 20;
constexpr int DB_SECOND_DATA_IN = 32;
constexpr int DB_SYNCH_LOAD = 33;
constexpr int DB_NO_COMBOUT_ARC = 273;
constexpr int DB_COUT = 0;
constexpr int DB_COMBOUT = 9;
constexpr int DB_REG_OUT = 10;
constexpr int DB_FF = 28;

constexpr int LE_REGISTER_LOCATION = 392;
constexpr int WOLMERKV_CLKBUF = 192;
constexpr int JEBROV_CLKBUF = 377;
constexpr unsigned PHYSICAL_TIMING_WOLMERKV_LAB_ITERM_USED = 0x40u;  // bit 6 of an input term's flags
// In seconds, so 1 ps. The checks are written as a negated "greater than", so a delay of exactly 1
// ps fails and so does a NaN.
constexpr float MIN_CHECKED_DELAY = 1e-12f;

// Narrows without checking: the port number and the index are cut to 16 bits. A caller with an
// index from the netlist has to test its range first, as the jitter step does.
DB_PORT_ID physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION direction, int port, int index = 0)
{
    DB_PORT_ID id;
    id.m_port_type = static_cast<std::uint8_t>(direction);
    id.m_port_enum = static_cast<std::int16_t>(port);
    id.m_index = static_cast<std::int16_t>(index);
    return id;
}

// The shared end point of the register arcs here. Writers and readers of the table must use this
// same key, or a stored arc will not be found by the later steps.
const DB_PORT_ID REGISTER = physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_BURIED, DB_FF);

// Accepts null, so the result of a port lookup can be passed straight in. A used term may still
// have no driver, as with an input tied to a constant; callers that need a driver use
// `is_used_and_driven`.
bool physical_timing_wolmerkv_lab_is_used(const CDB_ATOM_ITERM* iterm)
{
    return iterm != nullptr && (iterm->get_flags() & PHYSICAL_TIMING_WOLMERKV_LAB_ITERM_USED) != 0;
}

bool is_used_and_driven(const CDB_ATOM_ITERM* iterm)
{
    return physical_timing_wolmerkv_lab_is_used(iterm) && iterm->get_source() != nullptr;
}

// An atom that lacks the port counts as unconnected, so the checks that depend on that output are
// skipped for it.
bool output_is_connected(const CDB_ATOM_NODE* atom, int port)
{
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(port));
    return oterm != nullptr && cdb_is_connected(oterm, 1);
}

const CDB_ATOM_ITERM* physical_timing_wolmerkv_lab_input(const CDB_ATOM_NODE* atom, int port)
{
    return atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
}

std::string input_name(int usage)
{
    return tis_get_port_type_name(physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, usage));
}

// The debug lines of a physical port's logical ports: atom ports, then routing-element ports.
void list_logical_ports(const B2T_PORT_MAP_DATA& port_map, std::uint64_t physical, const char* word)
{
    std::vector<U2B_PORT> ports;
    port_map.get_logical_ports(physical, ports, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP);
    for (const U2B_PORT& p : ports)
        tis_debug_printf("DB %s: GID=%d, %s[%d]", word, static_cast<int>(p.get_atom_id()),
                         tis_get_port_type_name(p.get_db_port()).c_str(), p.get_db_port().m_index);
    port_map.get_logical_ports(physical, ports, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_RE_GROUP);
    for (const U2B_PORT& p : ports)
        tis_debug_printf("RE %s:\t%s[%d]", word, dstr_get_debug_string(p.get_re_port_type()), p.get_index());
}

// The local routed clock jitter of the atom's family, in picoseconds.
int local_routed_clock_jitter(const CDB_ATOM_NODE* atom)
{
    // The result is scaled by 1e-12 by the caller, so 40 becomes 4e-11 s. A family not listed
    // raises an internal error rather than passing with no jitter, so a new family needs its own
    // case.
    switch (static_cast<int>(atom->get_device_family()))
    {
    case 51:  // WOLMERKV
    case 9:   // JEBROVGZ
        return 40;
    case 8:  // JEBROV
        return 50;
    case 18:  // ZENNOCKV
        return 60;
    default:
        TIS_INTERNAL_ERROR("Unsupported family");
    }
}
}  // namespace

LAB_TIMING_ANNOTATOR::LAB_TIMING_ANNOTATOR(B2T_GENERIC_ATOM_TRANSLATOR* translator, TIS_PHYSICAL_TIMING_API* api,
                                           bool debug, bool use_dmfs, bool prefit_enabled)
    : TIS_PHYSICAL_TIMING_ANNOTATOR(translator, api, debug, use_dmfs, prefit_enabled)
{
}

// Handles the physical arcs that found no direct logical counterpart. For each clock-enable port
// on the arc's source it looks at where the arc ends in the same atom: a clock pin gives a new
// enable-to-register arc, while a clear or synchronous load only sets a flag for the folding step
// after the loop. The result is always true; inconsistent data ends in an internal error instead.
bool LAB_TIMING_ANNOTATOR::process_unknown_arcs(BCM_TIMING_NETLIST* netlist, const TIS_ATOM_LOOKUP& atom_lookup,
                                                const B2T_PORT_MAP_DATA& port_map,
                                                const std::vector<BCM_TIMING_ARC>& unmapped,
                                                TIS_CELL_ARC_TABLE& table)
{
    // Both vectors are reused for every query. The size tests below rely on `get_logical_ports`
    // replacing the old contents rather than appending to them.
    std::vector<U2B_PORT> sources;
    std::vector<U2B_PORT> destinations;
    for (const BCM_TIMING_ARC& arc : unmapped)
    {
        bool made_arc = false;
        // These flags gather over all enable ports of one arc, so the folding below runs once per
        // arc even when several atoms share the enable pin. Folding inside the port loop would add
        // the pin delay once per atom.
        bool clear_seen = false;
        bool load_seen = false;
        port_map.get_logical_ports(arc.m_source, sources, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP);
        for (const U2B_PORT& enable : sources)
        {
            if (enable.get_db_input_port_type() != DB_CLOCK_ENABLE)
                continue;
            const unsigned atom_id = enable.get_atom_id();
            if (atom_lookup.find(atom_id) == nullptr)
                TIS_INTERNAL_ERROR("iter != atom_lookup.end()");
            // Passing the atom id limits the answer to the enable's own atom, where one physical
            // pin may stand for at most one port. Two or more leave no way to choose, so both ends
            // are listed and the run stops.
            port_map.get_logical_ports(arc.m_destination, destinations, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP, atom_id);
            if (destinations.size() > 1)
            {
                tis_debug_printf("Invalid clock enable arc: %s to %s, for atom GID=%d",
                                 physical_port_name(arc.m_source).c_str(),
                                 physical_port_name(arc.m_destination).c_str(), static_cast<int>(atom_id));
                list_logical_ports(port_map, arc.m_source, "Source");
                list_logical_ports(port_map, arc.m_destination, "Destination");
                TIS_INTERNAL_ERROR("Multiple ENABLE DB destinations");
            }
            // The destination pin has no port in this atom; another atom sharing the enable may
            // still have one, so the loop goes on.
            if (destinations.empty())
                continue;
            const U2B_PORT& destination = destinations.front();
            if (destination.get_port_meta_type() != U2B_PORT_TYPE_ATOM_PORT)
            {
                tis_debug_printf(
                    "Could not create cell arcs between ENABLE->FF since ENABLE->CLK arcs does not exist");
                continue;
            }
            // Despite its name, this holds the input port type at the arc's destination.
            const int output = destination.get_db_input_port_type();
            if (output == DB_CLOCK)
            {
                // The physical arc stops at the clock pin, so the rest of the way to the register
                // is asked from the netlist and added in series. With 30 ps to the clock pin and
                // 20 ps from there to the register, the enable arc gets 50 ps. If the netlist has
                // no such path, no arc is stored.
                const std::uint64_t ff = port_map.get_physical_port(U2B_PORT(atom_id, DB_FF, 0));
                TAPI_TIMING_EDGE_DELAYS clock_path;
                if (netlist->get_path_delay(arc.m_destination, ff, clock_path, 2))
                {
                    table.set_delay(atom_id, physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, DB_CLOCK_ENABLE), REGISTER,
                                    tis_add_edge_delays_in_series(arc.m_delays, clock_path), 0);
                    made_arc = true;
                }
            }
            else if (output == DB_CLEAR)
                clear_seen = true;
            else if (output == DB_SYNCH_LOAD)
                load_seen = true;
            else
                TIS_INTERNAL_ERROR("output == DB_CLOCK || output == DB_CLEAR || output == DB_SYNCH_LOAD");
        }

        // The enable gates the clear and the synchronous load too: its pin delay goes in front of
        // their register arcs.
        if (clear_seen || load_seen)
        {
            // Asked again without an atom id, because the last answer covered one atom only, while
            // the pin may serve the clear or load of several.
            port_map.get_logical_ports(arc.m_destination, destinations, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP);
            for (const U2B_PORT& port : destinations)
            {
                const int type = port.get_db_input_port_type();
                if (!((clear_seen && type == DB_CLEAR) || (load_seen && type == DB_SYNCH_LOAD)))
                    continue;
                const DB_PORT_ID source = physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, type);
                TAPI_TIMING_EDGE_DELAYS delays;
                int unateness = 0;
                // Reads and overwrites the same entry: a 100 ps clear arc behind a 15 ps enable
                // pin becomes 115 ps. A second pass over the same arc would add the 15 ps again.
                // Atoms with no such register arc are left without one.
                if (table.get_delay(port.get_atom_id(), source, REGISTER, &delays, &unateness))
                    table.set_delay(port.get_atom_id(), source, REGISTER,
                                    tis_add_edge_delays_in_series(arc.m_delays, delays), 0);
            }
        }

        // Only an enable-to-register arc sets `made_arc`, so an arc that merely feeds a clear or
        // load is listed here too. The destinations are fetched again because the vector may hold
        // one atom's answer or that of an earlier arc.
        if (m_debug && !made_arc)
        {
            port_map.get_logical_ports(arc.m_source, sources, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP);
            tis_debug_printf("Could not create cell arcs between: %s {", physical_port_name(arc.m_source).c_str());
            for (const U2B_PORT& p : sources)
                tis_debug_printf("\t%d-%s", static_cast<int>(p.get_atom_id()),
                                 tis_get_port_type_name(p.get_db_port()).c_str());
            port_map.get_logical_ports(arc.m_destination, destinations, PHYSICAL_TIMING_WOLMERKV_LAB_PHYSICAL_ATOM_GROUP);
            tis_debug_printf("} and %s {", physical_port_name(arc.m_destination).c_str());
            for (const U2B_PORT& p : destinations)
                tis_debug_printf("\t%d-%s", static_cast<int>(p.get_atom_id()),
                                 tis_get_port_type_name(p.get_db_port()).c_str());
        }
    }
    return true;
}

// Works on arcs already in the table and raises their minimum delays only, which is what hold
// analysis looks at. It therefore has to run after the point-to-point arcs have been stored.
bool LAB_TIMING_ANNOTATOR::post_process_cell_arcs(BCM_TIMING_NETLIST*, const TIS_ATOM_LOOKUP& atom_lookup,
                                                  const B2T_PORT_MAP_DATA&, const std::vector<TIS_P2P_ARC>& p2p_arcs,
                                                  TIS_CELL_ARC_TABLE& table)
{
    const TIS_LOAD_SWITCHES& switches = tis_get_load_switches();
    // In picoseconds. Zero switches the whole step off, banner included.
    const int adder = switches.wolmerkv_qfbk_min_delay_adder;
    if (adder == 0)
        return true;

    static std::atomic<bool> s_banner_written{false};
    // The exchange reads and sets the flag in one step, so among threads arriving together exactly
    // one sees false and prints.
    if (!s_banner_written.exchange(true))
    {
        tis_debug_printf("****** HACK WARNING ******");
        tis_debug_printf("\t%s(%d) contains a hack by %s and is tracked by case %d",
                         "tsm/tis/tis_physical_timing_wolmerkv_lab", 680, "TIS", 30325);
        tis_debug_printf("\tDescription: %s.", "Slow down self-feeding qfbk to meet hold");
        tis_debug_printf("**** END HACK WARNING ****");
    }

    // Any 32-bit adder: the product is taken in float, never summed as an integer.
    const float extra = static_cast<float>(adder) * 1e-12f;
    for (const TIS_P2P_ARC& p2p : p2p_arcs)
    {
        // Both name fragments must occur. Testing them first keeps the location queries and the
        // fanout walk below to the few arcs that match.
        if (physical_port_name(p2p.m_arc->m_source).find("xjl_xpas0__regout") == std::string::npos ||
            physical_port_name(p2p.m_arc->m_destination).find("/xlut/nlutout") == std::string::npos)
            continue;
        const CDB_ATOM_NODE* const* atom = atom_lookup.find(p2p.m_atom_id);
        if (atom == nullptr)
            TIS_INTERNAL_ERROR("iter != atom_lookup.end()");
        // The switch is tested first, so when it is set the adder applies without any look at the
        // placement.
        if (!switches.wolmerkv_qfbk_use_delay_adder_always && !tis_lab_has_adjacent_fanout(*atom))
            continue;
        TAPI_TIMING_EDGE_DELAYS delays;
        int unateness = 0;
        // The point-to-point list names arcs that were mapped, so one absent from the table is an
        // internal error, unlike in the jitter step, where a missing arc is skipped.
        if (!table.get_delay(p2p.m_atom_id, p2p.m_source, p2p.m_destination, &delays, &unateness))
            TIS_INTERNAL_ERROR("edge_valid");
        // Covers the four minimum entries; the maximum ones stay as they are. An illegal entry is
        // a marker, and adding to it would turn it into a number that later tests take for a real
        // delay. With an adder of 50, a 120 ps minimum becomes 170 ps.
        for (int k = TAPI_DELAY_MIN_RR; k <= TAPI_DELAY_MIN_FF; ++k)
            if (delays.m_delays[k] != DTM_ILLEGAL_FLOAT_DELAY)
                delays.m_delays[k] += extra;
        // Stores the unateness just read, since only the delay values have changed.
        table.set_delay(p2p.m_atom_id, p2p.m_source, p2p.m_destination, delays, unateness);
    }
    return true;
}

// Looks through the fanouts of every output and stops at the first neighbour. Adjacent means the
// same x and y with a sub-location one or two higher: from sub 4, a fanout at 5 or 6 counts, but
// one at 3 or at 4 itself does not.
bool LAB_TIMING_ANNOTATOR::tis_lab_has_adjacent_fanout(const CDB_ATOM_NODE* atom) const
{
    int x = 0;
    int y = 0;
    int sub = 0;
    m_physical_timing_api->get_atom_location(atom, &x, &y, &sub);
    for (const auto& oterm : atom->get_oterms())
    {
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            const CDB_ATOM_NODE* destination = fanout->get_my_node();
            if (destination == nullptr)
                TIS_INTERNAL_ERROR("dst_node != NULL");
            int fx = 0;
            int fy = 0;
            int fsub = 0;
            m_physical_timing_api->get_atom_location(destination, &fx, &fy, &fsub);
            if (fx == x && fy == y && (fsub == sub + 1 || fsub == sub + 2))
                return true;
        }
    }
    return false;
}

// Decides from the type of the clock's driver alone; no routing is examined. The atom must be a
// non-null register, otherwise an internal error is raised. A clock that is unused or has no
// driver counts as not locally routed.
bool LAB_TIMING_ANNOTATOR::tis_lab_ff_has_local_routed_clock(const CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    if (!atom->is_ff())
        TIS_INTERNAL_ERROR("node->is_ff()");
    if (!physical_timing_wolmerkv_lab_is_used(physical_timing_wolmerkv_lab_input(atom, DB_CLOCK)))
        return false;
    const CDB_ATOM_NODE* driver =
        CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, static_cast<DB_INPUT_PORT_TYPE>(DB_CLOCK), 0);
    if (driver == nullptr)
        return false;
    const int type = static_cast<int>(driver->get_atom_type());
    return type != WOLMERKV_CLKBUF && type != JEBROV_CLKBUF;
}

// Widens the clock-to-register delays in both directions: at 40 ps of jitter, a 100 ps minimum
// becomes 60 ps and a 150 ps maximum becomes 190 ps. The widened values replace the stored ones,
// so a second call for the same atom would widen them again.
void LAB_TIMING_ANNOTATOR::tis_lab_add_local_routed_clock_jitter(const CDB_ATOM_NODE* atom, TIS_CELL_ARC_TABLE& table)
{
    const float jitter = static_cast<float>(local_routed_clock_jitter(atom)) * 1e-12f;
    const unsigned atom_id = static_cast<unsigned>(atom->get_id());
    for (const auto& iterm : atom->get_iterms())
    {
        // Walks the terms instead of looking up one port, so each used clock term is treated under
        // its own index.
        if (!physical_timing_wolmerkv_lab_is_used(iterm.get()) || static_cast<int>(iterm->get_any_usage_as()) != DB_CLOCK)
            continue;
        const int index = iterm->get_literal_index();
        if (index >= PHYSICAL_TIMING_WOLMERKV_LAB_MAX_SHORT_VALUE)
            TIS_INTERNAL_ERROR("index < MAX_SHORT_VALUE");
        const DB_PORT_ID clock = physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, DB_CLOCK, index);
        TAPI_TIMING_EDGE_DELAYS delays;
        int unateness = 0;
        if (!table.get_delay(atom_id, clock, REGISTER, &delays, &unateness))
            continue;
        for (int k = 0; k < TAPI_DELAY_ENUM_MAX; ++k)
        {
            float& value = delays.m_delays[k];
            if (value == DTM_ILLEGAL_FLOAT_DELAY)
                continue;
            // The sign is noted before the jitter is taken off. A minimum that the jitter pushes
            // below zero is held at zero, while one that was already negative keeps its full
            // value: with 40 ps, 25 ps becomes 0 and -10 ps becomes -50 ps.
            const bool was_negative = value < 0.0f;
            value += k <= TAPI_DELAY_MIN_FF ? -jitter : jitter;
            if (k <= TAPI_DELAY_MIN_FF && value < 0.0f && !was_negative)
                value = 0.0f;
        }
        // Illegal entries were skipped above, so an arc may still lack a legal maximum or minimum;
        // that stops the run before the arc goes back into the table.
        if (tis_get_max_delay(delays) == DTM_ILLEGAL_FLOAT_DELAY)
            TIS_INTERNAL_ERROR("cell_dly.get_max_delay() != DTM_ILLEGAL_FLOAT_DELAY");
        if (tis_get_min_delay(delays) == DTM_ILLEGAL_FLOAT_DELAY)
            TIS_INTERNAL_ERROR("cell_dly.get_min_delay() != DTM_ILLEGAL_FLOAT_DELAY");
        table.set_delay(atom_id, clock, REGISTER, delays, 0);
    }
}

void LAB_TIMING_ANNOTATOR::annotate_atom_delay_hacks(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table)
{
    if (tis_get_load_switches().skip_local_routed_clock_jitter)
        return;
    // An interface must be current by now; `run_annotation` calls `cga_init_for` during set-up,
    // before any task list runs.
    if (cga_current_interface() == nullptr)
        TIS_INTERNAL_ERROR("iface");
    // The order of the tests matters: `tis_lab_ff_has_local_routed_clock` raises an internal error
    // for an atom that is not a register, so `is_ff` has to come first.
    for (const CDB_ATOM_NODE* atom : atoms)
        if (atom->is_ff() && static_cast<int>(atom->get_location_element()) == LE_REGISTER_LOCATION &&
            tis_lab_ff_has_local_routed_clock(atom))
            tis_lab_add_local_routed_clock_jitter(atom, table);
}

// Reads the table without changing it and requires an arc wherever a connected output depends on a
// driven input. The first gap found prints the atom's location, dumps the netlists and raises an
// internal error, in that order, so the details are out before the run stops.
void LAB_TIMING_ANNOTATOR::validate_block_delays(const U2B_ATOM_CONTENT& atoms, TIS_CELL_ARC_TABLE& table)
{
    if (cfg_is_on("vpr_validate_delays_cells", false))
        return;
    for (const CDB_ATOM_NODE* atom : atoms)
    {
        const unsigned atom_id = static_cast<unsigned>(atom->get_id());
        int x = 0;
        int y = 0;
        int sub = 0;
        m_physical_timing_api->get_atom_location(atom, &x, &y, &sub);
        TAPI_TIMING_EDGE_DELAYS delays;
        int unateness = 0;

        if (output_is_connected(atom, DB_COMBOUT))
        {
            const DB_PORT_ID combout = physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_OUTPUT, DB_COMBOUT);
            for (const auto& iterm : atom->get_iterms())
            {
                const int usage = static_cast<int>(iterm->get_any_usage_as());
                // Undriven inputs need no arc. The carry input is left out here and gets its own
                // check at the end of the loop when the carry output is connected.
                if (!is_used_and_driven(iterm.get()) || usage == DB_CIN || usage == DB_NO_COMBOUT_ARC)
                    continue;
                if (!table.get_delay(atom_id, physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, usage), combout, &delays, &unateness))
                {
                    tis_debug_printf("Missing timing arc between %s->COMBOUT for atom GID=%d at location X=%d, "
                                     "Y=%d, SUB=%d",
                                     input_name(usage).c_str(), static_cast<int>(atom_id), x, y, sub);
                    dump_netlists();
                    TIS_INTERNAL_ERROR(tis_format("Missing timing arc between %s->COMBOUT", input_name(usage).c_str()).c_str());
                }
                if (!(tis_get_max_delay(delays) > MIN_CHECKED_DELAY))
                    TIS_INTERNAL_ERROR("delays.get_max_delay() > 1e-12");
            }
        }

        // The register is checked only if its output is connected, its clock is driven and at
        // least one of the two data inputs is driven.
        if (output_is_connected(atom, DB_REG_OUT) && is_used_and_driven(physical_timing_wolmerkv_lab_input(atom, DB_CLOCK)) &&
            (is_used_and_driven(physical_timing_wolmerkv_lab_input(atom, DB_DATA_IN)) || is_used_and_driven(physical_timing_wolmerkv_lab_input(atom, DB_SECOND_DATA_IN))))
        {
            // A synchronous load tied active loads on every clock: the data input reaches no register.
            const CDB_ATOM_ITERM* load = physical_timing_wolmerkv_lab_input(atom, DB_SYNCH_LOAD);
            // A load tied to VCC on an active-high port compares true with true, so it is tied
            // active and the data input is exempt below. Tied to ground on the same port it is
            // inactive, and the data input must have its arc.
            const bool load_tied_active =
                physical_timing_wolmerkv_lab_is_used(load) && load->get_source() == nullptr && load->is_vcc_or_gnd() &&
                load->is_vcc() == atom->is_active_high(static_cast<DB_INPUT_PORT_TYPE>(DB_SYNCH_LOAD));
            for (const auto& iterm : atom->get_iterms())
            {
                const int usage = static_cast<int>(iterm->get_any_usage_as());
                // Every other driven input needs a register arc, clock enable included, so the
                // arcs made by `process_unknown_arcs` must be in the table by now. Unlike in the
                // combinational check, the carry input is not exempt.
                if (!is_used_and_driven(iterm.get()) || (load_tied_active && usage == DB_DATA_IN))
                    continue;
                if (!table.get_delay(atom_id, physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, usage), REGISTER, &delays, &unateness))
                {
                    tis_debug_printf("Missing timing arc between %s->FF for atom GID=%d at location X=%d, Y=%d, "
                                     "SUB=%d\n",
                                     input_name(usage).c_str(), static_cast<int>(atom_id), x, y, sub);
                    dump_netlists();
                    TIS_INTERNAL_ERROR(tis_format("Missing timing arc between %s->FF", input_name(usage).c_str()).c_str());
                }
                if (!(tis_get_max_delay(delays) > MIN_CHECKED_DELAY))
                    TIS_INTERNAL_ERROR("delays.get_max_delay() > 1e-12");
            }
        }

        const CDB_ATOM_ITERM* cin = physical_timing_wolmerkv_lab_input(atom, DB_CIN);
        // Both ends of the carry chain must be in use. Only the presence of the arc is required
        // here; its delay is not compared with the minimum.
        if (cin != nullptr && atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(DB_COUT)) != nullptr &&
            is_used_and_driven(cin) && output_is_connected(atom, DB_COUT))
        {
            const int usage = static_cast<int>(cin->get_any_usage_as());
            if (!table.get_delay(atom_id, physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_INPUT, usage),
                                 physical_timing_wolmerkv_lab_port_id(DB_PORT_DIRECTION_OUTPUT, DB_COUT), &delays, &unateness))
            {
                tis_debug_printf("Missing timing arc between CIN->COUT for atom GID=%d at location X=%d, Y=%d, SUB=%d",
                                 static_cast<int>(atom_id), x, y, sub);
                dump_netlists();
                TIS_INTERNAL_ERROR("Missing timing arc between CIN->COUT");
            }
        }
    }
}
