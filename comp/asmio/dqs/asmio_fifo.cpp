// The FIFO setting classes of the DQS groups.
#include "asmio_fifo.h"

#include "asmcc.h"
#include "cga_interface.h"
#include "quessa_internal_error.h"

namespace
{

using FIFO_PIN_MODEL = ASMIO_MODULAR_IO_PIN_MODEL;

// Block kinds handed to asmio_convert_index, which turns a GPIO index into the index of the DQS
// group that the pin belongs to.
constexpr int BLOCK_GPIO = 132;
constexpr int FIFO_BLOCK_DQS = 52;

// The pin model's usage kind of an atom; ASMIO_USAGE_END when no rule gives one.
int io_type_of(CDB_ATOM_NODE* atom)
{
    // Starting from the end marker means that an atom without a rule matches none of the usages
    // that the callers compare with.
    FIFO_PIN_MODEL::ASMIO_IO_USAGE_ENUM usage = FIFO_PIN_MODEL::ASMIO_USAGE_END;
    asmio_get_pin_model()->get_io_type(atom, usage);
    return static_cast<int>(usage);
}

// Both tests are needed here and in is_fifo_register: the atom kind alone would also accept
// data-path DDIO outputs and registers, while the usage kind shows that the atom serves the FIFO
// control.
bool is_fifo_ddio_out(CDB_ATOM_NODE* atom) { return atom->is_ddio_out() && io_type_of(atom) == FIFO_PIN_MODEL::ASMIO_DDIO_OUT_FIFO_CTRL; }
bool is_fifo_register(CDB_ATOM_NODE* atom) { return atom->is_ff() && io_type_of(atom) == FIFO_PIN_MODEL::ASMIO_FF_FIFO_CTRL; }

// Reads a setting that the atom must carry. A failed read raises an internal error with `text` as
// its message, so callers never go on with the initial false.
bool fifo_read_bool(const CDB_ATOM_NODE* atom, int key, const char* text)
{
    const CGA_INTERFACE* cga = ASM_MODEL::s_cga_interface;
    ASMIO_ASSERT(cga != NULL);
    bool value = false;
    if (!cga->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(key), &value))
        ASMIO_INTERNAL_ERROR(text);
    return value;
}

}  // namespace

ASM_FIFO_CTRL_WRITE_ENABLE::ASM_FIFO_CTRL_WRITE_ENABLE(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASM_FIFO_CTRL_WRITE_ENABLE::~ASM_FIFO_CTRL_WRITE_ENABLE() = default;

void ASM_FIFO_CTRL_WRITE_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // Writes only the value 1. For other atoms, or outside a DQS group, the setting is left
    // untouched instead of being cleared.
    if (s_dqs_index != -1 && (is_fifo_ddio_out(atom) || is_fifo_register(atom)))
        mux_select(s_dqs_index, 1, streams);
}

ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL::ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL::~ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL() = default;

void ASM_FIFO_CTRL_DDIO_OUT_DLY_CNTRL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // Only the atom's kind is tested here. Whether the FIFO control is in use is asked of the
    // whole group through its usage mask, not of this atom.
    if (s_dqs_index == -1 || !atom->is_ddio_out())
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(s_dqs_index, mask);
    if (mask.is_set(FIFO_PIN_MODEL::ASMIO_DDIO_OUT_FIFO_CTRL))
        mux_select(s_dqs_index, 0, streams);
}

ASM_FIFO_CTRL_READ_EN_REG_BYPASS::ASM_FIFO_CTRL_READ_EN_REG_BYPASS(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASM_FIFO_CTRL_READ_EN_REG_BYPASS::~ASM_FIFO_CTRL_READ_EN_REG_BYPASS() = default;

void ASM_FIFO_CTRL_READ_EN_REG_BYPASS::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1 || !atom->is_read_fifo_read_enable())
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(s_dqs_index, mask);
    if (!mask.is_set(FIFO_PIN_MODEL::ASMIO_READ_FIFO_READ_ENABLE))
        return;
    // The setting is a bypass, so its sense is opposite to the flag: a stalled read enable gives
    // 0, a plain one gives 1.
    const bool use_stalled_read_enable = fifo_read_bool(
        atom, CGA_BOOL_USE_STALLED_READ_ENABLE,
        "s_cga_interface->get_bool_data(atom, CGA_BOOL_USE_STALLED_READ_ENABLE, &use_stalled_read_enable)");
    mux_select(s_dqs_index, use_stalled_read_enable ? 0 : 1, streams);
}

ASM_FIFO_CTRL_WRITE_EN_HALF_RATE::ASM_FIFO_CTRL_WRITE_EN_HALF_RATE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASM_FIFO_CTRL_WRITE_EN_HALF_RATE::~ASM_FIFO_CTRL_WRITE_EN_HALF_RATE() = default;

void ASM_FIFO_CTRL_WRITE_EN_HALF_RATE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_gpio_index == -1 || !atom->is_read_fifo())
        return;
    // The flag is read before the group is known, so a read FIFO on which the read fails is an
    // internal error even when its GPIO lies outside the DQS groups.
    const bool use_half_rate_read = fifo_read_bool(atom, 492, "Illegal use half rate read value");
    // A GPIO outside every DQS group has no group to configure.
    const long group = asmio_convert_index(s_gpio_index, BLOCK_GPIO, FIFO_BLOCK_DQS);
    if (group == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(group, mask);
    // Either way of building the FIFO control, a DDIO output or a register, makes the group
    // eligible. With neither in the mask nothing is written.
    if (mask.is_set(FIFO_PIN_MODEL::ASMIO_DDIO_OUT_FIFO_CTRL) || mask.is_set(FIFO_PIN_MODEL::ASMIO_FF_FIFO_CTRL))
        mux_select(group, use_half_rate_read ? 1 : 0, streams);
}

ASM_FIFO_CTRL_PROGRAMMABLE_INVERT::ASM_FIFO_CTRL_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_DQS_ARCH_GROUP(group)
{
}
ASM_FIFO_CTRL_PROGRAMMABLE_INVERT::~ASM_FIFO_CTRL_PROGRAMMABLE_INVERT() = default;

void ASM_FIFO_CTRL_PROGRAMMABLE_INVERT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // A read FIFO is met while a GPIO is current, not a DQS group, so its group is found from the
    // pin. Atoms met with a group index use that directly.
    long group = s_dqs_index;
    if (group == -1 && s_gpio_index != -1 && atom->is_read_fifo())
        group = asmio_convert_index(s_gpio_index, BLOCK_GPIO, FIFO_BLOCK_DQS);
    if (group == -1)
        return;
    ASMIO_IO_USAGE_MASK mask;
    get_dqs_io_mask(group, mask);
    // Skips groups with no FIFO control usage at all. This comes before the switch below, so an
    // unlisted group type is an error only for a group that uses the FIFO.
    if (!mask.is_set(FIFO_PIN_MODEL::ASMIO_READ_FIFO_READ_ENABLE) && !mask.is_set(FIFO_PIN_MODEL::ASMIO_DDIO_OUT_FIFO_CTRL) &&
        !mask.is_set(FIFO_PIN_MODEL::ASMIO_FF_FIFO_CTRL))
        return;
    const int io_type = io_type_of(atom);
    const bool fifo_register = atom->is_ff() && io_type == FIFO_PIN_MODEL::ASMIO_FF_FIFO_CTRL;
    const bool fifo_ddio_out = atom->is_ddio_out() && io_type == FIFO_PIN_MODEL::ASMIO_DDIO_OUT_FIFO_CTRL;
    const bool read_enable = atom->is_read_fifo_read_enable();

    const int arch_type = group_type();
    int port = -1;
    // Picks the input port whose inversion this group type records. A port of -1 means that the
    // atom has no part in the setting. For type 2653, for example, a FIFO register gives port 20,
    // a FIFO DDIO output gives 550, and a read enable gives -1.
    switch (arch_type)
    {
    case 490:
        port = fifo_register ? 7 : fifo_ddio_out ? 581 : -1;
        break;
    case 953:
        port = read_enable ? 3206 : -1;
        break;
    case 2652:
        port = fifo_ddio_out ? 551 : -1;
        break;
    case 2653:
        port = fifo_register ? 20 : fifo_ddio_out ? 550 : -1;
        break;
    case 2655:
        port = read_enable ? 46 : -1;
        break;
    case 2656:
        port = fifo_register ? 6 : (fifo_ddio_out || read_enable || atom->is_read_fifo()) ? 73 : -1;
        break;
    case 2657:
        port = read_enable ? 3211 : -1;
        break;
    default:
        ASMIO_INTERNAL_ERROR("unknown case for ASM_FIFO_CTRL_PROGRAMMABLE_INVERT");
    }
    if (port == -1)
        return;
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(atom, port);
    if (iterm == nullptr)
        return;
    bool value = asmio_input_inverted(atom, iterm);
    // For type 490 the recorded inversion also depends on the leveling multiplexer. When the clock
    // is core routed, the DQS enable clock is inverted and the FIFO shares that clock, the sense
    // flips: an inverted input then writes 0 and a plain one writes 1.
    if (arch_type == 490)
    {
        FIFO_PIN_MODEL::ASMIO_W5_LEVELING_MUX_USAGE* usage = nullptr;
        asmio_get_pin_model()->get_w5_leveling_mux_usage(group, usage);
        ASMIO_ASSERT(usage != NULL);
        if (usage->hr_rsc_clock_core_routed && usage->dqsena_clock_inverted && !usage->fifo_clock_not_hr_rsc)
            value = !value;
    }
    mux_select(group, value ? 1 : 0, streams);
}

ASM_FIFO_WRCLK_SELECTION::ASM_FIFO_WRCLK_SELECTION(const ASMDB_ARCH_GROUP_BASE* group) : ASMIO_MIO_DQS_ARCH_GROUP(group) {}
ASM_FIFO_WRCLK_SELECTION::~ASM_FIFO_WRCLK_SELECTION() = default;

// Finds the write clock's origin by tracing the route behind the clock input of the FIFO control
// atom, looking for named routing elements.
void ASM_FIFO_WRCLK_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    if (s_dqs_index == -1)
        return;
    int port = -1;
    if (is_fifo_ddio_out(atom))
        port = 581;
    else if (is_fifo_register(atom))
        port = 7;
    else
        return;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(static_cast<DB_INPUT_PORT_TYPE>(port));
    // The traces below follow a routed signal, so an open or tied clock input has to be ruled out
    // first.
    ASMIO_ASSERT(cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd());
    const auto input_port = static_cast<DB_INPUT_PORT_TYPE>(port);
    const bool hr_rsc_clk = asmcc_check_for_specific_re_on_input_path(atom, input_port, 0, static_cast<CDB_RE_TYPE>(783),
                                                                      "HR_RSC_CLK", 0, true, nullptr);
    const bool dqsbus = asmcc_check_for_specific_re_on_input_path(atom, input_port, 0, static_cast<CDB_RE_TYPE>(783),
                                                                  "DQS_BUS", 0, true, nullptr);
    // Exactly one origin must be found; neither and both fail alike. The value is 0 for
    // HR_RSC_CLK, 1 for DQS_BUS, and 2 when the route behind DQS_BUS also meets NDQS_BUS.
    ASMIO_ASSERT(hr_rsc_clk ^ dqsbus);
    int value = 0;
    if (dqsbus)
        value = asmcc_check_for_specific_re_on_input_path(atom, input_port, 0, static_cast<CDB_RE_TYPE>(779), "NDQS_BUS",
                                                          0, true, nullptr)
                    ? 2
                    : 1;
    mux_select(s_dqs_index, value, streams);
}
