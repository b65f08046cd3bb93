/*
 * Rewires RAM write and read enables into clock enables, and builds the gates and registers that
 * this needs. A conversion run takes its list of RAM ports from a test script or, when there is
 * none, from a scan of the netlist, then sends each entry to the write, read or dual conversion.
 * Whether a conversion is feasible, and which clock a RAM port uses, is answered by the call
 * recorder. The gate and register builders share one pattern: obtain a new atom, insist that it is
 * not null, then connect its inputs through drive.
 */
#include "fsac_ram_enable.h"
#include "marrickel_internal_error.h"
#include "marrickel_test.h"

namespace {

constexpr const char* UTIL = "FSAC_RAM_ENABLE_CONVERSION_UTIL";
// Input port numbers used on the registers that create_dff and create_dffe build.
constexpr auto CLOCK = static_cast<DB_INPUT_PORT_TYPE>(7);
constexpr auto ENABLE = static_cast<DB_INPUT_PORT_TYPE>(8);
constexpr auto DATA = static_cast<DB_INPUT_PORT_TYPE>(20);

// Ports scripted by a test. While this is not empty, it replaces the netlist scan altogether
// instead of adding to it.
std::vector<FSAC_TEST_RAM_PORT> s_ram_ports;

// A null RAM is recorded as id -1, so the queries can be made without a RAM.
std::string ram_port_args(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::args({FMAIN_CALL_RECORDER::arg(ram == nullptr ? -1 : ram->get_id()),
                                      FMAIN_CALL_RECORDER::arg(port)});
}

// Connects the atom's input (made when missing) to `source` (none: unconnected).
void drive(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, CDB_ATOM_OTERM* source, bool inverted)
{
    CDB_ATOM_ITERM* input = atom->create_iterm_if_necessary(port);
    // With no source the input is disconnected explicitly, because an input that already existed
    // may still carry an earlier connection.
    if (source != nullptr)
        source->insert_fanout(input);
    else
        input->disconnect();
    // The inversion is set in both cases, so an unconnected input keeps the requested polarity
    // too.
    input->set_inverted(inverted);
}

// Whether the RAM's input is driven by a signal (connected, not tied to a constant).
bool driven(const CDB_ATOM_NODE* ram, int port)
{
    // A missing input term counts as not driven, the same as one that is unconnected or tied to a
    // constant.
    const CDB_ATOM_ITERM* input = ram->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
    return input != nullptr && input->is_connected(1) && !input->is_vcc_or_gnd();
}

// Whether logic the fitter made drives one of the RAM's clock enables: an earlier fit of the
// netlist converted the RAM's enables into them.
bool clock_enables_converted(const CDB_ATOM_NODE* ram)
{
    // One synthesized driver on one of the four clock enables is enough to count the whole RAM as
    // converted, both ports included.
    for (const FSAC_RAM_CLOCK_ENABLE_INFO& info : FSAC_RAM_UTILITY::m_ce_info_map) {
        const CDB_ATOM_ITERM* input = ram->get_input_term_by_type(info.port);
        const CDB_ATOM_OTERM* source = input == nullptr ? nullptr : input->get_source(1);
        if (source != nullptr && source->get_my_node() != nullptr && source->get_my_node()->is_synthesized())
            return true;
    }
    return false;
}

// The RAM ports whose enables the netlist drives, in atom order and port A before port B: both
// enables driven is a dual conversion, one of them a conversion of that enable.  A RAM whose
// enables an earlier fit converted already is left as it is.
std::vector<FSAC_TEST_RAM_PORT> ram_ports_with_driven_enables(const FITCC_DESIGN* design)
{
    std::vector<FSAC_TEST_RAM_PORT> ports;
    // The highest id is itself valid, hence <=. Ids with no atom behind them come back null and
    // are skipped.
    for (int id = 0; id <= design->get_max_atom_id(false); ++id) {
        const CDB_ATOM_NODE* ram = design->get_cdb_atom_node(id);
        if (ram == nullptr || !ram->is_ram() || clock_enables_converted(ram))
            continue;
        for (int port = 0; port < 2; ++port) {
            // Port 0 has its write enable on input 90 and its read enable on 91; port 1 uses 102
            // and 103. For a RAM with id 5 where 90, 91 and 103 are driven, the list gets {5, 0,
            // DUAL_ENABLE} and {5, 1, READ_ENABLE}. A port with neither enable driven adds
            // nothing.
            const bool write = driven(ram, port == 0 ? 90 : 102);
            const bool read = driven(ram, port == 0 ? 91 : 103);
            if (write && read)
                ports.push_back({id, port, FSAC_TEST_RAM_PORT::DUAL_ENABLE});
            else if (write)
                ports.push_back({id, port, FSAC_TEST_RAM_PORT::WRITE_ENABLE});
            else if (read)
                ports.push_back({id, port, FSAC_TEST_RAM_PORT::READ_ENABLE});
        }
    }
    return ports;
}

// Raises an internal error for a null atom before drive would dereference it.
CDB_ATOM_NODE* checked_atom(CDB_ATOM_NODE* atom)
{
    if (atom == nullptr)
        MARRICKEL_INTERNAL_ERROR("atom != NULL");
    return atom;
}

}  // namespace

// Takes a copy of the list. Passing an empty list brings back the netlist scan. The entries must
// name atoms that exist in the design, since the conversion asserts this.
void fsac_test_set_ram_enable_ports(const std::vector<FSAC_TEST_RAM_PORT>& ports) { s_ram_ports = ports; }

// The order matters: the two lookups below pick entry 0 or 1 by position, while
// clock_enables_converted walks all four.
const FSAC_RAM_CLOCK_ENABLE_INFO FSAC_RAM_UTILITY::m_ce_info_map[4] = {
    {static_cast<DB_INPUT_PORT_TYPE>(37), static_cast<CDB_RAM_FLAG_ENUM>(1)},
    {static_cast<DB_INPUT_PORT_TYPE>(38), static_cast<CDB_RAM_FLAG_ENUM>(2)},
    {static_cast<DB_INPUT_PORT_TYPE>(39), static_cast<CDB_RAM_FLAG_ENUM>(3)},
    {static_cast<DB_INPUT_PORT_TYPE>(40), static_cast<CDB_RAM_FLAG_ENUM>(4)},
};

bool FSAC_RAM_UTILITY::port_uses_clock0_for_core(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::record_bool("FSAC_RAM_UTILITY", "port_uses_clock0_for_core", ram_port_args(ram, port));
}

// Entry 0, port 37, goes with a core on clock 0, and entry 1, port 38, with a core that is not.
// Unlike get_input_clock_enable, this does not check that the RAM has such an input.
DB_INPUT_PORT_TYPE FSAC_RAM_UTILITY::get_core_clock_enable(const CDB_ATOM_NODE* ram, int port)
{
    return m_ce_info_map[port_uses_clock0_for_core(ram, port) ? 0 : 1].port;
}

// Picks the opposite entry to get_core_clock_enable: for a core on clock 0 that is port 38,
// otherwise port 37. DB_MAX_INPUT_PORT_TYPE means that there is none, either because the RAM is
// null or because it lacks that input.
DB_INPUT_PORT_TYPE FSAC_RAM_UTILITY::get_input_clock_enable(const CDB_ATOM_NODE* ram, int port)
{
    const DB_INPUT_PORT_TYPE enable = m_ce_info_map[port_uses_clock0_for_core(ram, port) ? 1 : 0].port;
    return ram != nullptr && ram->get_input_term_by_type(enable) != nullptr ? enable : DB_MAX_INPUT_PORT_TYPE;
}

FSAC_RAM_ENABLE_CONVERSION_UTIL* FSAC_RAM_ENABLE_CONVERSION_UTIL::s_utility = nullptr;

// May be called when no utility exists, since deleting null does nothing.
void FSAC_RAM_ENABLE_CONVERSION_UTIL::destroy_utility()
{
    delete s_utility;
    s_utility = nullptr;
}

// The design is fetched in the initialiser list, which runs before the assertion in the body, so
// the null test there keeps a null environment from being dereferenced first.
FSAC_RAM_ENABLE_CONVERSION_UTIL::FSAC_RAM_ENABLE_CONVERSION_UTIL(FITCC_ENV* env)
    : m_env(env), m_design(env == nullptr ? nullptr : env->get_design())
{
    MARRICKEL_ASSERT(env != nullptr);
}

// Clears the shared pointer only when it points to this object, so destroying another instance
// leaves the shared one in place.
FSAC_RAM_ENABLE_CONVERSION_UTIL::~FSAC_RAM_ENABLE_CONVERSION_UTIL()
{
    if (s_utility == this)
        s_utility = nullptr;
}

// Returns true only if all the conversions succeed; an empty port list therefore gives true. The
// list is complete before the first conversion starts, so the logic that conversions add cannot
// change which ports are picked.
bool FSAC_RAM_ENABLE_CONVERSION_UTIL::perform_ram_enable_conversion()
{
    FMAIN_CALL_RECORDER::record_void(UTIL, "perform_ram_enable_conversion", "");
    // A test's script, else the ports whose enables the netlist drives.
    const std::vector<FSAC_TEST_RAM_PORT> ports =
        s_ram_ports.empty() ? ram_ports_with_driven_enables(m_design) : s_ram_ports;
    bool ok = true;
    for (const FSAC_TEST_RAM_PORT& entry : ports) {
        // Entries hold atom ids, not pointers, so the RAM is looked up again for each one.
        CDB_ATOM_NODE* ram = m_design->get_cdb_atom_node(entry.ram_atom_id);
        MARRICKEL_ASSERT(ram != nullptr);
        switch (entry.kind) {
        // The conversion stands on the left of && so that it runs even after an earlier failure.
        // If the first port fails and the second succeeds, the second still gets converted and
        // true && false keeps the overall result false.
        case FSAC_TEST_RAM_PORT::WRITE_ENABLE: ok = convert_write_enable(ram, entry.port) && ok; break;
        case FSAC_TEST_RAM_PORT::READ_ENABLE: ok = convert_read_enable(ram, entry.port) && ok; break;
        case FSAC_TEST_RAM_PORT::DUAL_ENABLE: ok = convert_dual_enable(ram, entry.port) && ok; break;
        }
    }
    return ok;
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::do_any_block_rams_need_netlist_updates()
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "do_any_block_rams_need_netlist_updates", "");
}

// Like the queries that follow, this returns the recorder's answer for the given RAM and port and
// does not inspect the netlist.
bool FSAC_RAM_ENABLE_CONVERSION_UTIL::wren_conversion_is_feasible(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "wren_conversion_is_feasible", ram_port_args(ram, port));
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::rden_conversion_is_feasible(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "rden_conversion_is_feasible", ram_port_args(ram, port));
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::dual_conversion_is_feasible(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "dual_conversion_is_feasible", ram_port_args(ram, port));
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::normal_clock_enable_is_available(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "normal_clock_enable_is_available", ram_port_args(ram, port));
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::alternate_clock_enable_is_available(const CDB_ATOM_NODE* ram, int port)
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "alternate_clock_enable_is_available", ram_port_args(ram, port));
}

bool FSAC_RAM_ENABLE_CONVERSION_UTIL::pdc_is_extra_effort(const CDB_ATOM_NODE* ram)
{
    return FMAIN_CALL_RECORDER::record_bool(UTIL, "pdc_is_extra_effort",
                                            FMAIN_CALL_RECORDER::arg(ram == nullptr ? -1 : ram->get_id()));
}

// Makes input `to` see what input `from` sees: the same signal, the same constant, or nothing. The
// target is created if the RAM lacks it, and `from` itself keeps its connection.
void FSAC_RAM_ENABLE_CONVERSION_UTIL::copy_input(CDB_ATOM_NODE* ram, DB_INPUT_PORT_TYPE from, DB_INPUT_PORT_TYPE to)
{
    MARRICKEL_ASSERT(ram != nullptr);
    const CDB_ATOM_ITERM* source = ram->get_input_term_by_type(from);
    CDB_ATOM_ITERM* target = ram->create_iterm_if_necessary(to);
    // A constant input may report itself as not connected, so it is tested separately; otherwise a
    // tie to VCC or GND would be lost as a disconnect.
    if (source == nullptr || (!source->is_connected() && !source->is_vcc_or_gnd())) {
        target->disconnect();
        return;
    }
    // A signal is copied by adding the target to its fanout. With no source term the input is a
    // constant, which has to be copied as a connect state.
    if (source->get_source() != nullptr)
        source->get_source()->insert_fanout(target);
    else
        target->set_connect_state(source->is_vcc() ? CDB_ATOM_ITERM::VCC : CDB_ATOM_ITERM::GND);
    // Needed for the copy to have the same polarity; this line is not reached when the target was
    // disconnected.
    target->set_inverted(source->is_inverted());
}

// Feeds the gate from the term's driver, not from the term, so the term's own inverted flag is not
// carried over. A term without a driver leaves the gate's input unconnected.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_inverter(CDB_ATOM_NODE* ram, const CDB_ATOM_ITERM* term)
{
    MARRICKEL_ASSERT(term != nullptr);
    CDB_ATOM_NODE* gate = checked_atom(new_inverter_atom(ram));
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(12), term->get_source(), false);
    return gate;
}

// Operands go to inputs 12 and 13, and inversion is done on the gate's inputs, so no separate
// inverter is built. A null operand leaves its input unconnected.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_or_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b,
                                                               bool invert_a, bool invert_b)
{
    CDB_ATOM_NODE* gate = checked_atom(new_or2_atom(ram));
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(12), a, invert_a);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(13), b, invert_b);
    return gate;
}

// The same scheme with four operands, a to d on inputs 12 to 15 in that order.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_or_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b,
                                                               CDB_ATOM_OTERM* c, CDB_ATOM_OTERM* d, bool invert_a,
                                                               bool invert_b, bool invert_c, bool invert_d)
{
    CDB_ATOM_NODE* gate = checked_atom(new_or4_atom(ram));
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(12), a, invert_a);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(13), b, invert_b);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(14), c, invert_c);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(15), d, invert_d);
    return gate;
}

// Wired exactly like the two-input OR; the logic function comes from the atom that new_and_atom
// supplies.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_and_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b,
                                                                bool invert_a, bool invert_b)
{
    CDB_ATOM_NODE* gate = checked_atom(new_and_atom(ram));
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(12), a, invert_a);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(13), b, invert_b);
    return gate;
}

// Connects three operands with no inversion, so a caller that needs one inverted has to supply an
// inverted signal.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dual_gate(CDB_ATOM_NODE* ram, CDB_ATOM_OTERM* a, CDB_ATOM_OTERM* b,
                                                                 CDB_ATOM_OTERM* c)
{
    CDB_ATOM_NODE* gate = checked_atom(new_dual_atom(ram));
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(12), a, false);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(13), b, false);
    drive(gate, static_cast<DB_INPUT_PORT_TYPE>(14), c, false);
    return gate;
}

// The terms passed in tell which signals to use: the register is connected to their drivers,
// uninverted, and the terms themselves stay as they are.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dff(CDB_ATOM_NODE* ram, const CDB_ATOM_ITERM* data,
                                                           const CDB_ATOM_ITERM* clock)
{
    MARRICKEL_ASSERT(data != nullptr && clock != nullptr);
    CDB_ATOM_NODE* reg = checked_atom(new_dff_atom(ram));
    drive(reg, DATA, data->get_source(), false);
    drive(reg, CLOCK, clock->get_source(), false);
    return reg;
}

// As create_dff, with a clock enable on input 8 that must be given as a term.
CDB_ATOM_NODE* FSAC_RAM_ENABLE_CONVERSION_UTIL::create_dffe(CDB_ATOM_NODE* ram, const CDB_ATOM_ITERM* data,
                                                            const CDB_ATOM_ITERM* clock, const CDB_ATOM_ITERM* enable)
{
    MARRICKEL_ASSERT(data != nullptr && clock != nullptr && enable != nullptr);
    CDB_ATOM_NODE* reg = checked_atom(new_dffe_atom(ram));
    drive(reg, DATA, data->get_source(), false);
    drive(reg, CLOCK, clock->get_source(), false);
    drive(reg, ENABLE, enable->get_source(), false);
    return reg;
}

// Builds a text key from a prefix and four optional input terms. With the prefix "or", a term on
// port 37 of atom 12 and three nulls, the key is "or:12/37,-,-,-,". A term is identified by its
// own atom and port, not by the signal that drives it.
std::string FSAC_RAM_ENABLE_CONVERSION_UTIL::get_hash_key(const char* text, const CDB_ATOM_ITERM* a,
                                                          const CDB_ATOM_ITERM* b, const CDB_ATOM_ITERM* c,
                                                          const CDB_ATOM_ITERM* d)
{
    std::string key = text == nullptr ? "" : text;
    key += ':';
    for (const CDB_ATOM_ITERM* term : {a, b, c, d}) {
        // The dash keeps an absent term's position, so a term given as a and the same term given
        // as b yield different keys.
        if (term == nullptr)
            key += "-";
        else
            key += std::to_string(term->get_my_node()->get_id()) + "/" +
                   std::to_string(static_cast<int>(term->get_port_type()));
        key += ',';
    }
    return key;
}

void FSAC_RAM_ENABLE_CONVERSION_UTIL::debug_print(const std::string& line)
{
    FMAIN_CALL_RECORDER::record_void(UTIL, "debug_print", line);
}
