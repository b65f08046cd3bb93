// The delay elements of an I/O under dynamic control: whether a delay chain is controlled from
// the I/O configuration block, whether the cycle delays and the phase-transfer register are
// selected dynamically or enabled, which input phase-alignment path is used, and the DQS local
// clock and output-enable delays copied from the pad.
#include "asmio_reg_clock_delay.h"

#include "cga_interface.h"
#include "cut_atom_util.h"
#include "dev_device.h"
#include "quessa_internal_error.h"

#include <algorithm>

using namespace asmio_reg;

namespace
{

using REG_DYNAMIC_DELAY_PM = ASMIO_MODULAR_IO_PIN_MODEL;

// Two classes map this mode in different ways. The dynamic selection writes 1 for mode 4 and 0 for
// the other modes from 0 to 6, while the enable writes 1 for mode 0, 0 for mode 1 and nothing for
// mode 4.
constexpr int INPUT_CYCLE_DELAY_MODE = 95;
constexpr int OUTPUT_CYCLE_DELAY_MODE = 96;
// Read from the delay chain both as a gate, to decide whether the T10 output chain belongs to a
// group, and later as the value to write.
constexpr int REG_DYNAMIC_DELAY_DELAY_CHAIN_FINE_CONTROL = 440;
constexpr DB_INPUT_PORT_TYPE REG_DYNAMIC_DELAY_PORT_DYNAMIC_CONTROL = port(271);
constexpr DEV_PHYS_IMPL_ENUM PHYS_T1 = phys(448);
constexpr int CGA_UINT_DQS_LOCAL_CLOCK_DELAY_CHAIN = 17;
constexpr int CGA_UINT_NDQS_LOCAL_CLOCK_DELAY_CHAIN = 18;
// The device's numbers of DQS and negative-DQS local clock delay settings.
constexpr auto DEV_BASIC_INFO_INT_NUM_OF_DQS_LOCAL_CLOCK_DELAY_SETTING = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(57);
constexpr auto DEV_BASIC_INFO_INT_NUM_OF_NDQS_LOCAL_CLOCK_DELAY_SETTING = static_cast<DEV_BASIC_INFO_INT_DATA_ENUM>(58);
constexpr DB_INPUT_PORT_TYPE REG_DYNAMIC_DELAY_PORT_SECOND_CONTROL = port(929);

// The input phase alignment of the I/O, strict form: either kind that matches.
bool strict_ipa(const MASK& mask, const CDB_ATOM_NODE* atom)
{
    // The last argument picks the kind: false for LO, true for HI, as exclusive_ipa shows. Here an
    // I/O that has both kinds accepts the atom of either one.
    return matches_ipa(mask, atom, false) || matches_ipa(mask, atom, true);
}

// Exclusive form: the LO alignment when the I/O has one, else the HI alignment.
bool exclusive_ipa(const MASK& mask, const CDB_ATOM_NODE* atom)
{
    // The LO bit alone settles the answer. When an I/O has both kinds, its HI atom gets false, so
    // the setting comes from one atom and the two can't write different values.
    if (mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_INPUT_PHASE_ALIGN_LO))
        return matches_ipa(mask, atom, false);
    if (mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_INPUT_PHASE_ALIGN_HI))
        return matches_ipa(mask, atom, true);
    return false;
}

// The dynamic selection value of a mode: 1 for mode 4, 0 for the other known modes; false for
// an unknown mode, reported (non-fatal unless `fatal`).
bool dynamic_selection_value(const CDB_ATOM_NODE* atom, int item, bool fatal, int& value)
{
    // Modes 0 to 6 are accepted. Mode 4 gives 1 and mode 2 gives 0, while mode 7 is reported. The
    // caller must test the result before it uses `value`.
    const int mode = read_enum(atom, item, "Illegal delay state");
    if (mode < 0 || mode > 6)
    {
        if (fatal)
            ASMIO_INTERNAL_ERROR("Unknown delay mode");
        // On this path `value` stays as the caller set it, and the false result stops the caller's
        // condition before mux_select, so the setting is left alone.
        ASMIO_INTERNAL_ERROR_NON_FATAL("Unknown delay mode");
        return false;
    }
    value = mode == 4 ? 1 : 0;
    return true;
}

// The enable value of a mode: 0 enables (1), 1 disables (0), 4 writes nothing.
bool enable_value(const CDB_ATOM_NODE* atom, int item, int& value)
{
    // The numbers are inverted: mode 0 means enabled. Mode 4 returns false, so the caller skips
    // its write. Modes 2, 3, 5 and 6, which dynamic_selection_value accepts, are errors here.
    switch (read_enum(atom, item, "Illegal delay state"))
    {
    case 0: value = 1; return true;
    case 1: value = 0; return true;
    case 4: return false;
    default: ASMIO_INTERNAL_ERROR("Unknown delay mode");
    }
}

bool usage_in(USAGE usage, std::initializer_list<USAGE> kinds)
{
    return std::find(kinds.begin(), kinds.end(), usage) != kinds.end();
}

// The configuration atom of `config` carries the enhanced mode, and it is on.
void require_enhanced_mode(const CDB_ATOM_NODE* config)
{
    if (!read_bool(config, CGA_BOOL_ENHANCED_MODE, "Illegal IO_CONFIG atom found"))
        ASMIO_INTERNAL_ERROR("enhanced_mode");
}

// The output type of the source of a driven input of a delay chain.
int driven_source_type(const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE input)
{
    // The input must have a real driver: one that is missing or tied to VCC or ground is an error.
    // The number returned is the type code that callers compare with values such as 925, 927 or
    // 929.
    const CDB_ATOM_ITERM* iterm = driven_term(atom, input);
    if (iterm == nullptr)
        ASMIO_INTERNAL_ERROR("cdb_is_connected(iterm) && !iterm->is_vcc_or_gnd()");
    const CDB_ATOM_OTERM* oterm = iterm->get_source();
    if (oterm == nullptr)
        ASMIO_INTERNAL_ERROR("oterm != NULL");
    return static_cast<int>(oterm->get_any_usage_as());
}

}  // namespace

// ---- Dynamic selections and enables ----

void ASMIO_MIO_DYNAMIC_INPUT_CYCLE_DELAY_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // An index of -1 means there is no I/O to write for. Each process_atom in this file then
    // leaves the streams untouched.
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    phys_impl_of(atom);
    int value = 0;
    // The order of the two tests matters: the mode is read only once the atom is known to be an
    // input phase alignment. Swapped, the read would ask atoms of other kinds for this item.
    if (strict_ipa(io_mask(*this, io_index), atom) && dynamic_selection_value(atom, INPUT_CYCLE_DELAY_MODE, false, value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_DYNAMIC_OE_CYCLE_DELAY_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    int value = 0;
    // This accepts just the OE alignment, whereas the output selection below takes the OE
    // alignment and three output kinds from the same mode item.
    if (usage_of(atom) == REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE &&
        dynamic_selection_value(atom, OUTPUT_CYCLE_DELAY_MODE, false, value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_DYNAMIC_OUTPUT_CYCLE_DELAY_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    int value = 0;
    // The atom's own usage decides, without a look at the I/O's mask, so an OE alignment writes
    // this setting as well as the OE selection above.
    if (usage_in(usage_of(atom), {REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT, REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE,
                                  REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI, REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO}) &&
        dynamic_selection_value(atom, OUTPUT_CYCLE_DELAY_MODE, false, value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_DYNAMIC_PHASE_TRANSFER_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    bool qualifies = false;
    // The register kind given to the class picks the side: input alignments for IO_IN_FF, output
    // alignments for IO_OUT_FF. With another kind `qualifies` stays false and nothing is written.
    if (m_reg_kind == IO_IN_FF)
    {
        phys_impl_of(atom);
        qualifies = exclusive_ipa(mask, atom);
    }
    else if (m_reg_kind == IO_OUT_FF)
    {
        const USAGE usage = usage_of(atom);
        // The order of the list is a priority. The first kind present in the mask decides, and the
        // loop stops there even if this atom is of another kind. For a mask with both OE and OUT,
        // an OUT atom ends with false and the OE atom supplies the value.
        for (USAGE kind : {REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OE, REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT,
                           REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_HI, REG_DYNAMIC_DELAY_PM::ASMIO_OUTPUT_PHASE_ALIGN_OUT_LO})
            if (mask.is_set(kind))
            {
                qualifies = usage == kind;
                break;
            }
    }
    int value = 0;
    // Passing true makes an unknown mode fatal, unlike the cycle delay selections above, which
    // report it and skip the write.
    if (qualifies && dynamic_selection_value(atom, CGA_ENUM_ADD_PHASE_TRANSFER_REG, true, value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_ENABLE_INPUT_CYCLE_DELAY::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    phys_impl_of(atom);
    int value = 0;
    // Mode 0 writes 1 and mode 1 writes 0. For mode 4 enable_value returns false, so nothing is
    // written here, while the dynamic selection of the same mode writes 1.
    if (exclusive_ipa(io_mask(*this, io_index), atom) && enable_value(atom, INPUT_CYCLE_DELAY_MODE, value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_ENABLE_PHASE_TRANSFER_REG::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    phys_impl_of(atom);
    int value = 0;
    // The same mapping as for the input cycle delay, applied to the phase-transfer item of the
    // input alignment.
    if (exclusive_ipa(io_mask(*this, io_index), atom) && enable_value(atom, CGA_ENUM_ADD_PHASE_TRANSFER_REG, value))
        mux_select(io_index, value, streams);
}

void ASMIO_MIO_INPUT_OPA_SELECTION::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    phys_impl_of(atom);
    // A set item gives 3 and a clear one gives 2. An I/O without a matching input alignment gets
    // no write from this class.
    if (exclusive_ipa(io_mask(*this, io_index), atom))
        mux_select(io_index, read_bool(atom, 247, "Illegal reg state") ? 3 : 2, streams);
}

// ---- Dynamic control of a delay chain ----

void ASMIO_MIO_DELAY_CHAIN_DYNAMIC_CONTROL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const int type = static_cast<int>(get_arch_group()->get_type());
    const MASK mask = io_mask(*this, io_index);
    const DEV_PHYS_IMPL_ENUM impl = phys_impl_of(atom);
    // The switch fills these in for the group's type: the control port, how many of its literals
    // to check, the source type expected there, and whether the fine control supplies the value.
    // The shared tail then checks and writes. Since `value` starts as true, types 202, 214 and 218
    // can only write 1.
    bool value = true;
    bool check_enhanced = false;
    DB_INPUT_PORT_TYPE control_port = REG_DYNAMIC_DELAY_PORT_DYNAMIC_CONTROL;
    int literals = 0;
    int dynamic_ctrl_type = 0;
    bool reads_fine_control = false;

    switch (type)
    {
    case 202:
        // A chain of another kind is simply not for this group, so it is skipped. A chain of the
        // right kind whose bit is missing from the mask is an error, because the atom and the pin
        // model then disagree about the I/O.
        if (impl != PHYS_T1)
            return;
        if (!mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_T1_DELAY))
            ASMIO_INTERNAL_ERROR("mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T1_DELAY)");
        literals = 4;
        dynamic_ctrl_type = 528;
        break;
    case 214:
        if (impl == PHYS_T10_OE)
        {
            if (!mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_T10_DELAY_OE))
                ASMIO_INTERNAL_ERROR("mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T10_DELAY_OE)");
            dynamic_ctrl_type = 530;
        }
        else if (impl == PHYS_T10_OUT)
        {
            if (!mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_T10_DELAY_OUT))
                ASMIO_INTERNAL_ERROR("mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T10_DELAY_OUT)");
            // The OE chain must be driven by type 530, but the output chain may have other
            // sources. The type found here becomes the expected one, so the tail demands that
            // literals 0 to 2 agree with it. Type 929 also requires the enhanced mode.
            dynamic_ctrl_type = driven_source_type(atom, REG_DYNAMIC_DELAY_PORT_DYNAMIC_CONTROL);
            check_enhanced = dynamic_ctrl_type == 929;
        }
        else
            return;
        literals = 3;
        break;
    case 218:
        if (impl != PHYS_T9_OUT && impl != PHYS_T9_OE)
            return;
        // Either bit is enough for either chain: the test doesn't pair the OUT chain with the OUT
        // bit.
        if (!mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_T9_DELAY_OUT) && !mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_T9_DELAY_OE))
            ASMIO_INTERNAL_ERROR("mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T9_DELAY_OUT) || "
                                 "mask.test(ASMIO_MODULAR_IO_PIN_MODEL::ASMIO_T9_DELAY_OE)");
        literals = 4;
        dynamic_ctrl_type = 529;
        break;
    case 203:
    case 217:
    case 210:
    case 213:
    {
        // Type 203 takes the T1 chain, 217 both T9 chains, and 213 the T10 OE chain. The T10
        // output chain is shared by 210 and 213 and needs its fine control on before its source is
        // looked at.
        bool applies = false;
        if (type == 203)
            applies = impl == PHYS_T1;
        else if (type == 217)
            applies = impl == PHYS_T9_OUT || impl == PHYS_T9_OE;
        else if (type == 213 && impl == PHYS_T10_OE)
            applies = true;
        else if (impl == PHYS_T10_OUT &&
                 read_bool(atom, REG_DYNAMIC_DELAY_DELAY_CHAIN_FINE_CONTROL, "Illegal DELAY_CHAIN atom found"))
        {
            const int source_type = driven_source_type(atom, REG_DYNAMIC_DELAY_PORT_SECOND_CONTROL);
            if (source_type != 925 && source_type != 927)
                ASMIO_INTERNAL_ERROR("unknown control source for T10 output delay chain");
            // The source splits the shared output chain between the two groups: 927 belongs to
            // type 210 and 925 to type 213. The group that doesn't own it leaves without writing.
            applies = (type == 210 && source_type == 927) || (type == 213 && source_type == 925);
        }
        if (!applies)
            return;
        control_port = REG_DYNAMIC_DELAY_PORT_SECOND_CONTROL;
        literals = 1;
        dynamic_ctrl_type = type == 203 ? 926 : type == 217 ? 924 : type == 210 ? 927 : 925;
        // The tail reads the fine control again as the value. For the T10 output chain it is
        // already known to be on, so that chain gets 1, while the T1, T9 and T10 OE chains can
        // still get 0.
        reads_fine_control = true;
        break;
    }
    case 224:
    {
        const DEV_ELEMENT_ENUM element = atom->get_location_element();
        // This type works on an output phase alignment instead of a delay chain, so it writes and
        // returns here, before the delay chain check after the switch.
        if (!atom->is_output_phase_alignment() || (element != MP_DDIO_OUT && element != MP_DDIO_OE))
            return;
        const int mode = read_enum(atom, 133, "Illegal OUTPUT_PHASE_ALIGNMENT atom found");
        // Mode 0 writes 0 without looking at the control inputs. Modes 1 and 2 both write 1, after
        // the connections have been checked.
        if (mode == 0)
        {
            mux_select(io_index, 0, streams);
            return;
        }
        if (mode != 1 && mode != 2)
            ASMIO_INTERNAL_ERROR("unknown duty cycle delay mode enum");
        CDB_ATOM_NODE* config = nullptr;
        if (config_source_type(atom, port(930), 0, &config) != 928)
            ASMIO_INTERNAL_ERROR("port_type == DB_DUTY_CYCLE_DELAY_MODE");
        // One enable input and four setting literals must come from the configuration block.
        // `config` is handed to each of these calls, and the enhanced mode is then asked of the
        // atom it holds after the last one.
        for (int literal = 0; literal < 4; ++literal)
            if (config_source_type(atom, port(931), literal, &config) != 930)
                ASMIO_INTERNAL_ERROR("port_type == DB_DUTY_CYCLE_DELAY_SETTINGS");
        require_enhanced_mode(config);
        mux_select(io_index, 1, streams);
        return;
    }
    default:
        ASMIO_INTERNAL_ERROR_NON_FATAL("unknown arch_type for MIO_DELAY_CHAIN_DYNAMIC_CONTROL archgroup");
        return;
    }

    if (!atom->is_delay_chain())
        ASMIO_INTERNAL_ERROR("atom->is_delay_chain()");
    if (reads_fine_control)
    {
        value = read_bool(atom, REG_DYNAMIC_DELAY_DELAY_CHAIN_FINE_CONTROL, "Illegal DELAY_CHAIN atom found");
        check_enhanced = true;
    }
    // With the fine control off, the control inputs are not examined and 0 is written. With it on,
    // literals 0 up to the count must come from the expected source; a count of 4 checks 0 to 3.
    if (value)
    {
        CDB_ATOM_NODE* config = nullptr;
        for (int literal = 0; literal < literals; ++literal)
            if (config_source_type(atom, control_port, literal, &config) != dynamic_ctrl_type)
                ASMIO_INTERNAL_ERROR("port_type == dynamic_ctrl_type");
        if (check_enhanced)
            require_enhanced_mode(config);
    }
    mux_select(io_index, value ? 1 : 0, streams);
}

// ---- Delays copied from the pad ----

namespace
{

// The pad's local clock delay of `item`, below the device's number of settings.
void write_local_clock_delay(const CDB_ATOM_NODE* atom, DEV_BASIC_INFO_INT_DATA_ENUM count_item, int item,
                             const char* no_count, const char* too_large, unsigned& value)
{
    // Without a device database there is no basic info, which ends in the same error as a device
    // that lacks this count.
    const DEV_BASIC_INFO* basic_info =
        ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_basic_info() : nullptr;
    if (basic_info == nullptr || !basic_info->is_valid_int_enum(count_item))
        ASMIO_INTERNAL_ERROR(no_count);
    const int settings = basic_info->get_int_data(count_item);
    value = read_uint(atom, item, "bad (vertical) io atom");
    // The limit is exclusive: with 8 settings, 0 to 7 pass and 8 is an error. The cast keeps the
    // comparison signed, since comparing unsigned with int would turn a negative count into a huge
    // limit.
    if (!(static_cast<long>(value) < settings))
        ASMIO_INTERNAL_ERROR(too_large);
}

}  // namespace

void ASMIO_MIO_DQS_LOCAL_CLOCK_DELAY_CHAIN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    unsigned dqs_delay_chain = 0;
    // The delay is read from the pad atom, so other atoms of the I/O have already returned. Once
    // it is below the device's count, it is written unchanged as the setting.
    write_local_clock_delay(atom, DEV_BASIC_INFO_INT_NUM_OF_DQS_LOCAL_CLOCK_DELAY_SETTING,
                            CGA_UINT_DQS_LOCAL_CLOCK_DELAY_CHAIN,
                            "basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_NUM_OF_DQS_LOCAL_CLOCK_DELAY_SETTING)",
                            "dqs_delay_chain < MAX_DQS_LOCAL_CLOCK_DELAY_CHAIN", dqs_delay_chain);
    mux_select(io_index, static_cast<int>(dqs_delay_chain), streams);
}

void ASMIO_MIO_NDQS_LOCAL_CLOCK_DELAY_CHAIN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1 || !atom->is_io_pad())
        return;
    unsigned dqs_delay_chain = 0;
    // Same steps as for the DQS chain, but with the count and the pad item of the negative DQS, so
    // the two limits may differ.
    write_local_clock_delay(atom, DEV_BASIC_INFO_INT_NUM_OF_NDQS_LOCAL_CLOCK_DELAY_SETTING,
                            CGA_UINT_NDQS_LOCAL_CLOCK_DELAY_CHAIN,
                            "basic_info->is_valid_int_enum(DEV_BASIC_INFO_INT_NUM_OF_NDQS_LOCAL_CLOCK_DELAY_SETTING)",
                            "dqs_delay_chain < MAX_NDQS_LOCAL_CLOCK_DELAY_CHAIN", dqs_delay_chain);
    mux_select(io_index, static_cast<int>(dqs_delay_chain), streams);
}

ASMIO_MIO_OE_DELAY_SELECT::ASMIO_MIO_OE_DELAY_SELECT(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group)
{
    require_base_family({14, 45, 47});
    // The limit is exclusive, so family 45 accepts delays 0 to 6, and families 14 and 47 accept 0
    // and 1.
    m_max_tcoe_delay = base_family_is({45}) ? 7 : 2;
}

void ASMIO_MIO_OE_DELAY_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long io_index = resolve_io_index_for_block();
    if (io_index == -1)
        return;
    const MASK mask = io_mask(*this, io_index);
    // The delay comes from the I/O's pad whichever atom is being processed, so several atoms of
    // one I/O write the same value. The atom itself matters only for the exception below.
    const CDB_ATOM_NODE* pad = io_pad(*this, io_index);
    ASMIO_ASSERT(pad != nullptr);
    bool reg_exists = false;
    // The output enable is registered either by a DDIO or by a plain flip-flop. Both bits at once
    // would be a contradiction, hence the check.
    if (mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_DDIO_OE))
    {
        assert_absent(mask, REG_DYNAMIC_DELAY_PM::ASMIO_OE_FF);
        reg_exists = true;
    }
    else if (mask.is_set(REG_DYNAMIC_DELAY_PM::ASMIO_OE_FF))
        reg_exists = true;

    const unsigned tcoe_delay = read_uint(pad, CGA_UINT_TCOE_DELAY_CHAIN, "Illegal delay value");
    // A delay other than 0 needs an output-enable register in the I/O. A delay of 0 skips this
    // check and is written as it is.
    if (tcoe_delay != 0 && !reg_exists)
    {
        bool excused = false;
        if (static_cast<int>(ASM_MODEL::s_user_family) == 61)
        {
            // For this user family the register may be missing from the mask if a DDIO OE atom
            // really drives the output buffer's enable. The buffer is the atom itself or is
            // reached from the pad. From an atom of another kind there is no way to it, so the
            // error stands.
            const CDB_ATOM_NODE* obuf = atom->is_io_obuf() ? atom : nullptr;
            if (obuf == nullptr && atom->is_io_pad())
                obuf = CUT_ATOM_UTIL::get_atom_via_iterm_oterm(atom, port(25), static_cast<DB_OUTPUT_PORT_TYPE>(114));
            const CDB_ATOM_NODE* oe_driver =
                obuf != nullptr
                    ? CUT_ATOM_UTIL::get_atom_via_iterm_oterm(obuf, PORT_OUTPUT_ENABLE, static_cast<DB_OUTPUT_PORT_TYPE>(3))
                    : nullptr;
            excused = oe_driver != nullptr && oe_driver->is_ddio_oe();
        }
        if (!excused)
            ASMIO_INTERNAL_ERROR("reg_exists");
    }
    if (!(tcoe_delay < m_max_tcoe_delay))
        ASMIO_INTERNAL_ERROR("tcoe_delay < m_max_tcoe_delay");
    mux_select(io_index, static_cast<int>(tcoe_delay), streams);
}
