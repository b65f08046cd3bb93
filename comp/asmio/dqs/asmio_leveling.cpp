/*
 * Works out and writes the settings of the leveling delay chains and the PHY clock multiplexers,
 * one class per setting, with process_atom called for one atom at a time. A typical class returns
 * when the current index in ASM_MODEL, such as s_leveling_index, is -1, compares the atom's clock
 * source code with its own group index, and writes through mux_select. The values come from shared
 * helpers that find the atom driving the clock, the FFPLL line on its route, or the chain at a
 * location. Route walks remember the nodes they met, and inconsistent netlist data raises an
 * internal error.
 */
#include "asmio_leveling.h"

#include "asmcc.h"
#include "asmio_pin_model.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "dbs_translator.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

#include <set>
#include <vector>

namespace
{

constexpr auto leveling_in_port(int number) { return static_cast<DB_INPUT_PORT_TYPE>(number); }
constexpr auto leveling_out_port(int number) { return static_cast<DB_OUTPUT_PORT_TYPE>(number); }

constexpr int PORT_LEVELING_CLOCK = 3081;
constexpr int PORT_MEM_PHY_CLOCK = 6987;
constexpr int PORT_LEVELING_CLOCK_OUT = 384;
constexpr int PORT_PHY_CLOCK_OUT = 22;
constexpr DEV_ELEMENT_ENUM LEVELING_DELAY_CHAIN = static_cast<DEV_ELEMENT_ENUM>(752);
constexpr int LEVELING_DELAY_CHAIN_GROUP_RE = 1048;
constexpr int PHY_CLKBUF_OUTPUT = 1092;
constexpr int CGA_BOOL_USE_DUTY_CYCLE_CORRECTION = 570;

// The device proxy may be null, so it is tested before use; having no die information at all fails
// the assertion.
const DEV_DIE_INFO* leveling_die_info()
{
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die != nullptr);
    return die;
}

// On failure the three outputs keep their old values, so they mean something only after a true
// result.
bool leveling_location_of(unsigned gid, int& x, int& y, int& z)
{
    DEV_LOCATION location;
    if (!leveling_die_info()->get_location(gid, location))
        return false;
    x = location.get_data(DEV_LOCATION_X);
    y = location.get_data(DEV_LOCATION_Y);
    z = location.get_data(DEV_LOCATION_Z);
    return true;
}

// The internal index of the leveling delay chain at (x, y, z); -1 when there is none.
int leveling_chain_at(int x, int y, int z)
{
    const DEV_DIE_INFO* die = leveling_die_info();
    const int count = die->get_num_elements(LEVELING_DELAY_CHAIN);
    for (int i = 0; i < count; ++i)
    {
        const int gid = die->get_global_id_of_element(LEVELING_DELAY_CHAIN, i);
        int gx = 0;
        int gy = 0;
        int gz = 0;
        // An illegal id is ruled out before it is cast to unsigned for the location lookup.
        if (gid != DEV_ILLEGAL_GLOBAL_ID && leveling_location_of(static_cast<unsigned>(gid), gx, gy, gz) && gx == x &&
            gy == y && gz == z)
            return die->get_internal_index(static_cast<unsigned>(gid));
    }
    return -1;
}

// The inversion of a present, connected input: a tie counts as inverted when it differs from
// the input's float level.
int input_inversion(const CDB_ATOM_NODE* atom, const CDB_ATOM_ITERM* term)
{
    // On an input that floats high, a tie to VCC gives 0 and a tie to ground gives 1. On one that
    // floats low the two results swap.
    if (term->is_vcc_or_gnd())
        return atom->floats_high(term->get_port_type()) != term->is_vcc() ? 1 : 0;
    return term->is_inverted() ? 1 : 0;
}

// What one name lookup of a routing element yields. `named` holds the lookup's own result;
// block_index starts at -1 and the strings start empty, which is what a caller sees if the lookup
// leaves them alone.
struct BLC_NAME
{
    bool named = false;
    DEV_ELEMENT_ENUM element{};
    std::string name;
    std::string line_name;
    int block_index = -1;
};

BLC_NAME blc_name(const CDB_RE_NODE* node)
{
    BLC_NAME n;
    n.named = asmcc_get_blc_re_string_name(node, n.element, n.name, n.line_name, n.block_index);
    return n;
}

// Marks a routing element as met; meeting it again is a broken routing netlist.
void meet(std::set<const CDB_RE_NODE*>& met, const CDB_RE_NODE* node)
{
    // insert reports false for a node already in the set. Without this stop, the walks that follow
    // single inputs or outputs would never end on a cyclic route.
    if (!met.insert(node).second)
        ASMIO_INTERNAL_ERROR("routing loop");
}

// Searches depth first through the fan-outs for an element whose line name contains `name`, then
// hands back its global id and the index parsed from that name. The set is shared by the whole
// recursion, so two branches that rejoin at one node also count as a loop.
bool find_named_re_below(const CDB_RE_OBJECT* re_oterm, const char* name, int& gid, int& index,
                         std::set<const CDB_RE_NODE*>& met)
{
    if (re_oterm == nullptr)
        ASMIO_INTERNAL_ERROR("re_oterm != NULL");
    bool matched = false;
    for (const CDB_RE_FANOUT& fanout : re_oterm->get_fanouts())
    {
        const CDB_RE_NODE* node = fanout.next;
        // Fan-outs that end at an atom are skipped, since only routing elements carry the line
        // names searched for.
        if (node == nullptr || node->get_atom_node() != nullptr)
            continue;
        meet(met, node);
        const BLC_NAME n = blc_name(node);
        if (n.named && n.line_name.find(name) != std::string::npos)
        {
            gid = static_cast<int>(node->get_global_id());
            index = asm_get_index_from_string(n.line_name);
            matched = true;
        }
        if (!matched)
            find_named_re_below(node->get_single_oterm(), name, gid, index, met);
        if (matched)
            break;
    }
    return matched;
}

}  // namespace

ASMIO_LEVELING_DELAY_ARCH_GROUP::~ASMIO_LEVELING_DELAY_ARCH_GROUP() = default;

// The position of this setting's group in its architecture group, which most classes below compare
// with the atom's clock source code.
int ASMIO_LEVELING_DELAY_ARCH_GROUP::group_index() const { return get_arch_group()->get_index(); }

// Maps the atom's clock source to the group index that serves it: 0 to 1, 2 to 2, 3 to 3 and 4 to
// 0. Source 1 is not valid here and is an internal error.
int ASMIO_LEVELING_DELAY_ARCH_GROUP::get_jebrov_clock_source_index(const CDB_ATOM_NODE* atom)
{
    ASMIO_ASSERT(ASM_MODEL::s_io_atom_proxy != nullptr);
    switch (ASM_MODEL::s_io_atom_proxy->get_leveling_delay_clock_source(atom))
    {
    case 0: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 0;
    default: ASMIO_INTERNAL_ERROR("Unexpected LEVELING_DELAY_CHAIN_CLOCK_SOURCE");
    }
}

// The generic counterpart of the map above, with another order: 0 to 0, 1 to 3, 2 to 1 and 3 to 2.
// Source 2 thus means group 1 here but group 2 there, so the two must not be mixed.
int ASMIO_LEVELING_DELAY_ARCH_GROUP::get_clock_source_index(const CDB_ATOM_NODE* atom)
{
    ASMIO_ASSERT(ASM_MODEL::s_io_atom_proxy != nullptr);
    switch (ASM_MODEL::s_io_atom_proxy->get_leveling_delay_clock_source(atom))
    {
    case 0: return 0;
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    default: ASMIO_INTERNAL_ERROR("Unexpected LEVELING_DELAY_CHAIN_CLOCK_SOURCE");
    }
}

// Null means that the input is open or tied to a constant, which callers treat as having no clock.
// A connected input without a source atom is a broken netlist and raises an internal error.
CDB_ATOM_NODE* ASMIO_LEVELING_DELAY_ARCH_GROUP::get_leveling_source_atom(const CDB_ATOM_NODE* atom, int port,
                                                                         int port_index)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(leveling_in_port(port), port_index);
    if (!cdb_is_connected(term) || term->is_vcc_or_gnd())
        return nullptr;
    const CDB_ATOM_OTERM* source = term->get_source();
    CDB_ATOM_NODE* source_atom = source != nullptr ? source->get_my_node() : nullptr;
    if (source_atom == nullptr)
        ASMIO_INTERNAL_ERROR("source_atom != NULL");
    return source_atom;
}

namespace
{

// Being noreturn, it lets the switches below end in a default branch without a return value.
[[noreturn]] void unknown_leveling_source(const CDB_ATOM_NODE* source)
{
    const std::string text = "Unknown atom feeding the leveling delay chain: " +
                             DBS_TRANSLATOR::get_debug_string_name(source->get_atom_type());
    ASMIO_INTERNAL_ERROR(text.c_str());
}

}  // namespace

// Tells the PHY clock sources, which give true, from the other legal drivers. Null and unlisted
// atom types are fatal, so callers test for null first, and a new kind of driver has to be added
// to one of the two lists.
bool ASMIO_LEVELING_DELAY_ARCH_GROUP::is_jebrov_phy_clock_source(const CDB_ATOM_NODE* source)
{
    if (source == nullptr)
        ASMIO_INTERNAL_ERROR("source_atom != NULL");
    switch (static_cast<int>(source->get_atom_type()))
    {
    case 368: case 369: case 373: case 374: case 376: case 377: return false;
    case 398: case 405: case 579: return true;
    default: unknown_leveling_source(source);
    }
}

// Same contract as is_jebrov_phy_clock_source but with a separate list of atom types. A type known
// only to the other list is fatal here.
bool ASMIO_LEVELING_DELAY_ARCH_GROUP::is_phy_clock_source(const CDB_ATOM_NODE* source)
{
    if (source == nullptr)
        ASMIO_INTERNAL_ERROR("source_atom != NULL");
    switch (static_cast<int>(source->get_atom_type()))
    {
    case 185: case 186: case 187: case 188: case 189: case 192: case 227: return false;
    case 215: return true;
    default: unknown_leveling_source(source);
    }
}

// Some chains need their setting repeated at a second, fixed location. The pairs are matched on
// all three coordinates; a chain at (183, 125, 4), for example, is repeated at (183, 97, 4). The
// result is -1 when the location is unknown, has no partner, or no chain sits at the partner's
// place.
int ASMIO_LEVELING_DELAY_ARCH_GROUP::get_hps_duplicate_leveling_index(unsigned location_id, const ASM_DDB_PROXY*)
{
    int x = 0;
    int y = 0;
    int z = 0;
    if (!leveling_location_of(location_id, x, y, z))
        return -1;
    if (x == 89 && y == 69 && z == 4)
        return leveling_chain_at(89, 42, 112);
    if (x == 183 && y == 125 && z == 4)
        return leveling_chain_at(183, 97, 4);
    if (x == 68 && y == 49 && z == 4)
        return leveling_chain_at(68, 21, 4);
    return -1;
}

bool ASMIO_LEVELING_DELAY_ARCH_GROUP::find_named_re_in_fanout(const CDB_RE_OBJECT* re_oterm, const char* name, int& gid,
                                                              int& index)
{
    // A fresh set for each search, so that nodes met by an earlier search do not count as a loop.
    std::set<const CDB_RE_NODE*> met;
    return find_named_re_below(re_oterm, name, gid, index, met);
}

// Walks upstream from the input port until a line name contains FFPLL. It returns false only for
// an unconnected input; a connected route that ends before an FFPLL line is an internal error.
bool ASMIO_LEVELING_DELAY_ARCH_GROUP::find_ffpll_on_input_path(const CDB_ATOM_NODE* atom, int port, int& block_index,
                                                               int& name_index, int& chain_index)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(leveling_in_port(port), 0);
    if (!cdb_is_connected(term))
        return false;
    const CDB_RE_OBJECT* re_iterm = term->get_equivalent_re_iterm();
    std::set<const CDB_RE_NODE*> met;
    for (;;)
    {
        const CDB_RE_OBJECT* source = re_iterm != nullptr ? re_iterm->get_source() : nullptr;
        const CDB_RE_NODE* node = source != nullptr ? source->get_re_node() : nullptr;
        if (node == nullptr)
            ASMIO_INTERNAL_ERROR("re_is_useful");
        meet(met, node);
        const BLC_NAME n = blc_name(node);
        // Refreshed at each named node and before the FFPLL test, so on success it holds the block
        // index of the FFPLL node itself.
        if (n.named)
            block_index = n.block_index;
        if (n.named && n.line_name.find("FFPLL") != std::string::npos)
        {
            name_index = asm_get_index_from_string(n.line_name);
            const unsigned gid = node->get_global_id();
            if (static_cast<int>(gid) == DEV_ILLEGAL_GLOBAL_ID)
                ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
            ASMIO_ASSERT(ASM_MODEL::s_chip_model != nullptr);
            // The FFPLL line is a routing element inside a delay chain. The chain is found as the
            // enclosing element, and chain_index becomes -1 when there is none.
            const int chain_gid = ASM_MODEL::s_chip_model->get_enclosing_element_gid(gid, LEVELING_DELAY_CHAIN);
            chain_index = chain_gid == DEV_ILLEGAL_GLOBAL_ID ? -1
                                                             : leveling_die_info()->get_internal_index(
                                                                   static_cast<unsigned>(chain_gid));
            return true;
        }
        // Moves one element upstream. A missing input gives null, which the top of the loop
        // reports as an error.
        re_iterm = node->get_single_iterm();
    }
}

// Follows the leveling clock upstream like find_ffpll_on_input_path, but stops quietly where the
// route ends. The index is then parsed from the line name of the last node met.
int ASMIO_LEVELING_DELAY_ARCH_GROUP::ffpll_index(const CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(leveling_in_port(PORT_LEVELING_CLOCK), 0);
    const CDB_RE_OBJECT* re_iterm = term != nullptr ? term->get_equivalent_re_iterm() : nullptr;
    std::string last_name;
    std::set<const CDB_RE_NODE*> met;
    // The test looks at the name taken in the previous round, so the walk stops just after the
    // FFPLL node was read.
    while (re_iterm != nullptr && last_name.find("FFPLL") == std::string::npos)
    {
        const CDB_RE_OBJECT* source = re_iterm->get_source();
        const CDB_RE_NODE* node = source != nullptr ? source->get_re_node() : nullptr;
        if (node == nullptr)
            break;
        meet(met, node);
        const BLC_NAME n = blc_name(node);
        last_name = n.line_name;
        re_iterm = node->get_single_iterm();
    }
    return asm_get_index_from_string(last_name);
}

// Writes a setting for the delay chains that the LVDS clock inputs of a serial channel pass
// through. The chain comes from the route, not from s_leveling_index. With name_index_value set,
// the FFPLL index is written and `value` is ignored; otherwise `value` is written.
void ASMIO_LEVELING_DELAY_ARCH_GROUP::write_lvds_clock_step(const CDB_ATOM_NODE* atom, bool jebrov_user_family,
                                                           int value, bool name_index_value,
                                                           ASMDB_SETTING_STREAMS& streams) const
{
    const bool rx = ASM_MODEL::s_rx_index != -1;
    const bool tx = ASM_MODEL::s_tx_index != -1;
    // Without a current receiver or transmitter, only an IR FIFO USERDES atom outside the Jebrov
    // user family goes on.
    if (!rx && !tx && (jebrov_user_family || !atom->is_ir_fifo_userdes()))
        return;
    std::vector<int> ports;
    if (rx)
        ports.insert(ports.end(), {3380, 3369});
    if (tx)
        ports.insert(ports.end(), {3374, 3368});
    if (atom->is_ir_fifo_userdes())
    {
        const CDB_ATOM_ITERM* pll_clock = atom->get_input_term_by_type(leveling_in_port(6907), 0);
        const CDB_ATOM_OTERM* source = cdb_is_connected(pll_clock) ? pll_clock->get_source() : nullptr;
        // These two ports are traced only when an LVDS PLL output drives port 6907. With another
        // driver the route need not hold an FFPLL line, and the trace would end in an internal
        // error.
        if (source != nullptr && source->get_my_node() != nullptr && source->get_my_node()->is_pll_lvds_output())
            ports.insert(ports.end(), {6913, 6907});
    }
    for (int port : ports)
    {
        // Reset for each port, so a result from the previous port cannot pass the group test.
        int block_index = -1;
        int name_index = 0;
        int chain_index = -1;
        if (find_ffpll_on_input_path(atom, port, block_index, name_index, chain_index) &&
            block_index == group_index())
            mux_select(chain_index, name_index_value ? name_index : value, streams);
    }
}

// ---- Generic classes ----

ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL::~ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL() = default;

void ASMIO_LEVELING_DELAY_CHAIN_CLK_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    if (get_clock_source_index(atom) != group_index())
        return;
    const CDB_ATOM_NODE* source = get_leveling_source_atom(atom, PORT_LEVELING_CLOCK, 0);
    // The null test has to come first, because is_phy_clock_source treats null as fatal. An open
    // or tied clock therefore selects 0, like a driver that is not a PHY clock.
    mux_select(ASM_MODEL::s_leveling_index, source != nullptr && is_phy_clock_source(source) ? 1 : 0, streams);
}

ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL::~ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL() = default;

// Handles two kinds of atom in turn. A PHY clock atom finds its chain through the fan-out of its
// output, while a leveling atom uses the current chain and the route behind its clock input.
void ASMIO_LEVELING_DELAY_CHAIN_PLL_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_phyclk_index != -1 && group_index() == 2)
    {
        const auto fanout_count = [atom](int literal) {
            const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(leveling_out_port(PORT_PHY_CLOCK_OUT), literal);
            return oterm != nullptr ? oterm->get_number_of_fanout() : 0;
        };
        // Applies only when output 2 is the sole PHY clock output with fan-out. If output 0, 1 or
        // 3 is used as well, nothing is written here.
        if (fanout_count(2) > 0 && fanout_count(0) == 0 && fanout_count(1) == 0 && fanout_count(3) == 0)
        {
            const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(leveling_out_port(PORT_PHY_CLOCK_OUT), 2);
            int gid = DEV_ILLEGAL_GLOBAL_ID;
            int name_index = 0;
            // The outcome is judged by `gid`, which starts as illegal and changes only when an
            // FFPLL name is found at some depth of the fan-out.
            find_named_re_in_fanout(oterm->get_equivalent_re_oterm(), "FFPLL", gid, name_index);
            if (gid == DEV_ILLEGAL_GLOBAL_ID)
                ASMIO_INTERNAL_ERROR("leveling_re_gid != DEV_ILLEGAL_GLOBAL_ID");
            int x = 0;
            int y = 0;
            int z = 0;
            const int chain = leveling_location_of(static_cast<unsigned>(gid), x, y, z) ? leveling_chain_at(x, y, z) : -1;
            mux_select(chain, name_index, streams);
        }
    }
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    // Group 2 is let through whatever the atom's source is. An atom whose source maps to 0, for
    // example, is handled by the objects of both group 0 and group 2.
    if (get_clock_source_index(atom) != group_index() && group_index() != 2)
        return;
    const CDB_ATOM_NODE* source = get_leveling_source_atom(atom, PORT_LEVELING_CLOCK, 0);
    if (source == nullptr || !is_phy_clock_source(source))
        return;
    mux_select(ASM_MODEL::s_leveling_index, ffpll_index(atom), streams);
}

ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY::~ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY() = default;

void ASMIO_LEVELING_DELAY_CHAIN_INPUT_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS&)
{
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    get_clock_source_index(atom);
}

ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG::~ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG() = default;

void ASMIO_LEVELING_DELAY_CHAIN_POWER_SVG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index == -1 || get_clock_source_index(atom) != group_index())
        return;
    // 1 when an atom drives the leveling clock, 0 when the input is open or tied to a constant.
    mux_select(ASM_MODEL::s_leveling_index, get_leveling_source_atom(atom, PORT_LEVELING_CLOCK, 0) != nullptr ? 1 : 0,
               streams);
}

ASMIO_LEVELING_DELAY_CHAIN_CO::~ASMIO_LEVELING_DELAY_CHAIN_CO() = default;

void ASMIO_LEVELING_DELAY_CHAIN_CO::process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) {}

namespace
{

// The result is the opposite of the stored flag, matching the DCC settings below, which write 1
// when correction is off. A failed read is an internal error and is not taken as off.
bool duty_cycle_correction_off(const CDB_ATOM_NODE* atom)
{
    bool use_dcc = false;
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    if (!ASM_MODEL::s_cga_interface->get_bool_data(
            atom, static_cast<CGA_BOOL_DATA_ENUM>(CGA_BOOL_USE_DUTY_CYCLE_CORRECTION), &use_dcc))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_DUTY_CYCLE_CORRECTION, &use_DCC)");
    return !use_dcc;
}

}  // namespace

ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC::~ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC() = default;

void ASMIO_LEVELING_DELAY_CHAIN_DQS_DCC::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // The clock source code is compared with a fixed 0, not with the group index, so only atoms
    // with source 0 reach the setting.
    if (ASM_MODEL::s_leveling_index == -1 || get_clock_source_index(atom) != 0)
        return;
    mux_select(ASM_MODEL::s_leveling_index, duty_cycle_correction_off(atom) ? 1 : 0, streams);
}

ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC::~ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC() = default;

void ASMIO_LEVELING_DELAY_CHAIN_DQ_DCC::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // The same rule as for DQS but with code 1, which get_clock_source_index returns for source 2.
    if (ASM_MODEL::s_leveling_index == -1 || get_clock_source_index(atom) != 1)
        return;
    mux_select(ASM_MODEL::s_leveling_index, duty_cycle_correction_off(atom) ? 1 : 0, streams);
}

ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK::~ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK() = default;

void ASMIO_MIO_W5_RBOE_LVL_CLK_NOBLK::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // This setting belongs to an I/O and not to a delay chain, so its index is resolved from the
    // current I/O position, not from s_leveling_index.
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const int mode = static_cast<int>(atom->get_mode());
    // A register counts only in modes 397 and 398, while DDIO output and output-enable atoms count
    // in any mode. Other atoms leave the setting untouched.
    if (atom->is_ddio_oe() || atom->is_ddio_out() || (atom->is_ff() && (mode == 397 || mode == 398)))
        mux_select(index, 1, streams);
}

// ---- Base-family-8 classes ----

namespace
{

// The memory-PHY atom that the leveling clock outputs (384, 0 to 3) reach last, used as its
// clock input, and the output index that reaches it; null when none does.
CDB_ATOM_NODE* leveling_phy_atom(const CDB_ATOM_NODE* atom, int& output_index)
{
    // There is no early exit, so later matches replace earlier ones: if outputs 0 and 2 both reach
    // a PHY clock input, the result is output 2. output_index keeps the caller's value when
    // nothing matches.
    CDB_ATOM_NODE* phy = nullptr;
    for (int literal = 0; literal < 4; ++literal)
    {
        const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(leveling_out_port(PORT_LEVELING_CLOCK_OUT), literal);
        if (!cdb_is_connected(oterm))
            continue;
        for (const CDB_ATOM_ITERM* fanout : oterm->get_fanouts())
        {
            if (fanout == nullptr || fanout->get_my_node() == nullptr)
                ASMIO_INTERNAL_ERROR("fanout != NULL");
            if (fanout->get_my_node()->is_mem_phy() && fanout->is_used_as(leveling_in_port(PORT_MEM_PHY_CLOCK)))
            {
                phy = fanout->get_my_node();
                output_index = literal;
            }
        }
    }
    return phy;
}

}  // namespace

ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_INVERT::~ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_INVERT() = default;

void ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_INVERT::process_atom(CDB_ATOM_NODE* atom,
                                                                   ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    int output_index = -1;
    const CDB_ATOM_NODE* phy = leveling_phy_atom(atom, output_index);
    if (phy == nullptr)
        return;
    // The inversion is a property of the receiving input, so it is read at the PHY atom and not at
    // the leveling atom that drives it.
    const CDB_ATOM_ITERM* clock = phy->get_input_term_by_type(leveling_in_port(PORT_MEM_PHY_CLOCK), 0);
    if (cdb_is_connected(clock))
        mux_select(ASM_MODEL::s_leveling_index, input_inversion(phy, clock), streams);
}

ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_SEL::~ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_SEL() = default;

void ASMIO_JEBROV_LEVELING_DELAY_CHAIN_AC_CLK_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    int output_index = -1;
    // The value is the number of the leveling output itself, 0 to 3. Without a PHY atom
    // output_index would still be -1, hence the null test.
    if (leveling_phy_atom(atom, output_index) != nullptr)
        mux_select(ASM_MODEL::s_leveling_index, output_index, streams);
}

ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA::~ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA() = default;

void ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PHYCLK_ENA::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    int output_index = -1;
    leveling_phy_atom(atom, output_index);
    mux_select(ASM_MODEL::s_leveling_index, 1, streams);
}

ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT::~ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT() = default;

void ASMIO_MIO_LEVELING_PROGRAMMABLE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index == -1)
        return;
    const int code = get_jebrov_clock_source_index(atom);
    // Checked before the group comparison, so a group of another type is an error even for atoms
    // that this object would otherwise skip.
    if (static_cast<int>(get_arch_group()->get_type()) != 4509)
        ASMIO_INTERNAL_ERROR("don't know how to process this archgroup in get_jebrov_dqs_input_port_status");
    if (code != group_index())
        return;
    const CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(leveling_in_port(PORT_LEVELING_CLOCK), 0);
    // A missing clock port is an error, whereas a port that is present but unconnected just writes
    // nothing.
    if (clock == nullptr)
        ASMIO_INTERNAL_ERROR("atom->implements(input_port)");
    if (cdb_is_connected(clock))
        mux_select(ASM_MODEL::s_leveling_index, input_inversion(atom, clock), streams);
}

ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL::~ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL() = default;

// Writes up to three settings: the current chain, its fixed partner on an SoC device, and the
// chains on the LVDS clock routes.
void ASMIO_JEBROV_LEVELING_DELAY_CHAIN_CLK_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index != -1)
    {
        const int code = get_jebrov_clock_source_index(atom);
        if (code == group_index())
        {
            const CDB_ATOM_NODE* source = get_leveling_source_atom(atom, PORT_LEVELING_CLOCK, 0);
            const int value = source != nullptr && is_jebrov_phy_clock_source(source) ? 1 : 0;
            mux_select(ASM_MODEL::s_leveling_index, value, streams);
            // Only code 1, which comes from clock source 0, has a partner chain to keep in step.
            // The partner gets the same value, so both copies select the same clock.
            if (ASM_MODEL::s_ddb_proxy != nullptr && ASM_MODEL::s_ddb_proxy->is_soc_device() && code == 1)
            {
                const int duplicate = get_hps_duplicate_leveling_index(
                    static_cast<unsigned>(atom->get_location_index()), ASM_MODEL::s_ddb_proxy);
                if (duplicate != -1)
                {
                    mux_select(duplicate, value, streams);
                    asmio_debug_print("HPS Leveling duplication for LEVELING_DELAY_CHAIN_CLK_SEL");
                }
            }
        }
    }
    // Runs even when s_leveling_index is -1, because the LVDS step finds its chains from the
    // atom's own clock routes.
    write_lvds_clock_step(atom, is_jebrov_user_family(), 1, false, streams);
}

ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL::~ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL() = default;

void ASMIO_JEBROV_LEVELING_DELAY_CHAIN_PLL_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index != -1 && get_jebrov_clock_source_index(atom) == group_index())
    {
        const CDB_ATOM_NODE* source = get_leveling_source_atom(atom, PORT_LEVELING_CLOCK, 0);
        if (source != nullptr)
        {
            // The HPS SDRAM PLL is tested first and takes the fixed value 1, so it needs neither
            // the atom type lookup nor the walk to an FFPLL line.
            if (source->is_hps_sdram_pll())
                mux_select(ASM_MODEL::s_leveling_index, 1, streams);
            else if (is_jebrov_phy_clock_source(source))
                mux_select(ASM_MODEL::s_leveling_index, ffpll_index(atom), streams);
        }
    }
    // Asks for the FFPLL index found on each route, so the 0 passed as the value is not used.
    write_lvds_clock_step(atom, is_jebrov_user_family(), 0, true, streams);
}

ASMIO_MIO_LEVELING_CLK_ENA::~ASMIO_MIO_LEVELING_CLK_ENA() = default;

void ASMIO_MIO_LEVELING_CLK_ENA::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_leveling_index != -1)
    {
        if (get_jebrov_clock_source_index(atom) == group_index())
            mux_select(ASM_MODEL::s_leveling_index, 1, streams);
        if (ASM_MODEL::s_ddb_proxy != nullptr && ASM_MODEL::s_ddb_proxy->is_soc_device())
        {
            const int duplicate = get_hps_duplicate_leveling_index(static_cast<unsigned>(atom->get_location_index()),
                                                                   ASM_MODEL::s_ddb_proxy);
            if (duplicate != -1)
            {
                mux_select(duplicate, 1, streams);
                asmio_debug_print("HPS Leveling duplication for LEVELING_CLK_ENA");
            }
        }
    }
    // Takes the same arguments as in the Jebrov clock select class, so a chain whose LVDS clock
    // select is set to 1 is enabled under the same conditions.
    write_lvds_clock_step(atom, is_jebrov_user_family(), 1, false, streams);
}

namespace
{

int leveling_element_of(const CDB_RE_NODE* node)
{
    return static_cast<int>(leveling_die_info()->get_element_enum(node->get_global_id()));
}

// The first fan-out element of an element's single output.
const CDB_RE_NODE* first_fanout_of(const CDB_RE_NODE* node)
{
    const CDB_RE_OBJECT* re_oterm = node->get_single_oterm();
    if (re_oterm == nullptr)
        ASMIO_INTERNAL_ERROR("re_oterm != NULL");
    if (re_oterm->get_fanouts().empty() || re_oterm->get_fanouts().front().next == nullptr)
        ASMIO_INTERNAL_ERROR("fanout != NULL");
    return re_oterm->get_fanouts().front().next;
}

enum PHYCLK_SIDE
{
    PHYCLK_SIDE_LEFT,   // X 0 and 2
    PHYCLK_SIDE_MID,    // X 84 to 109
    PHYCLK_SIDE_RIGHT,  // X 183 to 225
};

// Only these exact X values are known, so a column in between, such as 90, is an error and is not
// rounded to the nearest side.
PHYCLK_SIDE phyclk_side(int x)
{
    switch (x)
    {
    case 0: case 2: return PHYCLK_SIDE_LEFT;
    case 84: case 94: case 96: case 102: case 109: return PHYCLK_SIDE_MID;
    case 183: case 195: case 202: case 206: case 210: case 225: return PHYCLK_SIDE_RIGHT;
    default: ASMIO_INTERNAL_ERROR("Unexpected phyclk Location");
    }
}

// The group that a multiplexer of kind `mux` writes in, by side; a kind the side does not
// have is fatal.
int phyclk_mux_group(PHYCLK_SIDE side, int mux)
{
    // A type 1054 multiplexer gives group 4 on the left and 16 on the right, while in the middle
    // those two groups belong to types 1057 and 1060. The four results 0, 4, 12 and 16 are all
    // multiples of four, which process_atom below relies on.
    switch (mux)
    {
    case 1051:
        if (side == PHYCLK_SIDE_MID)
            ASMIO_INTERNAL_ERROR("elem_type != DEV_ELEMENT_PHYCLK_L1MUX");
        return side == PHYCLK_SIDE_LEFT ? 0 : 12;
    case 1054:
        if (side == PHYCLK_SIDE_MID)
            ASMIO_INTERNAL_ERROR("elem_type != DEV_ELEMENT_PHYCLK_L2MUX");
        return side == PHYCLK_SIDE_LEFT ? 4 : 16;
    case 1057:
        if (side != PHYCLK_SIDE_MID)
            ASMIO_INTERNAL_ERROR("elem_type != DEV_ELEMENT_PHYCLK_L2AMUX");
        return 4;
    // The caller has already rejected other kinds, so only 1060 can arrive here.
    default:  // 1060
        if (side != PHYCLK_SIDE_MID)
            ASMIO_INTERNAL_ERROR("elem_type != DEV_ELEMENT_PHYCLK_L2BMUX");
        return 16;
    }
}

}  // namespace

ASMIO_PHYCLK_2X1_MUX::~ASMIO_PHYCLK_2X1_MUX() = default;

// Traces each connected PHY clock output through its buffer and along every branch behind it, and
// writes for the multiplexers that belong to this object's group.
void ASMIO_PHYCLK_2X1_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const int group = get_arch_group()->get_index();
    // phyclk_mux_group yields only multiples of four, so the objects for other groups could never
    // match and skip the walk.
    if (ASM_MODEL::s_phyclk_index == -1 || group % 4 != 0)
        return;
    for (int literal = 0; literal < 4; ++literal)
    {
        const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(leveling_out_port(PORT_PHY_CLOCK_OUT), literal);
        if (!cdb_is_connected(oterm))
            continue;
        const unsigned location_id = static_cast<unsigned>(atom->get_location_index());
        if (leveling_die_info()->get_element_desc(location_id) == nullptr)
            ASMIO_INTERNAL_ERROR("elem_desc != NULL");
        int x = 0;
        int y = 0;
        int z = 0;
        leveling_location_of(location_id, x, y, z);
        const CDB_RE_OBJECT* re_oterm = oterm->get_equivalent_re_oterm();
        if (re_oterm == nullptr)
            ASMIO_INTERNAL_ERROR("re_oterm != NULL");
        if (re_oterm->get_fanouts().empty() || re_oterm->get_fanouts().front().next == nullptr)
            ASMIO_INTERNAL_ERROR("fanout != NULL");
        const CDB_RE_NODE* buffer_output = re_oterm->get_fanouts().front().next;
        // The first element after the atom has to be the clock buffer output. The branches of the
        // tree start from that buffer's fan-out.
        if (leveling_element_of(buffer_output) != PHY_CLKBUF_OUTPUT)
            ASMIO_INTERNAL_ERROR("elem_type == DEV_ELEMENT_PHY_CLKBUF_OUTPUT");
        const CDB_RE_OBJECT* buffer_oterm = buffer_output->get_single_oterm();
        if (buffer_oterm == nullptr)
            ASMIO_INTERNAL_ERROR("re_oterm != NULL");
        for (const CDB_RE_FANOUT& fanout : buffer_oterm->get_fanouts())
        {
            // One set per branch, so branches may share elements further down without being
            // reported as a loop.
            std::set<const CDB_RE_NODE*> met;
            const CDB_RE_NODE* node = fanout.next;
            if (node == nullptr)
                ASMIO_INTERNAL_ERROR("fanout != NULL");
            // Each round covers two elements, a wire and the multiplexer it enters, and the branch
            // ends at the leveling delay chain group element.
            while (leveling_element_of(node) != LEVELING_DELAY_CHAIN_GROUP_RE)
            {
                meet(met, node);
                int value = 0;
                // The kind of wire tells which multiplexer input the route uses. On the left side,
                // for example, a wire of kind 1050 that enters a multiplexer of kind 1051 makes
                // the object for group 0 write 1.
                switch (leveling_element_of(node))
                {
                case 1049: case 1052: case 1055: case 1058: value = 0; break;
                case 1050: case 1053: case 1056: case 1059: value = 1; break;
                default:
                    ASMIO_INTERNAL_ERROR("(elem_type == DEV_ELEMENT_PHYCLK_L1FAST) || (elem_type == "
                                         "DEV_ELEMENT_PHYCLK_L2FAST) || (elem_type == DEV_ELEMENT_PHYCLK_L2AFAST) || "
                                         "(elem_type == DEV_ELEMENT_PHYCLK_L2BFAST)");
                }
                const CDB_RE_NODE* mux = first_fanout_of(node);
                meet(met, mux);
                const int mux_kind = leveling_element_of(mux);
                if (mux_kind != 1051 && mux_kind != 1054 && mux_kind != 1057 && mux_kind != 1060)
                    ASMIO_INTERNAL_ERROR("(elem_type == DEV_ELEMENT_PHYCLK_L1MUX) || (elem_type == "
                                         "DEV_ELEMENT_PHYCLK_L2MUX) || (elem_type == DEV_ELEMENT_PHYCLK_L2AMUX) || "
                                         "(elem_type == DEV_ELEMENT_PHYCLK_L2BMUX)");
                // Multiplexers of other groups are passed over here, since the object for their
                // group makes the same walk and writes them.
                if (phyclk_mux_group(phyclk_side(x), mux_kind) == group)
                    mux_select(ASM_MODEL::s_phyclk_index % 2, value, streams);
                node = first_fanout_of(mux);
            }
        }
    }
}
