// The JEBROV (base family 8) DQS operations of the base (index resolution and the DLL behind a
// delay-chain input) and the classes that copy configuration values, encode clock phases and
// select DLLs, the DQS-enable delay, the test mode, power saving and the termination bypass.
#include "asmio_dqs_jebrov.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

#include <string>
#include <unordered_set>

namespace
{

using USAGE = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// Port numbers are kept as plain ints in this file, since helpers such as asmio_connected_input
// are handed ints; this cast serves the calls that want the enum type.
constexpr auto jebrov_in_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }

// Block types passed to asmio_convert_index and to the pad lookup. Each I/O index means something
// only together with its block type, so the two must travel as a pair.
constexpr int DQS_JEBROV_BLOCK_H_IO = 5;
constexpr int DQS_JEBROV_BLOCK_V_IO = 6;
constexpr int DQS_JEBROV_BLOCK_HSIO = 132;
constexpr int DQS_JEBROV_BLOCK_DQS = 52;

// Ports.
constexpr int DB_DQS_DELAY_CHAIN_IN = 76;
constexpr int DB_DELAY_CTRL_OUT = 251;
constexpr int DB_DELAY_CTRL_IN = 271;
constexpr int DB_DYNAMIC_TERMINATION_CONTROL = 569;
constexpr int DB_LEVELING_CLOCK_IN = 3081;

// Routing types.
constexpr int CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM = 777;
constexpr int CDB_RE_LEVELING_DELAY_CHAIN_GROUP_RE_ENUM = 808;

// Configuration keys.
constexpr int CGA_ENUM_DELAY_DQS_ENABLE = 98;
constexpr int CGA_ENUM_PHYSICAL_CLOCK_SOURCE = 144;
constexpr int CDB_ATOM_DQS_DELAY_CHAIN_TEST_MODE_ENUM = 227;
constexpr int CGA_INT_PHASE_SETTING = 324;
constexpr int CGA_INT_LFIFO_SETTING = 400;

// Usage bits of a DQS group's I/O.
constexpr int ASMIO_DQS_T7 = 11;
constexpr int ASMIO_DQS_ENABLE_CTRL = 14;
constexpr int ASMIO_DQS_DDIO_OUT_RTENA = 18;
constexpr int ASMIO_DQS_DDIO_OE_RTENA = 19;
constexpr int ASMIO_DQS_FF_RTENA = 20;
constexpr int ASMIO_DQS_T9_DELAY_RTENA = 23;
constexpr int ASMIO_DQS_T11_DISABLE = 63;
constexpr int ASMIO_DQS_T11_ENABLE = 64;
constexpr int ASMIO_OCT_2X_FF = 67;

// DLL selections.
constexpr int DQS_JEBROV_ASM_DDR_INPUT_SELECT_DLL1 = 0;
constexpr int DQS_JEBROV_ASM_DDR_INPUT_SELECT_DLL2 = 1;
// Marks a delay-chain input that is connected, but to a constant or to a source that does not
// count as a direct DLL connection. The values 0 and 1 are left to the two DLLs.
constexpr int ASM_DDR_INPUT_SELECT_OTHER = 2;

#define ILLEGAL_DQS_ATOM_STATE "Illegal DQS atom state"

// Every configuration read goes through here, so the interface pointer is asserted in one place
// before use.
const CGA_INTERFACE* jebrov_cga()
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != NULL);
    return ASM_MODEL::s_cga_interface;
}

bool jebrov_has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<USAGE>(usage)); }

// The result of get_io_type is not examined. Usage starts as ASMIO_USAGE_END, so the callers
// compare a defined number even if the call leaves it untouched.
int jebrov_usage_of(CDB_ATOM_NODE* atom)
{
    USAGE usage = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    return static_cast<int>(usage);
}

// Gives the bool as 0 or 1, which lets callers keep -1 free to mean that no value was read. An
// atom that lacks the key ends the run with the shared error text.
int jebrov_read_bool(const CDB_ATOM_NODE* atom, int key)
{
    bool value = false;
    if (!jebrov_cga()->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(ILLEGAL_DQS_ATOM_STATE);
    return value ? 1 : 0;
}

// Accepts a null atom and reports it with the same text as a failed read. The clock-phase class
// relies on this when its search finds no leveling delay chain. The text comes from the caller so
// that the message names the read that failed.
int jebrov_read_enum(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    int value = -1;
    if (atom == nullptr || !jebrov_cga()->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

int jebrov_read_int(const CDB_ATOM_NODE* atom, int key)
{
    int value = 0;
    if (!jebrov_cga()->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(ILLEGAL_DQS_ATOM_STATE);
    return value;
}

// Same contract as the int reader, but through the unsigned accessor; the key must belong to the
// uint keys, since the number is cast to that enum unchecked.
int jebrov_read_uint(const CDB_ATOM_NODE* atom, int key)
{
    unsigned value = 0;
    if (!jebrov_cga()->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(ILLEGAL_DQS_ATOM_STATE);
    return static_cast<int>(value);
}

// The input (port, index) when it is driven by a signal, not tied to a constant.
const CDB_ATOM_ITERM* jebrov_signal_input(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    // Null covers three cases alike: no input, an unconnected one and one tied to a constant.
    // Callers that must tell a constant from an open input call asmio_connected_input themselves.
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
    return iterm != nullptr && !iterm->is_vcc_or_gnd() ? iterm : nullptr;
}

// The atom that drives a driven input, checked.
const CDB_ATOM_NODE* jebrov_source_atom(const CDB_ATOM_ITERM* iterm, const CDB_ATOM_OTERM** oterm_out = nullptr)
{
    // The input must not be null; callers test it first. A driven input without an output terminal
    // or without an atom behind it is treated as a broken netlist and ends the run, so the result
    // needs no null check.
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    if (oterm == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    const CDB_ATOM_NODE* source = oterm->get_my_node();
    if (source == nullptr)
        ASMIO_INTERNAL_ERROR("source != NULL");
    if (oterm_out != nullptr)
        *oterm_out = oterm;
    return source;
}

// The pad atom of an I/O of block `block_type`.
const CDB_ATOM_NODE* jebrov_pad_atom(int block_type, long io_index)
{
    // Ends the run when there is no pad, so callers may read from the result at once. Index -1 can
    // be passed in and is caught here.
    ASMIO_MODULAR_IO_PIN_MODEL* model = asmio_get_pin_model();
    const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type);
    // The order of the tests matters: a negative index never reaches the model, and the pointer is
    // fetched only after the model has confirmed that it exists.
    const CDB_ATOM_NODE* result_atom =
        io_index >= 0 && model->exists_io_pad_pointer(block, static_cast<std::int32_t>(io_index))
            ? model->get_io_pad_pointer(block, static_cast<std::int32_t>(io_index))
            : nullptr;
    if (result_atom == nullptr)
        ASMIO_INTERNAL_ERROR("result_atom != NULL");
    return result_atom;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared operations.
// ---------------------------------------------------------------------------------------------

long ASMIO_MIO_DQS_ARCH_GROUP::resolve_jebrov_dqs_io_index() const
{
    // Only groups in the listed block types may ask for a DQS index; for another type the run ends
    // rather than a setting landing at a wrong place. The index comes from shared state that this
    // method reads but does not set. A return of -1 tells process_atom to write nothing.
    switch (static_cast<int>(get_block_type()))
    {
    case 52: case 150: case 151: case 158: case 159: case 163: case 164: case 168:
    case 172: case 173: case 174: case 175: case 176: case 195:
    {
        // A DQS index already known wins. Otherwise the HSIO index is converted to its DQS
        // counterpart, and with neither one set the result stays -1.
        long index = -1;
        if (s_dqs_index != -1)
            index = s_dqs_index;
        else if (s_hsio_index != -1)
            index = asmio_convert_index(s_hsio_index, DQS_JEBROV_BLOCK_HSIO, DQS_JEBROV_BLOCK_DQS);
        // Conversion maps hold -2 for "no counterpart".
        return index == -2 ? -1 : index;
    }
    default:
        ASMIO_INTERNAL_ERROR("don't know how to resolve this block type");
    }
}

// Tells which of the two DLLs feeds an input by walking the routing backwards and reading line
// names. The netlist atom source_dll is only checked for its kind; the answer comes from the route
// alone, so the routing must exist when this is called.
int ASMIO_MIO_DQS_ARCH_GROUP::get_jebrov_dll_source(const CDB_ATOM_NODE* source_dll, const CDB_ATOM_NODE* atom,
                                                    DB_INPUT_PORT_TYPE port, int port_index) const
{
    if (!((source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())))
        ASMIO_INTERNAL_ERROR("(source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())");
    ASMIO_ASSERT(atom != NULL);
    // The walk starts in the routing, not the netlist: the atom's input is mapped to its routing
    // equivalent, and that one's source gives the first element. A missing link in this chain ends
    // the run.
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, port_index);
    const CDB_RE_OBJECT* re_input = iterm != nullptr ? iterm->get_equivalent_re_iterm() : nullptr;
    const CDB_RE_OBJECT* re_oterm = re_input != nullptr ? re_input->get_source() : nullptr;
    if (re_oterm == nullptr)
        ASMIO_INTERNAL_ERROR("re_oterm != NULL");
    const CDB_RE_NODE* re_node = re_oterm->get_re_node();

    // The walk goes back from the input until an element's line names a DLL; the routing comes
    // from the compile, so a loop in it ends the run instead of the walk.
    std::unordered_set<const CDB_RE_NODE*> visited;
    for (;;)
    {
        ASMIO_ASSERT(re_node != NULL);
        // The insert reports false for an element already seen, which is how a loop is noticed.
        if (!visited.insert(re_node).second)
            ASMIO_INTERNAL_ERROR("routing loop");
        // The walk may pass only through pure routing elements. Reaching one that carries an atom
        // means the route ended before a line named a DLL, so there is no answer to give.
        if (re_node->get_atom_node() != nullptr)
            ASMIO_INTERNAL_ERROR("found");
        // Going backwards is unambiguous only while an element has a single input, hence the
        // request for exactly one and the stop when there is none.
        const CDB_RE_OBJECT* re_iterm = re_node->get_single_iterm();
        if (re_iterm == nullptr)
            ASMIO_INTERNAL_ERROR("re_iterm != NULL");
        re_oterm = re_iterm->get_source();
        if (re_oterm == nullptr)
            ASMIO_INTERNAL_ERROR("re_oterm != NULL");
        const CDB_RE_NODE* source_re = re_oterm->get_re_node();
        if (source_re == nullptr)
            ASMIO_INTERNAL_ERROR("source_re != NULL");
        // The step is taken before the name is tested. The element next to the input is therefore
        // never matched by name; the first one examined lies one step further back.
        re_node = source_re;

        DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(0);
        std::string name;
        std::string line_name;
        int block_index = -1;
        // Elements without a block name are passed over, and the walk goes on from them.
        if (!asmcc_get_blc_re_string_name(re_node, element, name, line_name, block_index))
            continue;
        int result = -1;
        // DLL2 is tested first, so a line that held both marks would give DLL2. For example, a
        // line containing DELAY_CTRL_IN_2 gives 1 and one containing CTL_DLL1 gives 0; a line with
        // neither continues the walk.
        if (line_name.find("CTL_DLL2") != std::string::npos || line_name.find("DELAY_CTRL_IN_2") != std::string::npos)
            result = DQS_JEBROV_ASM_DDR_INPUT_SELECT_DLL2;
        else if (line_name.find("CTL_DLL1") != std::string::npos ||
                 line_name.find("DELAY_CTRL_IN_1") != std::string::npos)
            result = DQS_JEBROV_ASM_DDR_INPUT_SELECT_DLL1;
        else
            continue;
        // A matching name is accepted only on routing type 777 or 808. The check comes after the
        // match because elements of other types are normal along the way.
        const int re_type = static_cast<int>(re_node->get_re_type());
        if (!(re_type == CDB_RE_LEVELING_DELAY_CHAIN_GROUP_RE_ENUM || re_type == CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM))
            ASMIO_INTERNAL_ERROR("re_type == CDB_RE_LEVELING_DELAY_CHAIN_GROUP_RE_ENUM || re_type == "
                                 "CDB_RE_DQS_DELAY_CHAIN_PATH_RE_ENUM");
        return result;
    }
}

// ---------------------------------------------------------------------------------------------
// Configuration values.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_DQS_CGA_BOOL::ASMIO_MIO_JEBROV_DQS_CGA_BOOL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_CGA_BOOL::~ASMIO_MIO_JEBROV_DQS_CGA_BOOL() = default;

// Each group type pairs one key with the usage, or the kind of atom, that holds it. Atoms that do
// not fit are skipped silently, while an unknown group type ends the run.
void ASMIO_MIO_JEBROV_DQS_CGA_BOOL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    const int u = jebrov_usage_of(atom);
    // Stays -1 when the atom does not belong to this group, and then nothing is written; 0 is a
    // real value and is written.
    int value = -1;
    switch (group_type())
    {
    case 342:
        if (u == 10)
            value = jebrov_read_bool(atom, 500);
        break;
    case 346:
        if (atom->is_dqs_delay_chain())
            value = jebrov_read_bool(atom, 498);
        break;
    case 487:
        if (u == 78)
            value = jebrov_read_bool(atom, 242);
        break;
    case 911:
        // Two usages feed this group: usage 19 has its own configuration value, whereas usage 20
        // always gives 1 without a read.
        if (u == 19)
            value = jebrov_read_bool(atom, 579);
        else if (u == 20)
            value = 1;
        break;
    case 2688:
        if (u == 77)
            value = jebrov_read_bool(atom, 568);
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_BOOL archgroup");
    }
    if (value != -1)
        mux_select(dqs_index, value, streams);
}

ASMIO_MIO_JEBROV_DQS_CGA_INT::ASMIO_MIO_JEBROV_DQS_CGA_INT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_CGA_INT::~ASMIO_MIO_JEBROV_DQS_CGA_INT() = default;

void ASMIO_MIO_JEBROV_DQS_CGA_INT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    // Tested before the usage, so a wrong group type is reported for whichever atom comes first
    // and not only for one of usage 37.
    if (group_type() != 2684)
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_INT archgroup");
    if (jebrov_usage_of(atom) == 37)
        mux_select(dqs_index, jebrov_read_int(atom, CGA_INT_LFIFO_SETTING), streams);
}

ASMIO_MIO_JEBROV_DQS_CGA_UINT::ASMIO_MIO_JEBROV_DQS_CGA_UINT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_CGA_UINT::~ASMIO_MIO_JEBROV_DQS_CGA_UINT() = default;

// The values are read from a pad atom, not from the atom being processed, which serves only to
// decide whether the setting applies. Three group types use the pad of the DQS I/O; 2696 uses the
// pad of the first I/O index.
void ASMIO_MIO_JEBROV_DQS_CGA_UINT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    int local_block = 0;
    // Fills local_block along with the index. A result of -1 is tolerated here because only group
    // type 2696 needs it and checks it there.
    const long oct_local_index = asmio_first_io_index(&local_block);
    int dqs_io_block = 0;
    long dqs_io_index = -1;
    // The DQS index is tried against block types 5, 6 and 132 in that order. The loop keeps the
    // first result other than -1, together with its block type, for the pad lookup below.
    for (int block : {DQS_JEBROV_BLOCK_H_IO, DQS_JEBROV_BLOCK_V_IO, DQS_JEBROV_BLOCK_HSIO})
    {
        dqs_io_index = asmio_convert_index(dqs_index, DQS_JEBROV_BLOCK_DQS, block);
        dqs_io_block = block;
        if (dqs_io_index != -1)
            break;
    }
    if (dqs_io_index == -1)
        ASMIO_INTERNAL_ERROR("dqs_io_index != -1");
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(dqs_index, mask);

    int key = 0;
    int usage_bit = 0;
    switch (group_type())
    {
    // Each of these types sets a key and a usage bit that suppresses the write. Type 2692, for
    // example, reads key 158 unless bit 64 is set in the mask.
    case 2690: key = 157; usage_bit = ASMIO_DQS_T11_DISABLE; break;
    case 2692: key = 158; usage_bit = ASMIO_DQS_T11_ENABLE; break;
    case 2694: key = 149; usage_bit = ASMIO_DQS_T7; break;
    // Handled in full here and left by return, because it looks for an output buffer with a driven
    // termination control instead of a delay chain and so must not reach the common write below.
    case 2696:
        if (atom->is_io_obuf() && jebrov_signal_input(atom, DB_DYNAMIC_TERMINATION_CONTROL) != nullptr &&
            !jebrov_has(mask, ASMIO_DQS_T9_DELAY_RTENA))
        {
            if (oct_local_index == -1)
                ASMIO_INTERNAL_ERROR("oct_local_index != -1");
            mux_select(dqs_index, jebrov_read_uint(jebrov_pad_atom(local_block, oct_local_index), 154), streams);
        }
        return;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_UINT archgroup");
    }
    if (atom->is_dqs_delay_chain() && !jebrov_has(mask, usage_bit))
        mux_select(dqs_index, jebrov_read_uint(jebrov_pad_atom(dqs_io_block, dqs_io_index), key), streams);
}

ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT::ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT::~ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT() = default;

// Combines the clock source, found on another atom, with this atom's own phase into one mux value.
// The group type picks which of two clock phase selects in the DQS group is meant, by usage 68 or
// 78.
void ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1 || !atom->is_clk_phase_select())
        return;
    int wanted_usage = -1;
    switch (group_type())
    {
    case 452: wanted_usage = 68; break;
    case 469: wanted_usage = 78; break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_UINT archgroup");
    }
    if (jebrov_usage_of(atom) != wanted_usage)
        return;

    // The leveling delay chain that clocks the select gives the clock source.
    const CDB_ATOM_NODE* leveling_delay_chain_atom = nullptr;
    // Stops at the first of four clock inputs driven by a leveling delay chain. If there is none,
    // the pointer stays null and the read below ends the run.
    for (int index = 0; index < 4 && leveling_delay_chain_atom == nullptr; ++index)
    {
        const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(jebrov_in_port(DB_LEVELING_CLOCK_IN), index);
        const CDB_ATOM_OTERM* oterm = iterm != nullptr ? iterm->get_source() : nullptr;
        const CDB_ATOM_NODE* source = oterm != nullptr ? oterm->get_my_node() : nullptr;
        if (source != nullptr && source->is_leveling_delay_chain())
            leveling_delay_chain_atom = source;
    }
    const int clk_source = jebrov_read_enum(
        leveling_delay_chain_atom, CGA_ENUM_PHYSICAL_CLOCK_SOURCE,
        "s_cga_interface->get_enum_data(leveling_delay_chain_atom, CGA_ENUM_PHYSICAL_CLOCK_SOURCE, &clk_source)");
    const int phase = jebrov_read_int(atom, CGA_INT_PHASE_SETTING);
    // Each clock source owns a band of four mux values starting at its offset. Source 2 with phase
    // 3 gives 4 + 3 = 7, and sources 3 and 4 share the band 12 to 15.
    int offset = 0;
    switch (clk_source)
    {
    case 0: offset = 0; break;
    case 2: offset = 4; break;
    case 3:
    case 4: offset = 12; break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown clock phase select input clock type");
    }
    // Keeps the sum inside its band: a phase of 4 with source 0 would otherwise select the first
    // value of source 2.
    if (phase < 0 || phase > 3)
        ASMIO_INTERNAL_ERROR("Unexpected phase setting");
    mux_select(dqs_index, offset + phase, streams);
}

// ---------------------------------------------------------------------------------------------
// DLL selections.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT::ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT::~ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT() = default;

// Sorts each connected input into DLL1, DLL2 or other and demands one common answer, since a
// single mux serves them all.
void ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_dqs_delay_chain())
        return;
    int port = 0;
    int inputs = 0;
    switch (group_type())
    {
    case 349: port = DB_DQS_DELAY_CHAIN_IN; inputs = 1; break;
    case 350: port = DB_DELAY_CTRL_IN; inputs = 7; break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_DELAY_CHAIN_INPUT_SELECT");
    }
    int result = -1;
    for (int index = 0; index < inputs; ++index)
    {
        const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
        // Open inputs have no say in the result; constants do, and count as other.
        if (iterm == nullptr)
            continue;
        int temp_result = ASM_DDR_INPUT_SELECT_OTHER;
        if (!iterm->is_vcc_or_gnd())
        {
            const CDB_ATOM_NODE* source = jebrov_source_atom(iterm);
            // A DLL counts as a direct source only if no core resource lies on the way to the
            // input. Otherwise the signal is treated like any other, and the route is not searched
            // for a DLL line.
            if (source->is_dll() && !asmcc_find_core_res_to_input(atom, jebrov_in_port(port), index))
            {
                if (iterm->is_inverted())
                    ASMIO_INTERNAL_ERROR("!iterm->is_inverted()");
                temp_result = get_jebrov_dll_source(source, atom, jebrov_in_port(port), index);
            }
        }
        // The first connected input sets the answer and the rest must match it. Results of 0, 0
        // and 2 end the run at the third input.
        if (result == -1)
            result = temp_result;
        else if (temp_result != result)
            ASMIO_INTERNAL_ERROR("temp_result == result");
    }
    if (result != -1)
        mux_select(s_dqs_index, result, streams);
}

ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT::ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT::~ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT() = default;

// Works on the leveling index, not the DQS index. Unlike the delay-chain input select it has no
// value for other sources: constants and open inputs are skipped, and every driven input must come
// from a DLL's delay control output.
void ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_leveling_index == -1)
        return;
    int dll_loc = -1;
    for (int index = 0; index < 6; ++index)
    {
        const CDB_ATOM_ITERM* iterm = jebrov_signal_input(atom, DB_DELAY_CTRL_IN, index);
        if (iterm == nullptr)
            continue;
        const CDB_ATOM_OTERM* oterm = nullptr;
        const CDB_ATOM_NODE* source = jebrov_source_atom(iterm, &oterm);
        if (static_cast<int>(oterm->get_any_usage_as()) != DB_DELAY_CTRL_OUT)
            ASMIO_INTERNAL_ERROR("out_type == DB_DELAY_CTRL_OUT");
        if (!source->is_dll())
            ASMIO_INTERNAL_ERROR("source->is_dll()");
        const int dll = get_jebrov_dll_source(source, atom, jebrov_in_port(DB_DELAY_CTRL_IN), index);
        if (dll_loc == -1)
            dll_loc = dll;
        else if (dll != dll_loc)
            ASMIO_INTERNAL_ERROR("dll_loc == this->get_jebrov_dll_source(source, atom, in_type)");
    }
    // With no driven input there is no DLL to choose, and the setting is left unwritten.
    if (dll_loc != -1)
        mux_select(s_leveling_index, dll_loc, streams);
}

// ---------------------------------------------------------------------------------------------
// DQS-enable delay, test mode, power saving and termination bypass.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION::ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION::~ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION() = default;

// The usage bit decides which atom of the DQS group writes the setting: the enable control when
// the bit is set, the delay chain when it is not. Thus the two kinds of atom do not both write for
// the same mask.
void ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(dqs_index, mask);
    const bool enable_ctrl = jebrov_has(mask, ASMIO_DQS_ENABLE_CTRL);
    if (atom->is_dqs_enable_ctrl() && enable_ctrl)
    {
        const int delay_dqs = jebrov_read_enum(atom, CGA_ENUM_DELAY_DQS_ENABLE,
                                               "s_cga_interface->get_enum_data(atom, CGA_ENUM_DELAY_DQS_ENABLE, &delay_dqs)");
        // The configuration codes are not the mux values and need this translation: 0 becomes 1, 5
        // becomes 0 and 6 becomes 2.
        switch (delay_dqs)
        {
        case 0: mux_select(dqs_index, 1, streams); break;
        case 5: mux_select(dqs_index, 0, streams); break;
        case 6: mux_select(dqs_index, 2, streams); break;
        default:
            ASMIO_INTERNAL_ERROR("Unknown clock phase select input clock type");
        }
    }
    else if (atom->is_dqs_delay_chain() && !enable_ctrl)
    {
        // Value 3 is kept for groups without an enable control; no configuration code above maps
        // to it.
        mux_select(dqs_index, 3, streams);
    }
}

ASMIO_MIO_JEBROV_DQS_DFT_SELECT::ASMIO_MIO_JEBROV_DQS_DFT_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DQS_DFT_SELECT::~ASMIO_MIO_JEBROV_DQS_DFT_SELECT() = default;

void ASMIO_MIO_JEBROV_DQS_DFT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1)
        return;
    const int type = group_type();
    if (type != 937 && type != 947)
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_ENUM archgroup");
    if (!atom->is_dqs_delay_chain())
        return;
    const int test_mode = jebrov_read_enum(atom, CDB_ATOM_DQS_DELAY_CHAIN_TEST_MODE_ENUM, ILLEGAL_DQS_ATOM_STATE);
    // The two group types each test for one mode: 937 gives 1 for mode 0, and 947 gives 1 for mode
    // 1. In any other mode both are written as 0.
    mux_select(dqs_index, test_mode == (type == 937 ? 0 : 1) ? 1 : 0, streams);
}

ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING::ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING::~ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING() = default;

// The value depends on the usage mask of the whole DQS group, not on the delay chain atom, which
// only triggers the write.
void ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1 || !atom->is_delay_chain())
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(dqs_index, mask);
    if (group_type() != 4531)
        ASMIO_INTERNAL_ERROR("Unsupported Power Saving attribute in IO register detected.");
    // True only when all four delay usages are absent; a single one is enough to make the setting
    // 0.
    const bool unused = !jebrov_has(mask, ASMIO_DQS_T7) && !jebrov_has(mask, ASMIO_DQS_T9_DELAY_RTENA) &&
                        !jebrov_has(mask, ASMIO_DQS_T11_DISABLE) && !jebrov_has(mask, ASMIO_DQS_T11_ENABLE);
    mux_select(dqs_index, unused ? 1 : 0, streams);
}

ASMIO_MIO_RB_BYP_SEL_OCT::ASMIO_MIO_RB_BYP_SEL_OCT(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_RB_BYP_SEL_OCT::~ASMIO_MIO_RB_BYP_SEL_OCT() = default;

// Applies only to an output buffer whose termination control is driven by a signal. The value then
// follows from which registers the DQS group uses for that control.
void ASMIO_MIO_RB_BYP_SEL_OCT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long dqs_index = resolve_jebrov_dqs_io_index();
    if (dqs_index == -1 || !atom->is_io_obuf())
        return;
    if (asmio_first_io_index() == -1)
        ASMIO_INTERNAL_ERROR("local_io_index != -1");
    if (jebrov_signal_input(atom, DB_DYNAMIC_TERMINATION_CONTROL) == nullptr)
        return;
    ASMIO_IO_USAGE_MASK usage_flag;
    get_dqs_io_mask(dqs_index, usage_flag);
    const bool oe_rtena = jebrov_has(usage_flag, ASMIO_DQS_DDIO_OE_RTENA);
    const bool oct_2x = jebrov_has(usage_flag, ASMIO_OCT_2X_FF);
    // ASMIO_OCT_2X_FF wins and gives 5 in either branch. Without it, ASMIO_DQS_DDIO_OE_RTENA or
    // ASMIO_DQS_FF_RTENA gives 2, and 4 remains when none of the tested bits is set.
    // ASMIO_DQS_DDIO_OUT_RTENA is an error only when it stands without the other three.
    int value = 4;
    if (oe_rtena)
        value = oct_2x ? 5 : 2;
    else if (oct_2x)
        value = 5;
    else if (jebrov_has(usage_flag, ASMIO_DQS_FF_RTENA))
        value = 2;
    else if (jebrov_has(usage_flag, ASMIO_DQS_DDIO_OUT_RTENA))
        ASMIO_INTERNAL_ERROR("!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA)");
    mux_select(dqs_index, value, streams);
}

#undef ILLEGAL_DQS_ATOM_STATE
