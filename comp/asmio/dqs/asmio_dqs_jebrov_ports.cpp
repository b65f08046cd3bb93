// The JEBROV (base family 8) DQS classes that look at the ports of an atom: which blocks of a
// DQS group are in use (and, at the end of the phase, the hard processor's DDR groups that no
// atom reached), input inversions, the local DQS bus line of a DQS pin, and the fast clock of a
// SERDES receiver, transmitter or deserializer.
#include "asmio_dqs_jebrov.h"

#include "asmcc.h"
#include "asmio_end_of_phase.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

#include <cstdint>
#include <initializer_list>
#include <string>

namespace
{

using DQS_JEBROV_PORTS_USAGE = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// Port numbers are kept as plain int in this code so that the tables can mix them with -1 for "no
// port"; the cast to the enum happens only at the framework call.
constexpr auto jebrov_port_in(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto jebrov_port_out(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

constexpr int DQS_JEBROV_PORTS_BLOCK_HSIO = 132;
constexpr int DQS_JEBROV_PORTS_BLOCK_DQS = 52;
constexpr int BLOCK_DQS_PIN = 62;
constexpr int BLOCK_HC = 355;
constexpr int BLOCK_IO4_MODULE = 472;
constexpr int BLOCK_IO4_MODULE_ALT = 474;

// Elements.
constexpr int IO_ELEMENT = 163;
constexpr int IO_PAD = 610;
constexpr int DQS_LOGIC = 845;
constexpr int SERDES_DPA_WRAPPER = 1128;

// Ports.
constexpr int DQS_JEBROV_PORTS_DB_DATA_OUT = 3;
constexpr int DQS_JEBROV_PORTS_DB_DQS_BUS_OUT = 260;
constexpr int DQS_JEBROV_PORTS_DB_DELAY_CTRL_IN = 271;
constexpr int DQS_JEBROV_PORTS_DB_DYNAMIC_TERMINATION_CONTROL = 569;
constexpr int DB_OPORT_DQS_HALF_RATE_BYPASS = 4673;
constexpr int DB_OPORT_OCT_LFIFO = 4681;

// Routing types.
constexpr int DQS_JEBROV_PORTS_CDB_RE_DQS_LOCAL_BUS_ENUM = 305;
constexpr int DQS_JEBROV_PORTS_CDB_RE_DQS_LOCAL_BUS_MUX_ENUM = 313;
constexpr int DQS_JEBROV_PORTS_CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM = 320;
constexpr int CDB_RE_DELAY_CHAIN_OUTPUT_ENUM = 668;
constexpr int CDB_RE_DQS_DELAYCTRL_ENUM = 439;
constexpr int CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM = 759;
constexpr int CDB_RE_DQS_DELAY_CHAIN_OUTPUT_ENUM = 760;
constexpr int DQS_JEBROV_PORTS_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM = 777;

// Die strings: the name of a DQS group's logic and of a SERDES or I/O container.
constexpr auto DEV_DIE_INFO_STRING_DQS_NAME = static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(11);
constexpr auto DEV_DIE_INFO_STRING_ICD_NAME = static_cast<DEV_DIE_INFO_STRING_DATA_ENUM>(13);

constexpr auto DEV_PAD_BOOL_IS_HMI_DQS_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(153);

constexpr int DQS_JEBROV_PORTS_CGA_INT_LFIFO_SETTING = 400;

// A missing proxy or die ends the run here, so callers use the returned pointer without a test of
// their own.
const DEV_DIE_INFO* jebrov_die_info()
{
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    if (die == nullptr)
        ASMIO_INTERNAL_ERROR("die_info != NULL");
    return die;
}

// A missing proxy counts as "not a SoC device" rather than as an error, unlike jebrov_die_info.
bool jebrov_is_soc_device() { return ASM_MODEL::s_ddb_proxy != nullptr && ASM_MODEL::s_ddb_proxy->is_soc_device(); }

bool jebrov_mask_has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<DQS_JEBROV_PORTS_USAGE>(usage)); }

// The usage says which block of the group the atom is, and nearly every decision in the classes
// below starts from it. It starts at ASMIO_USAGE_END, so the result is defined even if the pin
// model leaves it untouched.
int jebrov_io_usage(CDB_ATOM_NODE* atom)
{
    DQS_JEBROV_PORTS_USAGE usage = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    return static_cast<int>(usage);
}

bool jebrov_one_of(int value, std::initializer_list<int> values)
{
    for (int v : values)
        if (v == value)
            return true;
    return false;
}

// The input (port, index) when it is driven by a signal, not tied to a constant.
const CDB_ATOM_ITERM* jebrov_driven(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    // Null stands for two cases, an unconnected input and one tied to VCC or GND. Code that has to
    // tell them apart, such as group type 2675, calls asmio_connected_input itself.
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
    return iterm != nullptr && !iterm->is_vcc_or_gnd() ? iterm : nullptr;
}

// The input that must be driven, and the output that drives it.
const CDB_ATOM_OTERM* jebrov_required_source(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    // For inputs where a constant or an open pin contradicts the netlist rules: both are fatal
    // here, whereas jebrov_driven just answers null. Callers test with jebrov_driven first when
    // the signal is optional.
    const CDB_ATOM_ITERM* iterm = jebrov_driven(atom, port, index);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    if (oterm == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    return oterm;
}

// A conversion of the pin model as it stands, -2 ("no counterpart") included.
long jebrov_raw_convert(long index, int from, int to)
{
    // An index of -1 means "none" and is handed back without asking the model, so a chain of
    // conversions can run on and be checked once at its end. Callers test for -2 themselves;
    // process_deserializer takes it as the cue to try another block type.
    if (index == -1)
        return -1;
    return asmio_get_pin_model()->convert_index(static_cast<std::int32_t>(index),
                                                static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(from),
                                                static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(to));
}

// The name (die string 13) of the element of kind `element` that encloses the atom's location.
std::string jebrov_container_name(const CDB_ATOM_NODE* atom, int element)
{
    ASMIO_ASSERT(ASM_MODEL::s_chip_model != NULL);
    const int gid = atom->get_location_index();
    // A negative location is not passed on, because the cast to unsigned would turn it into a huge
    // element id; -1 goes to the check below instead.
    const int container_gid =
        gid < 0 ? -1 : ASM_MODEL::s_chip_model->get_enclosing_element_gid(static_cast<unsigned>(gid),
                                                                          static_cast<DEV_ELEMENT_ENUM>(element));
    if (container_gid == DEV_ILLEGAL_GLOBAL_ID)
        ASMIO_INTERNAL_ERROR("container_gid != DEV_ILLEGAL_GLOBAL_ID");
    std::string name;
    jebrov_die_info()->get_string_data(static_cast<unsigned>(container_gid), DEV_DIE_INFO_STRING_ICD_NAME, name);
    return name;
}

// The single fan-out of a routing output, checked.
const CDB_RE_NODE* jebrov_single_fanout(const CDB_RE_OBJECT* re_oterm)
{
    // The callers follow a route that must not branch, so no fan-out and several fan-outs are
    // equally fatal. The check also makes front() valid, as it needs a list that is not empty.
    if (re_oterm == nullptr)
        ASMIO_INTERNAL_ERROR("re_oterm != NULL");
    if (re_oterm->get_fanouts().size() != 1)
        ASMIO_INTERNAL_ERROR("re_oterm->has_fanout_exactly(1)");
    return re_oterm->get_fanouts().front().next;
}

// The hard processor's DDR groups are the DQS groups whose logic carries one of these names.
constexpr const char* HPS_DDR_DQS_NAMES[] = {"P2A0R", "P6A0R", "P10A0R", "P14A0R", "P18A0R", "P22A0R", "P26A0R"};

}  // namespace

// ---------------------------------------------------------------------------------------------
// ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM::ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM::~ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM() = default;

int ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM::query_end_of_phase() { return asmio_query_end_of_phase(); }

// The answer depends on the device, the user family and the group type, not on the atoms seen.
// process_atom and process_end_of_phase both ask it, so indexes are collected just for the groups
// that will read them later.
bool ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM::marks_hps_ddr_groups() const
{
    return jebrov_is_soc_device() && static_cast<int>(s_user_family) == 8 &&
           jebrov_one_of(group_type(), {2663, 2668, 2669, 2686});
}

// The group type picks the rule, the atom's usage decides whether the rule applies. Returning
// early and writing 0 are different results: a return leaves the setting alone for this atom,
// while 0 is an explicit value that goes through mux_select. Each case that reaches the end has
// set value to 0 or 1.
void ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    const DEV_DIE_INFO* die = s_ddb_proxy != nullptr ? s_ddb_proxy->get_die_info() : nullptr;
    const int gid = atom->get_location_index();
    // This read acts as a check: an atom that has a DQS index but no location, or no such value in
    // the die data, ends the run before any setting is written. Atoms without a DQS index have
    // already left above and are not checked.
    int phys_impl_temp = 0;
    if (die == nullptr || gid < 0 ||
        !die->get_int_data(static_cast<unsigned>(gid), DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp))
        ASMIO_INTERNAL_ERROR("s_ddb_proxy->get_die_info()->get_int_data(gid, DEV_DIE_INFO_INT_PHYS_IMPL_ENUM, &phys_impl_temp)");
    const int u = jebrov_io_usage(atom);
    const int type = group_type();

    int value = -1;
    switch (type)
    {
    case 390: case 2661: case 2665: case 2667: case 2668: case 2669: case 2670: case 2672:
    case 2677: case 2678: case 2687: case 2689: case 2698:
    {
        // These types need nothing but the right usage. For type 390 an atom of usage 10 writes 1
        // and one of usage 19 writes nothing; type 2672 is the one with two usages, so both 19 and
        // 20 write 1 there. For the other types second stays -1.
        int first = -1;
        int second = -1;
        switch (type)
        {
        case 390: first = 10; break;
        case 2661: first = 67; break;
        case 2665: first = 68; break;
        case 2667: first = 71; break;
        case 2668: first = 72; break;
        case 2669: first = 37; break;
        case 2670: first = 75; break;
        case 2672: first = 19; second = 20; break;
        case 2677: first = 81; break;
        case 2678: first = 18; break;
        case 2687: first = 77; break;
        case 2689: first = 78; break;
        // Type 2698 is the one that lands here, as the outer labels let no other unlisted type in.
        // A type added to the outer list needs its own line above, or it would silently take usage
        // 62.
        default: first = 62; break;
        }
        if (u != first && u != second)
            return;
        value = 1;
        break;
    }
    case 2663:
    case 2664:
    {
        // The usage picks the port, and the group is in use when that port is connected; a tie to
        // VCC or GND counts too, since jebrov_driven is not asked. The inversion types 4529 and
        // 4524 choose the same ports for the same usages as 2663 and 2664, so a change to one
        // table usually concerns the other.
        int port = -1;
        if (type == 2663)
            port = jebrov_one_of(u, {35, 36}) ? 73 : u == 37 ? 3052 : -1;
        else
            port = jebrov_one_of(u, {14, 62}) ? 5931 : jebrov_one_of(u, {16, 17}) ? 73 : -1;
        if (port == -1 || asmio_connected_input(atom, port) == nullptr)
            return;
        value = 1;
        break;
    }
    case 2671:
        // Here the input must carry a signal: an input tied to a constant leaves the setting
        // unwritten, unlike types 2663 and 2664.
        if (u != 42 || jebrov_driven(atom, 6914) == nullptr)
            return;
        value = 1;
        break;
    case 2674: case 2681: case 2682: case 2686:
    {
        // Port 581 serves three of the four types; 2674 replaces it with 7. The value tells what
        // kind of atom drives that port: for type 2674, an atom of usage 19 whose port 7 comes
        // from a clock-phase select gives 1, and any other driving atom gives 0. An open or
        // constant input is fatal once the usage applies.
        int port = 581;
        bool applies = false;
        switch (type)
        {
        case 2674: applies = jebrov_one_of(u, {19, 20}); port = 7; break;
        case 2681: applies = u == 18; break;
        case 2682: applies = jebrov_one_of(u, {16, 17}); break;
        default: applies = jebrov_one_of(u, {35, 36}); break;
        }
        if (!applies)
            return;
        const CDB_ATOM_NODE* clkphase = jebrov_required_source(atom, port)->get_my_node();
        if (clkphase == nullptr)
            ASMIO_INTERNAL_ERROR("clkphase != NULL");
        value = clkphase->is_clk_phase_select() ? 1 : 0;
        break;
    }
    case 2675:
    case 2676:
    {
        if (!jebrov_one_of(u, {16, 17, 18, 35, 36}))
            return;
        if (type == 2675)
        {
            // Only a tie to VCC gives 0; an open input, a tie to GND and a real signal all give 1.
            // Compare type 2676 below, which reads the same port: for an open input or a tie to
            // GND the two types write 1 and 0, for a signal both write 1, and for VCC both write
            // 0.
            const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, 75);
            value = iterm != nullptr && iterm->is_vcc_or_gnd() && iterm->is_vcc() ? 0 : 1;
            break;
        }
        // An open or constant input means 0. A signal means 1, but it must come from a DQS
        // configuration atom and leave it through the half-rate bypass output; any other source is
        // a contradiction, not a 0.
        value = 0;
        if (jebrov_driven(atom, 75) != nullptr)
        {
            const CDB_ATOM_OTERM* oterm = jebrov_required_source(atom, 75);
            const CDB_ATOM_NODE* dqsconfig = oterm->get_my_node();
            if (dqsconfig == nullptr)
                ASMIO_INTERNAL_ERROR("dqsconfig != NULL");
            if (!dqsconfig->is_dqs_config())
                ASMIO_INTERNAL_ERROR("dqsconfig->is_dqs_config()");
            if (static_cast<int>(oterm->get_any_usage_as()) != DB_OPORT_DQS_HALF_RATE_BYPASS)
                ASMIO_INTERNAL_ERROR("port_type == DB_OPORT_DQS_HALF_RATE_BYPASS");
            value = 1;
        }
        break;
    }
    case 2683:
        // Usage 20 has no input to look at and writes 0 outright. Usage 19 writes 0 as well unless
        // port 851 carries a signal, and then the answer comes from the LFIFO atom that drives it.
        if (u == 20)
        {
            value = 0;
        }
        else if (u == 19)
        {
            value = 0;
            if (jebrov_driven(atom, 851) != nullptr)
            {
                const CDB_ATOM_OTERM* oterm = jebrov_required_source(atom, 851);
                const CDB_ATOM_NODE* lfifo = oterm->get_my_node();
                if (lfifo == nullptr)
                    ASMIO_INTERNAL_ERROR("lfifo != NULL");
                if (!lfifo->is_lfifo())
                    ASMIO_INTERNAL_ERROR("lfifo->is_lfifo()");
                if (static_cast<int>(oterm->get_any_usage_as()) != DB_OPORT_OCT_LFIFO)
                    ASMIO_INTERNAL_ERROR("port_type == DB_OPORT_OCT_LFIFO");
                ASMIO_ASSERT(s_cga_interface != NULL);
                int setting = 0;
                // The driving LFIFO's own configuration decides: a setting of 0 gives 0, any other
                // number gives 1. A setting that cannot be read is fatal, so it is not mistaken
                // for 0.
                if (!s_cga_interface->get_int_data(lfifo, static_cast<CGA_INT_DATA_ENUM>(DQS_JEBROV_PORTS_CGA_INT_LFIFO_SETTING), &setting))
                    ASMIO_INTERNAL_ERROR("Illegal DQS atom state");
                value = setting != 0 ? 1 : 0;
            }
        }
        else
        {
            return;
        }
        break;
    case 2691: case 2693: case 2695: case 2697:
    {
        // Each type pairs one usage with the one output port of the DQS configuration atom that
        // may drive its delay control: for type 2691, usage 64 and port 4621.
        int wanted = 0;
        int dyn_source = 0;
        switch (type)
        {
        case 2691: wanted = 64; dyn_source = 4621; break;
        case 2693: wanted = 63; dyn_source = 4622; break;
        case 2695: wanted = 11; dyn_source = 536; break;
        default: wanted = 23; dyn_source = 4619; break;
        }
        if (u != wanted)
            return;
        // All five control inputs, 0 to 4, must be driven by a DQS configuration atom through that
        // same port. A single open, constant or differently driven input ends the run, so these
        // types write 1 or nothing and do not report a partly connected delay as 0.
        for (int index = 0; index < 5; ++index)
        {
            const CDB_ATOM_OTERM* oterm = jebrov_required_source(atom, DQS_JEBROV_PORTS_DB_DELAY_CTRL_IN, index);
            const CDB_ATOM_NODE* config = oterm->get_my_node();
            if (config == nullptr)
                ASMIO_INTERNAL_ERROR("config != NULL");
            if (!config->is_dqs_config())
                ASMIO_INTERNAL_ERROR("config->is_dqs_config()");
            if (static_cast<int>(oterm->get_any_usage_as()) != dyn_source)
                ASMIO_INTERNAL_ERROR("port_type == dyn_source");
        }
        value = 1;
        break;
    }
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_EXISTS_ATOM archgroup");
    }

    // The index is noted just before the write, so atoms that returned above do not count as
    // having reached the group. The value does not matter: if type 2686 writes 0 for index 5, then
    // 5 counts as seen, and the end of the phase does not overwrite that 0 with 1.
    if (marks_hps_ddr_groups())
        m_seen_dqs_indices.insert(static_cast<int>(dqs_index));
    mux_select(dqs_index, value, streams);
}

void ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    // What the atoms reached belongs to this phase only.
    std::set<int> seen;
    // The swap comes before the early return, so the member is empty after each end of phase even
    // when this group marks nothing. Clearing it later would let indexes leak into the next phase
    // on that path.
    seen.swap(m_seen_dqs_indices);
    if (!marks_hps_ddr_groups())
        return;
    const DEV_DIE_INFO* die = jebrov_die_info();
    const auto dqs_logic = static_cast<DEV_ELEMENT_ENUM>(DQS_LOGIC);
    const int instances = die->get_num_elements(dqs_logic);
    // The instance number i doubles as the DQS index: it is compared with the indexes that
    // process_atom collected and passed to mux_select as it stands. Both numberings must therefore
    // agree.
    for (int i = 0; i < instances; ++i)
    {
        const int gid = die->get_global_id_of_element(dqs_logic, i);
        if (gid == DEV_ILLEGAL_GLOBAL_ID)
            ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
        std::string name;
        die->get_string_data(static_cast<unsigned>(gid), DEV_DIE_INFO_STRING_DQS_NAME, name);
        // The name is searched for as a substring, so text around it does no harm. The leading P
        // keeps short names from matching longer ones: "P2A0R" does not occur in "P22A0R", nor
        // "P6A0R" in "P26A0R".
        bool hps_ddr = false;
        for (const char* hps_name : HPS_DDR_DQS_NAMES)
            hps_ddr = hps_ddr || name.find(hps_name) != std::string::npos;
        if (hps_ddr && seen.count(i) == 0)
            mux_select(i, 1, streams);
    }
}

// ---------------------------------------------------------------------------------------------
// ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT::ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT::~ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT() = default;

// Answers true when this atom is the one that decides the group's inversion, with port and
// port_index set for process_atom to read. False means that the atom has no say, and port may then
// already hold a value, so callers must go by the result alone.
bool ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT::get_jebrov_dqs_input_port_status(CDB_ATOM_NODE* atom,
                                                                                DB_INPUT_PORT_TYPE& port,
                                                                                int& port_index) const
{
    if (s_dqs_index == -1 && s_hsio_index == -1 && s_leveling_index == -1)
        ASMIO_INTERNAL_ERROR("non-I/O atom found in DQS input processing");
    long dqs_index = s_dqs_index;
    // The index is needed here just to fetch the usage mask. The DQS index is taken first, then
    // one converted from the HSIO index, and last the leveling index, which is used without
    // conversion.
    if (dqs_index == -1)
    {
        dqs_index = s_hsio_index != -1 ? asmio_convert_index(s_hsio_index, DQS_JEBROV_PORTS_BLOCK_HSIO, DQS_JEBROV_PORTS_BLOCK_DQS) : s_leveling_index;
        if (dqs_index == -1)
            ASMIO_INTERNAL_ERROR("dqs_index != -1");
    }
    // The mask tells which blocks are present at this DQS index, while the usage tells which of
    // them the current atom is. Several atoms can share one inversion setting, so the mask lets an
    // atom step back when a block with precedence is present; otherwise the result would depend on
    // the order in which atoms arrive.
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(dqs_index, mask);
    const int u = jebrov_io_usage(atom);
    // Checks that the pin model's mask agrees with the atom in hand: an atom of some usage exists,
    // so the mask must show that usage. The precedence tests that follow rely on this.
    auto require = [&](int bit, const char* text) {
        if (!jebrov_mask_has(mask, bit))
            ASMIO_INTERNAL_ERROR(text);
    };
    // The result is true in each case, so that "condition && answer(port)" works as one
    // expression: by short circuit, the port is set only when the condition holds.
    auto answer = [&](int input_port) {
        port = jebrov_port_in(input_port);
        port_index = 0;
        return true;
    };
    const int index = group_index();

    switch (group_type())
    {
    case 368:
    {
        if (!atom->is_dqs_delay_chain())
            return false;
        // The group index selects the control input, so a group with index 3 handles input 3 of
        // the delay control port.
        port = jebrov_port_in(DQS_JEBROV_PORTS_DB_DELAY_CTRL_IN);
        port_index = index;
        const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, port_index);
        ASMIO_ASSERT(iterm != NULL);
        if (!iterm->is_connected())
            return false;
        // A constant has no route to follow, so the walk below is skipped and process_atom takes
        // the inversion from the term itself.
        if (iterm->is_vcc_or_gnd())
            return true;
        // Walks back along the route from the input. The first node must be a delay-control or a
        // delay-chain-input node, and the node before it the delay-chain path. Only when this
        // shape is confirmed does asmcc_find_core_res_to_input decide whether the input counts.
        const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
        ASMIO_ASSERT(re_iterm != NULL);
        const CDB_RE_OBJECT* src_re_oterm = re_iterm->get_source();
        ASMIO_ASSERT(src_re_oterm != NULL);
        const CDB_RE_NODE* src_re_node = src_re_oterm->get_re_node();
        ASMIO_ASSERT(src_re_node != NULL);
        const int src_re_type = static_cast<int>(src_re_node->get_re_type());
        if (!(src_re_type == CDB_RE_DQS_DELAYCTRL_ENUM || (src_re_type == CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM)))
            ASMIO_INTERNAL_ERROR("src_re_type == CDB_RE_DQS_DELAYCTRL_ENUM || (src_re_type == "
                                 "CDB_RE_DQS_DELAY_CHAIN_INPUT_ENUM)");
        re_iterm = src_re_node->get_single_iterm();
        ASMIO_ASSERT(re_iterm != NULL);
        src_re_oterm = re_iterm->get_source();
        ASMIO_ASSERT(src_re_oterm != NULL);
        src_re_node = src_re_oterm->get_re_node();
        ASMIO_ASSERT(src_re_node != NULL);
        if (static_cast<int>(src_re_node->get_re_type()) != DQS_JEBROV_PORTS_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM)
            ASMIO_INTERNAL_ERROR("unknown DELAYCTRLIN source");
        return asmcc_find_core_res_to_input(atom, port, port_index);
    }
    case 426:
        if (index == 1)
            return jebrov_one_of(u, {16, 35}) && answer(550);
        if (index != 0)
            ASMIO_INTERNAL_ERROR("unknown LABLINE_TO_POST_AMBLE index");
        // Blocks that share the setting have a fixed precedence: 16 goes before 14, both go before
        // 63 and 64, and 35 goes before 37. With 14 and 16 present, the atom of usage 16 answers
        // with port 551 and the atom of usage 14 answers false. With 14 alone, port 562 is used.
        switch (u)
        {
        case 14:
            require(14, "exists_enable_ctrl");
            return !jebrov_mask_has(mask, 16) && answer(562);
        case 16:
            require(16, "exists_ddio_out");
            return answer(551);
        case 35:
            require(35, "exists_ddio_out_lfifo");
            return answer(551);
        case 37:
            require(37, "exists_lfifo");
            return !jebrov_mask_has(mask, 35) && answer(3408);
        case 63:
        case 64:
            require(u, "exists_delay_chain");
            return !jebrov_mask_has(mask, 16) && !jebrov_mask_has(mask, 14) && answer(20);
        default:
            return false;
        }
    case 909:
        return u == 18 && answer(550);
    case 919:
        // The precedence is 18, then 19, then 23, then the output buffer. If the mask holds 19 and
        // 23 but not 18, the atom of usage 19 answers with port 22, and those of usage 23 and the
        // buffer answer false.
        switch (u)
        {
        case 18:
            require(18, "exists_ddio_out");
            return answer(551);
        case 19:
            require(19, "exists_ddio_oe");
            return !jebrov_mask_has(mask, 18) && answer(22);
        case 23:
            require(23, "exists_t9_delay");
            return !jebrov_mask_has(mask, 18) && !jebrov_mask_has(mask, 19) && answer(20);
        default:
        {
            if (!atom->is_io_obuf())
                return false;
            // The inversion check comes before the mask test on purpose of order: an inverted
            // termination control on the output buffer is fatal even when block 18, 19 or 23 takes
            // the setting and the buffer has no say.
            const CDB_ATOM_ITERM* dyn_term_ctrl = jebrov_driven(atom, DQS_JEBROV_PORTS_DB_DYNAMIC_TERMINATION_CONTROL);
            if (dyn_term_ctrl != nullptr && dyn_term_ctrl->is_inverted())
                ASMIO_INTERNAL_ERROR("!dyn_term_ctrl->is_inverted()");
            if (jebrov_mask_has(mask, 18) || jebrov_mask_has(mask, 19) || jebrov_mask_has(mask, 23))
                return false;
            return dyn_term_ctrl != nullptr && answer(DQS_JEBROV_PORTS_DB_DYNAMIC_TERMINATION_CONTROL);
        }
        }
    case 2662:
        return u == 67 && answer(7);
    case 2673:
        return jebrov_one_of(u, {19, 20}) && answer(7);
    case 2679:
        return u == 18 && answer(581);
    case 2680:
        return jebrov_one_of(u, {16, 17}) && answer(581);
    case 2685:
        return jebrov_one_of(u, {35, 36}) && answer(581);
    case 4524:
        if (jebrov_one_of(u, {14, 62}))
            return answer(5931);
        return jebrov_one_of(u, {16, 17}) && answer(73);
    case 4525:
        if (index == 1)
            return u == 17 && answer(550);
        if (index != 0)
            ASMIO_INTERNAL_ERROR("unknown ag index");
        // Usage 17 goes before 62: when both are present, port 551 of the first decides and port
        // 7226 of the second is not consulted.
        if (u == 17)
        {
            require(17, "exists_ddio_out");
            return answer(551);
        }
        if (u == 62)
        {
            require(62, "exists_vfifo");
            return !jebrov_mask_has(mask, 17) && answer(7226);
        }
        return false;
    case 4528:
        if (index == 1)
            return u == 36 && answer(550);
        if (index != 0)
            ASMIO_INTERNAL_ERROR("unknown ag index");
        // The same pattern as type 4525, with usage 36 before 37: port 3409 counts only while the
        // mask lacks 36.
        if (u == 36)
        {
            require(36, "exists_ddio_out");
            return answer(551);
        }
        if (u == 37)
        {
            require(37, "exists_lfifo");
            return !jebrov_mask_has(mask, 36) && answer(3409);
        }
        return false;
    case 4529:
        if (jebrov_one_of(u, {35, 36}))
            return answer(73);
        return u == 37 && answer(3052);
    default:
        ASMIO_INTERNAL_ERROR("don't know how to process this archgroup in get_jebrov_dqs_input_port_status");
    }
}

// Works in two steps: get_jebrov_dqs_input_port_status names the input that matters, then the
// inversion of that input is written as 1 or 0 at the atom's DQS index. Atoms that have no say
// leave the setting untouched.
void ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    DB_INPUT_PORT_TYPE input_port = DB_MAX_INPUT_PORT_TYPE;
    int port_index = 0;
    if (!get_jebrov_dqs_input_port_status(atom, input_port, port_index))
        return;
    // An atom implements an input port when it carries a term of it.
    bool implements = false;
    // The scan compares the port type only and not the index, so it proves that the atom has such
    // a port at all. Whether the wanted index is connected is settled separately below, and there
    // an open input simply writes nothing.
    for (int i = 0; i < atom->get_input_count() && !implements; ++i)
        implements = atom->get_input_term(i)->get_port_type() == input_port;
    if (!implements)
        ASMIO_INTERNAL_ERROR("atom->implements(input_port)");
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, input_port, port_index);
    if (iterm != nullptr)
        mux_select(dqs_index, asmio_input_inverted(atom, iterm) ? 1 : 0, streams);
}

// ---------------------------------------------------------------------------------------------
// ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT::ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT::~ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT() = default;

// Starts at the atom that drives the DQS bus, follows its route to a bus line, and then writes the
// line's number for each DQS pin that listens to it. The settings thus land at the indexes of the
// receiving pins, not at s_dqs_index.
void ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(s_dqs_index, mask);
    const int u = jebrov_io_usage(atom);
    int output_port = -1;
    // The bus has one starting point per DQS index. When a block of usage 11 is present, its data
    // output is the start and a delay chain of another usage is passed over; without it the delay
    // chain's own bus output is used.
    if (atom->is_dqs_delay_chain() && !jebrov_mask_has(mask, 11))
        output_port = DQS_JEBROV_PORTS_DB_DQS_BUS_OUT;
    else if (u == 11)
        output_port = DQS_JEBROV_PORTS_DB_DATA_OUT;
    else
        return;

    const DEV_DIE_INFO* die = jebrov_die_info();
    // Both kinds of element are needed further down to get from a multiplexer to its pad, so a die
    // that lacks either one stops here.
    const DEV_ELEMENT_DESC* io_pad_desc = die->get_element_desc_by_enum(static_cast<DEV_ELEMENT_ENUM>(IO_PAD));
    if (io_pad_desc == nullptr)
        ASMIO_INTERNAL_ERROR("io_pad_desc != NULL");
    const DEV_ELEMENT_DESC* dqs_desc = die->get_element_desc_by_enum(static_cast<DEV_ELEMENT_ENUM>(DQS_LOGIC));
    if (dqs_desc == nullptr)
        ASMIO_INTERNAL_ERROR("dqs_desc != NULL");
    if (!atom->implements(jebrov_port_out(output_port)))
        ASMIO_INTERNAL_ERROR("atom->implements(output_port)");
    const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(jebrov_port_out(output_port));
    // An unconnected output drives no bus, so no pin has a line to select and leaving quietly is
    // right.
    if (!asm_is_connected(oterm))
        return;

    // Delay-chain output, delay-chain path, DQS logic, local bus, then the bus line.
    const CDB_RE_NODE* node = jebrov_single_fanout(oterm->get_equivalent_re_oterm());
    // The first hop may be either of two output kinds; from there on each hop has exactly one
    // permitted type. Every node must have a single fan-out up to the bus line, and only the line
    // itself may branch.
    int re_type = static_cast<int>(node->get_re_type());
    if (!((re_type == CDB_RE_DQS_DELAY_CHAIN_OUTPUT_ENUM) || (re_type == CDB_RE_DELAY_CHAIN_OUTPUT_ENUM)))
        ASMIO_INTERNAL_ERROR("(re_type == CDB_RE_DQS_DELAY_CHAIN_OUTPUT_ENUM) || (re_type == CDB_RE_DELAY_CHAIN_OUTPUT_ENUM)");
    node = jebrov_single_fanout(node->get_single_oterm());
    if (static_cast<int>(node->get_re_type()) != DQS_JEBROV_PORTS_CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM)
        ASMIO_INTERNAL_ERROR("re_type == CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM");
    node = jebrov_single_fanout(node->get_single_oterm());
    if (static_cast<int>(node->get_re_type()) != CDB_RE_DQS_LOGIC_RE_ENUM)
        ASMIO_INTERNAL_ERROR("re_type == CDB_RE_DQS_LOGIC_RE_ENUM");
    node = jebrov_single_fanout(node->get_single_oterm());
    if (static_cast<int>(node->get_re_type()) != DQS_JEBROV_PORTS_CDB_RE_DQS_LOCAL_BUS_ENUM)
        ASMIO_INTERNAL_ERROR("re_type == CDB_RE_DQS_LOCAL_BUS_ENUM");
    const CDB_RE_NODE* bus_line = jebrov_single_fanout(node->get_single_oterm());
    int value = 0;
    // Lines of the inverted and the plain bus share the numbers 1 to 3: types 310 and 318 both
    // give 2. The flag keeps the two apart, as it decides which multiplexer type is accepted
    // behind the line.
    bool is_ndqs = false;
    switch (static_cast<int>(bus_line->get_re_type()))
    {
    case 308: value = 1; break;
    case 310: value = 2; break;
    case 312: value = 3; break;
    case 317: value = 1; is_ndqs = true; break;
    case 318: value = 2; is_ndqs = true; break;
    case 319: value = 3; is_ndqs = true; break;
    default:
        ASMIO_INTERNAL_ERROR("unknown DQSBUS fanout");
    }

    const CDB_RE_OBJECT* re_oterm = bus_line->get_single_oterm();
    if (re_oterm == nullptr)
        ASMIO_INTERNAL_ERROR("re_oterm != NULL");
    ASMIO_ASSERT(s_chip_model != NULL);
    const bool soc_device = jebrov_is_soc_device();
    // Each fan-out is one multiplexer and gets its own write. A line of type 310 with two
    // multiplexers behind it writes the value 2 twice, once for each pad found.
    for (const CDB_RE_FANOUT& fanout : re_oterm->get_fanouts())
    {
        const CDB_RE_NODE* mux = fanout.next;
        re_type = static_cast<int>(mux->get_re_type());
        if (!(is_ndqs ? (re_type == DQS_JEBROV_PORTS_CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM) : (re_type == DQS_JEBROV_PORTS_CDB_RE_DQS_LOCAL_BUS_MUX_ENUM)))
            ASMIO_INTERNAL_ERROR("is_ndqs ? (re_type == CDB_RE_NDQS_LOCAL_BUS_MUX_ENUM) : (re_type == "
                                 "CDB_RE_DQS_LOCAL_BUS_MUX_ENUM)");
        const unsigned gid = mux->get_global_id();
        if (gid == static_cast<unsigned>(DEV_ILLEGAL_GLOBAL_ID))
            ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");

        // The DQS pin that the multiplexer serves: the pad of the DQS logic around it.
        const int dqs_gid = s_chip_model->get_enclosing_element_gid(gid, static_cast<DEV_ELEMENT_ENUM>(DQS_LOGIC));
        // The lookup runs from the enclosing DQS logic to its element index, from that to a DQS
        // pin index, and from that to the pad. A missing logic or pin turns into -1 and is passed
        // along, so that one check on pad_gid covers the steps.
        const long dqs_element_index = dqs_gid < 0 ? -1 : die->get_internal_index(static_cast<unsigned>(dqs_gid));
        const long pin_index = asmio_convert_index(dqs_element_index, DQS_JEBROV_PORTS_BLOCK_DQS, BLOCK_DQS_PIN);
        const int pad_gid = pin_index < 0 ? -1
                                          : die->get_global_id_of_element(static_cast<DEV_ELEMENT_ENUM>(IO_PAD),
                                                                          static_cast<int>(pin_index));
        if (pad_gid == DEV_ILLEGAL_GLOBAL_ID)
            ASMIO_INTERNAL_ERROR("error locating DQS pin in MIO_DQS_LOCAL_DQS_BUS_SELECT archgroup");
        const DEV_PAD_INFO* pad_info = s_ddb_proxy->get_pad_info();
        const DEV_PAD* pad = pad_info != nullptr ? pad_info->get_pad_by_global_id(pad_gid) : nullptr;
        if (pad == nullptr)
            ASMIO_INTERNAL_ERROR("pad != NULL");
        // Each flag is first tested for being valid on this pad and only then read. A SoC device
        // accepts either flag, while other devices insist on the plain DQS one.
        const bool dqs_pad = pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD);
        const bool hmi_dqs_pad =
            pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_HMI_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_HMI_DQS_PAD);
        if (!soc_device && !dqs_pad)
            ASMIO_INTERNAL_ERROR("pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)");
        if (soc_device && !dqs_pad && !hmi_dqs_pad)
            ASMIO_INTERNAL_ERROR("(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_DQS_PAD) && "
                                 "pad->get_bool_data(DEV_PAD_BOOL_IS_DQS_PAD)) ||(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_"
                                 "HMI_DQS_PAD) && pad->get_bool_data(DEV_PAD_BOOL_IS_HMI_DQS_PAD))");
        const std::uint32_t advanced = asmio_get_pin_model()->look_up_advanced_io_index(
            static_cast<std::uint32_t>(pad_gid), static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(DQS_JEBROV_PORTS_BLOCK_DQS));
        // The lookup answers in unsigned 32 bits, so "none" arrives as 4294967295. Where long is
        // wider than that, a plain cast would keep it as a large positive index, hence the
        // explicit change to -1.
        mux_select(advanced == static_cast<std::uint32_t>(-1) ? -1 : static_cast<long>(advanced), value, streams);
    }
}

// ---------------------------------------------------------------------------------------------
// ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT::ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group, bool is_jebrov_user_family)
    : ASMIO_MIO_DQS_ARCH_GROUP(group), m_is_jebrov_user_family(is_jebrov_user_family)
{
}
ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT::~ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT() = default;

// Searches the route of each input for named clock nodes of the DQS logic. The data input must
// show exactly one of DQS_CLK_X and DQS_2X_CLK_X, the clock input exactly one of SEQ_HR_CLK_X and
// DQ_CLK_X, and the two must belong together. DQS_2X_CLK_X with DQ_CLK_X gives 1, DQS_CLK_X with
// SEQ_HR_CLK_X gives 0, and a mixed pair is fatal.
int ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT::get_fast_clock_value(const CDB_ATOM_NODE* atom, int clock_port,
                                                                     int data_port) const
{
    const auto re_type = static_cast<CDB_RE_TYPE>(CDB_RE_DQS_LOGIC_RE_ENUM);
    auto found_on = [&](int port, const char* name) {
        return asmcc_check_for_specific_re_on_input_path(atom, jebrov_port_in(port), 0, re_type, name, 0, true, nullptr);
    };
    const bool found_dqs_clk = found_on(data_port, "DQS_CLK_X");
    const bool found_dqs2x_clk = found_on(data_port, "DQS_2X_CLK_X");
    const bool found_hr_clk = found_on(clock_port, "SEQ_HR_CLK_X");
    const bool found_dq_clk = found_on(clock_port, "DQ_CLK_X");
    if (!(found_dqs_clk ^ found_dqs2x_clk))
        ASMIO_INTERNAL_ERROR("found_dqs_clk ^ found_dqs2x_clk");
    if (!(found_hr_clk ^ found_dq_clk))
        ASMIO_INTERNAL_ERROR("found_hr_clk ^ found_dq_clk");
    if (found_dqs2x_clk != found_dq_clk)
        ASMIO_INTERNAL_ERROR("found_dqs2x_clk == found_dq_clk");
    if (found_dqs_clk != found_hr_clk)
        ASMIO_INTERNAL_ERROR("found_dqs_clk == found_hr_clk");
    return found_dqs2x_clk ? 1 : 0;
}

// The three tests are independent, not alternatives, and each needs its own clock input to be
// connected. An atom that matches none of them writes nothing.
void ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_rx_index != -1 && asmio_connected_input(atom, 3380) != nullptr)
        process_receiver(atom, false, streams);
    if (s_tx_index != -1 && asmio_connected_input(atom, 3374) != nullptr)
        process_receiver(atom, true, streams);
    if (!m_is_jebrov_user_family && atom->is_ir_fifo_userdes() && asmio_connected_input(atom, 6907) != nullptr)
        process_deserializer(atom, streams);
}

// Serves transmitters as well as receivers: the flag changes the two ports and the column of the
// table, and the rest is shared. The caller has already found the clock input connected, so a
// missing data input is a contradiction.
void ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT::process_receiver(CDB_ATOM_NODE* atom, bool transmitter,
                                                                  ASMDB_SETTING_STREAMS& streams)
{
    const int clock_port = transmitter ? 3374 : 3380;
    const int data_port = transmitter ? 3368 : 3369;
    if (asmio_connected_input(atom, data_port) == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(atom_iterm)");
    ASMIO_ASSERT(s_chip_model != NULL);
    // The index goes from HC to HSIO and then to DQS. The result -2 is fatal, while an HSIO index
    // of -1 passes through jebrov_raw_convert unchanged and is not stopped here.
    const long hsio_index = s_chip_model->convert_index(s_hc_index, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(BLOCK_HC),
                                                        static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(DQS_JEBROV_PORTS_BLOCK_HSIO));
    const long dqs_index = jebrov_raw_convert(hsio_index, DQS_JEBROV_PORTS_BLOCK_HSIO, DQS_JEBROV_PORTS_BLOCK_DQS);
    if (dqs_index == -2)
        ASMIO_INTERNAL_ERROR("dqs_index != static_cast<DWORD>(-2)");
    if (atom->get_location_index() == DEV_ILLEGAL_GLOBAL_ID)
        ASMIO_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
    const std::string dpa_name = jebrov_container_name(atom, SERDES_DPA_WRAPPER);

    // Which group index and type each DPA block writes, for receivers and transmitters.
    struct DPA_ROW
    {
        const char* name;
        int receiver_index;
        int transmitter_index;
        int type;
    };
    // For example, a receiver in "dpac" belongs to group index 3 of type 2714, and a transmitter
    // there to index 2 of the same type. The name must match exactly, unlike the I/O names in
    // process_deserializer.
    static constexpr DPA_ROW DPA_ROWS[] = {
        {"dpaa", 3, 2, 2713}, {"dpab", 1, 0, 2713}, {"dpac", 3, 2, 2714}, {"dpad", 1, 0, 2714}};
    const DPA_ROW* row = nullptr;
    for (const DPA_ROW& candidate : DPA_ROWS)
        if (dpa_name == candidate.name)
            row = &candidate;
    if (row == nullptr)
        ASMIO_INTERNAL_ERROR("unknow dpa icd string");
    const int index = transmitter ? row->transmitter_index : row->receiver_index;
    // Groups with another index or type get the same atom and write nothing for it. The clock
    // routes are examined only inside this branch, so a contradiction between them is reported by
    // the matching group.
    if (group_index() == index && group_type() == row->type)
        mux_select(dqs_index, get_fast_clock_value(atom, clock_port, data_port), streams);
}

void ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT::process_deserializer(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const CDB_ATOM_ITERM* atom_iterm = asmio_connected_input(atom, 6913);
    if (atom_iterm == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(atom_iterm)");
    const CDB_ATOM_OTERM* source_oterm = atom_iterm->get_source();
    const CDB_ATOM_NODE* source = source_oterm != nullptr ? source_oterm->get_my_node() : nullptr;
    // Only a clock that comes directly from a PLL's LVDS output concerns this setting. With
    // another source, or none, the atom is skipped before its location and name are looked at.
    if (source == nullptr || !source->is_pll_lvds_output())
        return;
    const std::string io_name = jebrov_container_name(atom, IO_ELEMENT);

    // Block type 472 is tried first, and 474 only when the model answers -2 for it. module_block
    // remembers which one was used, because the next conversion has to start from the same type.
    int module_block = BLOCK_IO4_MODULE;
    long module = jebrov_raw_convert(s_gpio_index, DQS_JEBROV_PORTS_BLOCK_HSIO, module_block);
    if (module == -2)
    {
        module_block = BLOCK_IO4_MODULE_ALT;
        module = jebrov_raw_convert(s_gpio_index, DQS_JEBROV_PORTS_BLOCK_HSIO, module_block);
    }
    // A negative module is carried over as it is, so the check below catches a failure of either
    // conversion. Here -1 is fatal too, which is stricter than in process_receiver.
    const long dqs_index = module < 0 ? module : jebrov_raw_convert(module, module_block, DQS_JEBROV_PORTS_BLOCK_DQS);
    if (!(dqs_index != -2 && dqs_index != -1))
        ASMIO_INTERNAL_ERROR("dqs_index != static_cast<DWORD>(-2) && dqs_index != static_cast<DWORD>(-1)");

    // The I/O's place in its four-I/O module decides which group writes.
    struct IO_ROW
    {
        const char* name;
        int index;
        int type;
    };
    // Neighbouring I/Os share a group index: "io_c2" and "io_c3" both lead to index 2 of type
    // 2714. The entry may occur anywhere in the container's name, and the first row found wins.
    static constexpr IO_ROW IO_ROWS[] = {
        {"io_a0", 3, 2713}, {"io_a1", 3, 2713}, {"io_a2", 2, 2713}, {"io_a3", 2, 2713},
        {"io_b0", 1, 2713}, {"io_b1", 1, 2713}, {"io_b2", 0, 2713}, {"io_b3", 0, 2713},
        {"io_c0", 3, 2714}, {"io_c1", 3, 2714}, {"io_c2", 2, 2714}, {"io_c3", 2, 2714},
        {"io_d0", 1, 2714}, {"io_d1", 1, 2714}, {"io_d2", 0, 2714}, {"io_d3", 0, 2714}};
    const IO_ROW* row = nullptr;
    for (const IO_ROW& candidate : IO_ROWS)
    {
        if (io_name.find(candidate.name) != std::string::npos)
        {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr)
        ASMIO_INTERNAL_ERROR("unknow io icd string");
    // As with receivers, the clock check runs only for the group that matches the row; port 6907
    // is the clock input and 6913 the data input.
    if (group_index() == row->index && group_type() == row->type)
        mux_select(dqs_index, get_fast_clock_value(atom, 6907, 6913), streams);
}
