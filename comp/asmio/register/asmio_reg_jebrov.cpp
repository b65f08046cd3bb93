/*
 * Turns the atoms placed at an I/O into mux settings for its register block: existence and
 * power-saving bits, clock inversions, delay-chain control, FIFO mode and clocks, half-rate and
 * double-rate clocking, and the output-enable inversion. Nearly every class follows one path:
 * resolve the I/O index, leave if it is -1, filter the atom by kind or usage, derive a value from
 * its ports or stored data, and write it with mux_select(). Where one class serves several arch
 * groups, the group type selects the port or data item. Atoms that do not concern a group are
 * skipped silently, while a netlist that contradicts the expected structure raises an internal
 * error. The last class also has an end-of-phase step that goes over pins instead of atoms.
 */
#include "asmio_reg_jebrov.h"

#include "asmio_reg_clock_delay.h"
#include "cfg.h"
#include "cga_interface.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "quessa_internal_error.h"

#include <map>
#include <vector>

using namespace asmio_reg;

namespace
{

using REG_JEBROV_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// These numbers are compared with the result of usage_of() and cast back to USAGE for mask tests,
// so each must stay equal to its enumerator.
constexpr int USAGE_IBUF = 3;
constexpr int USAGE_IN_FF = 5;
constexpr int USAGE_DDIO_IN = 9;
constexpr int USAGE_DDIO_OUT_HR_OE = 29;
constexpr int USAGE_DDIO_OUT_HR_LO = 33;
constexpr int USAGE_DDIO_OUT_HR_HI = 34;
constexpr int USAGE_IR_FIFO_USERDES = 42;
constexpr int USAGE_READ_FIFO_READ_CLOCK_SELECT = 43;
constexpr int USAGE_T1 = 46;
constexpr int USAGE_T9_OUT = 47;
constexpr int USAGE_T9_OE = 48;
constexpr int USAGE_OUT_2X_FF = 65;
constexpr int USAGE_OE_2X_FF = 66;

int usage_number(CDB_ATOM_NODE* atom) { return static_cast<int>(usage_of(atom)); }

bool mask_has(const MASK& mask, int usage) { return mask.is_set(static_cast<USAGE>(usage)); }

// A half-rate output atom: its usage is one of the half-rate output kinds and its I/O has it.
bool is_half_rate_output(CDB_ATOM_NODE* atom, const MASK& mask)
{
    const int usage = usage_number(atom);
    return (usage == USAGE_DDIO_OUT_HR_OE || usage == USAGE_DDIO_OUT_HR_LO || usage == USAGE_DDIO_OUT_HR_HI) &&
           mask_has(mask, usage);
}

// For data an atom may lack: a failed read gives the fallback instead of an error. The CGA
// interface itself must exist.
bool read_bool_or(const CDB_ATOM_NODE* atom, int item, bool fallback)
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
    bool value = fallback;
    if (!ASM_MODEL::s_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(item), &value))
        return fallback;
    return value;
}

}  // namespace

// ---- Loopback, existence and power saving ----

ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH::~ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH() = default;

// Starts from the current GPIO index and not from the group's own index. The GPIO, counted in
// block type 132, is converted to a module index of type 468, or of type 470 if the first
// conversion gives -2.
void ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (!atom->is_io_ibuf() || ASM_MODEL::s_gpio_index == -1)
        return;
    if (!read_bool_or(atom, 526, false))
        return;
    const auto gpio = static_cast<std::int32_t>(ASM_MODEL::s_gpio_index);
    int block = 468;
    std::int32_t module = pin_model().convert_index(gpio, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132),
                                                    static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(468));
    if (module == -2)
    {
        block = 470;
        module = pin_model().convert_index(gpio, static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(132),
                                           static_cast<ASMDB_ARCH_GROUP_BLOCK_TYPE>(470));
    }
    // Only -2 leads to the second attempt. A -1 from either conversion, or -2 from both, is an
    // error, since the loopback was requested and has no module to go to.
    if (module == -2 || module == -1)
        ASMIO_INTERNAL_ERROR("(io_4iomodule_index != static_cast<DWORD>(-2)) && (io_4iomodule_index != "
                             "static_cast<DWORD>(-1))");
    // The module index is valid only for the block type that produced it. A group of the other
    // type must not write, or it would set the bit of an unrelated module.
    if (static_cast<int>(get_arch_group()->get_block_type()) == block)
        mux_select(module, 1, streams);
}

ASMIO_MIO_JEBROV_EXISTS_ATOM::~ASMIO_MIO_JEBROV_EXISTS_ATOM() = default;

void ASMIO_MIO_JEBROV_EXISTS_ATOM::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    phys_impl_of(atom);
    const int usage = usage_number(atom);
    switch (group_type())
    {
    // For this type the usage alone proves existence, so only 1 is written. The two types below
    // also look at a port and write an explicit 0 when it has no driven term.
    case 4510:
        if (usage == USAGE_IN_FF || usage == USAGE_DDIO_IN || usage == USAGE_IR_FIFO_USERDES)
            mux_select(io_index, 1, streams);
        return;
    case 4521:
        if (usage == USAGE_DDIO_OUT_HR_OE || usage == USAGE_DDIO_OUT_HR_LO || usage == USAGE_DDIO_OUT_HR_HI)
            mux_select(io_index, driven_term(atom, port(75)) != nullptr ? 1 : 0, streams);
        return;
    case 4523:
        if (usage == USAGE_READ_FIFO_READ_CLOCK_SELECT)
            mux_select(io_index, driven_term(atom, port(3407)) != nullptr ? 1 : 0, streams);
        return;
    default: ASMIO_INTERNAL_ERROR("unknown arch_type for MIO_DQS_EXISTS_ATOM archgroup");
    }
}

ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING::~ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING() = default;

// Writes 1 when the I/O's mask has none of the three delay-chain usages. A single one of them is
// enough to leave the setting untouched.
void ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING::process_atom(CDB_ATOM_NODE* atom,
                                                                   ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_delay_chain())
        return;
    if (static_cast<int>(get_arch_group()->get_type()) != 4530)
        ASMIO_INTERNAL_ERROR("Unsupported Power Saving attribute in IO register detected.");
    const MASK mask = io_mask(*this, io_index);
    if (!mask_has(mask, USAGE_T1) && !mask_has(mask, USAGE_T9_OUT) && !mask_has(mask, USAGE_T9_OE))
        mux_select(io_index, 1, streams);
}

// ---- Inversion and deserializer configuration ----

ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT::~ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT() = default;

// Tells process_atom() which port to read. False means the atom does not concern this group, and
// input_port is then left unassigned. Type 4511 takes the clock of an input register or DDIO, or
// port 6913 of a FIFO; type 4535 takes only port 6908 of a FIFO.
bool ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT::get_jebrov_dqs_input_port_status(CDB_ATOM_NODE* atom,
                                                                           DB_INPUT_PORT_TYPE& input_port,
                                                                           int& port_index) const
{
    const int usage = usage_number(atom);
    port_index = 0;
    switch (group_type())
    {
    case 4511:
        if (usage == USAGE_IN_FF || usage == USAGE_DDIO_IN)
            input_port = PORT_CLOCK;
        else if (usage == USAGE_IR_FIFO_USERDES)
            input_port = port(6913);
        else
            return false;
        return true;
    case 4535:
        if (usage != USAGE_IR_FIFO_USERDES)
            return false;
        input_port = port(6908);
        return true;
    default: ASMIO_INTERNAL_ERROR("don't know how to process this archgroup in get_jebrov_dqs_input_port_status");
    }
}

void ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    DB_INPUT_PORT_TYPE input_port = NO_PORT;
    int port_index = 0;
    if (!get_jebrov_dqs_input_port_status(atom, input_port, port_index))
        return;
    // Once a port has been chosen the atom must have a term there, so a missing one is an error
    // and not a reason to skip.
    if (atom->get_input_term_by_type(input_port, port_index) == nullptr)
        ASMIO_INTERNAL_ERROR("atom->implements(input_port)");
    int value = 0;
    if (port_inversion(atom, input_port, port_index, value))
        mux_select(io_index, value, streams);
}

ASMIO_MIO_BITSLIP_CFG::~ASMIO_MIO_BITSLIP_CFG() = default;

// The FIFO atom's item 524 is written to the mux unchanged, so its stored numbers must match the
// mux settings.
void ASMIO_MIO_BITSLIP_CFG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || usage_number(atom) != USAGE_IR_FIFO_USERDES)
        return;
    mux_select(io_index, static_cast<int>(read_uint(atom, 524, "Illegal FIFO atom state")), streams);
}

ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE::~ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE() = default;

void ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_delay_chain())
        return;
    // Each group type pairs one delay-chain usage with the one source type allowed to drive its
    // control inputs. Type 4537, for instance, accepts only the T1 usage and source 528.
    int usage = 0;
    int source = 0;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 4537: usage = USAGE_T1; source = 528; break;
    case 4539: usage = USAGE_T9_OUT; source = 4676; break;
    case 4541: usage = USAGE_T9_OE; source = 4675; break;
    default: ASMIO_INTERNAL_ERROR("Unsupported Dynamic Delay Chain in IO register detected.");
    }
    if (usage_number(atom) != usage)
        return;
    // The atom claims this usage, so the I/O's mask must have it too; a difference means the two
    // records disagree.
    if (!mask_has(io_mask(*this, io_index), usage))
        ASMIO_INTERNAL_ERROR("set_bit");
    // One enable bit covers the whole chain, so all five bits of port 271, literals 0 to 4, must
    // come from the expected source. A single bit from elsewhere is an error.
    for (int literal = 0; literal < 5; ++literal)
        if (config_source_type(atom, port(271), literal) != source)
            ASMIO_INTERNAL_ERROR("port_type == dynamic_src_type");
    mux_select(io_index, 1, streams);
}

ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING::~ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING() = default;

// The setting comes from the I/O pad atom and not from a delay-chain atom. The group type selects
// the item, and the number read is written as it stands.
void ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    int item = 0;
    switch (static_cast<int>(get_arch_group()->get_type()))
    {
    case 4538: item = 144; break;
    case 4540: item = 152; break;
    case 4542: item = 298; break;
    default: ASMIO_INTERNAL_ERROR("Unknown delay chain arch group detected.");
    }
    mux_select(io_index, static_cast<int>(read_uint(atom, item, "Illegal io pad atom")), streams);
}

// ---- FIFO ----

ASMIO_MIO_FIFO_MODE_SEL::~ASMIO_MIO_FIFO_MODE_SEL() = default;

// Modes 0 and 1 are written directly, with no demand on the clock. Modes 2, 3 and 4 first have to
// prove that port 6913 is driven by the right kind of atom: an LVDS output of a PLL on user family
// 18, a SERDES DPA atom on the others.
void ASMIO_MIO_FIFO_MODE_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || usage_number(atom) != USAGE_IR_FIFO_USERDES)
        return;
    const int mode = read_enum(atom, 5051, "Illegal FIFO atom state");
    if (mode == 0 || mode == 1)
    {
        mux_select(io_index, mode, streams);
        return;
    }
    if (mode != 2 && mode != 3 && mode != 4)
        ASMIO_INTERNAL_ERROR("Unhandled fifo mode");
    const CDB_ATOM_ITERM* clock = driven_term(atom, port(6913));
    if (clock == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oterm = clock->get_source();
    if (oterm == nullptr || oterm->get_my_node() == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    const CDB_ATOM_NODE* lvds_atom = oterm->get_my_node();
    if (static_cast<int>(ASM_MODEL::s_user_family) == 18)
    {
        if (!lvds_atom->is_pll_lvds_output())
            ASMIO_INTERNAL_ERROR("lvds_atom->is_pll_lvds_output()");
    }
    else if (!lvds_atom->is_serdes_dpa())
        ASMIO_INTERNAL_ERROR("lvds_atom->is_serdes_dpa()");
    // The mux setting equals the mode except for mode 4, which is written as 5.
    mux_select(io_index, mode == 4 ? 5 : mode, streams);
}

ASMIO_MIO_FIFO_RCLK_SEL_MUX::~ASMIO_MIO_FIFO_RCLK_SEL_MUX() = default;

// Chooses the read-clock setting from the routing line that feeds port 6908: 0 for CLKIN1, 1 for
// DQS_CLK, 2 for SEQ_HR_CLK and 3 for a constant. An unconnected port writes nothing.
void ASMIO_MIO_FIFO_RCLK_SEL_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_ir_fifo_userdes() || usage_number(atom) != USAGE_IR_FIFO_USERDES)
        return;
    const DB_INPUT_PORT_TYPE read_clock = port(6908);
    const bool clkin1 = line_on_input_path(atom, read_clock, 591, "CLKIN1");
    const bool dqs_clk = line_on_input_path(atom, read_clock, 779, "DQS_CLK");
    const bool seq_hr_clk = line_on_input_path(atom, read_clock, 779, "SEQ_HR_CLK");
    const CDB_ATOM_ITERM* term = connected_term(atom, read_clock);
    if (term == nullptr)
        return;
    int value = 0;
    // The constant is tested before the lines, so a read clock tied to VCC or GND gives 3 whatever
    // the path lookups returned.
    if (term->is_vcc_or_gnd())
        value = 3;
    else if (clkin1)
        value = 0;
    else if (dqs_clk)
        value = 1;
    else if (seq_hr_clk)
        value = 2;
    else
    {
        const CDB_ATOM_OTERM* oterm = term->get_source();
        if (oterm == nullptr || oterm->get_my_node() == nullptr)
            ASMIO_INTERNAL_ERROR("oterm != NULL");
        const CDB_ATOM_NODE* select = oterm->get_my_node();
        // Without a known line, one source is still accepted: a read-clock select atom whose port
        // 3407 is fed by an I/O configuration atom. In that case no value is written here; any
        // other source is an error.
        if (select->is_read_fifo_read_clock_select())
        {
            const CDB_ATOM_ITERM* dest_atom_iterm = select->get_input_term_by_type(port(3407), 0);
            if (!cdb_is_connected(dest_atom_iterm))
                ASMIO_INTERNAL_ERROR("cdb_is_connected(dest_atom_iterm)");
            const CDB_ATOM_OTERM* io_config_oterm = dest_atom_iterm->get_source();
            if (io_config_oterm == nullptr || io_config_oterm->get_my_node() == nullptr)
                ASMIO_INTERNAL_ERROR("io_config_oterm != NULL");
            if (io_config_oterm->get_my_node()->is_io_config())
                return;
        }
        ASMIO_INTERNAL_ERROR("unknown clock source for MIO_FIFO_RCLK_SEL_MUX archgroup");
    }
    mux_select(io_index, value, streams);
}

ASMIO_MIO_FIFO_WCLK_SELECT::~ASMIO_MIO_FIFO_WCLK_SELECT() = default;

// Chooses the write clock by the line that feeds it. Registers and DDIO are looked up on
// PORT_CLOCK, the FIFO on port 6913.
void ASMIO_MIO_FIFO_WCLK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const int usage = usage_number(atom);
    DB_INPUT_PORT_TYPE clock = NO_PORT;
    if (usage == USAGE_IN_FF || usage == USAGE_DDIO_IN)
        clock = PORT_CLOCK;
    else if (usage == USAGE_IR_FIFO_USERDES)
        clock = port(6913);
    else
        return;
    const bool found_clkin0 = line_on_input_path(atom, clock, 591, "CLKIN0");
    const bool found_dqsbus = line_on_input_path(atom, clock, 592, "DQS_BUS");
    const bool found_fclk = line_on_input_path(atom, clock, 591, "FCLK");
    // Finding none of the lines, or two of them, makes the expression false and stops with an
    // error, because the setting would be undefined or ambiguous.
    if (!(found_clkin0 ^ found_dqsbus ^ found_fclk))
        ASMIO_INTERNAL_ERROR("found_clkin0 ^ found_dqsbus ^ found_fclk");
    // CLKIN0 gives 0 and DQS_BUS gives 1. FCLK is a legal source, but this mux is not written for
    // it.
    if (!found_fclk)
        mux_select(io_index, found_clkin0 ? 0 : 1, streams);
}

// ---- Half-rate and double-rate clocking ----

ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT::~ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT() = default;

// Writes 1 when the half-rate clocks come from a PHY clock buffer or a clock phase select, and 0
// for any other source. A high clock that is not driven also gives 0.
void ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT::process_atom(CDB_ATOM_NODE* atom,
                                                                  ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !is_half_rate_output(atom, io_mask(*this, io_index)))
        return;
    int value = 0;
    if (const CDB_ATOM_ITERM* hi = driven_term(atom, PORT_DDIO_CLOCK_HI))
    {
        const CDB_ATOM_ITERM* lo = driven_term(atom, port(582));
        if (lo == nullptr)
            ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm_lo) && !iterm_lo->is_vcc_or_gnd()");
        const CDB_ATOM_NODE* source_atom_hi = hi->get_source() != nullptr ? hi->get_source()->get_my_node() : nullptr;
        const CDB_ATOM_NODE* source_atom_lo = lo->get_source() != nullptr ? lo->get_source()->get_my_node() : nullptr;
        // One mux serves both halves, so the high and low clocks must come from the same atom. The
        // null test also catches the case where both sources are missing and would compare equal.
        if (source_atom_hi != source_atom_lo || source_atom_hi == nullptr)
            ASMIO_INTERNAL_ERROR("source_atom_hi == source_atom_lo");
        value = source_atom_hi->is_phy_clkbuf() || source_atom_hi->is_clk_phase_select() ? 1 : 0;
    }
    mux_select(io_index, value, streams);
}

ASMIO_MIO_INPUT_PATH_CE_EN::~ASMIO_MIO_INPUT_PATH_CE_EN() = default;

// For registers there are three outcomes: no clock enable writes 0, a real one writes 1, and one
// at VCC that the atom also reports as floating high writes nothing. For the FIFO a connection on
// port 6903 is enough for 1.
void ASMIO_MIO_INPUT_PATH_CE_EN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const int usage = usage_number(atom);
    if (usage == USAGE_IN_FF || usage == USAGE_DDIO_IN)
    {
        const CDB_ATOM_ITERM* enable = connected_term(atom, PORT_CLOCK_ENABLE);
        if (enable == nullptr)
            mux_select(io_index, 0, streams);
        else if (!(enable->is_vcc() && atom->floats_high(PORT_CLOCK_ENABLE)))
            mux_select(io_index, 1, streams);
    }
    else if (usage == USAGE_IR_FIFO_USERDES)
        mux_select(io_index, connected_term(atom, port(6903)) != nullptr ? 1 : 0, streams);
}

ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL::~ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL() = default;

void ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || usage_number(atom) != USAGE_IR_FIFO_USERDES)
        return;
    // The atom must supply this flag; a failed read is an error, unlike the optional flag in
    // ASMIO_MIO_TXOUT_FCLK_SELECT, which falls back to false.
    const bool use_dynamic_fifo_mode =
        read_bool(atom, 677,
                  "s_cga_interface->get_bool_data(atom, CGA_BOOL_IR_FIFO_USERDES_A_USE_DYNAMIC_FIFO_MODE, "
                  "&use_dynamic_fifo_mode)");
    mux_select(io_index, use_dynamic_fifo_mode ? 1 : 0, streams);
}

ASMIO_MIO_OE_2X_CLK_EN::~ASMIO_MIO_OE_2X_CLK_EN() = default;

void ASMIO_MIO_OE_2X_CLK_EN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const int usage = usage_number(atom);
    // Either double-rate register turns the clock on. No 0 is written for the others, so an
    // unrelated atom at the same I/O cannot switch it off again.
    if (usage == USAGE_OUT_2X_FF || usage == USAGE_OE_2X_FF)
        mux_select(io_index, 1, streams);
}

ASMIO_MIO_OE_2X_CLK_INV::~ASMIO_MIO_OE_2X_CLK_INV() = default;

// The output and the output-enable double-rate registers write the same mux, each from the
// inversion on its own PORT_CLOCK. Nothing is written if the usage is absent from the I/O's mask.
void ASMIO_MIO_OE_2X_CLK_INV::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const int usage = usage_number(atom);
    if ((usage != USAGE_OUT_2X_FF && usage != USAGE_OE_2X_FF) || !mask_has(io_mask(*this, io_index), usage))
        return;
    int value = 0;
    if (port_inversion(atom, PORT_CLOCK, 0, value))
        mux_select(io_index, value, streams);
}

ASMIO_MIO_OE_HALF_RATE_BYP_MUX::~ASMIO_MIO_OE_HALF_RATE_BYP_MUX() = default;

void ASMIO_MIO_OE_HALF_RATE_BYP_MUX::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !is_half_rate_output(atom, io_mask(*this, io_index)))
        return;
    const CDB_ATOM_ITERM* term = connected_term(atom, port(75));
    // Only a port 75 tied to VCC gives 0. An unconnected port gives 1, the same as one driven by a
    // signal.
    mux_select(io_index, term != nullptr && term->is_vcc() ? 0 : 1, streams);
}

ASMIO_MIO_TXOUT_FCLK_SELECT::~ASMIO_MIO_TXOUT_FCLK_SELECT() = default;

void ASMIO_MIO_TXOUT_FCLK_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || usage_number(atom) != USAGE_IR_FIFO_USERDES)
        return;
    mux_select(io_index, read_bool_or(atom, 679, false) ? 1 : 0, streams);
}

ASMIO_MIO_RB_IREG_T1T3_BYPASS::~ASMIO_MIO_RB_IREG_T1T3_BYPASS() = default;

// Writes 1 only if the FIFO's clock on port 6913 comes from a SERDES DPA atom whose item 572 is
// false. An undriven clock just ends the method here, whereas the FIFO mode selection treats it as
// an error for its modes 2 to 4.
void ASMIO_MIO_RB_IREG_T1T3_BYPASS::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_ir_fifo_userdes() || !m_is_jebrov_user_family)
        return;
    const CDB_ATOM_ITERM* clock = driven_term(atom, port(6913));
    if (clock == nullptr)
        return;
    const CDB_ATOM_OTERM* oterm = clock->get_source();
    if (oterm == nullptr || oterm->get_my_node() == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    const CDB_ATOM_NODE* serdes = oterm->get_my_node();
    if (serdes->is_serdes_dpa() && !read_bool(serdes, 572, "Illegal serdes dpa atom"))
        mux_select(io_index, 1, streams);
}

// ---- Output-enable inversion of register bank 0 ----

namespace
{

// True only on an SoC device, for a pad that has both flag 8 and flag 157 set. An unknown
// location, a missing device proxy or a missing pad gives false, so callers can pass an index of
// -1.
bool is_hps_ddr_pin(int location_id)
{
    if (location_id == -1 || ASM_MODEL::s_ddb_proxy == nullptr || !ASM_MODEL::s_ddb_proxy->is_soc_device())
        return false;
    const DEV_PAD_INFO* pads = ASM_MODEL::s_ddb_proxy->get_pad_info();
    const DEV_PAD* pad = pads != nullptr ? pads->get_pad_by_global_id(location_id) : nullptr;
    if (pad == nullptr)
        return false;
    // The flag is read only if the pad declares it valid; a pad without it counts as not having it
    // set.
    const auto flag = [pad](int item) {
        const auto key = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
        return pad->is_valid_bool_enum(key) && pad->get_bool_data(key);
    };
    return flag(8) && flag(157);
}

}  // namespace

// Decides once per group whether the output-enable inversion is used at all, and process_atom()
// then applies that to every pin. Only base family 8 is accepted, and a current device with basic
// information must be available.
ASMIO_MIO_RB_OE0_INV::ASMIO_MIO_RB_OE0_INV(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    if (static_cast<int>(ASM_MODEL::s_base_family) != 8)
        ASMIO_INTERNAL_ERROR("Unknown Family");
    const DEV_DEVICE* m_dev_device = DMGR_UTILITY::get_current_device();
    if (m_dev_device == nullptr)
        ASMIO_INTERNAL_ERROR("m_dev_device != NULL");
    const DEV_BASIC_INFO* m_dev_basic_info = m_dev_device->get_basic_info();
    if (m_dev_basic_info == nullptr)
        ASMIO_INTERNAL_ERROR("m_dev_basic_info != NULL");
    switch (static_cast<int>(m_dev_basic_info->get_device_enum()))
    {
    case 35: case 36: case 37: case 235: case 237: case 238: case 240:
    {
        const int part = m_dev_basic_info->get_part_enum();
        // On the listed devices the inversion is off only for a specific part marked as an
        // engineering sample. A generic part keeps it on, and the short circuit avoids asking for
        // the trait of a part that is not specific.
        m_enable_oe0_invert = !(part != DEV_PART_GENERIC &&
                                DEV_PART_MANAGER::test_part_trait_of(part, DEV_PART_TRAIT_ENGINEERING_SAMPLE));
        break;
    }
    default: m_enable_oe0_invert = true;
    }
    // Placed after the device choice so that the configuration switch wins; it can only turn the
    // inversion off, never on.
    if (cfg_is_on("asmio_original_oe0_setting", false))
        m_enable_oe0_invert = false;
}

ASMIO_MIO_RB_OE0_INV::~ASMIO_MIO_RB_OE0_INV() = default;

// There is no filter on the atom's kind or usage: whichever atom resolves to this I/O writes the
// value. It is 1 when the inversion is enabled and the atom is not on an HPS DDR pad, otherwise 0.
void ASMIO_MIO_RB_OE0_INV::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    mux_select(io_index, m_enable_oe0_invert && !is_hps_ddr_pin(atom->get_location_index()) ? 1 : 0, streams);
}

// On SoC devices with the option set, writes 0 for every HPS DDR pin of the block type, including
// pins that no atom has reached. Without the option the values from process_atom() stand.
void ASMIO_MIO_RB_OE0_INV::process_end_of_phase(ASMDB_SETTING_STREAMS& streams)
{
    if (ASM_MODEL::s_ddb_proxy == nullptr || !ASM_MODEL::s_ddb_proxy->is_soc_device() ||
        !cfg_is_on("enable_cs_and_cke_overides_for_soc", false))
        return;
    const ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = get_arch_group()->get_block_type();
    std::map<std::uint32_t, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE> pin_types;
    pin_model().get_pin_types(block_type, pin_types);
    // Only the size of the map is used. The loop therefore relies on the pin indexes running from
    // 0 to count - 1 without gaps.
    const auto count = static_cast<std::int32_t>(pin_types.size());
    for (std::int32_t i = 0; i < count; ++i)
    {
        // Starting from -1 means that a lookup which stores nothing leaves an index that
        // is_hps_ddr_pin() rejects, so the pin is skipped. The reset inside the loop keeps the
        // previous pin's id from being used again.
        std::uint32_t gid = static_cast<std::uint32_t>(-1);
        pin_model().look_up_io_gid(block_type, i, gid);
        if (is_hps_ddr_pin(static_cast<int>(gid)))
            mux_select(i, 0, streams);
    }
}
