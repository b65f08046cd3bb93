// The group-C calculator's visits of I/O pads, input and output buffers and the DDIO input,
// output and output-enable registers: each util is filled from the pad, the user's I/O
// assignments and the netlist around the atom; the buffers and DDIO outputs also get their
// clock uncertainty.
#include <climits>
#include <memory>
#include <set>
#include <string>

#include "acf_manager.h"
#include "cdb_chip_db_entry.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_atom_util.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_export_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_zeroed.h"

namespace
{
// Key of the child that holds a node's MIN timing tree. Both buffer visits stop with an internal
// error when their clone lacks it, since each util is calculated against this tree as well as the
// main one.
constexpr int WOLMERKV_IO_VISITS_MIN_SUBTREE = 170;
// Serves twice: as the buffer mode that makes a visit ask for a clock-pad clone, and as the second
// key of the clock-pad template under node 8.
constexpr int CLOCK_PAD_BUFFER = 48;
constexpr int DQS_PAD_TYPE = 1029;
constexpr int FIXED_PIN_DELAY_OPTION = 297;
constexpr int FIXED_PIN_DELAY = 39;
// Physical implementation of a register that captures I/O data.
constexpr int IO_CAPTURE_REGISTER = 396;

// Callers go on to use the pointer they have just checked, so this must not return; a return from
// a [[noreturn]] function is undefined behaviour. It takes a std::string because
// clone_io_buffer_node builds its texts from pieces.
[[noreturn]] void io_internal_error(const std::string& text)
{
    TIS_INTERNAL_ERROR(text.c_str());
}

// Asks only whether the item is valid for the device, never what its value is. The callers use it
// as a gate before they read a delay chain setting.
bool basic_bool_valid(const DEV_BASIC_INFO* basic_info, int item)
{
    return basic_info->is_valid_bool_enum(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(item));
}

// False for a null atom, for an atom without a device pad and for an item that is not valid on
// that pad. The validity test stands before the read, so get_bool_data is not called for an
// invalid item.
bool pad_bool(const CDB_ATOM_NODE* atom, int item)
{
    const DEV_PAD* pad = atom != nullptr ? TIS_COMMON_UTIL::get_pad(atom) : nullptr;
    const auto data = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
    return pad != nullptr && pad->is_valid_bool_enum(data) && pad->get_bool_data(data);
}

// An output load as the util keeps it: `fallback` when none is assigned, saturated at the
// 32-bit limits.
int output_load_or(double load, int fallback)
{
    // Exactly -1 marks a load that is not assigned; other negative loads are kept as values.
    if (load == -1)
        return fallback;
    // A cast of an out-of-range double to int is undefined, so the range is tested first. The test
    // is negated so that a NaN also lands here, where it gives INT_MIN because NaN > 0 is false. A
    // load of 3e9 gives INT_MAX.
    if (!(load >= static_cast<double>(INT_MIN) && load <= static_cast<double>(INT_MAX)))
        return load > 0 ? INT_MAX : INT_MIN;
    // The fraction is cut off, not rounded: 7.9 becomes 7.
    return static_cast<int>(load);
}

// The pin delay of a pad: fixed when the project's option 297 is on for its instance.
int pin_delay_of(const CDB_ATOM_NODE* pad)
{
    std::string text;
    bool fixed = false;
    // All three must hold: the option is found for this instance, its text reads as a bool, and
    // that bool is true. An option that is absent, unreadable or off falls through to the pad's
    // own delay.
    if (HDB_DERIVED_OPTION::get_single_option(FIXED_PIN_DELAY_OPTION, pad->get_instance_name(), true, text) &&
        acf_read_bool_value(text, &fixed) && fixed)
        return FIXED_PIN_DELAY;
    return TIS_COMMON_UTIL::get_pin_delay(pad);
}

// The atoms where an input buffer's data ends up in an I/O capture register.
bool is_capture_atom(const CDB_ATOM_NODE* atom)
{
    // A plain flip-flop does not count: it must have the I/O capture implementation, otherwise a
    // register in the core would be taken for one of the I/O.
    return atom->is_read_fifo() || atom->is_ir_fifo_userdes() || atom->is_vfifo() || atom->is_ddio_in() ||
           (atom->is_ff() && atom->get_physical_implementation() == IO_CAPTURE_REGISTER);
}

// The first fan-out of a delay chain's output (260 of a DQS delay chain, 3 of a plain one).
const CDB_ATOM_ITERM* delay_chain_fanout(const CDB_ATOM_NODE* chain)
{
    // A chain without this port, or with nothing on it, gives null, which ends both walks in
    // set_io_ibuf_state. Only one branch is followed, so a capture register on a later fan-out is
    // not found.
    const CDB_ATOM_OTERM* out = chain->get_output_term_by_type(tis_out(chain->is_dqs_delay_chain() ? 260 : 3), 0);
    return out != nullptr ? out->get_first_fanout() : nullptr;
}

// The current device's basic information; the texts are those of the caller's checks.
const DEV_BASIC_INFO* current_basic_info(const char* device_text, const char* basic_info_text)
{
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        io_internal_error(device_text);
    const DEV_BASIC_INFO* basic_info = device->get_basic_info();
    if (basic_info == nullptr)
        io_internal_error(basic_info_text);
    return basic_info;
}

// A device with no base device counts as its own base, so callers can compare one number in both
// cases. The result is an int because they compare it with plain numbers.
int wolmerkv_io_visits_base_device_of(const DEV_BASIC_INFO* basic_info)
{
    const DEV_DEVICE_ENUM device = basic_info->get_device_enum();
    const DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get_base_device_of(device);
    return static_cast<int>(base != DEV_DEVICE_INVALID ? base : device);
}

// The linked clone of an I/O buffer's node.  A clock pad's node is the clock-pad template
// (8, 48) with linked copies of the buffer template's children `grafts` (main and MIN) and its
// transition nodes; `required` makes a missing child a fatal internal error.
DTM_NODE* clone_io_buffer_node(DTM_NODE* root, DTM_NODE* block, bool clock_pad, std::initializer_list<int> grafts,
                               bool required, const std::string& kind, const std::string& name)
{
    MEM_SEGMENT* segment = MEM_MANAGER::get_default_segment();
    // An ordinary buffer takes its whole template as it stands, so `grafts` and `required` have no
    // effect on this path.
    if (!clock_pad)
    {
        std::unique_ptr<DTM_NODE> clone(block->clone(segment, true, false));  // freed by an internal error
        if (clone == nullptr)
            io_internal_error(name + " != 0");
        // The link ties the clone to the template it was copied from; a clone that cannot be
        // linked is never handed out.
        if (!clone->link_clone(block))
            io_internal_error(name + "->link_clone(top_level_block_dtm_node)");
        return clone.release();
    }
    DTM_NODE* main_clk_dtm_node = root->get_node(tis_node_enum(8), tis_node_enum(CLOCK_PAD_BUFFER));
    if (main_clk_dtm_node == nullptr)
        io_internal_error("Can't find the " + kind + " CLKBUF timing node");
    // The clone is the caller's once it is whole: an internal error before frees it.
    std::unique_ptr<DTM_NODE> held_clone(main_clk_dtm_node->clone(segment, true, false));
    DTM_NODE* clk_dtm_node = held_clone.get();
    TIS_ASSERT(clk_dtm_node != 0);
    TIS_ASSERT(clk_dtm_node->link_clone(main_clk_dtm_node));
    // The buffer template's MIN tree is needed whatever `required` says, because the MIN copies of
    // the grafts are looked up in it.
    DTM_NODE* block_min = block->get_node(tis_node_enum(WOLMERKV_IO_VISITS_MIN_SUBTREE));
    if (block_min == nullptr)
        io_internal_error("Can't find the " + kind + " MIN timing tree");
    // The clock-pad clone must bring its own MIN tree, since the MIN copies are added beneath it.
    // This is checked before anything is grafted.
    if (clk_dtm_node->get_node(tis_node_enum(WOLMERKV_IO_VISITS_MIN_SUBTREE)) == nullptr)
        TIS_INTERNAL_ERROR("Can't find the CLKPAD MIN timing tree");
    // Each key is looked up twice, in the buffer template and in its MIN tree, and the two results
    // are independent. With {100, 219} and `required` off, a child found only in the main tree is
    // copied there and skipped in MIN.
    for (int child : grafts)
    {
        DTM_NODE* io_temp_node = block->get_node(tis_node_enum(child));
        if (required)
            TIS_ASSERT(io_temp_node != 0);
        if (io_temp_node != nullptr)
        {
            // Each copy is linked to its own origin in the buffer template before it is added, so
            // the finished clone has links into two templates.
            DTM_NODE* io_temp_node_clone = io_temp_node->clone(segment, true, false);
            TIS_ASSERT(io_temp_node_clone != 0);
            TIS_ASSERT(io_temp_node_clone->link_clone(io_temp_node));
            TIS_ASSERT(clk_dtm_node->add_node(io_temp_node_clone));
        }
        DTM_NODE* min_temp_node = block_min->get_node(tis_node_enum(child));
        if (required)
            TIS_ASSERT(min_temp_node != 0);
        if (min_temp_node != nullptr)
        {
            DTM_NODE* min_temp_node_clone = min_temp_node->clone(segment, true, false);
            TIS_ASSERT(min_temp_node_clone != 0);
            TIS_ASSERT(min_temp_node_clone->link_clone(min_temp_node));
            TIS_ASSERT((clk_dtm_node->get_node(DTM_MT_MIN))->add_node(min_temp_node_clone));
        }
    }
    // These transition nodes come from the buffer template, not from the clock-pad one, and are
    // added after the grafts.
    TIS_COMMON_UTIL::clone_link_add_transition_nodes(clk_dtm_node, block, tis_node_enum(69));
    TIS_COMMON_UTIL::clone_link_add_transition_nodes(clk_dtm_node, block, tis_node_enum(56));
    return held_clone.release();
}
}  // namespace

// --- Clock uncertainty of the I/O blocks --------------------------------------------------------------

int TIS_WOLMERKV_ATOM_CALCULATOR::get_io_clock_uncertainty(IO_UNCERTAINTY_KIND kind, const CDB_ATOM_NODE* atom) const
{
    // Columns: base device 77, base device 251 or 271, family 8, family 9 or 51, family 12 or 18.
    static const int table[3][5] = {{50, 80, 25, 15, 40}, {120, 180, 60, 25, 90}, {30, 30, 15, 20, 15}};
    // The base device comes from the current device but the family from the atom. The base device
    // is tested first, so base device 77 gives column 0 whatever the atom's family is.
    const DEV_BASIC_INFO* basic_info = current_basic_info("device != NULL", "device_basic_info != NULL");
    const int base_device = wolmerkv_io_visits_base_device_of(basic_info);
    const int family = static_cast<int>(atom->get_device_family());
    int column = 0;
    if (base_device == 77)
        column = 0;
    else if (base_device == 251 || base_device == 271)
        column = 1;
    else if (family == 8)
        column = 2;
    else if (family == 9 || family == 51)
        column = 3;
    else if (family == 12 || family == 18)
        column = 4;
    else
        TIS_INTERNAL_ERROR("Unsupported family");
    // `kind` is used directly as the row, so the values of IO_UNCERTAINTY_KIND must stay within 0
    // to 2 and in the order of the table's rows. Base device 271 selects column 1, which reads 80,
    // 180 or 30 depending on the row; family 51 selects column 3, which reads 15, 25 or 20.
    return table[kind][column];
}

// --- Pads ------------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_io_pad(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // No state is filled in for a pad: the util goes in as created, with DTM_NODE_NONE in place of
    // a timing node.
    default_visit(atom, TIS_WOLMERKV_IO_PAD_UTIL_ENUM, DTM_NODE_NONE, tis_create_zeroed<TIS_WOLMERKV_IO_PAD_UTIL>());
}

// --- Input buffers ---------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::invalid_input_trans_time_message(const TIS_WOLMERKV_IO_IBUF_UTIL* util,
                                                                    const CDB_ATOM_NODE* pad, int time,
                                                                    const std::string& edge)
{
    // A null pad is tolerated and gives an empty pin name.
    const std::string pin = pad != nullptr ? pad->get_instance_name().get_hierarchy_path() : std::string();
    // The two figures in the message are the times at which the slew rate is 10 and 1. For a
    // voltage of 2500 the accepted value is 2000, so the message carries 200 and 2000. The message
    // is only collected here.
    const double accepted = get_io_voltage(util->get_io_standard()) * 0.8;
    m_input_transition_time_messages.push_back(tis_create_input_transition_time_too_small_msg(
        pin, static_cast<int>(accepted / 10), static_cast<int>(accepted), time, edge));
}

// Fills the util from the buffer's pad and from what its data output drives. It can return early
// with a util that is only partly filled, so the caller has to ask take_refused_setting before it
// uses the util.
void TIS_WOLMERKV_ATOM_CALCULATOR::set_io_ibuf_state(TIS_WOLMERKV_IO_IBUF_UTIL* util, CDB_ATOM_NODE* buffer)
{
    CDB_ATOM_NODE* pad = m_atom_io_util->get_pad_from_buffer(buffer, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("iname != NULL");
    const DEV_IO_STANDARD_ENUM standard = get_accepted_io_standard(pad);
    // Nothing below may run on a refused standard, because the voltage and the slew rates are
    // derived from it.
    if (m_setting_refused)
        return;
    util->set_io_standard(standard);
    util->set_pin_delay(pin_delay_of(pad));
    // The starting assumption is that the buffer drives the core. The walks below only ever clear
    // this flag, so a buffer without a data output, or a walk that ends early, leaves it on.
    util->set_is_driving_core(true);

    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO* basic_info = device != nullptr ? device->get_basic_info() : nullptr;
    if (basic_info == nullptr || basic_info->get_device_enum() == DEV_DEVICE_INVALID)
        TIS_INTERNAL_ERROR("device_enum != DEV_DEVICE_INVALID");
    const int family = static_cast<int>(basic_info->get_family_enum());
    const int base_device = wolmerkv_io_visits_base_device_of(basic_info);
    const bool switchable_base = base_device == 35 || base_device == 47 || base_device == 64;
    const CDB_ATOM_OTERM* data_out = buffer->get_output_term_by_type(tis_out(114), 0);

    bool usage_walk = true;
    // Chooses between the two walks. Families 12 and 18, and family 8 outside the three switchable
    // base devices, turn the annotation on and take the usage walk. The others take the capture
    // walk, unless the annotation is already on.
    if (family == 12 || family == 18 || (family == 8 && !switchable_base))
        tis_wolmerkv_force_local_clock_routing_delay_annotation_from_ibuf_on();
    else if (!tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on() && data_out != nullptr)
    {
        // Capture walk: through delay chains to the register that captures the data.
        usage_walk = false;
        std::set<const CDB_ATOM_NODE*> seen;
        const CDB_ATOM_NODE* current = CUT_ATOM_UTIL::get_atom_via_atom_oterm(buffer, tis_out(114), 0);
        // A failed insert means the atom was visited before, so a loop of delay chains ends the
        // walk instead of running forever.
        while (current != nullptr && seen.insert(current).second)
        {
            // Here reaching a capture atom is enough, whatever port the data arrives at. Buffer to
            // DQS delay chain to DDIO input clears the flag in two steps.
            if (is_capture_atom(current))
            {
                util->set_is_driving_core(false);
                break;
            }
            // Only delay chains are passed through. Any other atom, such as core logic, ends the
            // walk with the flag still on.
            if (!current->is_dqs_delay_chain() && !current->is_delay_chain())
                break;
            const CDB_ATOM_ITERM* next = delay_chain_fanout(current);
            current = next != nullptr ? next->get_my_node() : nullptr;
        }
    }
    if (usage_walk && data_out != nullptr)
    {
        // Usage walk: the port at which the data reaches a capture block tells whether it is a
        // clock or data of the I/O logic rather than of the core.
        std::set<const CDB_ATOM_NODE*> seen;
        // `fanout` is the terminal at which the data enters `current`, and `previous` is the atom
        // that drives it. The three must move together, since the usage test reads all of them.
        const CDB_ATOM_NODE* previous = buffer;
        const CDB_ATOM_ITERM* fanout = data_out->get_first_fanout();
        const CDB_ATOM_NODE* current = fanout != nullptr ? fanout->get_my_node() : nullptr;
        while (current != nullptr && seen.insert(current).second)
        {
            if (is_capture_atom(current) || current->is_clk_phase_select())
            {
                // Usages 6913 and 20 clear the flag from any driver; 7, 552 and 558 do so only
                // directly behind a DQS delay chain. A register reached at usage 7 straight from
                // the buffer therefore still counts as core, while the same register behind a DQS
                // delay chain does not.
                const int usage = static_cast<int>(fanout->get_any_usage_as());
                if (usage == 6913 || usage == 20 ||
                    (previous->is_dqs_delay_chain() && (usage == 7 || usage == 552 || usage == 558)))
                    util->set_is_driving_core(false);
                // The first capture block decides, even when its usage leaves the flag on.
                break;
            }
            if (!current->is_dqs_delay_chain() && !current->is_delay_chain())
                break;
            fanout = delay_chain_fanout(current);
            if (fanout == nullptr)
                break;
            previous = current;
            current = fanout->get_my_node();
        }
    }

    unsigned setting = 0;
    // Has to follow the walks, because the setting is kept only for a buffer that drives the core.
    // When the read fails nothing is stored, which differs from storing 0.
    if (util->get_is_driving_core() && basic_bool_valid(basic_info, 82) &&
        m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(146), &setting))
        util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(146), static_cast<int>(setting));

    // The visit uses this type to find the buffer's template under node 8, and the buffer type to
    // choose between a plain and a clock-pad clone.
    util->set_io_type(get_io_mode(pad));
    util->set_io_buffer_type(get_io_buffer_mode(pad));
    util->set_io_pad_type(get_io_pad_mode(pad));

    const int rise_time = CUT_ATOM_IO::get_io_input_transition_time(pad, true);
    const int fall_time = CUT_ATOM_IO::get_io_input_transition_time(pad, false);
    // Standards 0 and 1 get fixed rates and leave here, so the transition times read above are
    // neither used nor reported, and the HSSI and DQS settings further down are not made.
    if (standard == 0 || standard == 1)
    {
        util->set_rise_input_slew_rate(1.0f);
        util->set_fall_input_slew_rate(1.0f);
        util->get_input_timing_results(buffer);
        return;
    }
    const int voltage = get_io_voltage(standard);
    // Times below 1 ps, and rates above 10, are not used: the default rate 1.0 with a message
    // (none for an absent assignment).
    auto slew_of = [&](int time, const char* edge) {
        // Zero and negative times stop here, which also keeps zero out of the division below.
        // DTM_ILLEGAL_DELAY stands for an absent assignment and stays silent.
        if (time < 1)
        {
            if (time != DTM_ILLEGAL_DELAY)
                invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        // For a voltage of 2500, a time of 500 gives 2000 / 500 = 4, which is used. A time of 100
        // gives 20, which is above 10 and is replaced by 1.0 with a message. Slow edges have no
        // limit: 4000 gives 0.5.
        const double slew = voltage * 0.8 / time;
        if (slew > 10.0)
        {
            invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        return static_cast<float>(slew);
    };
    // The two edges are judged separately, so one may fall back to 1.0 while the other keeps its
    // own rate.
    util->set_rise_input_slew_rate(slew_of(rise_time, "rise"));
    util->set_fall_input_slew_rate(slew_of(fall_time, "fall"));
    util->set_is_hssi_differential(CUT_CDR_UTIL::is_hssi_differential_pin(pad, nullptr) ||
                                   CUT_ATOM_IO::is_hssi_only_io_standard(standard));
    // An HSSI differential input gets no input timing results. For the others the call comes after
    // both slew rates are set, as in the early return above.
    if (!util->get_is_hssi_differential())
        util->get_input_timing_results(buffer);
    const CDB_ATOM_NODE* pad_again = m_atom_io_util->get_pad_from_buffer(buffer, true);
    if (pad_again == nullptr)
        TIS_INTERNAL_ERROR("Cannot find PAD node from IBUF");
    if (pad_bool(pad_again, 24))
        util->set_io_pad_dqs_type(tis_dtm_enum(DQS_PAD_TYPE));
}

// Fills a util, then either shares an equal one that already exists or calculates this one on a
// fresh clone of its template. The clock uncertainty is set in both cases.
void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_io_ibuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    std::unique_ptr<TIS_WOLMERKV_IO_IBUF_UTIL> util(tis_create_zeroed<TIS_WOLMERKV_IO_IBUF_UTIL>());
    util->set_manager(m_manager);
    set_io_ibuf_state(util.get(), atom);
    // On a refused setting the half-filled util is freed by its unique_ptr, and the atom gets
    // neither a util nor a clock uncertainty from this visit.
    if (take_refused_setting(nullptr))
        return;
    util->set_enable_port_rate_reporting(false);
    auto* const offered = util.release();
    // The util is given up before the call. A true result means it must not be touched here again;
    // a false result means it is still ours, so the unique_ptr takes it back on the next step.
    if (!reuse_equal_util(atom, offered, TIS_WOLMERKV_IO_IBUF_UTIL_ENUM))
    {
        util.reset(offered);
        DTM_NODE* block = m_dtm_root_node->get_node(tis_node_enum(8), util->get_io_type());
        if (block == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_IBUF timing node");
        // Children 100 and 219 are optional for an input buffer: a clock pad whose buffer template
        // lacks one is still calculated.
        std::unique_ptr<DTM_NODE> held_node(clone_io_buffer_node(m_dtm_root_node, block, util->get_io_buffer_type() == CLOCK_PAD_BUFFER,
                                                                  {100, 219}, false, "IO_IBUF", "io_ibuf_dtm_node"));
        DTM_NODE* node = held_node.get();  // freed by an internal error until the store takes it
        DTM_NODE* min = node->get_node(tis_node_enum(WOLMERKV_IO_VISITS_MIN_SUBTREE));
        if (min == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_IBUF MIN timing tree");
        // The util is calculated twice, first against the MIN tree and then against the main node.
        // Keep this order: the util has to end up pointing at the main node, which is the one
        // stored with it.
        util->set_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util.get());
        util->set_dtm_timing_node(node);
        TIS_COMMON_UTIL::calc_util_all_transitions(util.get());
        // Both releases hand ownership to the store, so neither `util` nor `node` may be used
        // after this call.
        add_util_and_timing_node(util.release(), TIS_WOLMERKV_IO_IBUF_UTIL_ENUM, held_node.release(), atom);
    }
    // The uncertainty belongs to the atom's output terminal and not to the util, so an atom that
    // shares a util needs it as well.
    set_clock_uncertainty(atom->get_output_term_by_type(tis_out(114), 0),
                          get_io_clock_uncertainty(IO_UNCERTAINTY_IBUF, atom));
}

// --- Output buffers --------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::set_io_obuf_state(TIS_WOLMERKV_IO_OBUF_UTIL* util, CDB_ATOM_NODE* buffer)
{
    const DEV_BASIC_INFO* basic_info = current_basic_info("current_device != NULL", "basic_info != NULL");
    CDB_ATOM_NODE* pad = m_atom_io_util->get_pad_from_buffer(buffer, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("Invalid connectivity of the IO_OBUF");

    const CDB_ATOM_ITERM* oe = buffer->get_input_term_by_type(tis_in(22), 0);
    // The port counts as connected only if it exists, is connected and has a source.
    util->set_oe_port_connected(oe != nullptr && oe->is_connected() && oe->get_source() != nullptr);

    const DEV_IO_STANDARD_ENUM standard = get_accepted_io_standard(pad);
    // The standard and the termination are both read before the single test that follows, so a
    // refusal of either one ends the visit.
    const DEV_OCT_IMPEDANCE_MATCHING_ENUM oct = get_accepted_oct(buffer);
    if (m_setting_refused)
        return;
    util->set_io_standard(standard);
    util->set_oct(oct);
    util->set_pin_delay(pin_delay_of(pad));
    util->set_io_type(get_io_mode(pad));
    util->set_io_buffer_type(get_io_buffer_mode(pad));

    if (standard != 1)
    {
        // This load serves only to decide whether the pad gets the message; the loads stored below
        // are read through SIN_VALUE_UTILS.
        if (CUT_ATOM_IO::get_io_output_load(pad) != -1)
            m_output_pin_load_messages.push_back(
                tis_create_output_pin_load_ignored_on_pin_msg(pad->get_instance_name().get_hierarchy_path()));
        // One fallback, taken from the standard, serves both report loads. If it is 10, a load of
        // -1 is stored as 10 and a load of 7.9 as 7.
        const int fallback = CUT_ATOM_IO::get_io_std_reporting_default_output_load(standard);
        util->set_report_output_load(output_load_or(SIN_VALUE_UTILS::get_io_output_load(pad), fallback));
        util->set_report_output_load_for_fmax_derating(
            output_load_or(SIN_VALUE_UTILS::get_io_output_load_for_fmax_derating(pad), fallback));
        // The measured load depends on the standard alone; a load assigned to the pad does not
        // change it.
        util->set_measured_output_load(TIS_EXPORT_UTIL().get_io_std_measurement_default_output_load(standard));
    }

    // The delay chains of a buffer behind a pseudo-differential output are those of the pad that
    // the output drives.
    const CDB_ATOM_NODE* chain_pad = pad;
    const CDB_ATOM_ITERM* data_in = buffer->get_input_term_by_type(tis_in(9), 0);
    const CDB_ATOM_OTERM* source = data_in != nullptr && data_in->is_connected() ? data_in->get_source() : nullptr;
    const CDB_ATOM_NODE* driver = source != nullptr && cdb_is_connected(source) ? source->get_my_node() : nullptr;
    // The path goes back from data input 9 to the pseudo-differential output, forward through the
    // first fan-out of its output 114 to a buffer, and on to that buffer's pad. Buffers on either
    // output of the driver thus read the same pad's settings. If a link is absent, the buffer's
    // own pad is kept.
    if (driver != nullptr && driver->is_pseudo_diff_out())
    {
        const CDB_ATOM_OTERM* out = driver->get_output_term_by_type(tis_out(114), 0);
        const CDB_ATOM_ITERM* fanout = out != nullptr && cdb_is_connected(out) ? out->get_first_fanout() : nullptr;
        const CDB_ATOM_NODE* next = fanout != nullptr && fanout->is_connected() ? fanout->get_my_node() : nullptr;
        if (const CDB_ATOM_NODE* other = next != nullptr ? m_atom_io_util->get_pad_from_buffer(next, true) : nullptr)
            chain_pad = other;
    }
    unsigned setting = 0;
    // The first number of each pair is the device item that must be valid, the second the key
    // under which the setting is read and stored: item 87 gates key 152. `setting` is shared by
    // the rounds but stored only after a successful read, so no value carries over to the next
    // key.
    for (const auto& [item, key] : {std::pair<int, int>{87, 152}, {135, 305}, {131, 298}, {88, 153}, {136, 301},
                                    {132, 299}, {137, 303}, {83, 148}})
    {
        if (basic_bool_valid(basic_info, item) &&
            m_cga_interface->get_uint_data(chain_pad, static_cast<CGA_UINT_DATA_ENUM>(key), &setting))
            util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key), static_cast<int>(setting));
    }

    int int_slew_rate = 0;
    // Unlike the delay chain settings, the slew rate is mandatory, and it is read from the buffer,
    // not from the pad.
    if (!m_cga_interface->get_int_data(buffer, CGA_INT_SLEW_RATE, &int_slew_rate))
        TIS_INTERNAL_ERROR("cga_interface->get_int_data(cdb_node, CGA_INT_SLEW_RATE, &int_slew_rate)");
    // The scale is reversed: 0 becomes 4, 1 becomes 3, 2 becomes 2, and every other value becomes
    // 1.
    util->set_slew_rate(int_slew_rate == 0 ? 4 : int_slew_rate == 1 ? 3 : int_slew_rate == 2 ? 2 : 1);
    util->set_reg_used_in_io_decoder_out_path(CUT_ATOM_IO::get_out_reg_from_obuf(buffer) != nullptr);
    util->set_reg_used_in_io_decoder_oe_path(CUT_ATOM_IO::get_oe_reg_from_obuf(buffer) != nullptr);
    // Works on the util as filled so far, so the standard, loads, delay chains and slew rate have
    // to be set before it. The pad types are set only afterwards.
    util->conduct_aiot_simulations(buffer);

    const CDB_ATOM_NODE* pad_again = m_atom_io_util->get_pad_from_buffer(buffer, true);
    if (pad_again == nullptr)
        TIS_INTERNAL_ERROR("Cannot find PAD node from OBUF");
    if (pad_bool(pad_again, 24))
        util->set_io_pad_dqs_type(tis_dtm_enum(DQS_PAD_TYPE));
    util->set_io_pad_type(get_io_pad_mode(pad_again));
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_io_obuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    std::unique_ptr<TIS_WOLMERKV_IO_OBUF_UTIL> util(tis_create_zeroed<TIS_WOLMERKV_IO_OBUF_UTIL>());
    util->set_manager(m_manager);
    set_io_obuf_state(util.get(), atom);
    if (take_refused_setting(nullptr))
        return;
    util->set_enable_port_rate_reporting(false);
    auto* const offered = util.release();
    // Ownership works as in the input buffer's visit: the util is taken back only when no equal
    // one was found.
    if (!reuse_equal_util(atom, offered, TIS_WOLMERKV_IO_OBUF_UTIL_ENUM))
    {
        util.reset(offered);
        DTM_NODE* block = m_dtm_root_node->get_node(tis_node_enum(8), util->get_io_type());
        if (block == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_OBUF timing node");
        // Child 102 is required here, so a clock pad whose buffer template lacks it in the main or
        // the MIN tree is an internal error, not a skipped graft.
        std::unique_ptr<DTM_NODE> held_node(clone_io_buffer_node(m_dtm_root_node, block, util->get_io_buffer_type() == CLOCK_PAD_BUFFER,
                                                                  {102}, true, "IO_OBUF", "io_obuf_dtm_node"));
        DTM_NODE* node = held_node.get();  // freed by an internal error until the store takes it
        DTM_NODE* min = node->get_node(tis_node_enum(WOLMERKV_IO_VISITS_MIN_SUBTREE));
        if (min == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_OBUF MIN timing tree");
        util->set_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util.get());
        util->set_dtm_timing_node(node);
        TIS_COMMON_UTIL::calc_util_all_transitions(util.get());
        add_util_and_timing_node(util.release(), TIS_WOLMERKV_IO_OBUF_UTIL_ENUM, held_node.release(), atom);
    }
    const int uncertainty = get_io_clock_uncertainty(IO_UNCERTAINTY_OBUF, atom);
    set_clock_uncertainty(atom->get_output_term_by_type(tis_out(114), 0), uncertainty);
    CDB_ATOM_OTERM* bar = atom->get_output_term_by_type(tis_out(115), 0);
    // Output 115 gets the same figure as output 114, but only when something is connected to it.
    if (bar != nullptr && cdb_is_connected(bar))
        set_clock_uncertainty(bar, uncertainty);
}

// --- DDIO registers ------------------------------------------------------------------------------------

bool TIS_WOLMERKV_ATOM_CALCULATOR::is_clk_port_driven_by_phy_clkbuf(const CDB_ATOM_NODE* atom,
                                                                    DB_INPUT_PORT_TYPE port,
                                                                    std::int16_t index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    // Asking about any other kind of atom is an internal error, so callers must know the atom's
    // kind first. An unconnected clock port is a normal case and gives false.
    if (!(atom->is_ddio_out() || atom->is_ff() || atom->is_output_alignment() || atom->is_ddio_oe()))
        TIS_INTERNAL_ERROR("node->is_ddio_out() || node->is_ff() || node->is_output_alignment() || node->is_ddio_oe()");
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, index);
    bool half_rate = false;
    // For a half-rate DDIO output only the direct driver of the port counts; the longer path below
    // is not tried, even when the direct driver is some other atom.
    if (atom->is_ddio_out() && term != nullptr && term->is_connected() &&
        m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(278), &half_rate) && half_rate)
    {
        const CDB_ATOM_NODE* driver = CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index);
        return driver != nullptr && driver->is_phy_clkbuf();
    }
    if (term == nullptr || !term->is_connected())
        return false;
    // Clock phase select <- leveling delay chain <- PHY clock buffer.
    auto connected_input = [](const CDB_ATOM_NODE* node) {
        // Port 3081 is the input followed upstream on both the phase select and the leveling delay
        // chain. It is tested before each hop, so the walk stops at an open input.
        const CDB_ATOM_ITERM* in = node->get_input_term_by_type(tis_in(3081), 0);
        return in != nullptr && in->is_connected();
    };
    // Three hops upstream, each of which must find the expected kind of atom. A PHY clock buffer
    // that drives the port directly gives false here, because the first hop demands a clock phase
    // select.
    const CDB_ATOM_NODE* phase_select = CUT_ATOM_UTIL::get_atom_via_atom_iterm(atom, port, index);
    if (phase_select == nullptr || !phase_select->is_clk_phase_select() || !connected_input(phase_select))
        return false;
    const CDB_ATOM_NODE* leveling = CUT_ATOM_UTIL::get_atom_via_atom_iterm(phase_select, tis_in(3081), 0);
    if (leveling == nullptr || !leveling->is_leveling_delay_chain() || !connected_input(leveling))
        return false;
    const CDB_ATOM_NODE* clock_buffer = CUT_ATOM_UTIL::get_atom_via_atom_iterm(leveling, tis_in(3081), 0);
    return clock_buffer != nullptr && clock_buffer->is_phy_clkbuf();
}

bool TIS_WOLMERKV_ATOM_CALCULATOR::is_input_port_driven_by_half_rate_ddio_out(const CDB_ATOM_NODE* atom,
                                                                              DB_INPUT_PORT_TYPE port,
                                                                              std::int16_t index) const
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("CDB_ATOM_NODE cannot be NULL to check the input port");
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(port, index);
    if (term == nullptr || !term->is_connected())
        return false;
    const CDB_ATOM_OTERM* source = term->get_source();
    const CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
    bool half_rate = false;
    // An attribute that cannot be read counts as full rate. This is the same test by which
    // set_ddio_out_state chooses a DDIO output's own type.
    return driver != nullptr && driver->is_ddio_out() &&
           m_cga_interface->get_bool_data(driver, static_cast<CGA_BOOL_DATA_ENUM>(278), &half_rate) && half_rate;
}

namespace
{
// The DDIO's pad; null, with the trace, when it has none.
const CDB_ATOM_NODE* ddio_pad(const CUT_ATOM_IO* io_util, const CDB_ATOM_NODE* atom, const char* no_pad_trace)
{
    // A DDIO without a pad is not an error: the callers carry on with I/O type 47 in place of the
    // pad's mode.
    const CDB_ATOM_NODE* pad = io_util->get_pad_from_ddio(atom, true);
    if (pad == nullptr)
        tis_debug_printf("%s", no_pad_trace);
    return pad;
}
}  // namespace

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_ddio_in(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    std::unique_ptr<TIS_WOLMERKV_DDIO_IN_UTIL> util(tis_create_zeroed<TIS_WOLMERKV_DDIO_IN_UTIL>());
    const CDB_ATOM_NODE* pad = ddio_pad(m_atom_io_util, atom, "Couldn't find the pad for this DDIO_IN");
    util->set_io_type(pad != nullptr ? get_io_mode(pad) : tis_node_enum(47));
    const DEV_BASIC_INFO* basic_info = current_basic_info("current_device != NULL", "basic_info != NULL");
    // Both settings live on the pad, so without one neither is stored. DDIO outputs and output
    // enables differ: they store a 0 in that case.
    if (pad != nullptr)
    {
        unsigned setting = 0;
        for (const auto& [item, key] : {std::pair<int, int>{85, 150}, {86, 151}})
        {
            if (basic_bool_valid(basic_info, item) &&
                m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(key), &setting))
                util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key), static_cast<int>(setting));
        }
    }
    util->set_is_clk_from_dqs(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(atom, tis_in(7)));
    // The type is read back from the util while it is still held; the next call gives the util
    // away.
    DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(172), util->get_io_type(), tis_node_enum(165));
    annotate_node(atom, util.release(), TIS_WOLMERKV_DDIO_IN_UTIL_ENUM, temp_node, {"DDIO_IN", "ddio_in_node"});
}

void TIS_WOLMERKV_ATOM_CALCULATOR::set_ddio_out_state(TIS_WOLMERKV_DDIO_OUT_UTIL* util, CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_NODE* pad = ddio_pad(m_atom_io_util, atom, "Couldn't find the pad for this DDIO_OUT");
    util->set_io_type(pad != nullptr ? get_io_mode(pad) : tis_node_enum(47));
    bool half_rate = false;
    const bool is_half_rate =
        m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(278), &half_rate) && half_rate;
    // The visit uses this type as the last key of the timing node, so a half-rate output is timed
    // from node 215 and a full-rate one from node 166.
    util->set_ddio_out_type(tis_node_enum(is_half_rate ? 215 : 166));
    // A half-rate output keeps both the data-input flag and the delay setting as they were
    // created; only a full-rate one can be fed by a half-rate stage.
    if (!is_half_rate)
    {
        util->set_is_datain_driven_by_half_rate_ddio_out(is_input_port_driven_by_half_rate_ddio_out(atom, tis_in(551), 0));
        unsigned setting = 0;
        // Without a pad the short circuit skips the read and stores the initial 0. With a pad the
        // value is stored only when the read succeeds, so a failed read leaves the setting as
        // created.
        if (pad == nullptr || m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(306), &setting))
            util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), static_cast<int>(setting));
    }
    util->set_is_clk_port_driven_by_phy_clkbuf(is_clk_port_driven_by_phy_clkbuf(atom, tis_in(583), 0));
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_ddio_out(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    std::unique_ptr<TIS_WOLMERKV_DDIO_OUT_UTIL> util(tis_create_zeroed<TIS_WOLMERKV_DDIO_OUT_UTIL>());
    set_ddio_out_state(util.get(), atom);
    // Copied out now because the util is released to annotate_node before the clock step at the
    // end needs the flag.
    const DTM_NODE_ENUM side = util->get_io_type();
    const bool phy_clock = util->get_is_clk_port_driven_by_phy_clkbuf();
    // Looked up with 166 for half-rate outputs too, although their timing node comes from 215. It
    // may be null, in which case the clone simply gets no extra transition nodes.
    DTM_NODE* io_node = m_dtm_root_node->get_node(tis_node_enum(8), side, tis_node_enum(166));
    DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(172), side, util->get_ddio_out_type());
    annotate_node(atom, util.release(), TIS_WOLMERKV_DDIO_OUT_UTIL_ENUM, temp_node, {"DDIO_OUT", "ddio_out_node"},
                  [io_node](DTM_NODE* clone) {
                      if (io_node != nullptr)
                          TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, io_node, tis_node_enum(69));
                  });
    // A clock from a PHY clock buffer gets no uncertainty from this visit.
    if (phy_clock)
        return;
    const int uncertainty = get_io_clock_uncertainty(IO_UNCERTAINTY_DDIO, atom);
    // The order is a priority: the first of these ports that exists gets the uncertainty and the
    // others are left alone. If 583 is absent and both 581 and 582 exist, only 581 is set.
    for (int port : {583, 581, 582})
    {
        if (CDB_ATOM_ITERM* clock = atom->get_input_term_by_type(tis_in(port), 0))
        {
            set_clock_uncertainty(clock, uncertainty);
            break;
        }
    }
}

void TIS_WOLMERKV_ATOM_CALCULATOR::visit_atom_wolmerkv_style_ddio_oe(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    std::unique_ptr<TIS_WOLMERKV_DDIO_OE_UTIL> util(tis_create_zeroed<TIS_WOLMERKV_DDIO_OE_UTIL>());
    const CDB_ATOM_NODE* pad = ddio_pad(m_atom_io_util, atom, "Couldn't find the pad for this DDIO_OE");
    const DTM_NODE_ENUM side = pad != nullptr ? get_io_mode(pad) : tis_node_enum(47);
    util->set_io_type(side);
    util->set_is_datain_driven_by_half_rate_ddio_out(is_input_port_driven_by_half_rate_ddio_out(atom, tis_in(22), 0));
    // An output enable is not a DDIO output, so this always takes the path through phase select
    // and leveling delay chain, whatever the rate.
    const bool phy_clock = is_clk_port_driven_by_phy_clkbuf(atom, tis_in(7), 0);
    util->set_is_clk_port_driven_by_phy_clkbuf(phy_clock);
    unsigned setting = 0;
    // Same rule as for a full-rate DDIO output: 0 is stored without a pad, and nothing when the
    // pad's setting cannot be read.
    if (pad == nullptr || m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(306), &setting))
        util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), static_cast<int>(setting));
    // Both lookups use `side`, which is I/O type 47 for a DDIO without a pad. This node only lends
    // its transition nodes of kind 69 and may be null.
    DTM_NODE* io_node = m_dtm_root_node->get_node(tis_node_enum(8), side, tis_node_enum(167));
    DTM_NODE* temp_node = m_dtm_root_node->get_node(tis_node_enum(172), side, tis_node_enum(167));
    annotate_node(atom, util.release(), TIS_WOLMERKV_DDIO_OE_UTIL_ENUM, temp_node, {"DDIO_OE", "ddio_oe_node"},
                  [io_node](DTM_NODE* clone) {
                      if (io_node != nullptr)
                          TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, io_node, tis_node_enum(69));
                  });
    if (phy_clock)
        return;
    const int uncertainty = get_io_clock_uncertainty(IO_UNCERTAINTY_DDIO, atom);
    // There is a single clock port here, so no choice among ports is needed as there is for DDIO
    // outputs.
    set_clock_uncertainty(atom->get_input_term_by_type(tis_in(7), 0), uncertainty);
}
