// The on-chip termination setting classes of the I/Os.
#include "asmio_oct.h"

#include "asmcc.h"
#include "asmio_dqs.h"
#include "cdb_re_netlist.h"
#include "cfg.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "dev_device.h"
#include "dstr_translator_enums_auto.h"
#include "quessa_internal_error.h"

#include <initializer_list>
#include <string>

namespace
{

// Port numbers are kept as plain ints and cast at the netlist call, because the
// asmio_connected_input and asmio_driven_input helpers are given the same constants as ints.
constexpr auto oct_in_port(int port) { return static_cast<DB_INPUT_PORT_TYPE>(port); }
constexpr auto oct_out_port(int port) { return static_cast<DB_OUTPUT_PORT_TYPE>(port); }

// Ports of buffers and pads.
constexpr int DB_PAD_IN = 10;         // buffer input from the pad
constexpr int DB_PAD_FROM_OBUF = 25;  // pad input from the output buffer
constexpr int DB_BUFFER_OUT = 114;    // output buffer to pad
constexpr int DB_PAD_OUT = 116;       // pad to input buffer
constexpr int OCT_DB_DYNAMIC_TERMINATION_CONTROL = 569;
// This usage is matched on the output buffer's own inputs in count_control_inputs. The usages 357,
// 518 and 8101 below are matched on the output that drives such an input.
constexpr int DB_SERIES_TERMINATION_CONTROL_IN = 392;

// Usages of termination inputs and outputs.
constexpr int DB_RUP = 385;
constexpr int DB_RDN = 386;
constexpr int DB_CALIBRATION = 5498;
constexpr int DB_CONTROL = 357;
constexpr int DB_SERIES_TERMINATION_CONTROL = 518;
constexpr int DB_OPORT_SERIESTERMINATIONCONTROL = 8101;

// Besides zero, these are the two totals ASMIO_MIO_TERMINATION_CONTROL_SELECT accepts for an
// output buffer. The enable setting only asks whether the count is above zero.
constexpr int NUM_WOLMERKII_OCT_CONTROL_INPUTS_PER_IO = 14;
constexpr int NUM_ZENNOCKIII_OCT_CONTROL_INPUTS_PER_IO = 16;

constexpr auto CGA_ENUM_OCT_IMPEDANCE_MATCHING = static_cast<CGA_ENUM_DATA_ENUM>(19);
constexpr auto CGA_BOOL_SHIFT_SERIES_TERMINATION_CONTROL = static_cast<CGA_BOOL_DATA_ENUM>(255);

// Pad items used here without a named constant are passed as raw numbers and cast in one place.
constexpr auto pad_bool_item(int item) { return static_cast<DEV_PAD_BOOL_DATA_ENUM>(item); }
constexpr auto DEV_PAD_BOOL_IS_OCTRUPDN_PAD = static_cast<DEV_PAD_BOOL_DATA_ENUM>(41);
constexpr auto DEV_PAD_STRING_SOC_PAD_NAME = static_cast<DEV_PAD_STRING_DATA_ENUM>(8);

// Impedance-matching sets.
bool in_set(int value, std::initializer_list<int> set)
{
    for (int v : set)
        if (v == value)
            return true;
    return false;
}
// The two input-buffer sets are disjoint and do not cover all values. Callers treat a value
// outside both as fatal, so a new impedance value has to be added to one of them before a design
// can use it.
bool ibuf_without_rt(int value) { return in_set(value, {1, 4, 33, 34, 35, 36}); }
bool ibuf_with_rt(int value) { return in_set(value, {23, 37, 38, 39, 41, 43}); }
// The output-buffer sets are also disjoint and leave gaps, for example 19, 23 and 31, which the
// mode and enable settings report as invalid.
bool obuf_uncalibrated(int value) { return in_set(value, {1, 24, 25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36}); }
bool obuf_calibrated(int value) { return in_set(value, {14, 15, 16, 17, 18, 20, 21, 22}); }

// The interface pointer is static state shared by the setting classes, so it must be set before an
// atom is processed.
const CGA_INTERFACE* oct_cga()
{
    ASMIO_ASSERT(ASM_MODEL::s_cga_interface != NULL);
    return ASM_MODEL::s_cga_interface;
}

// A failed read is fatal, so the initial 0 is not handed back as if it were a setting.
int impedance_of(const CDB_ATOM_NODE* buffer)
{
    int value = 0;
    if (!oct_cga()->get_enum_data(buffer, CGA_ENUM_OCT_IMPEDANCE_MATCHING, &value))
        ASMIO_INTERNAL_ERROR("Illegal pin state");
    return value;
}

DEV_IO_STANDARD_ENUM io_standard_of(const CDB_ATOM_NODE* atom)
{
    int value = 0;
    if (!oct_cga()->get_enum_data(atom, CGA_ENUM_IO_STANDARD, &value))
        ASMIO_INTERNAL_ERROR("Illegal I/O Standard");
    return static_cast<DEV_IO_STANDARD_ENUM>(value);
}

// "<text><debug string of the impedance value>".
[[noreturn]] void report_impedance(const char* text, int value)
{
    // The debug string may be null, and building a std::string from a null pointer is undefined,
    // hence the empty fallback.
    const char* name = dstr_get_debug_string(static_cast<DEV_OCT_IMPEDANCE_MATCHING_ENUM>(value));
    const std::string message = std::string(text) + (name != nullptr ? name : "");
    ASMIO_INTERNAL_ERROR(message.c_str());
}

// Returns null while no device database proxy is set. pad_at passes that null on, and its callers
// decide whether it is fatal.
const DEV_PAD_INFO* pad_info()
{
    return ASM_MODEL::s_ddb_proxy != nullptr ? ASM_MODEL::s_ddb_proxy->get_pad_info() : nullptr;
}

const DEV_PAD* pad_at(int gid)
{
    const DEV_PAD_INFO* info = pad_info();
    return info != nullptr ? info->get_pad_by_global_id(gid) : nullptr;
}

// The device pad at the atom's routing element.
const DEV_PAD* device_pad_of(const CDB_ATOM_NODE* atom)
{
    // The global id of the atom's routing element serves as the pad id, so the atom must already
    // have a routing element. The parallel termination code looks its pad up by location index
    // instead.
    const CDB_RE_NODE* re = atom->get_routing_element();
    ASMIO_ASSERT(re != NULL);
    const DEV_PAD* pad = pad_at(static_cast<int>(re->get_global_id()));
    ASMIO_ASSERT(pad != NULL);
    return pad;
}

bool pad_flag(const DEV_PAD* pad, int item)
{
    // The validity test comes first, so an item that the pad's data does not define reads as
    // false. Code that must not accept a missing item asserts is_valid_bool_enum itself and does
    // not use this helper.
    return pad->is_valid_bool_enum(pad_bool_item(item)) && pad->get_bool_data(pad_bool_item(item));
}

// A boolean item of the standard's description at a pad (the pad's own, else the device's).
bool standard_flag(const DEV_PAD* pad, DEV_IO_STANDARD_ENUM standard, int item)
{
    // A null pad is accepted here and leads straight to the device's default description. If
    // neither description exists, or the item is not defined in it, the answer is false.
    const DEV_IO_STANDARD_DESC* desc = pad != nullptr ? pad->get_io_standard_desc_by_enum(standard) : nullptr;
    if (desc == nullptr && pad_info() != nullptr)
        desc = pad_info()->get_default_desc_for_io_standard(standard);
    const auto flag = static_cast<DEV_IO_STANDARD_DESC_BOOL_DATA_ENUM>(item);
    return desc != nullptr && desc->is_valid_bool_enum(flag) && desc->get_bool_data(flag);
}

// Whether an input buffer feeds a calibration block (inputs of the given usages) rather than
// other logic; feeding both is a contradiction.
bool feeds_calibration(const CDB_ATOM_NODE* ibuf, std::initializer_list<int> usages)
{
    // Both flags are gathered over all fanouts of all outputs before judging, so the result does
    // not depend on fanout order. With usages {385}, a buffer whose one fanout has usage 385 gives
    // true, one that feeds ordinary logic gives false, and one without fanouts gives false as
    // well.
    bool feeds = false;
    bool driving_other = false;
    for (const auto& oterm : ibuf->get_oterms())
    {
        for (const CDB_ATOM_ITERM* iterm : oterm->get_fanouts())
        {
            const CDB_ATOM_NODE* fanout = iterm->get_my_node();
            ASMIO_ASSERT(fanout != NULL);
            if (in_set(static_cast<int>(iterm->get_any_usage_as()), usages))
            {
                // A matching usage on an atom that is not a termination block means the netlist is
                // inconsistent, and this stops there.
                ASMIO_ASSERT(fanout->is_termination());
                feeds = true;
            }
            else
            {
                driving_other = true;
            }
        }
    }
    if (feeds)
        ASMIO_ASSERT(!driving_other);
    return feeds;
}

// The number of connected series-termination control inputs of an output buffer; each must come
// from a termination block's output of an accepted usage (unless `check` is off).
int count_control_inputs(const CDB_ATOM_NODE* obuf, bool from_control_select, bool check)
{
    int control_input_count = 0;
    for (const auto& iterm : obuf->get_iterms())
    {
        if (static_cast<int>(iterm->get_any_usage_as()) != DB_SERIES_TERMINATION_CONTROL_IN || !iterm->is_connected())
            continue;
        // Counting happens before the source checks, so switching `check` off changes which
        // netlists are accepted but not the number returned.
        ++control_input_count;
        if (!check)
            continue;
        const CDB_ATOM_OTERM* oterm = iterm->get_source();
        ASMIO_ASSERT(oterm != NULL);
        const CDB_ATOM_NODE* fanin = oterm->get_my_node();
        ASMIO_ASSERT(fanin != NULL);
        const int source_type = static_cast<int>(oterm->get_any_usage_as());
        // The two callers accept different sources. The control select takes usage 357 or 518 from
        // a termination block or its s2p logic, while the control enable takes 518 or 8101 from
        // s2p logic alone.
        if (from_control_select)
        {
            ASMIO_ASSERT(source_type == DB_CONTROL || source_type == DB_SERIES_TERMINATION_CONTROL);
            ASMIO_ASSERT(fanin->is_termination() || fanin->is_termination_s2p_logic());
        }
        else
        {
            ASMIO_ASSERT(source_type == DB_SERIES_TERMINATION_CONTROL || source_type == DB_OPORT_SERIESTERMINATIONCONTROL);
            ASMIO_ASSERT(fanin->is_termination_s2p_logic());
        }
    }
    return control_input_count;
}

// The pad that output buffer drives through its buffer output; a dynamic termination needs an
// input buffer on it unless the check is skipped.
void check_dynamic_oct_pad(const CDB_ATOM_NODE* obuf, bool skip_ibuf_existence_check)
{
    // Each step of the walk tolerates null, so a buffer with no output, no fanout or a fanout
    // other than a pad ends in the same fatal error. This part runs even when the input-buffer
    // check is skipped.
    const CDB_ATOM_OTERM* buffer_out = obuf->get_output_term_by_type(oct_out_port(DB_BUFFER_OUT));
    const CDB_ATOM_ITERM* first = buffer_out != nullptr ? buffer_out->get_first_fanout() : nullptr;
    const CDB_ATOM_NODE* pad_atom = first != nullptr ? first->get_my_node() : nullptr;
    if (pad_atom == nullptr || !pad_atom->is_io_pad())
        ASMIO_INTERNAL_ERROR("pad_atom->is_io_pad()");
    if (skip_ibuf_existence_check)
        return;
    // The input buffer is inferred from the pad's output being connected. The kind of atom on that
    // output is not examined here.
    const CDB_ATOM_OTERM* pad_out = pad_atom->get_output_term_by_type(oct_out_port(DB_PAD_OUT));
    if (pad_out == nullptr || !pad_out->is_connected())
        ASMIO_INTERNAL_ERROR("dynamic OCT is connected to OBUF, but no IBUF exists");
}

// The output buffer that drives a pad (its pad input), when that input is connected.
const CDB_ATOM_NODE* obuf_of_pad(const CDB_ATOM_NODE* pad_atom)
{
    // Null means the pad has no connected output buffer, which is normal for an input-only pin. A
    // connected input whose source is missing or is not an output buffer is fatal.
    const CDB_ATOM_ITERM* iterm = asmio_connected_input(pad_atom, DB_PAD_FROM_OBUF);
    if (iterm == nullptr)
        return nullptr;
    const CDB_ATOM_NODE* obuf_atom = iterm->get_source() != nullptr ? iterm->get_source()->get_my_node() : nullptr;
    if (obuf_atom == nullptr || !obuf_atom->is_io_obuf())
        ASMIO_INTERNAL_ERROR("obuf_atom->is_io_obuf()");
    return obuf_atom;
}

// Parallel termination as the output buffer's dynamic control leaves it: tied active requires
// it, tied inactive or driven clears it.
bool rt_after_dynamic_control(const CDB_ATOM_NODE* obuf_atom, bool use_rt_calibration)
{
    // Without a connected control the input buffer's own setting stands. This is shared by the
    // termination mode and the parallel termination control, which keeps the two settings in
    // agreement about the same pin.
    const CDB_ATOM_ITERM* control = asmio_connected_input(obuf_atom, OCT_DB_DYNAMIC_TERMINATION_CONTROL);
    if (control == nullptr)
        return use_rt_calibration;
    // The comparison finds a constant at its active level: active high tied to VCC gives true ==
    // true, and active low tied to ground gives false == false. The constant test must come first,
    // because a driven active-low control would also compare as false == false.
    if (control->is_vcc_or_gnd() && obuf_atom->is_active_high(oct_in_port(OCT_DB_DYNAMIC_TERMINATION_CONTROL)) == control->is_vcc())
    {
        // A control held active on a pin whose input buffer has no parallel termination is a
        // contradiction, so it is fatal and not silently turned into a 0.
        ASMIO_ASSERT(use_rt_calibration);
        return use_rt_calibration;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Calibration pins.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_OCT_RUP::ASMIO_MIO_OCT_RUP(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
ASMIO_MIO_OCT_RUP::~ASMIO_MIO_OCT_RUP() = default;

void ASMIO_MIO_OCT_RUP::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    // An index of -1 means there is no I/O of this group to write for, so the atom is skipped
    // before any of its pad data is checked.
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const DEV_PAD* pad = device_pad_of(atom);
    // The item must be defined for the device. A missing item is fatal here, where pad_flag would
    // read it as false.
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRUP_PAD));
    // An input buffer on such a pad gets an explicit 0 when it feeds ordinary logic, since the pad
    // can also serve as a normal input. Other atoms and other pads get no write.
    if (pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRUP_PAD) && atom->is_io_ibuf())
        mux_select(index, feeds_calibration(atom, {DB_RUP}) ? 1 : 0, streams);
}

ASMIO_MIO_OCT_RDN::ASMIO_MIO_OCT_RDN(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
ASMIO_MIO_OCT_RDN::~ASMIO_MIO_OCT_RDN() = default;

void ASMIO_MIO_OCT_RDN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const DEV_PAD* pad = device_pad_of(atom);
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRDN_PAD));
    // Same rule as for the RUP pin, with usage 386 as the one that counts as calibration. A fanout
    // of usage 385 would count as other logic here.
    if (pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRDN_PAD) && atom->is_io_ibuf())
        mux_select(index, feeds_calibration(atom, {DB_RDN}) ? 1 : 0, streams);
}

ASMIO_MIO_TERMINATION_CONTROL_RUPDN::ASMIO_MIO_TERMINATION_CONTROL_RUPDN(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group), m_use_rupdn_pad_flag(false)
{
    // The family is settled once, at construction, so an unsupported one stops when the group is
    // created and not at its first atom.
    switch (static_cast<int>(s_base_family))
    {
    case 8: case 51:
        m_use_rupdn_pad_flag = true;
        break;
    case 14: case 32: case 33: case 45: case 47: case 54: case 55:
        m_use_rupdn_pad_flag = false;
        break;
    default:
        ASMIO_INTERNAL_ERROR("Unsupported Family");
    }
}
ASMIO_MIO_TERMINATION_CONTROL_RUPDN::~ASMIO_MIO_TERMINATION_CONTROL_RUPDN() = default;

void ASMIO_MIO_TERMINATION_CONTROL_RUPDN::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const DEV_PAD* pad = device_pad_of(atom);
    bool calibration_pin = false;
    if (m_use_rupdn_pad_flag)
    {
        // These families mark calibration pads with one combined item, read leniently. The others
        // need both separate items to be defined, and either one being set is enough.
        calibration_pin = pad_flag(pad, DEV_PAD_BOOL_IS_OCTRUPDN_PAD);
    }
    else
    {
        ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRUP_PAD));
        ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRDN_PAD));
        calibration_pin = pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRUP_PAD) || pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRDN_PAD);
    }
    // Usage 5498 is accepted next to 385 and 386, so one multiplexer covers pins that calibrate
    // through any of the three inputs.
    if (calibration_pin && atom->is_io_ibuf())
        mux_select(index, feeds_calibration(atom, {DB_RUP, DB_RDN, DB_CALIBRATION}) ? 1 : 0, streams);
}

ASMIO_MIO_TERMINATION_CONTROL_SELECT::ASMIO_MIO_TERMINATION_CONTROL_SELECT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
}
ASMIO_MIO_TERMINATION_CONTROL_SELECT::~ASMIO_MIO_TERMINATION_CONTROL_SELECT() = default;

void ASMIO_MIO_TERMINATION_CONTROL_SELECT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1)
        return;
    const DEV_PAD* pad = device_pad_of(atom);
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRUP_PAD));
    ASMIO_ASSERT(pad->is_valid_bool_enum(DEV_PAD_BOOL_IS_OCTRDN_PAD));
    // Calibration pads are handled first and leave the method whatever the atom is. An output
    // buffer on such a pad is therefore neither checked nor written, and in user family 61 its
    // input buffer is not written either.
    if (pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRUP_PAD) || pad->get_bool_data(DEV_PAD_BOOL_IS_OCTRDN_PAD))
    {
        if (atom->is_io_ibuf() && static_cast<int>(s_user_family) != 61)
            mux_select(index, feeds_calibration(atom, {DB_RUP, DB_RDN, DB_CALIBRATION}) ? 1 : 0, streams);
        return;
    }
    if (!atom->is_io_obuf())
        return;
    // This list is separate from obuf_calibrated: it contains 23 but not 18 or 20. A change to one
    // list does not carry over to the other.
    const bool expected = in_set(impedance_of(atom), {14, 15, 16, 17, 21, 22, 23});
    const int control_input_count = count_control_inputs(atom, true, true);
    if (!(control_input_count == 0 || control_input_count == NUM_WOLMERKII_OCT_CONTROL_INPUTS_PER_IO ||
          control_input_count == NUM_ZENNOCKIII_OCT_CONTROL_INPUTS_PER_IO))
        ASMIO_INTERNAL_ERROR("control_input_count == NUM_WOLMERKII_OCT_CONTROL_INPUTS_PER_IO ||control_input_count == "
                             "NUM_ZENNOCKIII_OCT_CONTROL_INPUTS_PER_IO");
    const bool connected = control_input_count > 0;
    // The setting and the wiring must agree in both directions. Impedance 14 with 16 control
    // inputs writes 1 and impedance 1 with none writes 0, while impedance 24 with 14 inputs, or
    // impedance 14 with none, is fatal. A count such as 5 has already been rejected above.
    if (connected != expected)
        ASMIO_INTERNAL_ERROR("OCT enum does not match OCT CONTROL network connectivity");
    mux_select(index, connected ? 1 : 0, streams);
}

ASMIO_MIO_TERMINATION_CONTROL_SHIFT::ASMIO_MIO_TERMINATION_CONTROL_SHIFT(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
}
ASMIO_MIO_TERMINATION_CONTROL_SHIFT::~ASMIO_MIO_TERMINATION_CONTROL_SHIFT() = default;

void ASMIO_MIO_TERMINATION_CONTROL_SHIFT::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    // The flag must be readable for each output buffer that gets this far. A failed read is fatal,
    // so false here does not stand for a missing value.
    bool shift = false;
    if (!oct_cga()->get_bool_data(atom, CGA_BOOL_SHIFT_SERIES_TERMINATION_CONTROL, &shift))
        ASMIO_INTERNAL_ERROR("Cannot read shift series termination control flag enum.");
    mux_select(index, shift ? 1 : 0, streams);
}

// ---------------------------------------------------------------------------------------------
// Series, parallel and dynamic termination, and the termination mode of a pad.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_TERMINATION_MODE::ASMIO_MIO_TERMINATION_MODE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group),
      m_skip_ibuf_existence_check(cfg_is_on("asmio_dynamic_oct_skip_ibuf_existence_check", false))
{
}
ASMIO_MIO_TERMINATION_MODE::~ASMIO_MIO_TERMINATION_MODE() = default;

void ASMIO_MIO_TERMINATION_MODE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    // The input side.
    bool found_buffer = false;
    // The input side has to be settled before the output buffer's control is applied, because
    // rt_after_dynamic_control asserts on this value when the control is tied active.
    bool rt = false;
    if (const CDB_ATOM_OTERM* pad_out = atom->get_output_term_by_type(oct_out_port(DB_PAD_OUT));
        pad_out != nullptr && pad_out->is_connected())
    {
        // The first fanout stands for the pad's input buffer, and any other kind of atom there is
        // fatal.
        const CDB_ATOM_NODE* io_ibuf = pad_out->get_first_fanout()->get_my_node();
        ASMIO_ASSERT(io_ibuf->is_io_ibuf());
        found_buffer = true;
        const int impedance = impedance_of(io_ibuf);
        if (ibuf_with_rt(impedance))
            rt = true;
        else if (!ibuf_without_rt(impedance))
            report_impedance("Invalid ibuf impedance matching enum: ", impedance);
    }
    const CDB_ATOM_NODE* obuf_atom = obuf_of_pad(atom);
    if (obuf_atom != nullptr)
        rt = rt_after_dynamic_control(obuf_atom, rt);
    // The bit is applied last, after the dynamic control check has seen the input buffer's real
    // setting. Clearing rt earlier would make a control tied active fail its assertion.
    if (atom->test_bit(6))
        rt = false;

    // The output side.
    int series = 0;
    bool dynamic = false;
    if (obuf_atom != nullptr)
    {
        found_buffer = true;
        const int impedance = impedance_of(obuf_atom);
        if (obuf_calibrated(impedance))
            series = 1;
        else if (!obuf_uncalibrated(impedance))
            report_impedance("Invalid obuf impedance matching enum: ", impedance);
        // The same control input was used above to settle rt. Here it matters only whether
        // asmio_driven_input finds it driven, which moves the series value up by two.
        dynamic = asmio_driven_input(obuf_atom, OCT_DB_DYNAMIC_TERMINATION_CONTROL) != nullptr;
        if (dynamic)
            check_dynamic_oct_pad(obuf_atom, m_skip_ibuf_existence_check);
    }
    // Parallel termination wins over the rest and writes 4. Otherwise impedance 24 gives 0 and 14
    // gives 1, and with a driven dynamic control they give 0 + 2 = 2 and 1 + 2 = 3. A pad with
    // neither buffer gets no write, so its default stays.
    if (found_buffer)
        mux_select(index, rt ? 4 : dynamic ? series + 2 : series, streams);
}

void ASMIO_MIO_TERMINATION_MODE::process_termination_control_enable(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    // The expectation is derived from the impedance settings alone and then compared with the
    // control wiring, so that a mismatch between the two is caught.
    bool expected = false;
    const int impedance = impedance_of(atom);
    if (obuf_calibrated(impedance))
    {
        expected = true;
    }
    else if (obuf_uncalibrated(impedance))
    {
        ASMIO_ASSERT(s_cut_io_util != NULL);
        const CDB_ATOM_NODE* pad_atom = s_cut_io_util->get_pad_from_buffer(atom, true);
        ASMIO_ASSERT(pad_atom != NULL);
        // An uncalibrated output can still need the control inputs, because the input buffer on
        // the same pad may use parallel termination. Output 24 with input 37 expects them; output
        // 24 with input 1, or with no input buffer, does not.
        if (const CDB_ATOM_NODE* ibuf = s_cut_io_util->get_input_buffer(pad_atom))
        {
            const int ibuf_impedance = impedance_of(ibuf);
            if (ibuf_with_rt(ibuf_impedance))
                expected = true;
            else if (!ibuf_without_rt(ibuf_impedance))
                report_impedance("Invalid ibuf impedance matching enum: ", ibuf_impedance);
        }
    }
    else
    {
        report_impedance("Invalid obuf impedance matching enum: ", impedance);
    }
    // The option only drops the checks on what drives each control input. The count and its
    // comparison with the expectation still take place.
    const bool skip_check = cfg_is_on("oct_skip_input_port_connection_check", false);
    const bool connected = count_control_inputs(atom, false, !skip_check) > 0;
    if (connected != expected)
        ASMIO_INTERNAL_ERROR("OCT enum does not match OCT CONTROL network connectivity");
    mux_select(index, connected ? 1 : 0, streams);
}

void ASMIO_MIO_TERMINATION_MODE::process_dynamic_termination_control(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_obuf())
        return;
    // An output buffer without a driven control gets an explicit 0, and the pad is not looked at
    // in that case.
    if (asmio_driven_input(atom, OCT_DB_DYNAMIC_TERMINATION_CONTROL) == nullptr)
    {
        mux_select(index, 0, streams);
        return;
    }
    check_dynamic_oct_pad(atom, m_skip_ibuf_existence_check);
    mux_select(index, 1, streams);
}

void ASMIO_MIO_TERMINATION_MODE::process_parallel_termination_control(CDB_ATOM_NODE* atom,
                                                                      ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_ibuf())
        return;
    // The input buffer's impedance gives the starting value, and an output buffer on the same pad
    // may then clear it through its dynamic control. For example, impedance 37 writes 1 on an
    // input-only pin but 0 when the output buffer's control is driven.
    const int impedance = impedance_of(atom);
    bool use_rt_calibration = false;
    if (ibuf_with_rt(impedance))
        use_rt_calibration = true;
    else if (!ibuf_without_rt(impedance))
        ASMIO_INTERNAL_ERROR("Invalid OCT impedance matching setting on ibuf.");

    // The walk goes from the buffer back to its pad, since the output buffer is found through the
    // pad. An input buffer not fed by a pad is fatal.
    const CDB_ATOM_ITERM* pad_in = asmio_driven_input(atom, DB_PAD_IN);
    const CDB_ATOM_NODE* pad_atom = pad_in != nullptr ? pad_in->get_source()->get_my_node() : nullptr;
    if (pad_atom == nullptr || !pad_atom->is_io_pad())
        ASMIO_INTERNAL_ERROR("pad_atom->is_io_pad()");
    if (const CDB_ATOM_NODE* obuf_atom = obuf_of_pad(pad_atom))
        use_rt_calibration = rt_after_dynamic_control(obuf_atom, use_rt_calibration);
    mux_select(index, use_rt_calibration ? 1 : 0, streams);

    // A differential standard terminates both pads of the pair.
    const DEV_IO_STANDARD_ENUM standard = io_standard_of(pad_atom);
    // The I/O standard is read before this return, so an unreadable standard is fatal even for a
    // pin without parallel termination.
    if (!use_rt_calibration)
        return;
    const DEV_PAD* pad = pad_at(pad_atom->get_location_index());
    // standard_flag accepts a null pad and may answer from the device's defaults, so pad has to be
    // tested before pad_flag dereferences it.
    if (!standard_flag(pad, standard, 12) || pad == nullptr || !pad_flag(pad, 69))
        return;
    ASMIO_ASSERT(s_cut_io_util != NULL);
    const CDB_ATOM_NODE* paired_pad = s_cut_io_util->get_paired_pad(pad_atom);
    // Once the standard and the pad both call for a pair, a missing partner is fatal, because
    // otherwise only one side would be terminated.
    ASMIO_ASSERT(paired_pad != NULL);
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type = BLOCK_NO_TYPE;
    const std::uint32_t paired_index = asmio_get_pin_model()->look_up_io_block_type_and_index(
        static_cast<std::uint32_t>(paired_pad->get_location_index()), block_type);
    // The lookup reports failure as an unsigned 32-bit -1, that is 4294967295. Where long has 64
    // bits, a plain cast would keep that large number, so it is turned into the signed -1 used for
    // a missing index.
    mux_select(paired_index == static_cast<std::uint32_t>(-1) ? -1 : static_cast<long>(paired_index), 1, streams);
}

ASMIO_MIO_TERMINATION_CONTROL_ENABLE::ASMIO_MIO_TERMINATION_CONTROL_ENABLE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_TERMINATION_MODE(group)
{
}
ASMIO_MIO_TERMINATION_CONTROL_ENABLE::~ASMIO_MIO_TERMINATION_CONTROL_ENABLE() = default;
// The base class writes the five-valued mode of a pad. This override replaces it with a single 0
// or 1 per output buffer and shares only the base's operations and option.
void ASMIO_MIO_TERMINATION_CONTROL_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    process_termination_control_enable(atom, streams);
}

ASMIO_MIO_PARALLEL_TERMINATION_CONTROL::ASMIO_MIO_PARALLEL_TERMINATION_CONTROL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_TERMINATION_MODE(group)
{
}
ASMIO_MIO_PARALLEL_TERMINATION_CONTROL::~ASMIO_MIO_PARALLEL_TERMINATION_CONTROL() = default;
// Acts on input buffers, and may also write the index of the paired pad, so one atom can produce
// two writes.
void ASMIO_MIO_PARALLEL_TERMINATION_CONTROL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    process_parallel_termination_control(atom, streams);
}

ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL::ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL(const ASMDB_ARCH_GROUP_BASE* group)
    : ASMIO_MIO_TERMINATION_MODE(group)
{
}
ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL::~ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL() = default;
// Acts on output buffers and obeys the input-buffer check option that the base constructor read.
void ASMIO_MIO_DYNAMIC_TERMINATION_CONTROL::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    process_dynamic_termination_control(atom, streams);
}

// ---------------------------------------------------------------------------------------------
// Differential (LVDS) termination.
// ---------------------------------------------------------------------------------------------

ASMIO_MIO_LVDS_TERMINATION_ENABLE::ASMIO_MIO_LVDS_TERMINATION_ENABLE(const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
}
ASMIO_MIO_LVDS_TERMINATION_ENABLE::~ASMIO_MIO_LVDS_TERMINATION_ENABLE() = default;

void ASMIO_MIO_LVDS_TERMINATION_ENABLE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_ibuf())
        return;
    const DEV_PAD* pad = device_pad_of(atom);
    const bool soc_pad = s_ddb_proxy->is_soc_device() && pad_flag(pad, 157);
    const std::string& soc_name = pad->get_string_data(DEV_PAD_STRING_SOC_PAD_NAME);
    const bool supported = soc_pad ? (soc_name == "A0" || soc_name == "A1") : pad_flag(pad, 130);
    ASMIO_ASSERT(s_cut_io_util != NULL);
    const CDB_ATOM_NODE* pad_atom = s_cut_io_util->get_pad_from_buffer(atom, true);
    ASMIO_ASSERT(pad_atom != NULL);

    // Both flags stay false on an unsupported pad, where the I/O standard is not read at all. The
    // impedance check below still runs there.
    bool allowed = false;
    bool is_differential = false;
    if (supported)
    {
        DEV_IO_STANDARD_ENUM standard = io_standard_of(pad_atom);
        allowed = soc_pad ? (soc_name == "A0" || soc_name == "B0") : pad_flag(pad, 72);
        is_differential =
            standard_flag(pad, standard, 47) && !asmio_get_pin_model()->check_for_diff_xstl_standard(standard);
    }
    const int impedance = impedance_of(atom);
    int bit_value = 0;
    // Impedance 4 is the one value that sets the bit, and 1 leaves it 0. A parallel termination
    // value such as 37 also gives 0 but is fatal with a differential standard. Values 33 to 36 are
    // rejected here, although the other input-buffer settings accept them.
    if (impedance == 4)
        bit_value = 1;
    else if (ibuf_with_rt(impedance))
        ASMIO_ASSERT(!is_differential);
    else if (impedance != 1)
        report_impedance("Invalid obuf impedance matching enum: ", impedance);
    // Where the setting is not allowed nothing is written, and asking for it with impedance 4 is
    // fatal, so the request cannot get lost unnoticed.
    if (allowed)
        mux_select(index, bit_value, streams);
    else
        ASMIO_ASSERT(!bit_value);
}

ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE::ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE(
    const ASMDB_ARCH_GROUP_BASE* group)
    : ASM_ARCH_GROUP(group)
{
}
ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE::~ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE() = default;

void ASMIO_MIO_LVDS_OUTPUT_TERMINATION_RESISTANCE::process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams)
{
    const long index = resolve_io_index_for_block();
    if (index == -1 || !atom->is_io_pad())
        return;
    const DEV_IO_STANDARD_ENUM standard = io_standard_of(atom);
    const DEV_PAD* pad = device_pad_of(atom);
    // The value 2 is written only when both pad items and the standard's item are set. In other
    // cases there is no write and the default stays in place; a missing item counts as not set.
    if (pad_flag(pad, 72) && pad_flag(pad, 131) && standard_flag(pad, standard, 48))
        mux_select(index, 2, streams);
}

ASMIO_MIO_LVDS_IN_EQUALIZER::ASMIO_MIO_LVDS_IN_EQUALIZER(const ASMDB_ARCH_GROUP_BASE* group) : ASM_ARCH_GROUP(group) {}
ASMIO_MIO_LVDS_IN_EQUALIZER::~ASMIO_MIO_LVDS_IN_EQUALIZER() = default;

void ASMIO_MIO_LVDS_IN_EQUALIZER::process_atom(CDB_ATOM_NODE*, ASMDB_SETTING_STREAMS&)
{
    // The equalizer keeps its default: the index is resolved and nothing is written.
    (void)resolve_io_index_for_block();
}
