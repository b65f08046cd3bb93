// The W5 programmable inversion: which clock or control input of an atom a group inverts, and
// the checks that the I/O's usage flags and the netlist agree on the register chain behind it.
#include "asmio_dqs_w5.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

namespace
{

using DQS_W5_INVERT_PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;
using DQS_W5_INVERT_USAGE = DQS_W5_INVERT_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// These casts let the tables and rules below hold ports as plain integers and convert them just
// where a database call needs the enumeration.
constexpr auto dqs_w5_invert_in_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto dqs_w5_invert_out_port(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// Marks that no port has been chosen. A rule that accepts an atom must replace it, since the
// caller then looks the port up on that atom.
constexpr int NO_PORT = 14177;

// Ports.
constexpr int DQS_W5_INVERT_DB_DATA_OUT = 3;
constexpr int DQS_W5_INVERT_DB_CLOCK = 7;
constexpr int DQS_W5_INVERT_DB_REG_OUT = 10;
constexpr int DQS_W5_INVERT_DB_DATA_IN = 20;
constexpr int DQS_W5_INVERT_DB_OUTPUT_ENABLE = 22;
constexpr int DB_DQS_UPDATE_ENABLE = 76;
constexpr int DQS_W5_INVERT_DB_DELAY_CTRL_IN = 271;
constexpr int DQS_W5_INVERT_DB_DQS_ENABLE_OUT = 525;
constexpr int DQS_W5_INVERT_DB_DYNAMIC_TERMINATION_CONTROL = 569;
constexpr int DQS_W5_INVERT_DB_CLKHI = 581;
constexpr int DQS_W5_INVERT_DB_LEVELING_CLOCK_IN = 3081;
constexpr int DQS_W5_INVERT_DB_RANK_SELECT_WRITE = 3398;

// The next three values are routing-element types, compared while walking back from an input of a
// delay chain. The fourth is a location element that the secondary-clock rule singles out.
constexpr int DQS_W5_INVERT_CDB_RE_DQS_DELAYCTRL_ENUM = 439;
constexpr int DQS_W5_INVERT_CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM = 759;
constexpr int DQS_W5_INVERT_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM = 777;
constexpr int DQS_W5_INVERT_MP_OCT_CONTROL_REG = 646;

// The names of the ports and usages that the fan-out checks' reports write out.
const char* port_name(int port)
{
    switch (port)
    {
    case DQS_W5_INVERT_DB_DATA_OUT: return "DB_DATA_OUT";
    case DQS_W5_INVERT_DB_REG_OUT: return "DB_REG_OUT";
    case DQS_W5_INVERT_DB_DQS_ENABLE_OUT: return "DB_DQS_ENABLE_OUT";
    case DQS_W5_INVERT_DB_DATA_IN: return "DB_DATA_IN";
    case DQS_W5_INVERT_DB_OUTPUT_ENABLE: return "DB_OUTPUT_ENABLE";
    default: return "DB_PORT_TYPE";
    }
}

const char* usage_name(int usage)
{
    switch (usage)
    {
// The usage list is expanded with this macro into one case per usage, each returning the usage's
// identifier as a string. A usage added to the list therefore gets its name here without an edit.
#define ASMIO_W5_USAGE_NAME(value, name, text) \
    case value:                                \
        return #name;
        ASMIO_IO_USAGE_LIST(ASMIO_W5_USAGE_NAME)
#undef ASMIO_W5_USAGE_NAME
    default:
        return "ASMIO_USAGE_END";
    }
}

// The call of the fan-out check as its report writes it.
std::string fanout_call_text(int out, int usage, int in)
{
    return std::string("s_modular_io_pin_model->is_single_or_2_fanout( atom, ") + port_name(out) +
           ", 0, ASMIO_MODULAR_IO_PIN_MODEL::" + usage_name(usage) + ", " + port_name(in) +
           ", 0, ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_INV_POS)";
}

// Both terminals are taken at index 0 and the positive inversion sense is requested. The report
// text above spells out the same arguments, so the two have to be changed together.
bool single_or_2_fanout(CDB_ATOM_NODE* atom, int out, int usage, int in)
{
    return asmio_get_pin_model()->is_single_or_2_fanout(atom, dqs_w5_invert_out_port(out), 0, static_cast<DQS_W5_INVERT_USAGE>(usage), dqs_w5_invert_in_port(in), 0,
                                                        DQS_W5_INVERT_PIN_MODEL::ASMIO_INV_POS);
}

// Output `out` of the atom must feed input `in` of an atom of `usage`, and only that.
void check_fanout(CDB_ATOM_NODE* atom, int out, int usage, int in)
{
    if (!single_or_2_fanout(atom, out, usage, in))
        ASMIO_INTERNAL_ERROR(fanout_call_text(out, usage, in).c_str());
}

bool dqs_w5_invert_has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<DQS_W5_INVERT_USAGE>(usage)); }

int dqs_w5_invert_usage_of(CDB_ATOM_NODE* atom)
{
    DQS_W5_INVERT_USAGE usage = DQS_W5_INVERT_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    return static_cast<int>(usage);
}

// The input (port, index) when it is connected to a signal, not tied to a constant.
const CDB_ATOM_ITERM* dqs_w5_invert_signal_input(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
    return iterm != nullptr && !iterm->is_vcc_or_gnd() ? iterm : nullptr;
}

// The routing element that drives a routing input object, checked.
const CDB_RE_NODE* source_node_of(const CDB_RE_OBJECT* re_iterm)
{
    ASMIO_ASSERT(re_iterm != NULL);
    const CDB_RE_OBJECT* src_re_oterm = re_iterm->get_source();
    ASMIO_ASSERT(src_re_oterm != NULL);
    const CDB_RE_NODE* src_re_node = src_re_oterm->get_re_node();
    ASMIO_ASSERT(src_re_node != NULL);
    return src_re_node;
}

// The result is compared with 0, 1 and 2 by the rules of types 504, 502 and 503, so a leveling
// chain is claimed by the one whose number matches.
int leveling_clock_source(const CDB_ATOM_NODE* atom)
{
    ASMIO_ASSERT(ASM_MODEL::s_io_atom_proxy != NULL);
    return ASM_MODEL::s_io_atom_proxy->get_leveling_delay_clock_source(atom);
}

// The primary-clock and secondary-clock rules read this with opposite sense, so an output phase
// alignment is not claimed by both. A parameter that cannot be read is an internal error, not a
// choice of the secondary clock.
bool use_primary_clock_of(const CDB_ATOM_NODE* atom)
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != NULL);
    bool use_primary_clock = false;
    if (!ASM_MODEL::s_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(246), &use_primary_clock))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PRIMARY_CLOCK, &use_primary_clock)");
    return use_primary_clock;
}

// The usages of the on-chip-termination enable chain, single-rank or multi-rank.
struct OCT_CHAIN
{
    int ddio_out;
    int ddio_oe;
    int ff;
    int out_phase_align;
    int t9_delay;
    int t10_delay;
    int oct_2x_ff;
};
// The values are matched to the fields by position, so the order matters. In the second table
// usage 88 stands before 87 because the ddio_oe field comes before ff.
constexpr OCT_CHAIN OCT_CHAIN_RTENA = {18, 19, 20, 21, 23, 24, 67};
constexpr OCT_CHAIN OCT_CHAIN_MRANK = {86, 88, 87, 89, 90, 93, 92};

// Which input of a register of the termination enable chain the group inverts; `last` decides
// for the atoms outside the chain.
bool oct_chain_input(CDB_ATOM_NODE* atom, int u, const ASMIO_IO_USAGE_MASK& m, const OCT_CHAIN& c, int& port,
                     bool multi_rank)
{
    // The first usage present in the mask fixes the register that the output must feed.
    auto check_first = [&](int out, std::initializer_list<std::pair<int, int>> candidates) {
        for (const auto& [usage, in] : candidates)
        {
            if (dqs_w5_invert_has(m, usage))
            {
                check_fanout(atom, out, usage, in);
                return;
            }
        }
    };
    if (u == c.ddio_out)
    {
        // The usage comes from the atom and the mask from its DQS group. Each branch first
        // confirms that the two agree, because the later decisions rely on the mask alone.
        if (!dqs_w5_invert_has(m, c.ddio_out))
            ASMIO_INTERNAL_ERROR("exists_ddio_out");
        // Each candidate carries the input through which it is entered: the ddio_oe element
        // through its output enable, the others through their data input.
        check_first(DQS_W5_INVERT_DB_DATA_OUT, {{c.out_phase_align, DQS_W5_INVERT_DB_DATA_IN}, {c.ddio_oe, DQS_W5_INVERT_DB_OUTPUT_ENABLE}, {c.ff, DQS_W5_INVERT_DB_DATA_IN},
                                  {c.t9_delay, DQS_W5_INVERT_DB_DATA_IN}, {c.t10_delay, DQS_W5_INVERT_DB_DATA_IN}});
        // This element takes the inversion whenever it exists, which is why the other branches of
        // the chain give way to it.
        port = 551;
        return true;
    }
    if (u == c.ddio_oe)
    {
        if (!dqs_w5_invert_has(m, c.ddio_oe))
            ASMIO_INTERNAL_ERROR("exists_ddio_oe");
        check_first(DQS_W5_INVERT_DB_DATA_OUT, {{c.oct_2x_ff, DQS_W5_INVERT_DB_DATA_IN}, {c.t9_delay, DQS_W5_INVERT_DB_DATA_IN}, {c.t10_delay, DQS_W5_INVERT_DB_DATA_IN}});
        port = DQS_W5_INVERT_DB_OUTPUT_ENABLE;
        // Of the chain's elements, just ddio_out takes precedence over this one. The same holds
        // for ff and out_phase_align below, which do not exclude one another.
        return !dqs_w5_invert_has(m, c.ddio_out);
    }
    if (u == c.ff)
    {
        if (!dqs_w5_invert_has(m, c.ff))
            ASMIO_INTERNAL_ERROR("exists_ff");
        // The successors are the same as for ddio_oe, but this element drives them from its
        // register output instead of its data output.
        check_first(DQS_W5_INVERT_DB_REG_OUT, {{c.oct_2x_ff, DQS_W5_INVERT_DB_DATA_IN}, {c.t9_delay, DQS_W5_INVERT_DB_DATA_IN}, {c.t10_delay, DQS_W5_INVERT_DB_DATA_IN}});
        port = DQS_W5_INVERT_DB_DATA_IN;
        return !dqs_w5_invert_has(m, c.ddio_out);
    }
    if (u == c.out_phase_align)
    {
        if (!dqs_w5_invert_has(m, c.out_phase_align))
            ASMIO_INTERNAL_ERROR("exists_out_phase_align");
        // An alignment element may feed either register, so both come before the delay elements in
        // the search.
        check_first(DQS_W5_INVERT_DB_DATA_OUT, {{c.ff, DQS_W5_INVERT_DB_DATA_IN}, {c.ddio_oe, DQS_W5_INVERT_DB_OUTPUT_ENABLE}, {c.t9_delay, DQS_W5_INVERT_DB_DATA_IN},
                                  {c.t10_delay, DQS_W5_INVERT_DB_DATA_IN}});
        port = DQS_W5_INVERT_DB_DATA_IN;
        return !dqs_w5_invert_has(m, c.ddio_out);
    }
    if (u == c.t9_delay)
    {
        if (!dqs_w5_invert_has(m, c.t9_delay))
            ASMIO_INTERNAL_ERROR("exists_t9_delay");
        // The other delay element is the one successor checked here; without it the fan-out of
        // this atom is not examined.
        if (dqs_w5_invert_has(m, c.t10_delay))
            check_fanout(atom, DQS_W5_INVERT_DB_DATA_OUT, c.t10_delay, DQS_W5_INVERT_DB_DATA_IN);
        port = DQS_W5_INVERT_DB_DATA_IN;
        // A delay element takes the inversion when none of the four elements ahead of it is used.
        // The t10 branch adds t9 to that list, so of the two delay elements t9 goes first.
        return !dqs_w5_invert_has(m, c.ddio_out) && !dqs_w5_invert_has(m, c.ddio_oe) && !dqs_w5_invert_has(m, c.ff) && !dqs_w5_invert_has(m, c.out_phase_align);
    }
    if (u == c.t10_delay)
    {
        if (!dqs_w5_invert_has(m, c.t10_delay))
            ASMIO_INTERNAL_ERROR("exists_t10_delay");
        port = DQS_W5_INVERT_DB_DATA_IN;
        return !dqs_w5_invert_has(m, c.ddio_out) && !dqs_w5_invert_has(m, c.ddio_oe) && !dqs_w5_invert_has(m, c.ff) && !dqs_w5_invert_has(m, c.out_phase_align) &&
               !dqs_w5_invert_has(m, c.t9_delay);
    }

    // The atom that starts the chain: the output buffer's termination control, or the rank
    // select of a configuration atom.
    const bool starts_chain = multi_rank ? (atom->is_io_config() || atom->is_dqs_config()) : atom->is_io_obuf();
    if (!starts_chain)
        return false;
    const int input = multi_rank ? DQS_W5_INVERT_DB_RANK_SELECT_WRITE : DQS_W5_INVERT_DB_DYNAMIC_TERMINATION_CONTROL;
    const CDB_ATOM_ITERM* control = dqs_w5_invert_signal_input(atom, input);
    const bool chain_used = dqs_w5_invert_has(m, c.ddio_out) || dqs_w5_invert_has(m, c.ddio_oe) || dqs_w5_invert_has(m, c.ff) || dqs_w5_invert_has(m, c.out_phase_align) ||
                            dqs_w5_invert_has(m, c.t9_delay) || dqs_w5_invert_has(m, c.t10_delay);
    // With no chain element in use, the control signal reaches the atom directly and its own input
    // holds the inversion. An unconnected or constant control gives false instead.
    if (!chain_used && control != nullptr)
    {
        port = input;
        return true;
    }
    // A non-null control at this point means that the chain is in use, since the other case has
    // already returned. The inversion then belongs to a chain element, so an inverted control here
    // contradicts the netlist rules and is reported.
    if (control != nullptr && control->is_inverted())
    {
        if (multi_rank)
            ASMIO_INTERNAL_ERROR("!rank_select_write->is_inverted()");
        ASMIO_INTERNAL_ERROR("!dyn_term_ctrl->is_inverted()");
    }
    return false;
}

}  // namespace

ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT::ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT::~ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT() = default;

// First the rule of the group type picks an input, then its inversion becomes the setting. An atom
// that the rule declines writes nothing, so the choice among several atoms of one index lies
// entirely in the rules.
void ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    DB_INPUT_PORT_TYPE input_port = dqs_w5_invert_in_port(NO_PORT);
    int port_index = 0;
    if (!get_w5_dqs_input_port_status(atom, input_port, port_index))
        return;
    bool implements = false;
    // This compares port types without the index or the connection. It catches a rule that picked
    // a port which the atom does not have, while a port that exists but is unconnected passes and
    // is skipped below.
    for (const auto& iterm : atom->get_iterms())
        implements = implements || iterm->get_port_type() == input_port;
    if (!implements)
        ASMIO_INTERNAL_ERROR("atom->implements(input_port)");
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, static_cast<int>(input_port), port_index);
    // An unconnected input leaves the setting alone; a connected one writes 0 or 1 explicitly.
    if (iterm != nullptr)
        mux_select(index, asmio_input_inverted(atom, iterm) ? 1 : 0, streams);
}

// What a rule of get_w5_dqs_input_port_status works on: the setting, the atom, the usage mask of
// its DQS group and that group's index, the arch group's index, and what the rule chooses.
struct ASMIO_W5_DQS_PORT_QUERY
{
    const ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT& owner;
    CDB_ATOM_NODE* atom;
    ASMIO_IO_USAGE_MASK m;
    long dqs_index;
    int group;
    int result_port = NO_PORT;
    int result_index = 0;
    bool result = false;

    // These forwarders let the rules call the setting's own methods as if they were members of it.
    int get_w5_io_config_index(const CDB_ATOM_NODE* a) const { return owner.get_w5_io_config_index(a); }
    bool has_named_re_on_input_path(const CDB_ATOM_NODE* a, int port, int port_index, const char* name) const
    {
        return owner.has_named_re_on_input_path(a, port, port_index, name);
    }
    bool get_w5_mrank_input_port_status(CDB_ATOM_NODE* a, long index, DB_INPUT_PORT_TYPE& port) const
    {
        return owner.get_w5_mrank_input_port_status(a, index, port);
    }

    // 367: The update enable of a DQS delay chain from its delay-chain input.
    void update_enable()
    {
        if (!atom->is_dqs_delay_chain())
            return;
        const CDB_ATOM_ITERM* iterm = dqs_w5_invert_signal_input(atom, DB_DQS_UPDATE_ENABLE);
        if (iterm == nullptr)
            return;
        // Checking moves from the netlist to the routing here: the input is mapped to its routing
        // counterpart, whose driver must be a delay-chain input element. Any other driver is
        // reported.
        const CDB_RE_NODE* src_re_node = source_node_of(iterm->get_equivalent_re_iterm());
        if (static_cast<int>(src_re_node->get_re_type()) != DQS_W5_INVERT_CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM)
            ASMIO_INTERNAL_ERROR("unknown DQS UPDATE_ENABLE source");
        // Even with the right driver, the rule accepts the atom just when a core resource is found
        // on the way to this input.
        result = asmcc_find_core_res_to_input(atom, dqs_w5_invert_in_port(DB_DQS_UPDATE_ENABLE), 0);
        result_port = DB_DQS_UPDATE_ENABLE;
    }

    // 368: The delay control of a DQS delay chain at the group's index, from its DELAYCTRL path.
    void delay_ctrl_in()
    {
        if (!atom->is_dqs_delay_chain())
            return;
        // The group index doubles as the index of the input, so each group looks at its own
        // delay-control bit. This is the one rule that returns an input index other than the
        // default 0.
        const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DQS_W5_INVERT_DB_DELAY_CTRL_IN, group);
        if (iterm == nullptr)
            return;
        result_port = DQS_W5_INVERT_DB_DELAY_CTRL_IN;
        result_index = group;
        // A constant input has no routing worth tracing, so it is accepted at once. Port and index
        // are set beforehand because this early return needs them too.
        if (iterm->is_vcc_or_gnd())
        {
            result = true;
            return;
        }
        const CDB_RE_NODE* src_re_node = source_node_of(iterm->get_equivalent_re_iterm());
        const int src_re_type = static_cast<int>(src_re_node->get_re_type());
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, src_re_type == DQS_W5_INVERT_CDB_RE_DQS_DELAYCTRL_ENUM || (src_re_type == DQS_W5_INVERT_CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM), "src_re_type == CDB_RE_DQS_DELAYCTRL_ENUM || (src_re_type == CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM)");
        // The second step back goes through the single input of the node just checked. The path is
        // valid when the node found there has type 777; the inversion still depends on a core
        // resource leading to the input.
        const CDB_RE_NODE* path_node = source_node_of(src_re_node->get_single_iterm());
        if (static_cast<int>(path_node->get_re_type()) != DQS_W5_INVERT_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM)
            ASMIO_INTERNAL_ERROR("unknown DELAYCTRLIN source");
        result = asmcc_find_core_res_to_input(atom, dqs_w5_invert_in_port(DQS_W5_INVERT_DB_DELAY_CTRL_IN), group);
    }

    // 397: The data input of an I/O or DQS configuration.
    void config_data_in()
    {
        // The comma joins two separate assignments: the port is set whatever the result. Several
        // rules below use the same form.
        result = atom->is_io_config() || atom->is_dqs_config(), result_port = DQS_W5_INVERT_DB_DATA_IN;
    }

    // 426: The post-amble path (step list A) and its index-1 DDIO output.
    void post_amble()
    {
        const int u = dqs_w5_invert_usage_of(atom);
        // At index 0 the input nearest the start of the path is chosen: usage 15 first, then 14,
        // then 63 and 64. With 14, 63 and 64 in the mask, the atom of usage 14 is accepted on port
        // 562 and both delay chains are declined.
        if (group == 0)
        {
            const bool t11 = dqs_w5_invert_has(m, 63) || dqs_w5_invert_has(m, 64);
            if (u == 14)
            {
                if (!dqs_w5_invert_has(m, 14))
                    ASMIO_INTERNAL_ERROR("exists_enable_ctrl");
                // If either delay chain is in the mask, the enable output has to reach both of
                // them. One alone fails the check, and the report names both calls.
                if (t11 && !(single_or_2_fanout(atom, DQS_W5_INVERT_DB_DQS_ENABLE_OUT, 63, DQS_W5_INVERT_DB_DATA_IN) &&
                             single_or_2_fanout(atom, DQS_W5_INVERT_DB_DQS_ENABLE_OUT, 64, DQS_W5_INVERT_DB_DATA_IN)))
                {
                    const std::string text = "(" + fanout_call_text(DQS_W5_INVERT_DB_DQS_ENABLE_OUT, 63, DQS_W5_INVERT_DB_DATA_IN) + ") && (" +
                                             fanout_call_text(DQS_W5_INVERT_DB_DQS_ENABLE_OUT, 64, DQS_W5_INVERT_DB_DATA_IN) + ")";
                    ASMIO_INTERNAL_ERROR(text.c_str());
                }
                result = !dqs_w5_invert_has(m, 15), result_port = 562;
            }
            else if (u == 15)
            {
                if (!dqs_w5_invert_has(m, 15))
                    ASMIO_INTERNAL_ERROR("exists_ddio_out");
                result = true, result_port = 551;
            }
            else if (u == 63 || u == 64)
            {
                if (!t11)
                    ASMIO_INTERNAL_ERROR("exists_delay_chain");
                result = !dqs_w5_invert_has(m, 15) && !dqs_w5_invert_has(m, 14), result_port = DQS_W5_INVERT_DB_DATA_IN;
            }
        }
        else if (group == 1)
        {
            // Index 1 concerns the atom of usage 15 alone, at a different port from the one it
            // gives for index 0.
            result = u == 15, result_port = 550;
        }
        else
        {
            ASMIO_INTERNAL_ERROR("unknown LABLINE_TO_POST_AMBLE index");
        }
    }

    // 433: The clock of an I/O or DQS configuration.
    void config_clock()
    {
        result = atom->is_io_config() || atom->is_dqs_config(), result_port = DQS_W5_INVERT_DB_CLOCK;
    }

    // 434: Input 567 of an I/O or DQS configuration.
    void config_567()
    {
        result = atom->is_io_config() || atom->is_dqs_config(), result_port = 567;
    }

    // 435: The clock enable of the DQS configuration (index 0) or of the I/O configuration of the group's index.
    void config_clock_enable()
    {
        if (atom->is_dqs_config() && group == 0)
        {
            result = true;
        }
        else if (atom->is_io_config() && group > 0)
        {
            const int config_index = get_w5_io_config_index(atom);
            ASMIO_ASSERT(config_index != -1);
            // Index 0 belongs to the DQS configuration, so the I/O configurations are shifted up
            // by one: group 3 takes the configuration with index 2. The assertion above keeps an
            // unresolved -1 from matching, although it would pair with 0, which this branch
            // excludes anyway.
            result = group == config_index + 1;
        }
        result_port = 179;
    }

    // 449: The half-rate OCT clock of the OCT DDIO output.
    void oct_half_rate_clock()
    {
        // The usage is tested first, so the search for the named clock on the input path is made
        // just for the atom of usage 18. Such an atom fed by another clock is declined.
        result = dqs_w5_invert_usage_of(atom) == 18 && has_named_re_on_input_path(atom, DQS_W5_INVERT_DB_CLKHI, 0, "OCT_HR_CLK");
        result_port = DQS_W5_INVERT_DB_CLKHI;
    }

    // 482: The clock of an I/O clock divider.
    void divider_clock()
    {
        result = atom->is_io_clock_divider(), result_port = DQS_W5_INVERT_DB_CLOCK;
    }

    // 502: The leveling clock of source 1, or the clock of the enable control or the input phase alignment.
    void capture_clock()
    {
        // The kinds of atom are tried in turn and each supplies its own clock port. A leveling
        // chain whose source is not 1 is declined here and left to the rules for sources 0 and 2.
        if (atom->is_leveling_delay_chain())
        {
            result = leveling_clock_source(atom) == 1, result_port = DQS_W5_INVERT_DB_LEVELING_CLOCK_IN;
        }
        else if (atom->is_dqs_enable_ctrl())
        {
            if (!dqs_w5_invert_has(m, 14))
                ASMIO_INTERNAL_ERROR("exists_dqs_ena_ctrl");
            result = true, result_port = DQS_W5_INVERT_DB_CLOCK;
        }
        else if (atom->is_input_phase_alignment())
        {
            result = true, result_port = DQS_W5_INVERT_DB_CLOCK;
        }
        else if (atom->is_io_clock_divider())
        {
            // The group takes nothing from a divider; its usage flag must still be there.
            if (!dqs_w5_invert_has(m, 22))
                ASMIO_INTERNAL_ERROR("exists_io_clock_divider");
        }
    }

    // 503: The secondary clock of an output phase alignment, or the leveling clock of source 2.
    void secondary_clock()
    {
        if (atom->is_output_phase_alignment())
        {
            const bool use_primary_clock = use_primary_clock_of(atom);
            // At this location the atom must use the primary clock, and the rule then declines it.
            // Elsewhere the secondary clock is taken when the primary one is not used. The comma
            // keeps both assignments inside the else branch.
            if (static_cast<int>(atom->get_location_element()) == DQS_W5_INVERT_MP_OCT_CONTROL_REG)
                ASMIO_ASSERT(use_primary_clock);
            else
                result = !use_primary_clock, result_port = DQS_W5_INVERT_DB_CLOCK;
        }
        else if (atom->is_leveling_delay_chain())
        {
            result = leveling_clock_source(atom) == 2, result_port = DQS_W5_INVERT_DB_LEVELING_CLOCK_IN;
        }
    }

    // 504: The primary clock of an output phase alignment, or the leveling clock of source 0.
    void primary_clock()
    {
        // The counterpart of the previous rule without the location test, so an alignment atom at
        // that special location is handled here.
        if (atom->is_output_phase_alignment())
            result = use_primary_clock_of(atom), result_port = DQS_W5_INVERT_DB_CLOCK;
        else if (atom->is_leveling_delay_chain())
            result = leveling_clock_source(atom) == 0, result_port = DQS_W5_INVERT_DB_LEVELING_CLOCK_IN;
    }

    // 517: Input 3382 of the enable control.
    void enable_ctrl_3382()
    {
        result = atom->is_dqs_enable_ctrl(), result_port = 3382;
    }

    // 909: The OCT DDIO output.
    void oct_ddio_out()
    {
        result = dqs_w5_invert_usage_of(atom) == 18, result_port = 550;
    }

    // 919: The OCT control chain (step list B).
    void oct_chain()
    {
        result = oct_chain_input(atom, dqs_w5_invert_usage_of(atom), m, OCT_CHAIN_RTENA, result_port, false);
    }

    // 932: The half-rate resync clock.
    void resync_clock()
    {
        const int u = dqs_w5_invert_usage_of(atom);
        if (u == 15)
        {
            // The atom of usage 15 is accepted just when the named resync clock is found on the
            // path to this input; the same clock on an atom of usage 30 is an unsupported
            // arrangement and is reported.
            result = has_named_re_on_input_path(atom, DQS_W5_INVERT_DB_CLKHI, 0, "IOEHR_RSC_CLK"), result_port = DQS_W5_INVERT_DB_CLKHI;
        }
        else if (u == 30)
        {
            if (has_named_re_on_input_path(atom, DQS_W5_INVERT_DB_CLOCK, 0, "IOEHR_RSC_CLK"))
                ASMIO_INTERNAL_ERROR("Half rate input not supported in register input path");
        }
    }

    // 950: Input 3412 of an I/O or DQS configuration.
    void config_3412()
    {
        result = atom->is_io_config() || atom->is_dqs_config(), result_port = 3412;
    }

    // 975: The multi-rank inputs (index 0) and the multi-rank DDIO output (index 1).
    void mrank()
    {
        if (group == 0)
        {
            // The chain logic is shared with the single-rank rule through the class method, which
            // fetches the mask itself from the index. The port is copied even when the answer is
            // false, and the lookup ignores it then.
            DB_INPUT_PORT_TYPE mrank_port = dqs_w5_invert_in_port(NO_PORT);
            result = get_w5_mrank_input_port_status(atom, dqs_index, mrank_port);
            result_port = static_cast<int>(mrank_port);
        }
        else if (group == 1 && dqs_w5_invert_usage_of(atom) == 86)
        {
            // The same agreement between atom and mask is demanded here as inside the chain
            // routine, because index 1 does not pass through that routine.
            if (!dqs_w5_invert_has(m, 86))
                ASMIO_INTERNAL_ERROR("exists_mrank_ddio_out");
            result = true, result_port = 550;
        }
    }

    // 985: Input 3399 of the DQS configuration.
    void dqs_config_3399()
    {
        result = atom->is_dqs_config(), result_port = 3399;
    }
};

namespace
{

// The rule of each group type, by type.
struct W5_DQS_PORT_RULE
{
    int type;
    void (ASMIO_W5_DQS_PORT_QUERY::*rule)();
};

constexpr W5_DQS_PORT_RULE W5_DQS_PORT_RULES[] = {
    {367, &ASMIO_W5_DQS_PORT_QUERY::update_enable},
    {368, &ASMIO_W5_DQS_PORT_QUERY::delay_ctrl_in},
    {397, &ASMIO_W5_DQS_PORT_QUERY::config_data_in},
    {426, &ASMIO_W5_DQS_PORT_QUERY::post_amble},
    {433, &ASMIO_W5_DQS_PORT_QUERY::config_clock},
    {434, &ASMIO_W5_DQS_PORT_QUERY::config_567},
    {435, &ASMIO_W5_DQS_PORT_QUERY::config_clock_enable},
    {449, &ASMIO_W5_DQS_PORT_QUERY::oct_half_rate_clock},
    {482, &ASMIO_W5_DQS_PORT_QUERY::divider_clock},
    {502, &ASMIO_W5_DQS_PORT_QUERY::capture_clock},
    {503, &ASMIO_W5_DQS_PORT_QUERY::secondary_clock},
    {504, &ASMIO_W5_DQS_PORT_QUERY::primary_clock},
    {517, &ASMIO_W5_DQS_PORT_QUERY::enable_ctrl_3382},
    {909, &ASMIO_W5_DQS_PORT_QUERY::oct_ddio_out},
    {919, &ASMIO_W5_DQS_PORT_QUERY::oct_chain},
    {932, &ASMIO_W5_DQS_PORT_QUERY::resync_clock},
    {950, &ASMIO_W5_DQS_PORT_QUERY::config_3412},
    {975, &ASMIO_W5_DQS_PORT_QUERY::mrank},
    {985, &ASMIO_W5_DQS_PORT_QUERY::dqs_config_3399},
};

// Neighbours are compared strictly, so a repeated type fails as well as a misplaced one. The
// binary search relies on this order, and a wrong row stops the build instead of picking a wrong
// rule at run time.
constexpr bool w5_dqs_port_rules_ascend()
{
    for (std::size_t i = 1; i < std::size(W5_DQS_PORT_RULES); ++i)
        if (W5_DQS_PORT_RULES[i - 1].type >= W5_DQS_PORT_RULES[i].type)
            return false;
    return true;
}
static_assert(w5_dqs_port_rules_ascend(), "the rules are looked up by group type: one row per type, ascending");

}  // namespace

// Finds the DQS group, loads its mask and runs one rule. The two output arguments are written just
// when the answer is true; otherwise they keep what the caller put in.
bool ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT::get_w5_dqs_input_port_status(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port,
                                                                       int& port_index) const
{
    // The DQS group of the atom: the current one, that of its HSIO, or that of its leveling chain.
    long dqs_index = s_dqs_index;
    // The sources are tried in a fixed order. A current DQS index wins, then a converted HSIO
    // index, which must succeed, and the leveling index is the last resort before an error.
    if (dqs_index == -1 && s_hsio_index != -1)
    {
        dqs_index = asmio_convert_index(s_hsio_index, 132, 52);
        ASMIO_ASSERT(dqs_index != -1);
    }
    else if (dqs_index == -1)
    {
        dqs_index = s_leveling_index;
        if (dqs_index == -1)
            ASMIO_INTERNAL_ERROR("non-I/O atom found in DQS input processing");
    }
    // Its usage mask, then the rule of the group's type.
    ASMIO_W5_DQS_PORT_QUERY q{*this, atom, ASMIO_IO_USAGE_MASK(), dqs_index, 0};
    get_dqs_io_mask(dqs_index, q.m);
    q.group = group_index();
    const int type = group_type();
    const W5_DQS_PORT_RULE* end = std::end(W5_DQS_PORT_RULES);
    const W5_DQS_PORT_RULE* row = std::lower_bound(std::begin(W5_DQS_PORT_RULES), end, type,
                                                   [](const W5_DQS_PORT_RULE& r, int wanted) { return r.type < wanted; });
    // The search returns the first row that is not smaller, which need not be a match. Type 400,
    // for instance, would land on the row for 426 and is rejected by the second test; a type above
    // 985 is caught by the first.
    if (row == end || row->type != type)
        ASMIO_INTERNAL_ERROR("don't know how to process this archgroup in get_w5_dqs_input_port_status");
    (q.*(row->rule))();
    if (q.result)
    {
        port = dqs_w5_invert_in_port(q.result_port);
        port_index = q.result_index;
    }
    return q.result;
}

// The port is written in either case and may still be the marker for no port, so just the return
// value tells whether it can be used.
bool ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT::get_w5_mrank_input_port_status(CDB_ATOM_NODE* atom, long dqs_index,
                                                                         DB_INPUT_PORT_TYPE& port) const
{
    ASMIO_ASSERT(dqs_index != -1);
    ASMIO_IO_USAGE_MASK m;
    get_dqs_io_mask(dqs_index, m);
    int result_port = NO_PORT;
    const bool result = oct_chain_input(atom, dqs_w5_invert_usage_of(atom), m, OCT_CHAIN_MRANK, result_port, true);
    port = dqs_w5_invert_in_port(result_port);
    return result;
}
