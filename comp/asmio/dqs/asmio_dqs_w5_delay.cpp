// The W5 classes of the delay chains of a DQS group and the controls around them: dynamic-delay
// sources, PVT compensation, power saving, duty-cycle-adjustment calibration, voltage and
// temperature tracking, static deskew and T11 delays from the pad's configuration, the
// power-saving bits of the read-path clocks and a design-for-test bit.
#include "asmio_dqs_w5.h"

#include "cga_interface.h"
#include "quessa_internal_error.h"

namespace
{

using DQS_W5_DELAY_USAGE = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_IO_USAGE_ENUM;

// Indexes are translated between these two block types: a setting is written at an index of block
// 52, while pads are looked up at the matching index of block 132. Mixing the two would address
// another atom.
constexpr int DQS_W5_DELAY_BLOCK_DQS = 52;
constexpr int DQS_W5_DELAY_BLOCK_HSIO = 132;

// The port numbers are kept as plain integers and turned into the database's port enumerations
// where a terminal is looked up.
constexpr int DQS_W5_DELAY_DB_DELAY_CTRL_IN = 271;
constexpr int DQS_W5_DELAY_DB_DYNAMIC_TERMINATION_CONTROL = 569;
constexpr int DB_DQS_CONFIG_TEST_OUT = 566;

// Parameter reads in this file go through this accessor, so the shared interface has to be set
// before an atom is processed; the assertion states that precondition.
const CGA_INTERFACE* dqs_w5_delay_cga()
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != NULL);
    return ASM_MODEL::s_cga_interface;
}

bool dqs_w5_delay_has(const ASMIO_IO_USAGE_MASK& mask, int usage) { return mask.is_set(static_cast<DQS_W5_DELAY_USAGE>(usage)); }

// The usage starts at the end marker, so the result is defined even if the model's lookup writes
// nothing. Callers compare the returned integer with the usage numbers of their group type.
int dqs_w5_delay_usage_of(CDB_ATOM_NODE* atom)
{
    DQS_W5_DELAY_USAGE usage = ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    return static_cast<int>(usage);
}

// A parameter that cannot be read is an internal error carrying the caller's text, not a quiet
// false. Callers must therefore test the kind of atom first and ask for a key which that kind has.
bool dqs_w5_delay_read_bool(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    bool value = false;
    if (!dqs_w5_delay_cga()->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

// Works like the boolean reader, for parameters that pack several fields into one number. The
// callers mask out their own bits.
unsigned dqs_w5_delay_read_uint(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    unsigned value = 0;
    if (!dqs_w5_delay_cga()->get_uint_data(atom, static_cast<CGA_UINT_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

// The pad atom of high-speed I/O `pad_index`; a missing one is a broken compile.
const CDB_ATOM_NODE* hsio_pad_atom(long pad_index)
{
    ASMIO_MODULAR_IO_PIN_MODEL* model = asmio_get_pin_model();
    const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(DQS_W5_DELAY_BLOCK_HSIO);
    // The index -1 and a pad unknown to the model are both ruled out before the pointer is
    // fetched. Either case yields null, which the assertion below catches, so callers may pass on
    // the result of an index conversion untested.
    const CDB_ATOM_NODE* result_atom =
        pad_index != -1 && model->exists_io_pad_pointer(block, static_cast<std::int32_t>(pad_index))
            ? model->get_io_pad_pointer(block, static_cast<std::int32_t>(pad_index))
            : nullptr;
    ASMIO_ASSERT(result_atom != NULL);
    return result_atom;
}

#define ILLEGAL_DQS_ATOM_STATE "Illegal DQS atom state"
#define USE_PVT_COMPENSATION_TEXT "Not able to fetch use pvt compensation parameter."

}  // namespace

ASMIO_MIO_DQS_DFT_RDFT2_ITG::ASMIO_MIO_DQS_DFT_RDFT2_ITG(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_DFT_RDFT2_ITG::~ASMIO_MIO_DQS_DFT_RDFT2_ITG() = default;

// The bit tells whether some test output of the atom of usage 25 is in use. Unlike settings that
// are written just when a condition holds, this one is also written as 0 when no output has
// fan-out.
void ASMIO_MIO_DQS_DFT_RDFT2_ITG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || dqs_w5_delay_usage_of(atom) != 25)
        return;
    int value = 0;
    // The scan covers outputs 0 to 6 and ends at the first one in use. If output 3 is the first
    // with fan-out, the loop runs for 0, 1, 2 and 3 and leaves the value at 1.
    for (int i = 0; i < 7 && value == 0; ++i)
    {
        // An output that the atom does not have comes back as null and counts as unused.
        const CDB_ATOM_OTERM* oterm = atom->get_output_term_by_type(static_cast<DB_OUTPUT_PORT_TYPE>(DB_DQS_CONFIG_TEST_OUT), i);
        if (oterm != nullptr && oterm->has_fanout())
            value = 1;
    }
    mux_select(index, value, streams);
}

ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N::ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N::~ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N() = default;

// The index comes straight from the current DQS position, without the resolving step that most
// other settings here use, so atoms met while that position is -1 are ignored. Several
// configuration atoms at one position just write the same 1 again.
void ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index != -1 && (atom->is_io_config() || atom->is_dqs_config()))
        mux_select(s_dqs_index, 1, streams);
}

ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N::ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N::~ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N() = default;

// The atom is not looked at: the decision rests on the current GPIO and its usage mask, so each
// atom processed at that GPIO leads to the same setting.
void ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N::process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS& streams)
{
    if (s_gpio_index == -1)
        return;
    ASMIO_MODULAR_IO_PIN_MODEL* model = asmio_get_pin_model();
    const auto block = static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(DQS_W5_DELAY_BLOCK_HSIO);
    const auto gpio = static_cast<std::int32_t>(s_gpio_index);
    // A GPIO without a usage mask has no read FIFO.
    if (!model->exists_io_mask(block, gpio))
        return;
    ASMIO_IO_USAGE_MASK mask;
    model->get_io_mask(block, gpio, mask);
    // The converted index goes to the framework as it is: it refuses a GPIO outside every DQS
    // group.
    if (dqs_w5_delay_has(mask, 40))
        mux_select(asmio_convert_index(s_gpio_index, DQS_W5_DELAY_BLOCK_HSIO, DQS_W5_DELAY_BLOCK_DQS), 1, streams);
}

ASMIO_MIO_DQS_W5_DYNAMIC_DCC::ASMIO_MIO_DQS_W5_DYNAMIC_DCC(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASMIO_MIO_DQS_W5_DYNAMIC_DCC::~ASMIO_MIO_DQS_W5_DYNAMIC_DCC() = default;

// One parameter serves two group types. Type 951 takes the whole select value and type 964 a
// single bit telling whether it is 12. A value of 12 gives 12 and 1; a value of 5 gives 5 and 0.
void ASMIO_MIO_DQS_W5_DYNAMIC_DCC::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !atom->is_dqs_config())
        return;
    int select = 0;
    // The cast to unsigned folds both range checks into one: a negative value such as -1 becomes a
    // very large number and fails the test against 12 as well.
    if (!dqs_w5_delay_cga()->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(409), &select) || static_cast<unsigned>(select) > 12)
        ASMIO_INTERNAL_ERROR("Illegal DCA calibration input select value");
    switch (group_type())
    {
    case 951: mux_select(index, select, streams); break;
    case 964: mux_select(index, select == 12 ? 1 : 0, streams); break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported Dynamic DCC arch group in DQS block detected.");
    }
}

ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING::ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING::~ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING() = default;

// Works in three stages: the group type fixes the expected source port and the number of control
// inputs, the usage mask decides whether the setting applies, and the wiring of the control inputs
// is verified. Leaving at the second stage writes nothing.
void ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !atom->is_delay_chain())
        return;
    const int u = dqs_w5_delay_usage_of(atom);
    const int arch_type = group_type();
    int dynamic_src_type = -1;
    int alt_dynamic_src_type_for_t11 = -1;
    int inputs = 0;
    switch (arch_type)
    {
    case 475: dynamic_src_type = 4639, alt_dynamic_src_type_for_t11 = 4688, inputs = 8; break;
    case 476: dynamic_src_type = 542, alt_dynamic_src_type_for_t11 = 4689, inputs = 8; break;
    // The two chains of this pair are driven from different source ports, so the expected port
    // depends on the atom's own usage. A usage outside the pair also gets a value here, but the
    // second switch returns before it is used.
    case 972: dynamic_src_type = u == 58 ? 4641 : 536, inputs = 6; break;
    case 973: dynamic_src_type = u == 85 ? 544 : 543, inputs = 5; break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported Dynamic Delay Chain in DQS block detected.");
    }
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(index, mask);
    switch (arch_type)
    {
    // Types 475 and 476 each serve one chain, usage 63 or 64, and need just that one in the mask.
    // Types 972 and 973 need both chains of their pair.
    case 475:
        if (u != 63 || !dqs_w5_delay_has(mask, 63))
            return;
        break;
    case 476:
        if (u != 64 || !dqs_w5_delay_has(mask, 64))
            return;
        break;
    case 972:
        if (u != 57 && u != 58)
            return;
        // A lone chain of the pair is tolerated: it is noted in the debug output and the group is
        // left unset.
        if (!dqs_w5_delay_has(mask, 57) || !dqs_w5_delay_has(mask, 58))
        {
            asmio_debug_print("Found only one T7 delay chain in the DQS delay chain path.\n");
            return;
        }
        break;
    // This branch stands for type 973, because the first switch reports types other than its four
    // as an internal error.
    default:
        if (u != 23 && u != 85)
            return;
        if (!dqs_w5_delay_has(mask, 23) || !dqs_w5_delay_has(mask, 85))
        {
            asmio_debug_print("Found only one T9 delay chain in the OCT path.\n");
            return;
        }
        break;
    }
    const bool t11 = arch_type == 475 || arch_type == 476;
    // Each control input from 0 up to the count chosen above must carry a real signal from a
    // configuration atom. For type 973 that means inputs 0 to 4, for type 475 inputs 0 to 7.
    for (int i = 0; i < inputs; ++i)
    {
        const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(DQS_W5_DELAY_DB_DELAY_CTRL_IN), i);
        // The connection test comes first, so the constant test is made on a connected input.
        if (!(cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()))
            ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
        const CDB_ATOM_OTERM* oterm = iterm->get_source();
        ASMIO_ASSERT(oterm != NULL);
        const CDB_ATOM_NODE* config = oterm->get_my_node();
        ASMIO_ASSERT(config != NULL);
        const int port_type = static_cast<int>(oterm->get_any_usage_as());
        // For types 475 and 476 the source may also be an enable-control atom, and either of two
        // ports is accepted: type 475 takes 4639 or 4688. The other types accept a DQS
        // configuration and one port.
        if (t11)
        {
            ASMIO_ASSERT(config->is_dqs_config() || config->is_dqs_enable_ctrl());
            ASMIO_ASSERT((port_type == dynamic_src_type) || (port_type == alt_dynamic_src_type_for_t11));
        }
        else
        {
            ASMIO_ASSERT(config->is_dqs_config());
            ASMIO_ASSERT(port_type == dynamic_src_type);
        }
    }
    mux_select(index, 1, streams);
}

ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING::ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING::~ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING() = default;

// Several I/O configurations can meet the same index, so the group takes the one whose
// configuration index equals its own group index. A false parameter writes nothing and leaves the
// setting as it was.
void ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_w5_dqs_io_index();
    if (index == -1 || !atom->is_io_config() || get_w5_io_config_index(atom) != group_index())
        return;
    if (dqs_w5_delay_read_bool(atom, 497, "Illegal IO_CONFIG atom found"))
        mux_select(index, 1, streams);
}

ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING::ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING::~ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING() = default;

// Writes 0 once both chains of the pair are in the usage mask. The atom's own usage is not
// compared, so a delay chain of another usage at the same index triggers it too. With one chain of
// the pair missing, nothing is written.
void ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !atom->is_delay_chain())
        return;
    int first = 0;
    int second = 0;
    switch (group_type())
    {
    case 939: case 945: first = 23, second = 85; break;
    case 993: case 996: first = 57, second = 58; break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported Power Saving attribute detected.");
    }
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(index, mask);
    if (dqs_w5_delay_has(mask, first) && dqs_w5_delay_has(mask, second))
        mux_select(index, 0, streams);
}

ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG::ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG::~ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG() = default;

// Here a true parameter 496 selects 0, whereas the delay-chain setting that reads the same key
// selects 1. Keep the two polarities apart when changing either.
void ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !(atom->is_dqs_config() || atom->is_io_config()))
        return;
    if (dqs_w5_delay_read_bool(atom, 496, USE_PVT_COMPENSATION_TEXT))
        mux_select(index, 0, streams);
}

ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING::ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING::~ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING() = default;

void ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !atom->is_delay_chain())
        return;
    // A chain without compensation leaves here, before the group type is examined and before the
    // mask is fetched.
    if (!dqs_w5_delay_read_bool(atom, 496, USE_PVT_COMPENSATION_TEXT))
        return;
    int first = 0;
    int second = 0;
    switch (group_type())
    {
    case 934: first = 23, second = 85; break;
    case 958: first = 57, second = 58; break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported arch group encountered for pvt compensation.");
    }
    const int u = dqs_w5_delay_usage_of(atom);
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(index, mask);
    // Both chains must be present and the atom must be one of them, which is stricter than the
    // power-saving rule for the same pairs of usages.
    if ((u == first || u == second) && dqs_w5_delay_has(mask, first) && dqs_w5_delay_has(mask, second))
        mux_select(index, 1, streams);
}

ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING::ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING::~ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING() = default;

// The delay is not read from the atom being processed but from the pad at the converted index. The
// atom chooses which pad parameter applies, 149 or 152, and the group type chooses which bits of
// it.
void ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !(atom->is_dqs_delay_chain() || atom->is_io_buf()))
        return;
    const long pad_index = asmio_convert_index(index, DQS_W5_DELAY_BLOCK_DQS, DQS_W5_DELAY_BLOCK_HSIO);
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(index, mask);
    int key = 0;
    if (atom->is_dqs_delay_chain())
    {
        // A chain of usage 57 or 58 in the mask rules out the static value for this path; usage 23
        // does the same for the output-buffer path below.
        if (dqs_w5_delay_has(mask, 57) || dqs_w5_delay_has(mask, 58))
            return;
        key = 149;
    }
    else
    {
        const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, DQS_W5_DELAY_DB_DYNAMIC_TERMINATION_CONTROL);
        // The first test let input buffers through as well, so they are dropped here. The null
        // check must stay ahead of the constant check, and a termination control tied to a
        // constant counts as unused.
        if (!atom->is_io_obuf() || iterm == nullptr || iterm->is_vcc_or_gnd() || dqs_w5_delay_has(mask, 23))
            return;
        key = 152;
    }
    const unsigned value = dqs_w5_delay_read_uint(hsio_pad_atom(pad_index), key, ILLEGAL_DQS_ATOM_STATE);
    switch (group_type())
    {
    // The packed value holds a two-bit field at the bottom and a four-bit field above it. A value
    // of 45, binary 101101, gives 1 for types 976 and 994 and 11 for types 977 and 995.
    case 976: case 994: mux_select(index, static_cast<int>(value & 3u), streams); break;
    case 977: case 995: mux_select(index, static_cast<int>((value >> 2) & 15u), streams); break;
    // These groups are set to 0 whatever the parameter holds, yet the pad must still exist and its
    // parameter must be readable to get this far.
    case 978: case 979: case 997: case 998: mux_select(index, 0, streams); break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown delay chain arch group detected.");
    }
}

ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING::ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING::~ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING() = default;

void ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_dqs_io_index();
    if (index == -1 || !atom->is_dqs_enable_ctrl())
        return;
    const long io_index = asmio_convert_index(index, DQS_W5_DELAY_BLOCK_DQS, DQS_W5_DELAY_BLOCK_HSIO);
    ASMIO_ASSERT(io_index != -1);
    const unsigned value = dqs_w5_delay_read_uint(hsio_pad_atom(io_index), 156, ILLEGAL_DQS_ATOM_STATE);
    switch (group_type())
    {
    // Parameter 156 is split in the opposite order to the deskew value: the upper three bits go to
    // types 382 and 383, the lower five to 384 and 385. A value of 170 is 5 times 32 plus 10, so
    // it gives 5 and 10.
    case 382: case 383: mux_select(index, static_cast<int>((value >> 5) & 7u), streams); break;
    case 384: case 385: mux_select(index, static_cast<int>(value & 31u), streams); break;
    default:
        ASMIO_INTERNAL_ERROR("Unknown delay chain arch group detected.");
    }
}

ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO::ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO::~ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO() = default;

// The group has no setting of its own.
void ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO::process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&) {}

#undef ILLEGAL_DQS_ATOM_STATE
#undef USE_PVT_COMPENSATION_TEXT
