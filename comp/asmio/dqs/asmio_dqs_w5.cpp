// The W5 DQS operations that the classes of base family 51 share (index resolution, the
// complementary write, clock-phase selects, named routing on an input path, the clock-divider
// input select, the index of an I/O configuration atom), the DLL selection, and the classes that
// copy configuration values and select clocks.
#include "asmio_dqs_w5.h"

#include "asmcc.h"
#include "cdb_re_netlist.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

#include <set>

namespace
{

using DQS_W5_USAGE = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// Lets the port constants below stay plain integers while the host calls still get their enum
// type.
constexpr auto dqs_w5_in_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }

constexpr int DQS_W5_BLOCK_H_IO = 5;
constexpr int DQS_W5_BLOCK_V_IO = 6;
constexpr int DQS_W5_BLOCK_HSIO = 132;
constexpr int DQS_W5_BLOCK_DQS = 52;
constexpr int DQS_W5_BLOCK_DQS_IO = 58;  // the DQS group that an I/O belongs to

// Ports.
constexpr int DQS_W5_DB_CLOCK = 7;
constexpr int DQS_W5_DB_CLOCK_ENABLE = 8;
constexpr int DQS_W5_DB_ARESET = 73;
constexpr int DQS_W5_DB_SRESET = 74;
constexpr int DQS_W5_DB_DELAY_CTRL_OUT = 251;
constexpr int DQS_W5_DB_DELAY_CTRL_IN = 271;
constexpr int DQS_W5_DB_OFFSET_CTRL_IN = 272;
constexpr int DB_OFFSET_CTRL_OUT = 345;
constexpr int DB_OPORT_DQS_ENABLE_DELAY_SETTING = 542;
constexpr int DQS_W5_DB_DYNAMIC_TERMINATION_CONTROL = 569;
constexpr int DQS_W5_DB_CLKHI = 581;
constexpr int DQS_W5_DB_LEVELING_CLOCK_IN = 3081;
constexpr int DB_DQS_UPDATE_SOURCE = 3381;
constexpr int DB_RANK_SELECT_WRITE = 3398;
constexpr int DB_OPORT_DQS_DISABLE_DELAY_SETTING = 4639;

// The element kind that get_w5_dll_source climbs to from a DLL atom, because the name of the
// enclosing group, not of the DLL itself, tells the position.
constexpr int DLL_GROUP = 401;
// The element kind that a "CLK_OUT" routing element must belong to before it counts as the clock
// divider's output.
constexpr int IO_CLOCK_DIVIDER = 639;
constexpr int DQS_W5_MP_OCT_CONTROL_REG = 646;
constexpr int OUTPUT_ALIGNMENT = 848;
// Compared with the physical implementation of a delay chain; a chain with another implementation
// is ignored by the groups that use t11_chain_of.
constexpr int DQS_W5_T11 = 459;

constexpr auto NAMING_LEVEL_CONTAINER = static_cast<DEV_LOCATION_NAME_LEVEL>(1);
// At this level the names are those of sub-blocks, such as "dqs_select" or a name containing
// "io_config", and the matching below depends on that.
constexpr auto NAMING_LEVEL_SUB_BLOCK = static_cast<DEV_LOCATION_NAME_LEVEL>(13);

// DLL selections.
constexpr int DQS_W5_ASM_DDR_INPUT_SELECT_DLL1 = 0;
constexpr int DQS_W5_ASM_DDR_INPUT_SELECT_DLL2 = 1;
// The select for a delay chain input that no DLL drives directly: tied to a constant, routed
// through the core, or driven by another kind of atom.
constexpr int DQS_W5_ASM_DDR_INPUT_SELECT_OTHER = 2;
// The offset selects replace DLL1 and DLL2 when an offset control output feeds an offset control
// input: 0 becomes 5 and 1 becomes 6.
constexpr int ASM_DDR_INPUT_SELECT_OFFSET_DLL1 = 5;
constexpr int ASM_DDR_INPUT_SELECT_OFFSET_DLL2 = 6;

// One past the highest divider input select, which runs from 0 to 2, so it stands for "no
// selection".
constexpr int DQS_W5_ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX = 3;

// Clock-phase-select types by sub-block name; ASM_DQS_CLK_PHASE_TYPE_MAX: none.
constexpr const char* CLK_PHASE_SELECT_NAMES[] = {
    "addr_select",       "ck_2x_select",     "dqs_0phase_select", "dqs_2x_select",     "dqs_select",
    "dq_0phase_select",  "dq_2x_select",     "dq_select",         "io_clkdiv0",        "pst_0phase_select",
    "pst_select",        "rsc_0phase_select", "rsc_select"};
// Serves both as the "none" value and as the bound of the name search, so it must equal the number
// of entries in CLK_PHASE_SELECT_NAMES. The position of a name is its type number, which the case
// tables of the classes below rely on: inserting or reordering names changes the meaning of those
// cases.
constexpr int ASM_DQS_CLK_PHASE_TYPE_MAX = 13;

constexpr int DQS_W5_CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA = 4;
constexpr int DQS_W5_CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA = 5;


// Gives the configuration interface that the read helpers go through, and asserts that it has been
// set up, so callers can use the result without a check of their own.
const CGA_INTERFACE* dqs_w5_cga()
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != NULL);
    return ASM_MODEL::s_cga_interface;
}

const DEV_DIE_INFO* dqs_w5_die_info()
{
    // A missing proxy is turned into a null die, so the one assertion below covers both a missing
    // proxy and a proxy without die information.
    const DEV_DIE_INFO* die = ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_die_info() : nullptr;
    ASMIO_ASSERT(die != NULL);
    return die;
}

// The name of an atom's location at a naming level; empty when it has none.
std::string location_name(int location_index, DEV_LOCATION_NAME_LEVEL level)
{
    std::string name;
    // The test has to come before the cast: a location of -1 would otherwise become a huge
    // unsigned index.
    if (location_index >= 0)
        dqs_w5_die_info()->get_location_name(static_cast<unsigned>(location_index), level, name);
    return name;
}

// Usages are handled as plain integers in this code, so the cast to the enum of the mask is kept
// in one place.
bool dqs_w5_has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<DQS_W5_USAGE>(usage)); }

// Asks the pin model for the usage of the atom and returns it as an integer, to be compared with
// the usage numbers in the tables and cases below.
int usage_of(CDB_ATOM_NODE* atom)
{
    // Starting from the end marker gives a defined result even if the pin model leaves the usage
    // unset.
    DQS_W5_USAGE usage = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    return static_cast<int>(usage);
}

// Reads a boolean configuration value by its numeric key. A failed read is reported as an internal
// error with `text`, so a missing value is not silently taken for false. The three readers below
// follow the same pattern for their types.
bool dqs_w5_read_bool(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    bool value = false;
    if (!dqs_w5_cga()->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

int dqs_w5_read_enum(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    // Unlike the other readers this starts from -1, because 0 is a meaningful enumeration value in
    // the rules below.
    int value = -1;
    if (!dqs_w5_cga()->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

int read_int(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    int value = 0;
    if (!dqs_w5_cga()->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

unsigned dqs_w5_read_uint(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    unsigned value = 0;
    if (!dqs_w5_cga()->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

// The input (port, index) when it is connected to a signal, not tied to a constant.
const CDB_ATOM_ITERM* signal_input(const CDB_ATOM_NODE* atom, int port, int index = 0)
{
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
    return iterm != nullptr && !iterm->is_vcc_or_gnd() ? iterm : nullptr;
}

// The pad atom of an I/O; a missing one reports `text`.
CDB_ATOM_NODE* pad_atom_of(int block_type, long io_index, const char* text)
{
    ASMIO_MODULAR_IO_PIN_MODEL* model = asmio_get_pin_model();
    const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(block_type);
    // The index is tested first, so the pin model is not asked about the "no I/O" index -1, and
    // existence is tested before the pointer is fetched.
    if (io_index == -1 || !model->exists_io_pad_pointer(block, static_cast<std::int32_t>(io_index)))
        ASMIO_INTERNAL_ERROR(text);
    CDB_ATOM_NODE* pad = model->get_io_pad_pointer(block, static_cast<std::int32_t>(io_index));
    if (pad == nullptr)
        ASMIO_INTERNAL_ERROR(text);
    return pad;
}

// These macros hold only message texts, kept in the form of the failed condition. They are
// undefined again at the end.
#define ILLEGAL_DQS_ATOM_STATE "Illegal DQS atom state"
#define USE_PHASECTRLIN_CALL "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_PHASECTRLIN, &use_phasectrlin)"
#define DLL_SOURCE_CHECK "(source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())"

}  // namespace

// ---------------------------------------------------------------------------------------------
// Shared operations.
// ---------------------------------------------------------------------------------------------

long ASMIO_MIO_DQS_ARCH_GROUP::resolve_w5_dqs_io_index() const
{
    // The DQS group of an I/O, as an index of block `to`.
    auto io_group = [](long index, int from, int to) {
        // Two steps are needed: the I/O is first converted to its group in block 58, and that
        // number is then used as an index of block 52, from which the wanted block is reached.
        return asmio_convert_index(asmio_convert_index(index, from, DQS_W5_BLOCK_DQS_IO), DQS_W5_BLOCK_DQS, to);
    };
    const int block_type = static_cast<int>(get_block_type());
    switch (block_type)
    {
    // These block types are numbered like the DQS block itself, so the DQS index is returned
    // without conversion.
    case 52: case 150: case 151: case 158: case 159: case 163: case 164: case 168:
    case 172: case 173: case 174: case 175: case 176: case 195:
        if (s_dqs_index != -1)
            return s_dqs_index;
        // Without a DQS index these types fall back to the high-speed I/O index, converted in one
        // step and not through block 58.
        return asmio_convert_index(s_hsio_index, DQS_W5_BLOCK_HSIO, DQS_W5_BLOCK_DQS);
    case 53:
        if (s_dqs_index != -1)
            return asmio_convert_index(s_dqs_index, DQS_W5_BLOCK_DQS, 53);
        return io_group(s_hio_index, DQS_W5_BLOCK_H_IO, 53);
    case 54:
        if (s_dqs_index != -1)
            return asmio_convert_index(s_dqs_index, DQS_W5_BLOCK_DQS, 54);
        return io_group(s_vio_index, DQS_W5_BLOCK_V_IO, 54);
    case 55: case 135: case 160:
    {
        if (s_dqs_index != -1)
            return asmio_convert_index(s_dqs_index, DQS_W5_BLOCK_DQS, 55);
        // Type 55 is not bound to one kind of I/O, so the first available I/O index is used
        // together with the block type it belongs to, which the call returns through io_block.
        int io_block = 0;
        const long io_index = asmio_first_io_index(&io_block);
        return io_group(io_index, io_block, 55);
    }
    case 56:
    case 57:
    {
        // Types 56 and 57 are reached through block 55. They differ in the fallback: 56 starts
        // from the horizontal I/O index and 57 from the vertical one, and the last conversion goes
        // to the block type itself.
        long index_55 = -1;
        if (s_dqs_index != -1)
            index_55 = asmio_convert_index(s_dqs_index, DQS_W5_BLOCK_DQS, 55);
        else if (block_type == 56)
            index_55 = io_group(s_hio_index, DQS_W5_BLOCK_H_IO, 55);
        else
            index_55 = io_group(s_vio_index, DQS_W5_BLOCK_V_IO, 55);
        return asmio_convert_index(index_55, 55, block_type);
    }
    case 156:
        // The leveling block has its own index, so no DQS or I/O index is consulted here.
        return s_leveling_index;
    default:
        ASMIO_INTERNAL_ERROR("don't know how to resolve this block type");
    }
}

// Writes a setting at a DQS index and, on engineering samples, the same setting again at the
// paired index that the die gives for it. On other devices the first write is the only one.
void ASMIO_MIO_DQS_ARCH_GROUP::write_with_complementary(long index, int value, ASMDB_SETTING_STREAMS& streams) const
{
    mux_select(index, value, streams);
    if (!m_is_engineering_sample)
        return;
    ASMIO_ASSERT(s_die != NULL);
    // The pair comes from a named conversion table of the die. On an engineering sample an index
    // without a partner is an error, not a reason to skip the second write.
    const long complementary_index = s_die->convert_index(index, "dqs_to_dqs_complementary_index");
    if (complementary_index == -1)
        ASMIO_INTERNAL_ERROR("complementary_index != static_cast<DWORD>(-1)");
    mux_select(complementary_index, value, streams);
}

// Finds the type of a clock phase select by comparing its sub-block name with
// CLK_PHASE_SELECT_NAMES. For any other atom `type` is left untouched, so callers must initialise
// it to ASM_DQS_CLK_PHASE_TYPE_MAX; they then see "none" and match no case.
void ASMIO_MIO_DQS_ARCH_GROUP::get_w5_clk_phase_select_type(const CDB_ATOM_NODE* atom, int& type) const
{
    if (!atom->is_clk_phase_select())
        return;
    type = ASM_DQS_CLK_PHASE_TYPE_MAX;
    const std::string subblock_name = location_name(atom->get_location_index(), NAMING_LEVEL_SUB_BLOCK);
    for (int i = 0; i < ASM_DQS_CLK_PHASE_TYPE_MAX; ++i)
    {
        // The whole name must match. A substring search would confuse names such as "dq_select"
        // and "dq_2x_select" with longer relatives as the list grows, and the position found is
        // the result: "dqs_select" gives 4.
        if (subblock_name == CLK_PHASE_SELECT_NAMES[i])
        {
            type = i;
            return;
        }
    }
    // Reached when a clock phase select sits in a sub-block whose name is not in the list. It is
    // reported, since its setting would otherwise be left out without notice.
    ASMIO_INTERNAL_ERROR("result_sel_type != ASM_DQS_CLK_PHASE_TYPE_MAX");
}

// Computes the mux setting from two values: the clock source of the leveling delay chain that
// feeds the atom selects a base, and the atom's own phase is added to it. Each source thus owns
// four consecutive settings. Source 1 with phase 2 gives 8 + 2 = 10, and source 2 with phase 3
// gives 4 + 3 = 7.
int ASMIO_MIO_DQS_ARCH_GROUP::get_w5_clk_phase_select_setting(const CDB_ATOM_NODE* cps_atom) const
{
    ASMIO_ASSERT(cps_atom && cps_atom->is_clk_phase_select());
    const CDB_ATOM_NODE* leveling_delay_chain_atom = nullptr;
    // Looks through the four leveling clock inputs and stops at the first one driven by a leveling
    // delay chain; undriven inputs and other drivers are passed over.
    for (int index = 0; index < 4 && leveling_delay_chain_atom == nullptr; ++index)
    {
        const CDB_ATOM_ITERM* iterm = asmio_driven_input(cps_atom, DQS_W5_DB_LEVELING_CLOCK_IN, index);
        const CDB_ATOM_NODE* source = iterm != nullptr ? iterm->get_source()->get_my_node() : nullptr;
        if (source != nullptr && source->is_leveling_delay_chain())
            leveling_delay_chain_atom = source;
    }
    int clk_source = -1;
    // The null test must stay on the left: it keeps the clock source from being read from a chain
    // that was not found, and both failures give the same error.
    if (leveling_delay_chain_atom == nullptr ||
        !dqs_w5_cga()->get_enum_data(leveling_delay_chain_atom, static_cast<CGA_ENUM_DATA_ENUM>(144), &clk_source))
        ASMIO_INTERNAL_ERROR("s_cga_interface->get_enum_data(leveling_delay_chain_atom, CGA_ENUM_PHYSICAL_CLOCK_SOURCE, "
                             "&clk_source)");
    const int phase = read_int(cps_atom, 324, ILLEGAL_DQS_ATOM_STATE);

    int base = 0;
    switch (clk_source)
    {
    // The bases are not in the order of the source numbers: source 1 takes settings 8 to 11 and
    // source 2 takes 4 to 7.
    case 0: base = 0; break;
    case 1: base = 8; break;
    case 2: base = 4; break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown clock phase select input clock type");
    }
    // A phase outside 0 to 3 has no setting (a negative one would write a negative value).
    if (phase < 0 || phase > 3)
        ASMIO_INTERNAL_ERROR("Unexpected phase setting");
    return base + phase;
}

// Follows the routing back from an atom's input and tells whether a routing element with the given
// line name and index lies on it. `element` receives the block kind of the match. It is also
// handed to the name lookup for the elements before the match, so it is meaningful only when the
// result is true.
bool ASMIO_MIO_DQS_ARCH_GROUP::has_named_re_on_input_path(const CDB_ATOM_NODE* atom, int port, int port_index,
                                                          const char* name, int name_index,
                                                          DEV_ELEMENT_ENUM& element) const
{
    // An unconnected or tied input has no routing to search, so it counts as "not found" and not
    // as an error.
    const CDB_ATOM_ITERM* iterm = signal_input(atom, port, port_index);
    if (iterm == nullptr)
        return false;
    const CDB_RE_OBJECT* re_iterm = iterm->get_equivalent_re_iterm();
    ASMIO_ASSERT(re_iterm != NULL);
    const CDB_RE_OBJECT* fanin_re_oterm = re_iterm->get_source();
    ASMIO_ASSERT(fanin_re_oterm != NULL);
    const CDB_RE_NODE* re_source = fanin_re_oterm->get_re_node();
    ASMIO_ASSERT(re_source != NULL);

    // The walk goes back through each element's single input up to a source or destination;
    // the routing comes from the host, so a loop in it must not make the walk endless.
    std::set<const CDB_RE_NODE*> seen{re_source};
    // The element that drives the input directly is the starting point and is not compared by
    // name; comparison begins with the element behind it.
    const CDB_RE_NODE* current = re_source;
    while (!current->is_src_or_dest())
    {
        const CDB_RE_OBJECT* input = current->get_single_iterm();
        const CDB_RE_OBJECT* driver = input != nullptr ? input->get_source() : nullptr;
        const CDB_RE_NODE* next = driver != nullptr ? driver->get_re_node() : nullptr;
        if (next == nullptr)
            return false;  // the path ends without a source
        // Insertion fails when an element has been visited already, which proves a loop. It is
        // reported as an error because "not found" would hide the broken routing.
        if (!seen.insert(next).second)
            ASMIO_INTERNAL_ERROR("routing loop in has_named_re_on_input_path");
        std::string block_name;
        std::string line_name;
        int block_index = -1;
        if (asmcc_get_blc_re_string_name(next, element, block_name, line_name, block_index) && line_name == name &&
            block_index == name_index)
            return true;
        // The new element has been compared by now, so even a final source or destination is
        // tested by name before the loop condition ends the walk.
        current = next;
    }
    return false;
}

// The short form for lines of index 0 when the caller does not need the kind of block the element
// belongs to.
bool ASMIO_MIO_DQS_ARCH_GROUP::has_named_re_on_input_path(const CDB_ATOM_NODE* atom, int port, int port_index,
                                                          const char* name) const
{
    DEV_ELEMENT_ENUM element = static_cast<DEV_ELEMENT_ENUM>(0);
    return has_named_re_on_input_path(atom, port, port_index, name, 0, element);
}

// Decides which clock feeds the divider by searching its clock input for three line names in turn:
// 0 for "DQS_BUS", 1 for "RSC_CLK" and 2 for "RSC_0PHASE_CLK".
int ASMIO_MIO_DQS_ARCH_GROUP::get_w5_io_clock_divider_input_select(const CDB_ATOM_NODE* atom) const
{
    ASMIO_ASSERT((atom != NULL) && atom->is_io_clock_divider());
    const bool found_dqs_bus = has_named_re_on_input_path(atom, DQS_W5_DB_CLOCK, 0, "DQS_BUS");
    const bool found_resync = has_named_re_on_input_path(atom, DQS_W5_DB_CLOCK, 0, "RSC_CLK");
    const bool found_resync_0phase = has_named_re_on_input_path(atom, DQS_W5_DB_CLOCK, 0, "RSC_0PHASE_CLK");
    // A chain of two XORs is true for one match but also for three, so the next assertion excludes
    // the case of all three. Together they demand exactly one match, and that is what lets the
    // final return take 2 without testing it.
    ASMIO_ASSERT(found_dqs_bus ^ found_resync ^ found_resync_0phase);
    ASMIO_ASSERT(!(found_dqs_bus & found_resync & found_resync_0phase));
    if (found_dqs_bus)
        return 0;
    return found_resync ? 1 : 2;
}

// Takes the index from the digits at the end of the sub-block name. The name is first checked for
// "io_config", so that a number ending some other sub-block's name is not taken for a
// configuration index.
int ASMIO_MIO_DQS_ARCH_GROUP::get_w5_io_config_index(const CDB_ATOM_NODE* atom) const
{
    const std::string subblock_name = location_name(atom->get_location_index(), NAMING_LEVEL_SUB_BLOCK);
    if (subblock_name.find("io_config") == std::string::npos)
        ASMIO_INTERNAL_ERROR("strstr(subblock_name.c_str(), \"io_config\")");
    return asm_get_index_from_string_at_end(subblock_name);
}

// ---------------------------------------------------------------------------------------------
// DLL selection.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_W5_DLL_SELECTION::ASMIO_MIO_W5_DLL_SELECTION(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_alternate_dll_naming(false)
{
    const DEV_BASIC_INFO* basic_info = s_ddb_proxy != nullptr ? s_ddb_proxy->get_basic_info() : nullptr;
    ASMIO_ASSERT(basic_info != NULL);
    const int base_device = static_cast<int>(asmcc_get_base_device(basic_info->get_device_enum()));
    switch (base_device)
    {
    // A device in this list uses the alternate scheme and every other device the default one, so a
    // new device with alternate names has to be added here.
    case 93: case 94: case 556: case 557: case 558: case 559: case 560: case 561: case 562: case 563:
    case 583: case 584: case 585:
        m_alternate_dll_naming = true;
        break;
    default:
        m_alternate_dll_naming = false;
        break;
    }
}

ASMIO_MIO_W5_DLL_SELECTION::~ASMIO_MIO_W5_DLL_SELECTION() = default;

// Tells which DLL select stands for the DLL or offset control atom that drives an input. It climbs
// from the atom to its enclosing DLL group and looks for a position marker in the group's name.
// The ports matter only for the offset path, where the select is moved to the offset pair.
int ASMIO_MIO_W5_DLL_SELECTION::get_w5_dll_source(const CDB_ATOM_NODE* source_dll, const CDB_ATOM_NODE* atom,
                                                  DB_INPUT_PORT_TYPE dqs_w5_in_port, DB_OUTPUT_PORT_TYPE out_port) const
{
    ASMIO_ASSERT(atom != NULL);
    if (!((source_dll != NULL) && (source_dll->is_dll() || source_dll->is_dll_offset_ctrl())))
        ASMIO_INTERNAL_ERROR(DLL_SOURCE_CHECK);
    ASMIO_ASSERT(s_chip_model != NULL);
    // An unplaced source gives the illegal identifier directly, so its negative location is not
    // cast to unsigned; the assertion below then catches this case and a failed search alike.
    const int container_gid =
        source_dll->get_location_index() < 0
            ? DEV_ILLEGAL_GLOBAL_ID
            : s_chip_model->get_enclosing_element_gid(static_cast<unsigned>(source_dll->get_location_index()),
                                                      static_cast<DEV_ELEMENT_ENUM>(DLL_GROUP));
    ASMIO_ASSERT(container_gid != DEV_ILLEGAL_GLOBAL_ID);
    const std::string name = location_name(container_gid, NAMING_LEVEL_CONTAINER);
    auto named = [&](const char* part) { return name.find(part) != std::string::npos; };

    int result = DQS_W5_ASM_DDR_INPUT_SELECT_DLL2;
    if (m_alternate_dll_naming)
    {
        // Here both left DLLs count as DLL1 and the top and bottom ones as DLL2. A group named
        // with "dll_t0" therefore gives 1, whereas the default scheme below gives 0 for the same
        // name.
        if (named("dll_l1") || named("dll_l0"))
            result = DQS_W5_ASM_DDR_INPUT_SELECT_DLL1;
        else if (named("dll_t0") || named("dll_b0"))
            result = DQS_W5_ASM_DDR_INPUT_SELECT_DLL2;
        else
            ASMIO_INTERNAL_ERROR("Unknown DLL icd string location");
    }
    else
    {
        // In the default scheme the short markers "dll_l" and "dll_r" cover any number after them,
        // while top and bottom groups are told apart by their digit: 0 for DLL1 and 1 for DLL2.
        if (named("dll_l") || named("dll_t0") || named("dll_b0"))
            result = DQS_W5_ASM_DDR_INPUT_SELECT_DLL1;
        else if (named("dll_r") || named("dll_t1") || named("dll_b1"))
            result = DQS_W5_ASM_DDR_INPUT_SELECT_DLL2;
        else
            ASMIO_INTERNAL_ERROR("Unknown DLL icd string location");
    }
    // Both ends must be offset control ports. If just one of them is, the plain DLL select is
    // kept.
    if (static_cast<int>(out_port) == DB_OFFSET_CTRL_OUT && static_cast<int>(dqs_w5_in_port) == DQS_W5_DB_OFFSET_CTRL_IN)
    {
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, (result == DQS_W5_ASM_DDR_INPUT_SELECT_DLL1) || (result == DQS_W5_ASM_DDR_INPUT_SELECT_DLL2), "(result == ASM_DDR_INPUT_SELECT_DLL1) || (result == ASM_DDR_INPUT_SELECT_DLL2)");
        result = result == DQS_W5_ASM_DDR_INPUT_SELECT_DLL1 ? ASM_DDR_INPUT_SELECT_OFFSET_DLL1 : ASM_DDR_INPUT_SELECT_OFFSET_DLL2;
    }
    return result;
}

ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT::ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_W5_DLL_SELECTION(group)
{
}
ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT::~ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT() = default;

// Chooses the source of a delay chain's control bus. Each connected bit is classified separately,
// and all of them must agree before one setting is written. A chain with no connected bit leaves
// the setting alone.
void ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_dqs_delay_chain())
        return;
    const bool dqs_offsetctrl_enable = dqs_w5_read_bool(
        atom, 421, "s_cga_interface->get_bool_data(atom, CGA_BOOL_DQS_OFFSETCTRL_ENABLE, &dqs_offsetctrl_enable)");
    int port = DQS_W5_DB_DELAY_CTRL_IN;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 349:
        port = DQS_W5_DB_DELAY_CTRL_IN;
        break;
    case 352:
        // Type 352 follows the offset control bus when the atom enables it and the delay control
        // bus otherwise; type 349 reads the delay control bus regardless of the flag.
        port = dqs_offsetctrl_enable ? DQS_W5_DB_OFFSET_CTRL_IN : DQS_W5_DB_DELAY_CTRL_IN;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_DELAY_CHAIN_INPUT_SELECT");
    }

    bool found = false;
    int result = DQS_W5_ASM_DDR_INPUT_SELECT_OTHER;
    for (int index = 0; index < 7; ++index)
    {
        const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port, index);
        if (iterm == nullptr)
            continue;
        int temp_result = DQS_W5_ASM_DDR_INPUT_SELECT_OTHER;
        // A tied bit of the delay control bus is allowed and keeps the select OTHER. On the offset
        // bus it is an error, since that port was chosen because the offset control is enabled.
        if (iterm->is_vcc_or_gnd())
        {
            if (port == DQS_W5_DB_OFFSET_CTRL_IN)
                ASMIO_INTERNAL_ERROR("dqs_delay_chain error:  dqs_offsetctrl_enable==true but offsetctrlin is connected "
                                     "to vcc/gnd");
        }
        else
        {
            const CDB_ATOM_OTERM* oterm = iterm->get_source();
            ASMIO_ASSERT(oterm != NULL);
            const CDB_ATOM_NODE* source = oterm->get_my_node();
            ASMIO_ASSERT(source != NULL);
            const DB_OUTPUT_PORT_TYPE usage = oterm->get_any_usage_as();
            // A DLL that reaches the chain through core routing does not use the direct
            // connection, so it must not produce a DLL select; such a bit stays OTHER.
            const bool core_routed = asmcc_find_core_res_to_input(atom, dqs_w5_in_port(port), index);
            if (!core_routed && (source->is_dll() || source->is_dll_offset_ctrl()))
            {
                // The select can name a source but has no way to express an inversion, so an
                // inverted direct connection is refused.
                ASMIO_ASSERT(!iterm->is_inverted());
                temp_result = get_w5_dll_source(source, atom, dqs_w5_in_port(port), usage);
            }
        }
        // The first connected bit sets the reference that later bits are compared with. If bit 0
        // comes from DLL1 and bit 1 is tied, the values 0 and 2 differ and the assertion fails.
        if (!found)
        {
            result = temp_result;
            found = true;
        }
        else
        {
            ASMIO_ASSERT(temp_result == result);
        }
    }
    // The framework's own DQS index: the framework refuses an atom outside every DQS group.
    if (found)
        mux_select(s_dqs_index, result, streams);
}

ASMIO_MIO_W5_LEVELING_DLL_SELECT::ASMIO_MIO_W5_LEVELING_DLL_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_W5_DLL_SELECTION(group)
{
}
ASMIO_MIO_W5_LEVELING_DLL_SELECT::~ASMIO_MIO_W5_LEVELING_DLL_SELECT() = default;

// Selects the DLL for a leveling block from the drivers of the atom's delay control inputs. There
// is no test of the atom's kind: an atom without a signal on these inputs simply finds nothing and
// writes nothing.
void ASMIO_MIO_W5_LEVELING_DLL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_leveling_index == -1)
        return;
    bool found = false;
    int dll_loc = 0;
    for (int index = 0; index < 6; ++index)
    {
        // Tied bits are skipped here, unlike in the delay chain class above, where they count as
        // OTHER and take part in the comparison.
        const CDB_ATOM_ITERM* iterm = signal_input(atom, DQS_W5_DB_DELAY_CTRL_IN, index);
        if (iterm == nullptr)
            continue;
        const CDB_ATOM_OTERM* oterm = iterm->get_source();
        ASMIO_ASSERT(oterm != NULL);
        const CDB_ATOM_NODE* source = oterm->get_my_node();
        ASMIO_ASSERT(source != NULL);
        const int out_type = static_cast<int>(oterm->get_any_usage_as());
        SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, out_type == DQS_W5_DB_DELAY_CTRL_OUT, "out_type == DB_DELAY_CTRL_OUT");
        ASMIO_ASSERT(source->is_dll());
        // With the delay control ports passed in, the offset branch of get_w5_dll_source cannot
        // apply, so the value is 0 for DLL1 or 1 for DLL2.
        const int value = get_w5_dll_source(source, atom, dqs_w5_in_port(DQS_W5_DB_DELAY_CTRL_IN),
                                            static_cast<DB_OUTPUT_PORT_TYPE>(DQS_W5_DB_DELAY_CTRL_OUT));
        if (!found)
        {
            dll_loc = value;
            found = true;
        }
        else if (dll_loc != value)
        {
            ASMIO_INTERNAL_ERROR("dll_loc == this->get_w5_dll_source(source, atom, DB_DELAY_CTRL_IN, DB_DELAY_CTRL_OUT)");
        }
    }
    if (found)
        mux_select(s_leveling_index, dll_loc, streams);
}

// ---------------------------------------------------------------------------------------------
// Configuration values.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_W5_DQS_CGA_BOOL::ASMIO_MIO_W5_DQS_CGA_BOOL(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_W5_DQS_CGA_BOOL::~ASMIO_MIO_W5_DQS_CGA_BOOL() = default;

// Copies one boolean of the atom to the setting of this group. The group type picks the kind of
// atom, the key and the way of writing; an atom of another kind is passed over before its value is
// read.
void ASMIO_MIO_W5_DQS_CGA_BOOL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    // The "none" value is needed because the call below changes it for clock phase selects only.
    // For other atoms no cps() case can then match.
    int clk_phase_type = ASM_DQS_CLK_PHASE_TYPE_MAX;
    get_w5_clk_phase_select_type(atom, clk_phase_type);
    // A clock-phase-select row: the type the atom must have.
    auto cps = [&](int expected) { return clk_phase_type == expected; };

    bool condition = false;
    int key = 0;
    bool complementary = false;
    switch (group_type())
    {
    case 347: condition = atom->is_dqs_delay_chain(), key = 498; break;
    case 949: condition = atom->is_dqs_delay_chain(), key = 242; break;
    case 380: condition = atom->is_dqs_enable_ctrl(), key = 496; break;
    case 425: condition = atom->is_dqs_enable_ctrl(), key = 247; break;
    case 516: case 518: condition = atom->is_dqs_enable_ctrl(), key = 250; break;
    case 520: condition = atom->is_dqs_enable_ctrl(), key = 251; break;
    // The clock phase select rows share key 242 and differ in the expected position in
    // CLK_PHASE_SELECT_NAMES, for example 4 for "dqs_select". They are the rows that are also
    // written at the complementary index.
    case 471: condition = cps(0), key = 242, complementary = true; break;
    case 470: condition = cps(1), key = 242, complementary = true; break;
    case 472: condition = cps(2), key = 242, complementary = true; break;
    case 466: condition = cps(3), key = 242, complementary = true; break;
    case 457: condition = cps(4), key = 242, complementary = true; break;
    case 495: condition = cps(6), key = 242, complementary = true; break;
    case 491: condition = cps(7), key = 242, complementary = true; break;
    case 473: condition = cps(9), key = 242, complementary = true; break;
    case 487: condition = cps(10), key = 242, complementary = true; break;
    case 492: condition = cps(12), key = 242, complementary = true; break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_BOOL archgroup");
    }
    // Many atoms pass through here that the group does not concern, so a mismatch is normal and
    // writes nothing.
    if (!condition)
        return;
    const int value = dqs_w5_read_bool(atom, key, ILLEGAL_DQS_ATOM_STATE) ? 1 : 0;
    if (complementary)
        write_with_complementary(index, value, streams);
    else
        mux_select(index, value, streams);
}

namespace
{

// A row of the enumeration classes: the key, which atoms (by a predicate or by usages), the
// rule (cff: 1 for value 0; selector: 1 for value 4) and whether the complementary index is
// written too.
struct W5_CGA_ENUM_ROW
{
    // Compared with the group type. Each type should occur once, since the lookup runs through the
    // whole table and a later duplicate would win.
    int type;
    int key;
    int predicate;  // 1: DQS enable control, 2: I/O clock divider, 0: by usage
    // Read only when the predicate is 0; rows that use a predicate hold -1 here.
    int usage_a;
    // A second usage that is accepted as well, or -1 for none.
    int usage_b;
    // Chooses between two one-bit rules on the same value: value 0 gives 1 under the cff rule and
    // 0 under the selector rule, value 4 gives 0 and 1, and any other value gives 0 under both.
    bool is_cff;
    bool complementary;
};

// Many rows come in pairs that read the same key from the same atoms, one with the cff rule and
// one with the selector rule. The two groups of a pair together tell value 0, value 4 and the rest
// apart.
constexpr W5_CGA_ENUM_ROW W5_CGA_ENUM_ROWS[] = {
    {391, 97, 1, -1, -1, false, false}, {427, 97, 1, -1, -1, true, false},
    {450, 99, 2, -1, -1, true, false},  {454, 99, 2, -1, -1, false, false},
    {478, 99, 0, 68, -1, true, true},   {485, 99, 0, 68, -1, false, true},
    {483, 99, 0, 69, -1, true, true},   {462, 99, 0, 69, -1, false, true},
    {468, 99, 0, 71, -1, true, true},   {463, 99, 0, 71, -1, false, true},
    {484, 99, 0, 72, -1, true, true},   {496, 99, 0, 72, -1, false, true},
    {464, 99, 0, 74, -1, true, true},   {481, 99, 0, 74, -1, false, true},
    {456, 99, 0, 75, -1, true, true},   {497, 99, 0, 75, -1, false, true},
    {489, 99, 0, 78, -1, true, true},   {467, 99, 0, 78, -1, false, true},
    {458, 99, 0, 80, -1, true, true},   {493, 99, 0, 80, -1, false, true},
    {915, 97, 0, 21, 89, true, false},  {938, 97, 0, 21, 89, false, false},
    {935, 96, 0, 21, 89, false, false},
};

}  // namespace

ASMIO_MIO_W5_DQS_CGA_ENUM::ASMIO_MIO_W5_DQS_CGA_ENUM(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_W5_DQS_CGA_ENUM::~ASMIO_MIO_W5_DQS_CGA_ENUM() = default;

// Looks up the row for this group type, checks that the atom is the kind the row wants, and turns
// the enumeration value into a single bit by the row's rule.
void ASMIO_MIO_W5_DQS_CGA_ENUM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const int u = usage_of(atom);
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    const W5_CGA_ENUM_ROW* row = nullptr;
    for (const W5_CGA_ENUM_ROW& candidate : W5_CGA_ENUM_ROWS)
        if (candidate.type == group_type())
            row = &candidate;
    // A group type without a row is an error even if the atom would not have concerned it, because
    // the row is needed to decide that.
    if (row == nullptr)
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_ENUM archgroup");

    bool condition = false;
    switch (row->predicate)
    {
    case 1: condition = atom->is_dqs_enable_ctrl(); break;
    case 2: condition = atom->is_io_clock_divider(); break;
    // The test for -1 keeps an empty second usage from being compared with the atom's usage. Rows
    // 915, 938 and 935 accept either 21 or 89.
    default: condition = u == row->usage_a || (row->usage_b != -1 && u == row->usage_b); break;
    }
    if (!condition)
        return;
    const int value = dqs_w5_read_enum(atom, row->key, ILLEGAL_DQS_ATOM_STATE);
    // The raw value is not written: both rules reduce it to 0 or 1. A value of 2, for instance,
    // gives 0 in either case.
    const int setting = row->is_cff ? (value == 0 ? 1 : 0) : (value == 4 ? 1 : 0);
    if (row->complementary)
        write_with_complementary(index, setting, streams);
    else
        mux_select(index, setting, streams);
}

ASMIO_MIO_W5_DQS_CGA_INT::ASMIO_MIO_W5_DQS_CGA_INT(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_W5_DQS_CGA_INT::~ASMIO_MIO_W5_DQS_CGA_INT() = default;

// Copies the phase value of a delay chain, read with key 324, to the DQS setting. Type 343 does so
// for each delay chain, type 379 only when the chain does not take its phase from the control
// input.
void ASMIO_MIO_W5_DQS_CGA_INT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    // Tries the horizontal, vertical and high-speed I/O blocks in turn, so that the assertion
    // fails only if the group has no I/O of any of them. The result serves this check; the write
    // below uses the DQS index.
    long dqs_io_index = asmio_convert_index(index, DQS_W5_BLOCK_DQS, DQS_W5_BLOCK_H_IO);
    if (dqs_io_index == -1)
        dqs_io_index = asmio_convert_index(index, DQS_W5_BLOCK_DQS, DQS_W5_BLOCK_V_IO);
    if (dqs_io_index == -1)
        dqs_io_index = asmio_convert_index(index, DQS_W5_BLOCK_DQS, DQS_W5_BLOCK_HSIO);
    ASMIO_ASSERT(dqs_io_index != -1);

    bool condition = false;
    switch (group_type())
    {
    case 343:
        condition = atom->is_dqs_delay_chain();
        break;
    case 379:
        // The atom test comes first so that the flag is read from delay chains alone; reading it
        // from an atom without the value would be reported as an error.
        condition = atom->is_dqs_delay_chain() && !dqs_w5_read_bool(atom, 242, USE_PHASECTRLIN_CALL);
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_INT archgroup");
    }
    if (condition)
        mux_select(index, read_int(atom, 324, ILLEGAL_DQS_ATOM_STATE), streams);
}

ASMIO_MIO_W5_DQS_CGA_UINT::ASMIO_MIO_W5_DQS_CGA_UINT(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_W5_DQS_CGA_UINT::~ASMIO_MIO_W5_DQS_CGA_UINT() = default;

// Copies an unsigned value, for type 392 from the DQS enable control itself and for type 904 from
// the pad atom of the I/O.
void ASMIO_MIO_W5_DQS_CGA_UINT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(index, mask);
    int oct_block = 0;
    const long oct_local_index = asmio_first_io_index(&oct_block);

    switch (group_type())
    {
    case 392:
        if (atom->is_dqs_enable_ctrl())
            mux_select(index, static_cast<int>(dqs_w5_read_uint(atom, 423, ILLEGAL_DQS_ATOM_STATE)), streams);
        break;
    case 904:
        // Type 904 concerns output buffers whose termination control is driven by a signal. A
        // group in which usage 24 is present writes nothing here.
        if (atom->is_io_obuf() && signal_input(atom, DQS_W5_DB_DYNAMIC_TERMINATION_CONTROL) != nullptr && !dqs_w5_has(mask, 24))
        {
            ASMIO_ASSERT(oct_local_index != -1);
            // The value is kept on the pad and not on the output buffer, so the pad is looked up
            // from the first I/O index and its block type.
            const CDB_ATOM_NODE* result_atom = pad_atom_of(oct_block, oct_local_index, "result_atom != NULL");
            mux_select(index, static_cast<int>(dqs_w5_read_uint(result_atom, 155, ILLEGAL_DQS_ATOM_STATE)), streams);
        }
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_UINT archgroup");
    }
}

// ---------------------------------------------------------------------------------------------
// Clock phases and clock selects.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT::ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT::~ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT() = default;

// Writes the combined clock source and phase of a clock phase select. The group type names the one
// sub-block it is responsible for, and a select placed elsewhere is left to the group that matches
// it.
void ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_clk_phase_select())
        return;
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    int expected = ASM_DQS_CLK_PHASE_TYPE_MAX;
    switch (group_type())
    {
    // The expected numbers are positions in CLK_PHASE_SELECT_NAMES. Positions 8 and 11,
    // "io_clkdiv0" and "rsc_0phase_select", have no case here.
    case 452: expected = 0; break;
    case 461: expected = 1; break;
    case 474: expected = 2; break;
    case 480: expected = 3; break;
    case 459: expected = 4; break;
    case 477: expected = 5; break;
    case 488: expected = 6; break;
    case 451: expected = 7; break;
    case 455: expected = 9; break;
    case 469: expected = 10; break;
    case 453: expected = 12; break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_CGA_UINT archgroup");
    }
    int type = ASM_DQS_CLK_PHASE_TYPE_MAX;
    get_w5_clk_phase_select_type(atom, type);
    // The setting is computed after the type has matched, so its checks on the source and the
    // phase apply only to atoms this group writes.
    if (type == expected)
        write_with_complementary(index, get_w5_clk_phase_select_setting(atom), streams);
}

ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT::ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT::~ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT() = default;

void ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_io_clock_divider())
        return;
    const long io_index = resolve_dqs_io_index();
    // For a divider a missing index is an assertion failure, whereas many of the other classes
    // return quietly when the index is -1.
    ASMIO_ASSERT(io_index != -1);
    const int result = get_w5_io_clock_divider_input_select(atom);
    SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, result != DQS_W5_ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX, "result != ASM_DDR_IO_CLK_DIVIDER_INPUT_SELECT_MAX");
    mux_select(io_index, result, streams);
}

ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION::ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION::~ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION() = default;

// Writes one of three values: 2 for a DQS enable control delayed by half a cycle, 1 for one
// without that delay, and 0 for a delay chain in a group where usage 14 is absent.
void ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(index, mask);
    if (atom->is_dqs_enable_ctrl())
    {
        const bool delay_dqs_enable_by_half_cycle =
            dqs_w5_read_bool(atom, 249,
                      "s_cga_interface->get_bool_data(atom, CGA_BOOL_DELAY_DQS_ENABLE_BY_HALF_CYCLE, "
                      "&delay_dqs_enable_by_half_cycle)");
        mux_select(index, delay_dqs_enable_by_half_cycle ? 2 : 1, streams);
    }
    else if (atom->is_dqs_delay_chain() && !dqs_w5_has(mask, 14))
    {
        mux_select(index, 0, streams);
    }
}

namespace
{

// Registers that must run free: a connected clock enable tied active, connected resets tied
// inactive.
void check_free_running_register(const CDB_ATOM_NODE* atom)
{
    // Other atoms pass unchecked. The two alignment atoms count as registers only at the listed
    // locations; a DDIO output counts wherever it is placed.
    const bool is_register =
        atom->is_ddio_out() ||
        (atom->is_output_phase_alignment() && static_cast<int>(atom->get_location_element()) == DQS_W5_MP_OCT_CONTROL_REG) ||
        (atom->is_output_alignment() && static_cast<int>(atom->get_location_element()) == OUTPUT_ALIGNMENT);
    if (!is_register)
        return;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(dqs_w5_in_port(DQS_W5_DB_CLOCK_ENABLE));
    // The tie must agree with the polarity: an active-high enable has to be on VCC and an
    // active-low one on ground. An enable driven by a signal fails, as the register could then
    // stop.
    if (!(!cdb_is_connected(iterm) ||
          (iterm->is_vcc_or_gnd() && (iterm->is_vcc() == atom->is_active_high(dqs_w5_in_port(DQS_W5_DB_CLOCK_ENABLE))))))
        ASMIO_INTERNAL_ERROR("!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_vcc() == "
                             "atom->is_active_high(DB_CLOCK_ENABLE)))");
    iterm = atom->get_input_term_by_type(dqs_w5_in_port(DQS_W5_DB_ARESET));
    // The resets use the opposite comparison: an active-high reset must be on ground and an
    // active-low one on VCC, so that it can never act.
    if (!(!cdb_is_connected(iterm) ||
          (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == atom->is_active_high(dqs_w5_in_port(DQS_W5_DB_ARESET))))))
        ASMIO_INTERNAL_ERROR("!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == "
                             "atom->is_active_high(DB_ARESET)))");
    iterm = atom->get_input_term_by_type(dqs_w5_in_port(DQS_W5_DB_SRESET));
    if (!(!cdb_is_connected(iterm) ||
          (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == atom->is_active_high(dqs_w5_in_port(DQS_W5_DB_SRESET))))))
        ASMIO_INTERNAL_ERROR("!cdb_is_connected(iterm) || (iterm->is_vcc_or_gnd() && (iterm->is_gnd() == "
                             "atom->is_active_high(DB_SRESET)))");
}

}  // namespace

ASMIO_MIO_W5_DQS_EXISTS_ATOM::ASMIO_MIO_W5_DQS_EXISTS_ATOM(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_W5_DQS_EXISTS_ATOM::~ASMIO_MIO_W5_DQS_EXISTS_ATOM() = default;

// Records that an atom with a certain role exists, normally as 1. Each case decides whether to
// write, whether the value departs from 1, and whether the register check applies. The common end
// performs the check before the write.
void ASMIO_MIO_W5_DQS_EXISTS_ATOM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    const int u = usage_of(atom);
    // A delay chain of the T11 implementation; the implementation is read only for delay chains.
    auto t11_chain_of = [&](std::initializer_list<int> usages) {
        if (!atom->is_delay_chain())
            return false;
        bool usage_fits = false;
        for (int usage : usages)
            usage_fits = usage_fits || u == usage;
        return usage_fits && static_cast<int>(asmio_read_phys_impl(atom)) == DQS_W5_T11;
    };

    bool write = false;
    bool register_check = true;
    int value = 1;
    switch (group_type())
    {
    case 378:
        if (atom->is_dqs_delay_chain())
        {
            write = true;
            // The value is 1 when the update source input is unconnected and 0 when something is
            // connected to it, a constant included.
            value = asmio_connected_input(atom, DB_DQS_UPDATE_SOURCE) == nullptr ? 1 : 0;
        }
        break;
    case 381:
        write = t11_chain_of({63, 64});
        break;
    case 386:
        if (t11_chain_of({63, 64}))
        {
            const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(dqs_w5_in_port(DQS_W5_DB_DELAY_CTRL_IN));
            // The delay setting must come from a signal, because the lines below examine the atom
            // that drives it.
            if (!(cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()))
                ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
            const CDB_ATOM_OTERM* oterm = iterm->get_source();
            ASMIO_ASSERT(oterm != NULL);
            value = 1;
            // The kind of driver decides the value: a DQS configuration atom gives 0 and any other
            // driver 1. From a configuration atom only the enable and disable delay outputs are
            // accepted.
            if (oterm->get_my_node()->is_dqs_config())
            {
                const int source_type = static_cast<int>(oterm->get_any_usage_as());
                if (!((source_type == DB_OPORT_DQS_DISABLE_DELAY_SETTING) ||
                      (source_type == DB_OPORT_DQS_ENABLE_DELAY_SETTING)))
                    ASMIO_INTERNAL_ERROR("(source_type == DB_OPORT_DQS_DISABLE_DELAY_SETTING) || (source_type == "
                                         "DB_OPORT_DQS_ENABLE_DELAY_SETTING)");
                value = 0;
            }
            write = true;
        }
        break;
    case 390:
        write = atom->is_dqs_enable_ctrl();
        break;
    case 394:
        write = u == 15;
        break;
    case 498:
        if (u == 15)
            write = has_named_re_on_input_path(atom, DQS_W5_DB_CLKHI, 0, "IOEHR_RSC_CLK");
        else if (u == 30)
            write = true;
        else if (u == 59)
            write = has_named_re_on_input_path(atom, DQS_W5_DB_CLKHI, 0, "IOEHR_RSC_CLK"), register_check = false;
        else if (u == 60)
            write = has_named_re_on_input_path(atom, DQS_W5_DB_CLOCK, 0, "IOEHR_RSC_CLK"), register_check = false;
        break;
    case 911:
        if (u == 19 || u == 20 || u == 87 || u == 88)
        {
            write = true;
            // The value tells which atom implements the output enable: 1 for a DDIO output enable,
            // 0 for a plain flip-flop, and for an output alignment 1 in the extended mode and 0 in
            // the basic one.
            if (atom->is_ddio_oe())
            {
                value = 1;
            }
            else if (atom->is_ff())
            {
                value = 0;
            }
            else
            {
                ASMIO_ASSERT(atom->is_output_alignment());
                const int opa_mode = dqs_w5_read_enum(atom, 94,
                                               "s_cga_interface->get_enum_data(atom, "
                                               "CGA_ENUM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE, &opa_mode)");
                // Any mode besides these two is refused, since the line below would otherwise take
                // it for the basic mode and write 0.
                SUITE_ASSERT_TEXT(ASMIO_MODULE_TAG, (opa_mode == DQS_W5_CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA) ||
                             (opa_mode == DQS_W5_CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA), "(opa_mode == CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_RTENA) || (opa_mode == CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA)");
                value = opa_mode == DQS_W5_CDB_ATOM_OUTPUT_PHASE_ALIGNMENT_OPERATION_MODE_EXTENDED_RTENA ? 1 : 0;
            }
        }
        break;
    case 925:
        write = u == 18 || u == 86;
        break;
    case 956:
        write = t11_chain_of({94});
        break;
    case 959:
        write = u == 18;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_EXISTS_ATOM archgroup");
    }
    if (!write)
        return;
    // Atoms that are no registers pass this check untouched, so cases about delay chains need not
    // switch it off.
    if (register_check)
        check_free_running_register(atom);
    mux_select(index, value, streams);
}

ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT::ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT::~ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT() = default;

// Copies a fact about the whole DQS group, gathered in the pin model, and not a property of the
// atom: 0 when the half-rate resynchronisation clock is core routed and 1 when it is not.
void ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index != -1)
    {
        ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_W5_LEVELING_MUX_USAGE* usage = nullptr;
        asmio_get_pin_model()->get_w5_leveling_mux_usage(s_dqs_index, usage);
        // A group without recorded usage leaves the setting unwritten.
        if (usage != nullptr)
            mux_select(s_dqs_index, usage->hr_rsc_clock_core_routed ? 0 : 1, streams);
    }
    if (s_gpio_index != -1 && atom->is_half_rate_input())
        ASMIO_INTERNAL_ERROR("Half rate input atom not supported");
}

ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL::ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL::~ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL() = default;

// Chooses the termination control output of a DQS group from two sides: an output buffer with a
// driven termination input, and a configuration atom with a driven rank select. In both, the
// usages present in the group, not just those of the atom, decide the value.
void ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1)
        return;
    if (atom->is_io_obuf())
    {
        int local_block = 0;
        const long local_io_index = asmio_first_io_index(&local_block);
        ASMIO_ASSERT(local_io_index != -1);
        if (signal_input(atom, DQS_W5_DB_DYNAMIC_TERMINATION_CONTROL) != nullptr)
        {
            ASMIO_IO_USAGE_MASK usage_flag;
            get_dqs_io_mask(index, usage_flag);
            // The value 4 stays if none of the register or delay usages 19, 20, 21 and 67 is
            // present in the group.
            int value = 4;
            if (dqs_w5_has(usage_flag, 20) || dqs_w5_has(usage_flag, 19) || dqs_w5_has(usage_flag, 21) || dqs_w5_has(usage_flag, 67))
            {
                const CDB_ATOM_NODE* pad_atom = pad_atom_of(local_block, local_io_index, "pad_atom != NULL");
                const unsigned t4_delay = dqs_w5_read_uint(
                    pad_atom, 148, "s_cga_interface->get_uint_data(pad_atom, CGA_UINT_T4_DELAY_CHAIN, &t4_delay)");
                // Usage 67 takes precedence and gives 5. Otherwise the pad's T4 delay decides: a
                // delay of 0 gives 3 and a delay of 6 gives 2.
                value = dqs_w5_has(usage_flag, 67) ? 5 : (t4_delay == 0 ? 3 : 2);
            }
            else if (dqs_w5_has(usage_flag, 18))
            {
                ASMIO_INTERNAL_ERROR("!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_RTENA)");
            }
            mux_select(index, value, streams);
        }
    }
    if ((atom->is_dqs_config() || atom->is_io_config()) && signal_input(atom, DB_RANK_SELECT_WRITE) != nullptr)
    {
        ASMIO_IO_USAGE_MASK usage_flag;
        get_dqs_io_mask(index, usage_flag);
        // Only a group without a single-rank OCT path takes the multi-rank select.
        if (!dqs_w5_has(usage_flag, 20) && !dqs_w5_has(usage_flag, 19) && !dqs_w5_has(usage_flag, 21) && !dqs_w5_has(usage_flag, 67))
        {
            // With usage 92 present the value is 5, and with 87, 88 or 89 it is 3. If none of the
            // four is present, the inner block replaces the value with 4, after making sure that
            // usage 86 is not there alone.
            int value = dqs_w5_has(usage_flag, 92) ? 5 : 3;
            if (!dqs_w5_has(usage_flag, 87) && !dqs_w5_has(usage_flag, 88) && !dqs_w5_has(usage_flag, 89) && !dqs_w5_has(usage_flag, 92))
            {
                if (dqs_w5_has(usage_flag, 86))
                    ASMIO_INTERNAL_ERROR("!usage_flag.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_DQS_DDIO_OUT_MRANK)");
                value = 4;
            }
            mux_select(index, value, streams);
        }
    }
}

ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY::ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY::~ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY() = default;

// Splits the delay of a DQS enable control into two flags. A delay of 0 sets the flag of type 388,
// a delay of 2 sets that of type 389, and a delay of 1 leaves both at 0.
void ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1 || !atom->is_dqs_enable_ctrl())
        return;
    const unsigned delay = dqs_w5_read_uint(atom, 422, ILLEGAL_DQS_ATOM_STATE);
    switch (group_type())
    {
    case 388: mux_select(index, delay == 0 ? 1 : 0, streams); break;
    case 389: mux_select(index, delay == 2 ? 1 : 0, streams); break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown arch group");
    }
}

ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT::ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT::~ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT() = default;

// Finds the source behind the half-rate resynchronisation clock of an atom with usage 15: 1 for
// "IOEHR_RSC_CLK", 0 for "HR_CLK_IN" and 2 for the clock divider. Atoms whose high clock input
// does not pass through "HR_RSC_CLK_PST" are ignored.
void ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT::process_atom(CDB_ATOM_NODE* atom,
                                                                       ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1 || usage_of(atom) != 15 || !has_named_re_on_input_path(atom, DQS_W5_DB_CLKHI, 0, "HR_RSC_CLK_PST"))
        return;
    const bool found_rsc_clk = has_named_re_on_input_path(atom, DQS_W5_DB_CLKHI, 0, "IOEHR_RSC_CLK");
    const bool found_hr_clkin = has_named_re_on_input_path(atom, DQS_W5_DB_CLKHI, 0, "HR_CLK_IN");
    DEV_ELEMENT_ENUM block_clkdiv = static_cast<DEV_ELEMENT_ENUM>(0);
    // This search uses the long form because the name "CLK_OUT" alone does not prove that the
    // element belongs to a clock divider; the block kind returned with the match is checked next.
    const bool found_clkdiv = has_named_re_on_input_path(atom, DQS_W5_DB_CLKHI, 0, "CLK_OUT", 0, block_clkdiv);
    if (found_clkdiv && static_cast<int>(block_clkdiv) != IO_CLOCK_DIVIDER)
        ASMIO_INTERNAL_ERROR("block_clkdiv == DEV_ELEMENT_IO_CLOCK_DIVIDER");
    // As in the divider input select, the XOR chain and the second assertion together require
    // exactly one match, so 2 can be written without testing for the divider again.
    ASMIO_ASSERT(found_rsc_clk ^ found_hr_clkin ^ found_clkdiv);
    ASMIO_ASSERT(!(found_rsc_clk & found_hr_clkin & found_clkdiv));
    mux_select(index, found_rsc_clk ? 1 : (found_hr_clkin ? 0 : 2), streams);
}

ASMIO_MIO_W5_DQS_USE_MASTER_IN::ASMIO_MIO_W5_DQS_USE_MASTER_IN(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DQS_USE_MASTER_IN::~ASMIO_MIO_W5_DQS_USE_MASTER_IN() = default;

void ASMIO_MIO_W5_DQS_USE_MASTER_IN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_io_clock_divider())
        return;
    const bool use_master_in = dqs_w5_read_bool(atom, 243, "Illegal IO_CLOCK_DIVIDER atom state");
    // The framework's own DQS index: the framework refuses a divider outside every DQS group.
    mux_select(s_dqs_index, use_master_in ? 1 : 0, streams);
}

ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL::ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL::~ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL() = default;

// Selects the half-rate clock of an atom with usage 18: 0 for "OCT_HR_CLK" and 1 for "HR_CLK_IN".
// It uses the host's own path search, limited to DQS logic routing, and not
// has_named_re_on_input_path.
void ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1 || usage_of(atom) != 18)
        return;
    const auto re_type = CDB_RE_DQS_LOGIC_RE_ENUM;
    const bool found_oct_hr_clk =
        asmcc_check_for_specific_re_on_input_path(atom, dqs_w5_in_port(DQS_W5_DB_CLKHI), 0, re_type, "OCT_HR_CLK", 0, true, nullptr);
    const bool found_hr_clk_in =
        asmcc_check_for_specific_re_on_input_path(atom, dqs_w5_in_port(DQS_W5_DB_CLKHI), 0, re_type, "HR_CLK_IN", 0, true, nullptr);
    // With two operands the XOR alone means exactly one match, so both found and none found are
    // refused alike.
    ASMIO_ASSERT(found_oct_hr_clk ^ found_hr_clk_in);
    mux_select(s_dqs_index, found_oct_hr_clk ? 0 : 1, streams);
}

ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL::ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL::~ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL() = default;

// Selects the clock for usages 19 and 20 from the routing of their clock input: 0 for "DQS_CLK"
// and 1 for "IOEHR_RSC_CLK". One of the two must be found, and not both.
void ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1)
        return;
    const int u = usage_of(atom);
    if (u != 19 && u != 20)
        return;
    const bool found_dqsclk = has_named_re_on_input_path(atom, DQS_W5_DB_CLOCK, 0, "DQS_CLK");
    const bool found_ioehr_rsc_clk = has_named_re_on_input_path(atom, DQS_W5_DB_CLOCK, 0, "IOEHR_RSC_CLK");
    ASMIO_ASSERT(found_ioehr_rsc_clk ^ found_dqsclk);
    mux_select(s_dqs_index, found_dqsclk ? 0 : 1, streams);
}

ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT::ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT::~ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT() = default;

// Translates the delay mode of an output alignment into the mux setting of its DQS group; atoms
// outside a DQS group are skipped.
void ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_output_alignment() || s_dqs_index == -1)
        return;
    const int delay_mode = dqs_w5_read_enum(atom, 96, "Illegal IO_CLOCK_DIVIDER atom state");
    switch (delay_mode)
    {
    // Modes 0 and 1 are swapped in the setting while 2 and 3 keep their numbers, so the mode
    // cannot be written directly.
    case 0: mux_select(s_dqs_index, 1, streams); break;
    case 1: mux_select(s_dqs_index, 0, streams); break;
    case 2: mux_select(s_dqs_index, 2, streams); break;
    case 3: mux_select(s_dqs_index, 3, streams); break;
    // Mode 4 is valid but has no setting of its own, so nothing is written and no error is raised.
    case 4: break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown delay mode");
    }
}

#undef ILLEGAL_DQS_ATOM_STATE
#undef USE_PHASECTRLIN_CALL
#undef DLL_SOURCE_CHECK
