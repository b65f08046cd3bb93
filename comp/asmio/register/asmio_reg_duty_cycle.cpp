// The duty-cycle adjustment blocks and the output phase-alignment stage of an I/O: where an
// adjustment is controlled from, its delay mode, the clock edge of the phase-alignment register
// and the DQS-configuration outputs that drive its dynamic cycle delay and phase transfer.
#include "asmio_reg_clock_delay.h"

#include "cga_interface.h"
#include "quessa_internal_error.h"

#include <algorithm>

using namespace asmio_reg;

namespace
{

using REG_DUTY_CYCLE_PM = ASMIO_MODULAR_IO_PIN_MODEL;

constexpr DB_INPUT_PORT_TYPE REG_DUTY_CYCLE_PORT_DYNAMIC_CONTROL = port(271);
// This item is read on duty-cycle adjustments and on output phase alignments alike, but each class
// maps its values to different mux settings.
constexpr int DUTY_CYCLE_DELAY_MODE = 133;
constexpr int DB_DUTY_CYCLE_DELAY_SETTINGS = 930;

// The source atom of a driven input (port, literal) of a duty-cycle adjustment.
CDB_ATOM_NODE* dca_control_source(const CDB_ATOM_NODE* atom, int literal, const CDB_ATOM_OTERM** oterm_out = nullptr)
{
    // An undriven control literal is an error here, not a null result, so callers can use the
    // returned atom without a test.
    const CDB_ATOM_ITERM* iterm = driven_term(atom, REG_DUTY_CYCLE_PORT_DYNAMIC_CONTROL, literal);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    if (oterm == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    CDB_ATOM_NODE* io_or_dqs_config = oterm->get_my_node();
    if (io_or_dqs_config == nullptr)
        ASMIO_INTERNAL_ERROR("io_or_dqs_config != NULL");
    // Only callers that also need to know which output drives the literal pass a pointer; the
    // others leave it null.
    if (oterm_out != nullptr)
        *oterm_out = oterm;
    return io_or_dqs_config;
}

// The phase-alignment kind the I/O expects of the atom: the first of `order` in the mask.
bool is_expected_alignment(const MASK& mask, USAGE usage, std::initializer_list<USAGE> order)
{
    // The first kind found in the mask settles the answer and later kinds are not considered. With
    // both the output-enable and the output alignment present and the former listed first, only
    // the output-enable atom is accepted.
    for (USAGE kind : order)
        if (mask.is_set(kind))
            return usage == kind;
    return false;
}

// The dynamic input of a phase alignment, driven by a DQS configuration output: 0 for
// `zero_type`, 1 for `one_types`; false (nothing to write) for an undriven input.
bool dqs_config_input_value(const CDB_ATOM_NODE* atom, int input, int zero_type, std::initializer_list<int> one_types,
                            const char* illegal, int& value)
{
    const CDB_ATOM_ITERM* atom_iterm = driven_term(atom, port(input));
    // An undriven input leaves value untouched, and the callers then write no setting at all.
    if (atom_iterm == nullptr)
        return false;
    const CDB_ATOM_OTERM* source = atom_iterm->get_source();
    const CDB_ATOM_NODE* dqs_source = source != nullptr ? source->get_my_node() : nullptr;
    if (dqs_source == nullptr || !dqs_source->is_dqs_config())
        ASMIO_INTERNAL_ERROR("dqs_source->is_dqs_config()");
    // The value is taken from which output drives the input, with no account of polarity, so an
    // inverted connection cannot be expressed and is refused.
    if (atom_iterm->is_inverted())
        ASMIO_INTERNAL_ERROR("!atom_iterm->is_inverted()");
    // For the cycle delay, for example, output type 534 gives 0 while 532 and 4643 give 1. Any
    // other output of the DQS configuration ends in the caller's message.
    const int port_type = static_cast<int>(source->get_any_usage_as());
    if (port_type == zero_type)
        value = 0;
    else if (std::find(one_types.begin(), one_types.end(), port_type) != one_types.end())
        value = 1;
    else
        ASMIO_INTERNAL_ERROR(illegal);
    return true;
}

}  // namespace

// Checks that all four control literals come from the given source atom and from its
// delay-settings output. A mismatch raises an internal error instead of returning false, so the
// only value returned is true.
bool asmio_dca_sources_match(ASM_ARCH_GROUP* /*group*/, CDB_ATOM_NODE* atom, CDB_ATOM_NODE* source)
{
    for (int literal = 0; literal < 4; ++literal)
    {
        const CDB_ATOM_OTERM* oterm = nullptr;
        // The caller took source from literal 0, so this comparison really tests literals 1 to 3.
        // Literal 0 still needs the pass for the output type check below.
        const bool result = dca_control_source(atom, literal, &oterm) == source;
        if (!result)
            ASMIO_INTERNAL_ERROR("result == true");
        if (static_cast<int>(oterm->get_any_usage_as()) != DB_DUTY_CYCLE_DELAY_SETTINGS)
            ASMIO_INTERNAL_ERROR("port_type == DB_DUTY_CYCLE_DELAY_SETTINGS");
    }
    return true;
}

void ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_duty_cycle_adjustment())
        return;
    // Literal 0 stands in for the whole control bus; the next call confirms that the other
    // literals agree before the source is relied on.
    CDB_ATOM_NODE* source = dca_control_source(atom, 0);
    if (!asmio_dca_sources_match(this, atom, source))
        return;
    // The setting encodes where the control comes from. An I/O configuration gives 1; a DQS
    // configuration gives 2 for mode 0 and 3 for mode 1.
    int value = 0;
    if (source->is_dqs_config())
    {
        ASMIO_ASSERT(ASM_MODEL::s_cga_interface != nullptr);
        int mode = 0;
        // The mode is read from the adjustment atom, not from the DQS configuration. A missing
        // item is an error, but a mode other than 0 or 1 just leaves the mux unwritten.
        if (!ASM_MODEL::s_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(408), &mode))
            ASMIO_INTERNAL_ERROR("Illegal delay value");
        if (mode == 0)
            value = 2;
        else if (mode == 1)
            value = 3;
        else
            return;
    }
    else if (source->is_io_config())
        value = 1;
    else
        ASMIO_INTERNAL_ERROR("unknown duty cycle adjustment configuration mode.");
    mux_select(io_index, value, streams);
}

// The mere presence of a duty-cycle adjustment in the I/O turns the enable on; neither its source
// nor its mode is checked here.
void ASMIO_MIO_W5_DUTY_CYCLE_ADJUSTMENT_ENA::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index != -1 && atom->is_duty_cycle_adjustment())
        mux_select(io_index, 1, streams);
}

void ASMIO_MIO_W5_DUTY_CYCLE_DELAY_MODE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_duty_cycle_adjustment())
        return;
    // The mux codes do not follow the enum order: modes 0, 1 and 2 become 3, 2 and 0. An unknown
    // mode is an error, so a new one needs its own code.
    switch (read_enum(atom, DUTY_CYCLE_DELAY_MODE, "Illegal DCA dleay mode specified."))
    {
    case 0: mux_select(io_index, 3, streams); break;
    case 1: mux_select(io_index, 2, streams); break;
    case 2: mux_select(io_index, 0, streams); break;
    default: ASMIO_INTERNAL_ERROR("unknown duty cycle delay mode enum");
    }
}

void ASMIO_MIO_SET_OUTPUT_DUTY_CYCLE_EDGE_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_output_phase_alignment())
        return;
    const DEV_ELEMENT_ENUM element = atom->get_location_element();
    // Only alignments placed on the DDIO output or DDIO output-enable element have this setting;
    // those placed elsewhere are passed over in silence.
    if (element != MP_DDIO_OUT && element != MP_DDIO_OE)
        return;
    // The same item as in the duty-cycle delay mode, with other codes: modes 0, 1 and 2 become 1,
    // 4 and 2 here, so the two switches cannot be merged.
    switch (read_enum(atom, DUTY_CYCLE_DELAY_MODE, "Illegal delay enum"))
    {
    case 0: mux_select(io_index, 1, streams); break;
    case 1: mux_select(io_index, 4, streams); break;
    case 2: mux_select(io_index, 2, streams); break;
    default: ASMIO_INTERNAL_ERROR("unknown OUTPUT_PHASE_ALIGNMENT duty cycle delay mode enum");
    }
}

void ASMIO_MIO_SELECT_NEG_EDGE_OUT_REG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    const USAGE usage = usage_of(atom);
    // Each of the four alignment kinds is accepted in its own right. The two dynamic classes below
    // differ: they accept only the first kind found in the mask.
    if (!matches_usage(mask, usage, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE) &&
        !matches_usage(mask, usage, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT) &&
        !matches_usage(mask, usage, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO) &&
        !matches_usage(mask, usage, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI))
        return;
    // The mux value is the inverse of the item: 0 writes 1 and 1 writes 0. A value of 4 is legal
    // but leaves the setting unwritten.
    switch (read_enum(atom, CGA_ENUM_ADD_PHASE_TRANSFER_REG, "Illegal delay state"))
    {
    case 0: mux_select(io_index, 1, streams); break;
    case 1: mux_select(io_index, 0, streams); break;
    case 4: break;
    default: ASMIO_INTERNAL_ERROR("Unknown delay mode");
    }
}

void ASMIO_MIO_SET_DYNAMIC_OUTPUT_CYCLE_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    // The order of the list matters. If the mask holds the LO and HI alignments but neither of the
    // first two kinds, the LO atom supplies the cycle delay and the HI atom is ignored.
    if (!is_expected_alignment(io_mask(*this, io_index), usage_of(atom),
                               {REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT,
                                REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI}))
        return;
    int value = 0;
    // A false result means the input is undriven, so the initial 0 in value must not be written; a
    // driven input writes its 0 explicitly.
    if (dqs_config_input_value(atom, 563, 534, {532, 4643}, "OUTPUT CYCLE DELAY BEING FED BY ILLEGAL DQS CONFIG PORT!",
                               value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_SET_DYNAMIC_PHASE_TRANSFER_REG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    // Here HI is listed before LO, the reverse of the cycle delay. An I/O with just those two
    // kinds therefore takes its phase transfer setting from the HI atom.
    if (!is_expected_alignment(io_mask(*this, io_index), usage_of(atom),
                               {REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT,
                                REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI, REG_DUTY_CYCLE_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO}))
        return;
    int value = 0;
    // The same scheme as the cycle delay on a different input: output type 551 gives 0, and 558 or
    // 4638 give 1.
    if (dqs_config_input_value(atom, 572, 551, {558, 4638}, "PHASE TRANSFER REG BEING FED BY ILLEGAL DQS CONFIG PORT!",
                               value))
        mux_select(io_index, value, streams);
}
