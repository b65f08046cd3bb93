// The group-B calculator's visits of the I/O blocks: buffers and pads, LVDS, pseudo-differential
// outputs, DDIO registers, the DQS and DLL blocks and the phase-alignment blocks.
#include <memory>
#include <cctype>
#include <climits>
#include <string>

#include "cdb_atom_netlist.h"
#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dmgr_utility.h"
#include "dstr_translator_enums_auto.h"
#include "mem.h"
#include "msg.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_export_util.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_gorse_io_util.h"
#include "tis_gorse_io_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_zeroed.h"

namespace
{
// The input buffer code compares this with tis_gorse_io_family() to choose fixed delays and the
// handling of true differential standards.
constexpr int GORSE_IO_VISITS_GORSE_FAMILY = 55;
// This names the child of a timing block that holds its MIN tree. The buffer visits and
// annotate_io_block calculate that child separately from the whole block and stop with an internal
// error when it is absent.
constexpr int GORSE_IO_VISITS_MIN_SUBTREE = 170;
// The value has two uses that must agree: get_io_buffer_mode returns it for a clock pad, and
// clone_io_buffer_node uses it to find the clock pad's node under block 8.
constexpr int CLOCK_PAD_BUFFER = 48;
constexpr int DQS_PAD_TYPE = 1029;

// The current device's basic information; a missing device or basic information is a fatal
// internal error.
const DEV_BASIC_INFO* current_basic_info()
{
    const DEV_DEVICE* current_device = DMGR_UTILITY::get_current_device();
    TIS_ASSERT(current_device != NULL);
    const DEV_BASIC_INFO* basic_info = current_device->get_basic_info();
    TIS_ASSERT(basic_info != NULL);
    return basic_info;
}

bool basic_bool_valid(const DEV_BASIC_INFO* basic_info, int item)
{
    // Callers ask this before they read an optional chain setting from the pad. An item the device
    // does not list means that the setting is left off the util.
    return basic_info->is_valid_bool_enum(static_cast<DEV_BASIC_INFO_BOOL_DATA_ENUM>(item));
}

// Whether the atom's device pad has the boolean data set.
bool pad_bool(const CDB_ATOM_NODE* atom, int item)
{
    const DEV_PAD* pad = atom != nullptr ? TIS_COMMON_UTIL::get_pad(atom) : nullptr;
    // False covers three cases: no atom, an atom without a device pad, and a pad for which the
    // data is not valid. The validity test must stay ahead of the read.
    if (pad == nullptr)
        return false;
    const auto data = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
    return pad->is_valid_bool_enum(data) && pad->get_bool_data(data);
}

// The atom that drives the input; null when there is none.
CDB_ATOM_NODE* driver_of(const CDB_ATOM_NODE* atom, int port)
{
    // The walk goes from the input term to its source and on to the node that owns the source. An
    // absent term and an unconnected one both end in null, so callers test just the result.
    const CDB_ATOM_ITERM* term = atom->get_input_term_by_type(tis_in(port), 0);
    const CDB_ATOM_OTERM* source = term != nullptr ? term->get_source() : nullptr;
    return source != nullptr ? source->get_my_node() : nullptr;
}

// An output load as the util keeps it: `fallback` when none is assigned, saturated at the
// 32-bit limits.
int output_load_or(double load, int fallback)
{
    // A load of exactly -1 marks "none assigned". Other negative loads are kept as numbers.
    if (load == -1)
        return fallback;
    // Converting a double outside the int range is undefined in C++, so the range is tested first.
    // The negated form also catches a NaN, which ends as INT_MIN. A load of 3e9 becomes INT_MAX,
    // while 12.7 passes and is cut to 12.
    if (!(load >= static_cast<double>(INT_MIN) && load <= static_cast<double>(INT_MAX)))
        return load > 0 ? INT_MAX : INT_MIN;
    return static_cast<int>(load);
}

std::string lower(const char* text)
{
    std::string result(text);
    // std::tolower takes values in the range of unsigned char, so a negative char must be
    // converted before the call.
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The noreturn mark lets callers use a pointer directly after its null check, with no return
// statement in between.
[[noreturn]] void io_internal_error(const std::string& text)
{
    TIS_INTERNAL_ERROR(text.c_str());
}
}  // namespace

// --- Pads ------------------------------------------------------------------------------------------

DTM_NODE_ENUM TIS_GORSE_ATOM_CALCULATOR::get_io_buffer_mode(const CDB_ATOM_NODE* pad) const
{
    // One of the three pad flags is enough, and their order does not change the result. The
    // returned buffer type later makes clone_io_buffer_node start from the clock pad's tree.
    // DTM_NODE_NONE leads to a plain clone of the block.
    for (int item : {9, 14, 79})
    {
        if (pad_bool(pad, item))
            return tis_node_enum(CLOCK_PAD_BUFFER);
    }
    return DTM_NODE_NONE;
}

DTM_ENUM TIS_GORSE_ATOM_CALCULATOR::get_io_pad_mode(const CDB_ATOM_NODE* pad) const
{
    const DEV_PAD* device_pad = pad != nullptr ? TIS_COMMON_UTIL::get_pad(pad) : nullptr;
    const auto group = static_cast<DEV_PAD_STRING_DATA_ENUM>(8);
    // The string is read only after its validity is known. A missing pad and a pad without the
    // string both count as having no pad mode.
    if (device_pad == nullptr || !device_pad->is_valid_string_enum(group))
        return DTM_NONE;
    const std::string& text = device_pad->get_string_data(group);
    // The match is exact and case-sensitive: "A0" and "A1" give 921, "B0" and "B1" give 923, and a
    // text such as "A2" gives DTM_NONE.
    if (text == "A0" || text == "A1")
        return tis_dtm_enum(921);
    if (text == "B0" || text == "B1")
        return tis_dtm_enum(923);
    return DTM_NONE;
}

bool TIS_GORSE_ATOM_CALCULATOR::is_dqs_pad(const CDB_ATOM_NODE* pad) const
{
    // Flags 14 and 79 also make a pad a clock pad in get_io_buffer_mode, so one pad can be both.
    // Flag 24 counts only here, and flag 9 only there.
    return pad_bool(pad, 24) || pad_bool(pad, 14) || pad_bool(pad, 79);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_io_pad(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    default_visit(atom, TIS_GORSE_IO_PAD_UTIL_ENUM, DTM_NODE_NONE, tis_create_zeroed<TIS_GORSE_IO_PAD_UTIL>());
}

// --- Common I/O annotation ---------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::annotate_io_block(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_GORSE_UTIL_TYPE type,
                                                  DTM_NODE* node, const BLOCK_TEXTS& texts,
                                                  const std::function<void(DTM_NODE*)>& graft)
{
    // The util and the clone are this visit's until the store takes them: an internal error
    // below frees them, as an equal util's sharing frees the util.
    std::unique_ptr<TIS_UTIL> held_util(util);
    // The comparison works on the util's state, so callers must have stored all settings before
    // they call this method. When an equal util is found the node is not examined, and a null node
    // goes unnoticed.
    if (share_equal_util(atom, util, type))
        return;
    const std::string block = texts.block;
    if (node == nullptr)
        io_internal_error("Can't find the " + block + " timing node");
    // calc_util writes its results into the node it is given. The calculation therefore runs on a
    // copy, and the block in the model stays as it is for the next atom.
    std::unique_ptr<DTM_NODE> clone(node->clone(MEM_MANAGER::get_default_segment(), true, false));
    if (clone == nullptr)
        io_internal_error("Can't clone the " + block + " timing tree");
    if (!clone->link_clone(node))
        io_internal_error(std::string(texts.name) + "->link_clone(temp_node)");
    // Extra transition nodes are added after the clone is linked and before either calculation, so
    // both passes work on the finished tree. Blocks that pass {} give an empty function, which
    // tests false.
    if (graft)
        graft(clone.get());
    DTM_NODE* min = clone->get_node(tis_node_enum(GORSE_IO_VISITS_MIN_SUBTREE));
    if (min == nullptr)
        io_internal_error("Can't find the " + block + " MIN timing tree");
    // The MIN tree is calculated first and the whole clone second. The order matters for the end
    // state: the util must be left pointing at the clone's root, which is the node stored with it.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(clone.get());
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // Ownership of both objects passes on here. Nothing may be released earlier, or an internal
    // error above would no longer free it.
    add_util_and_timing_node(held_util.release(), type, clone.release(), atom);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_side_block(CDB_ATOM_NODE* atom, TIS_UTIL* util,
                                                 const std::function<void(DTM_NODE_ENUM)>& set_side,
                                                 DTM_NODE_ENUM side, TIS_GORSE_UTIL_TYPE type, int block,
                                                 const BLOCK_TEXTS& texts)
{
    std::unique_ptr<TIS_UTIL> held_util(util);  // freed by an internal error before it is handed on
    DTM_NODE* node = m_dtm_root_node->get_node(tis_node_enum(block), side);
    // The block is looked up for the given side first. When the model has no node for that side,
    // the block's common node is taken and the side is cleared to match.
    if (node == nullptr)
    {
        node = m_dtm_root_node->get_node(tis_node_enum(block));
        side = DTM_NODE_NONE;
    }
    // The side must be on the util before annotate_io_block compares it with earlier utils.
    // Because the fallback clears it, atoms on different sides that use the common node can
    // compare equal and share one util. A callback is used because the util is held here by its
    // base type.
    set_side(side);
    // The node may still be null when the common lookup failed too. annotate_io_block reports
    // that, unless an equal util already exists.
    annotate_io_block(atom, held_util.release(), type, node, texts, {});
}

// --- Input buffers -----------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::invalid_input_trans_time_message(const TIS_GORSE_IO_IBUF_UTIL* util,
                                                                 const CDB_ATOM_NODE* pad, int time, const char* edge)
{
    const std::string pin = pad != nullptr ? pad->get_instance_name().get_hierarchy_path() : std::string();
    const DEV_IO_STANDARD_ENUM standard = util->get_io_standard();
    // In this family a true differential standard is reported as not supporting a transition time
    // at all. Other cases are reported with the accepted limits.
    if (tis_gorse_io_family() == GORSE_IO_VISITS_GORSE_FAMILY && SIN_VALUE_UTILS::is_true_differential(standard))
    {
        m_input_transition_time_messages.push_back(
            tis_create_unsupported_io_std_for_transition_time_msg(pin, tis_gorse_io_standard_name(standard), time));
        return;
    }
    // The two limits follow from the slew formula in set_io_ibuf_state. A voltage of 2500 gives
    // 2000, so the message names 200 and 2000: a time of 200 gives a slew of exactly 10, the
    // largest accepted, and a time of 2000 gives a slew of 1.
    const double accepted = get_io_voltage(standard) * 0.8;
    m_input_transition_time_messages.push_back(tis_create_input_transition_time_too_small_msg(
        pin, static_cast<int>(accepted / 10), static_cast<int>(accepted), time, edge));
}

void TIS_GORSE_ATOM_CALCULATOR::set_io_ibuf_state(TIS_GORSE_IO_IBUF_UTIL* util, CDB_ATOM_NODE* buffer)
{
    const CDB_ATOM_NODE* pad = m_io_util->get_pad_from_buffer(buffer, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("Cannot find PAD node from IBUF");
    const DEV_IO_STANDARD_ENUM standard = get_accepted_io_standard(pad);
    // The refusal leaves the util only partly filled. Callers must test the same flag, or call
    // take_refused_setting, before they use it.
    if (m_setting_refused)
        return;
    util->set_io_standard(standard);
    util->set_pin_delay(TIS_COMMON_UTIL::get_pin_delay(pad));
    util->set_io_type(get_io_mode(pad));
    util->set_io_buffer_type(get_io_buffer_mode(pad));
    util->set_io_pad_type(get_io_pad_mode(pad));
    const int rise_time = CUT_ATOM_IO::get_io_input_transition_time(pad, true);
    const int fall_time = CUT_ATOM_IO::get_io_input_transition_time(pad, false);
    const bool gorse = tis_gorse_io_family() == GORSE_IO_VISITS_GORSE_FAMILY;

    // These two standards skip the transition times entirely. Both slews are 1, and the delays are
    // either fixed at 1000 or taken from the util's timing results. The method returns before the
    // HSSI flag is set, so that flag keeps its zeroed value.
    if (standard == 0 || standard == 1)
    {
        util->set_rise_input_slew_rate(1.0f);
        util->set_fall_input_slew_rate(1.0f);
        if (gorse)
        {
            util->set_input_rise_delay(1000);
            util->set_input_fall_delay(1000);
        }
        else
            util->get_input_timing_results(buffer);
        return;
    }

    const int voltage = get_io_voltage(standard);
    const bool true_differential = SIN_VALUE_UTILS::is_true_differential(standard);
    auto slew_of = [&](int time, const char* edge) {
        // A time that is not positive cannot be divided by. DTM_ILLEGAL_DELAY is accepted silently
        // as "no time given", while other such times are reported. Both fall back to a slew of 1.
        if (time <= 0)
        {
            if (time != DTM_ILLEGAL_DELAY)
                invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        // A usable time is still rejected here, because this family does not support one for true
        // differential standards. The message method makes the same test to choose its text.
        if (gorse && true_differential)
        {
            invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        // The slew is 80 percent of the voltage divided by the time. A voltage of 2500 with a time
        // of 1000 gives 2.0. With a time of 100 it gives 20, which is above the limit of 10, so
        // the time is reported and the slew becomes 1.
        const double slew = voltage * 0.8 / time;
        // A standard without a voltage has no rate: the default one, as without a time.
        if (!(slew > 0.0))
            return 1.0f;
        if (slew > 10.0)
        {
            invalid_input_trans_time_message(util, pad, time, edge);
            return 1.0f;
        }
        return static_cast<float>(slew);
    };
    // Rise and fall are judged separately, so a pad with two bad times adds two messages, and one
    // bad time does not affect the other edge's slew.
    util->set_rise_input_slew_rate(slew_of(rise_time, "rise"));
    util->set_fall_input_slew_rate(slew_of(fall_time, "fall"));
    util->set_is_hssi_differential(CUT_CDR_UTIL::is_hssi_differential_pin(pad, nullptr) ||
                                   CUT_ATOM_IO::is_hssi_only_io_standard(standard));
    // The timing results are requested last, when the standard, pad types, slews and HSSI flag are
    // all on the util. Family 55 and HSSI differential inputs do without them.
    if (!gorse && !util->get_is_hssi_differential())
        util->get_input_timing_results(buffer);
}

void TIS_GORSE_ATOM_CALCULATOR::set_ggx_io_ibuf_state(TIS_GORSE_IO_IBUF_UTIL* util, CDB_ATOM_NODE* buffer)
{
    set_io_ibuf_state(util, buffer);
    // The shared set-up returns early on a refusal and reports it only through this flag, so it
    // must be tested before more state is added.
    if (m_setting_refused)
        return;
    const CDB_ATOM_NODE* pad = m_io_util->get_pad_from_buffer(buffer, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("Cannot find PAD node from IBUF");
    // Only flag 24 marks the pad type here. Pads that is_dqs_pad accepts through flags 14 or 79 do
    // not get it.
    if (pad_bool(pad, 24))
        util->set_io_pad_dqs_type(tis_dtm_enum(DQS_PAD_TYPE));
}

DTM_NODE* TIS_GORSE_ATOM_CALCULATOR::clone_io_buffer_node(DTM_NODE* block, bool clock_pad,
                                                          std::initializer_list<int> grafts, bool required,
                                                          const char* kind)
{
    // The lower-case name serves only the error texts: "IO_IBUF" gives "io_ibuf_dtm_node".
    const std::string name = lower(kind) + "_dtm_node";
    MEM_SEGMENT* segment = MEM_MANAGER::get_default_segment();
    if (!clock_pad)
    {
        // For an ordinary pad the whole block is copied. The grafts and the required flag have no
        // effect on this path. The returned clone is a raw pointer that the caller hands on with
        // its util.
        DTM_NODE* clone = block->clone(segment, true, false);
        if (clone == nullptr)
            io_internal_error(name + " != 0");
        if (!clone->link_clone(block))
            io_internal_error(name + "->link_clone(top_level_block_dtm_node)");
        return clone;
    }
    // For a clock pad the copy starts from the clock buffer's own tree, and selected children of
    // the I/O block are then added to it. The result combines the clock pad's delays with the
    // parts that belong to the pad's I/O type.
    DTM_NODE* main_clk_dtm_node = m_dtm_root_node->get_node(tis_node_enum(8), tis_node_enum(CLOCK_PAD_BUFFER));
    if (main_clk_dtm_node == nullptr)
        io_internal_error(std::string("Can't find the ") + kind + " CLKBUF timing node");
    DTM_NODE* clk_dtm_node = main_clk_dtm_node->clone(segment, true, false);
    TIS_ASSERT(clk_dtm_node != 0);
    // The linking is done inside the assertion, so TIS_ASSERT must evaluate its argument in every
    // build. The same holds for the add_node calls below.
    TIS_ASSERT(clk_dtm_node->link_clone(main_clk_dtm_node));
    DTM_NODE* block_min = block->get_node(tis_node_enum(GORSE_IO_VISITS_MIN_SUBTREE));
    if (block_min == nullptr)
        io_internal_error(std::string("Can't find the ") + kind + " MIN timing tree");
    DTM_NODE* clk_min = clk_dtm_node->get_node(tis_node_enum(GORSE_IO_VISITS_MIN_SUBTREE));
    if (clk_min == nullptr)
        TIS_INTERNAL_ERROR("Can't find the CLKPAD MIN timing tree");
    // Each listed child is copied twice, from the block's top level into the clone's top level and
    // from the block's MIN tree into the clone's MIN tree. Input buffers pass 100 and 219 as
    // optional children, so an absent one is skipped. Output buffers pass 102 as required, and its
    // absence from either tree is fatal.
    for (int child : grafts)
    {
        DTM_NODE* io_temp_node = block->get_node(tis_node_enum(child));
        if (io_temp_node == nullptr && required)
            TIS_INTERNAL_ERROR("io_temp_node != 0");
        if (io_temp_node != nullptr)
        {
            // The child is cloned before it is added, because the original stays part of the model
            // block that other buffers use.
            DTM_NODE* io_temp_node_clone = io_temp_node->clone(segment, true, false);
            TIS_ASSERT(io_temp_node_clone != 0);
            TIS_ASSERT(io_temp_node_clone->link_clone(io_temp_node));
            TIS_ASSERT(clk_dtm_node->add_node(io_temp_node_clone));
        }
        DTM_NODE* min_temp_node = block_min->get_node(tis_node_enum(child));
        if (min_temp_node == nullptr && required)
            TIS_INTERNAL_ERROR("min_temp_node != 0");
        if (min_temp_node != nullptr)
        {
            DTM_NODE* min_temp_node_clone = min_temp_node->clone(segment, true, false);
            TIS_ASSERT(min_temp_node_clone != 0);
            TIS_ASSERT(min_temp_node_clone->link_clone(min_temp_node));
            TIS_ASSERT((clk_dtm_node->get_node(DTM_MT_MIN))->add_node(min_temp_node_clone));
        }
    }
    // The transition nodes come from the pad's own block and not from the clock buffer's tree.
    // They are added after the grafts, just before the finished clone is returned.
    TIS_COMMON_UTIL::clone_link_add_transition_nodes(clk_dtm_node, block, tis_node_enum(56));
    return clk_dtm_node;
}

void TIS_GORSE_ATOM_CALCULATOR::set_io_buffer_uncertainties(CDB_ATOM_OTERM* oterm, int kind)
{
    // The tail holds one or two node kinds. With {61} the second selector stays zero, while {170,
    // 61} reads entry 61 inside the MIN tree. Only the first two slots are passed on, so a longer
    // tail would not widen the lookup.
    auto value = [&](std::initializer_list<int> tail) {
        DTM_NODE_ENUM q[3] = {};
        int n = 0;
        for (int e : tail)
            q[n++] = tis_node_enum(e);
        return m_dtm_root_node->get_node_delay(tis_dtm_enum(965), tis_node_enum(8), tis_node_enum(kind),
                                               tis_node_enum(216), q[0], q[1]);
    };
    // The argument order is 61 then 60 from the normal tree, followed by the same pair from the
    // MIN tree. Swapping them would compile without complaint, since all four are plain delays.
    set_uncertainty_by_oterm(oterm, static_cast<tis_delay_adder_types>(3), value({61}), value({60}),
                             value({GORSE_IO_VISITS_MIN_SUBTREE, 61}), value({GORSE_IO_VISITS_MIN_SUBTREE, 60}));
}

void TIS_GORSE_ATOM_CALCULATOR::annotate_atom_gorse_style_io_ibuf(CDB_ATOM_NODE* buffer, TIS_GORSE_IO_IBUF_UTIL* util)
{
    // An equal util that already exists brings its finished timing node, so cloning and
    // calculation are skipped. The uncertainties below lie outside this branch because they belong
    // to the buffer's own output term and are needed for a reused util too.
    if (!reuse_equal_util(buffer, util, TIS_GORSE_IO_IBUF_UTIL_ENUM))
    {
        DTM_NODE* block = m_dtm_root_node->get_node(tis_node_enum(8), util->get_io_type());
        if (block == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_IBUF timing node");
        // The block is chosen by the I/O type alone. Whether the clone starts from the clock pad's
        // tree depends on the buffer type, so a visit that wants to change that type must do so
        // before this call.
        DTM_NODE* node = clone_io_buffer_node(block, util->get_io_buffer_type() == CLOCK_PAD_BUFFER, {100, 219},
                                              false, "IO_IBUF");
        DTM_NODE* min = node->get_node(tis_node_enum(GORSE_IO_VISITS_MIN_SUBTREE));
        if (min == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_IBUF MIN timing tree");
        // As in annotate_io_block, the MIN tree goes first so that the util ends on the root node
        // that is stored with it.
        util->set_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        util->set_dtm_timing_node(node);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        add_util_and_timing_node(util, TIS_GORSE_IO_IBUF_UTIL_ENUM, node, buffer);
    }
    if (CDB_ATOM_OTERM* out = buffer->get_output_term_by_type(tis_out(114), 0))
        set_io_buffer_uncertainties(out, 165);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_io_ibuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_IBUF_UTIL>();
    // The manager is set before the state, because the state set-up already calls into the util
    // for its input timing results.
    util->set_manager(m_manager);
    set_io_ibuf_state(util, atom);
    // After a refused setting the visit ends without a timing node, since the util is incomplete.
    if (take_refused_setting(util))
        return;
    util->set_enable_port_rate_reporting(false);
    annotate_atom_gorse_style_io_ibuf(atom, util);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_io_ibuf(CDB_ATOM_GGX_IO_IBUF* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_IBUF_UTIL>();
    util->set_manager(m_manager);
    set_ggx_io_ibuf_state(util, atom);
    if (take_refused_setting(util))
        return;
    util->set_enable_port_rate_reporting(false);
    annotate_atom_gorse_style_io_ibuf(atom, util);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_marbeck_io_ibuf(CDB_ATOM_MARBECK_IO_IBUF* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_IBUF_UTIL>();
    util->set_manager(m_manager);
    set_ggx_io_ibuf_state(util, atom);
    if (take_refused_setting(util))
        return;
    util->set_enable_port_rate_reporting(true);
    // The buffer type is cleared after the state set-up has filled it and before the annotation
    // reads it. A clock pad therefore gets a plain clone of its I/O block here, without the clock
    // buffer's tree.
    util->set_io_buffer_type(DTM_NODE_NONE);
    annotate_atom_gorse_style_io_ibuf(atom, util);
}

// --- Output buffers ----------------------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::set_io_obuf_state(TIS_GORSE_IO_OBUF_UTIL* util, CDB_ATOM_NODE* buffer)
{
    // The device information is fetched at the start, so a missing device is fatal even for pads
    // that never reach the optional chain settings below.
    const DEV_BASIC_INFO* basic_info = current_basic_info();
    CDB_ATOM_NODE* pad = m_io_util->get_pad_from_buffer(buffer, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("Invalid connectivity of the IO_OBUF");

    const CDB_ATOM_ITERM* oe = buffer->get_input_term_by_type(tis_in(22), 0);
    // The enable counts as connected only when something drives it. A term that exists or is
    // marked connected but has no source gives false.
    util->set_oe_port_connected(oe != nullptr && oe->is_connected() && oe->get_source() != nullptr);

    const DEV_IO_STANDARD_ENUM standard = get_accepted_io_standard(pad);
    const DEV_CURRENT_STRENGTH_ENUM strength = get_accepted_current_strength(pad, m_io_util);
    const DEV_OCT_IMPEDANCE_MATCHING_ENUM oct = get_accepted_oct(buffer);
    // One test covers the standard, the strength and the impedance. All three are requested first,
    // and none is stored when one of them was refused.
    if (m_setting_refused)
        return;
    util->set_io_standard(standard);
    util->set_drive_strength(strength);
    util->set_oct(oct);
    util->set_pin_delay(TIS_COMMON_UTIL::get_pin_delay(pad));
    util->set_io_type(get_io_mode(pad));
    util->set_io_buffer_type(get_io_buffer_mode(pad));

    // Standard 1 gets no load values, so the util's load fields keep what they were created with.
    if (standard != 1)
    {
        const double report_load = SIN_VALUE_UTILS::get_io_output_load(pad);
        const double fmax_load = SIN_VALUE_UTILS::get_io_output_load_for_fmax_derating(pad);
        // A load assigned directly to the pad only causes a message that it is ignored. The values
        // stored below come from the two SIN_VALUE_UTILS lookups.
        if (CUT_ATOM_IO::get_io_output_load(pad) != -1)
            m_output_pin_load_messages.push_back(
                tis_create_output_pin_load_ignored_on_pin_msg(pad->get_instance_name().get_hierarchy_path()));
        const int fallback = CUT_ATOM_IO::get_io_std_reporting_default_output_load(standard);
        // An assigned load of 7.9 is stored as 7, and an unassigned one (-1) becomes the reporting
        // default of the standard. The derating load falls back to the same default but is judged
        // separately. The measured load always comes from the standard.
        util->set_report_output_load(output_load_or(report_load, fallback));
        util->set_report_output_load_for_fmax_derating(output_load_or(fmax_load, fallback));
        util->set_measured_output_load(TIS_EXPORT_UTIL().get_io_std_measurement_default_output_load(standard));
    }

    unsigned setting = 0;
    // For this atom type both chain settings must be readable, and a failed read is fatal. For
    // other pads each setting is optional and is simply left absent.
    if (pad->get_atom_type() == 133)
    {
        if (!m_cga_interface->get_uint_data(pad, CGA_UINT_TCO_DELAY_CHAIN, &setting))
            TIS_INTERNAL_ERROR("cga_interface->get_uint_data(pad_node, CGA_UINT_TCO_DELAY_CHAIN, &delay_setting)");
        util->set_delay_chain_setting(CGA_UINT_TCO_DELAY_CHAIN, static_cast<int>(setting));
        if (!m_cga_interface->get_uint_data(pad, CGA_UINT_TCOE_DELAY_CHAIN, &setting))
            TIS_INTERNAL_ERROR("cga_interface->get_uint_data(pad_node, CGA_UINT_TCOE_DELAY_CHAIN, &delay_setting)");
        util->set_delay_chain_setting(CGA_UINT_TCOE_DELAY_CHAIN, static_cast<int>(setting));
    }
    else
    {
        // The settings of a buffer behind a pseudo-differential output are those of the pad the
        // output drives.
        const CDB_ATOM_NODE* settings_pad = pad;
        const CDB_ATOM_ITERM* buffer_in = buffer->get_input_term_by_type(tis_in(9), 0);
        const CDB_ATOM_OTERM* source = buffer_in != nullptr && buffer_in->is_connected() ? buffer_in->get_source()
                                                                                       : nullptr;
        const CDB_ATOM_NODE* driver = source != nullptr ? source->get_my_node() : nullptr;
        // The path runs from the buffer to its driver, through the driver's output 114, to the
        // first fanout and that buffer's pad. A buffer fed by another output of the same driver
        // thus takes the settings of the pad behind output 114. If a step finds nothing, the
        // buffer's own pad is used.
        if (driver != nullptr && driver->is_pseudo_diff_out())
        {
            const CDB_ATOM_OTERM* out = driver->get_output_term_by_type(tis_out(114), 0);
            const CDB_ATOM_ITERM* fanout = out != nullptr && out->is_connected() ? out->get_first_fanout() : nullptr;
            const CDB_ATOM_NODE* next = fanout != nullptr ? fanout->get_my_node() : nullptr;
            if (const CDB_ATOM_NODE* other = next != nullptr ? m_io_util->get_pad_from_buffer(next, true) : nullptr)
                settings_pad = other;
        }
        // Each pair holds the key of a chain setting and the device item that tells whether the
        // setting exists. A setting is stored only when the device lists it and the pad reports
        // it, so the same number serves as a stored 0 or more, and "absent" stays distinct from 0.
        for (const auto& [key, item] : {std::pair<int, int>{152, 87}, {305, 135}, {153, 88}, {301, 136}, {299, 132},
                                        {303, 137}, {148, 83}})
        {
            if (basic_bool_valid(basic_info, item) &&
                m_cga_interface->get_uint_data(settings_pad, static_cast<CGA_UINT_DATA_ENUM>(key), &setting))
                util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key), static_cast<int>(setting));
        }
    }

    int int_slew_rate = 0;
    if (!m_cga_interface->get_int_data(buffer, CGA_INT_SLEW_RATE, &int_slew_rate))
        TIS_INTERNAL_ERROR("cga_interface->get_int_data(cdb_node, CGA_INT_SLEW_RATE, &int_slew_rate)");
    // The scale is reversed for the util: 0 becomes 4, 1 becomes 3, 2 becomes 2, and every other
    // value, such as 3, becomes 1.
    util->set_slew_rate(int_slew_rate == 0 ? 4 : int_slew_rate == 1 ? 3 : int_slew_rate == 2 ? 2 : 1);
    util->set_reg_used_in_io_decoder_out_path(CUT_ATOM_IO::get_out_reg_from_obuf(buffer) != nullptr);
    util->set_reg_used_in_io_decoder_oe_path(CUT_ATOM_IO::get_oe_reg_from_obuf(buffer) != nullptr);
    // The simulation runs last because it works on the filled util. Settings added after it, such
    // as the pad types in set_ggx_io_obuf_state, are not there yet when it runs.
    util->conduct_aiot_simulations(buffer);
}

void TIS_GORSE_ATOM_CALCULATOR::set_ggx_io_obuf_state(TIS_GORSE_IO_OBUF_UTIL* util, CDB_ATOM_NODE* buffer)
{
    set_io_obuf_state(util, buffer);
    if (m_setting_refused)
        return;
    const CDB_ATOM_NODE* pad = m_io_util->get_pad_from_buffer(buffer, true);
    if (pad == nullptr)
        TIS_INTERNAL_ERROR("Cannot find PAD node from OBUF");
    if (pad_bool(pad, 24))
        util->set_io_pad_dqs_type(tis_dtm_enum(DQS_PAD_TYPE));
    // The shared output set-up does not store the pad mode, unlike the one for input buffers, so
    // it is added here.
    util->set_io_pad_type(get_io_pad_mode(pad));
}

void TIS_GORSE_ATOM_CALCULATOR::annotate_atom_gorse_style_io_obuf(CDB_ATOM_NODE* buffer, TIS_GORSE_IO_OBUF_UTIL* util)
{
    if (!reuse_equal_util(buffer, util, TIS_GORSE_IO_OBUF_UTIL_ENUM))
    {
        DTM_NODE* block = m_dtm_root_node->get_node(tis_node_enum(8), util->get_io_type());
        if (block == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_OBUF timing node");
        // Child 102 is marked as required, so a clock pad whose I/O block lacks it in either tree
        // stops with an internal error.
        DTM_NODE* node =
            clone_io_buffer_node(block, util->get_io_buffer_type() == CLOCK_PAD_BUFFER, {102}, true, "IO_OBUF");
        DTM_NODE* min = node->get_node(tis_node_enum(GORSE_IO_VISITS_MIN_SUBTREE));
        if (min == nullptr)
            TIS_INTERNAL_ERROR("Can't find the IO_OBUF MIN timing tree");
        util->set_dtm_timing_node(min);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        util->set_dtm_timing_node(node);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        add_util_and_timing_node(util, TIS_GORSE_IO_OBUF_UTIL_ENUM, node, buffer);
    }
    if (CDB_ATOM_OTERM* out = buffer->get_output_term_by_type(tis_out(114), 0))
        set_io_buffer_uncertainties(out, 166);
    // The second output must also be connected to get uncertainties. For the first it is enough
    // that the term exists.
    CDB_ATOM_OTERM* bar = buffer->get_output_term_by_type(tis_out(115), 0);
    if (bar != nullptr && bar->is_connected())
        set_io_buffer_uncertainties(bar, 166);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_io_obuf(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_OBUF_UTIL>();
    util->set_manager(m_manager);
    set_io_obuf_state(util, atom);
    if (take_refused_setting(util))
        return;
    util->set_enable_port_rate_reporting(false);
    annotate_atom_gorse_style_io_obuf(atom, util);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_io_obuf(CDB_ATOM_GGX_IO_OBUF* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_OBUF_UTIL>();
    util->set_manager(m_manager);
    set_ggx_io_obuf_state(util, atom);
    if (take_refused_setting(util))
        return;
    util->set_enable_port_rate_reporting(false);
    annotate_atom_gorse_style_io_obuf(atom, util);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_marbeck_io_obuf(CDB_ATOM_MARBECK_IO_OBUF* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_OBUF_UTIL>();
    util->set_manager(m_manager);
    set_ggx_io_obuf_state(util, atom);
    if (take_refused_setting(util))
        return;
    // Only the rate reporting differs from the previous visit. The buffer type is kept, unlike in
    // the matching input visit, so clock pads still get the clock buffer's tree.
    util->set_enable_port_rate_reporting(true);
    annotate_atom_gorse_style_io_obuf(atom, util);
}

// --- LVDS and pseudo-differential output ----------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_lvds_rx(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_LVDS_RX_UTIL> held_util(tis_create_zeroed<TIS_GORSE_LVDS_RX_UTIL>());
    auto* util = held_util.get();
    int setting = 0;
    // The setting is optional. When the atom does not report it, the util keeps the value it was
    // created with.
    if (m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(95), &setting))
        util->set_delay_chain_setting(setting);
    annotate_io_block(atom, held_util.release(), TIS_GORSE_LVDS_RX_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(14)),
                      {"LVDS_RX", "lvds_rx_dtm_node"}, {});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_lvds_tx(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_LVDS_TX_UTIL> held_util(tis_create_zeroed<TIS_GORSE_LVDS_TX_UTIL>());
    auto* util = held_util.get();
    int setting = 0;
    // Key 96 belongs to the transmitter and key 95 to the receiver. The setting has to be stored
    // before the util is handed on, because utils are compared by their state.
    if (m_cga_interface->get_int_data(atom, static_cast<CGA_INT_DATA_ENUM>(96), &setting))
        util->set_delay_chain_setting(setting);
    // The transmitter's texts name the block "LVSD_TX".
    annotate_io_block(atom, held_util.release(), TIS_GORSE_LVDS_TX_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(15)),
                      {"LVSD_TX", "lvds_tx_dtm_node"}, {});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_pseudo_diff_out(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_PSEUDO_DIFF_OUT_UTIL>();
    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_pseudo_diff_out(atom);
    // A missing pad is only traced. The visit goes on with side 47, and visit_side_block falls
    // back to the common node if the model has none for that side.
    if (pad == nullptr)
        tis_debug_printf("Couldn't find the pad for this PSEUDO_DIFF_OUT");
    visit_side_block(
        atom, util, [util](DTM_NODE_ENUM side) { util->set_io_type(side); },
        pad != nullptr ? get_io_mode(pad) : tis_node_enum(47), TIS_GORSE_PSEUDO_DIFF_OUT_UTIL_ENUM, 220,
        {"PSEUDO_DIFF_OUT", "pseudo_diff_out_node"});
}

// --- DDIO registers --------------------------------------------------------------------------------------

namespace
{
// The DDIO's pad and side: 47 with the trace when it has none.
const CDB_ATOM_NODE* ddio_pad(const CUT_ATOM_IO* io_util, const CDB_ATOM_NODE* atom, const char* no_pad_trace)
{
    const CDB_ATOM_NODE* pad = io_util->get_pad_from_ddio(atom, true);
    // The trace is passed through "%s" so that the text is never read as a format. Returning null
    // is allowed: the DDIO visits then use side 47 and read nothing from a pad.
    if (pad == nullptr)
        tis_debug_printf("%s", no_pad_trace);
    return pad;
}
}  // namespace

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_ddio_in(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_DDIO_IN_UTIL> held_util(tis_create_zeroed<TIS_GORSE_DDIO_IN_UTIL>());
    auto* util = held_util.get();
    const CDB_ATOM_NODE* pad = ddio_pad(m_io_util, atom, "Couldn't find the pad for this DDIO_IN");
    util->set_io_type(pad != nullptr ? get_io_mode(pad) : tis_node_enum(47));
    const DEV_BASIC_INFO* basic_info = current_basic_info();
    if (pad != nullptr)
    {
        unsigned setting = 0;
        // Both settings depend on the device listing the matching item and on the pad reporting a
        // value. Otherwise they stay absent.
        for (const auto& [key, item] : {std::pair<int, int>{150, 85}, {151, 86}})
        {
            if (basic_bool_valid(basic_info, item) &&
                m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(key), &setting))
                util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key), static_cast<int>(setting));
        }
    }
    util->set_is_clk_from_dqs(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(atom, tis_in(7)));
    // Calling get_io_type in the same argument list as release() works in either order, because
    // release() gives up ownership without deleting the util. There is no fallback to a common
    // node here: a side the model lacks is an internal error.
    annotate_io_block(atom, held_util.release(), TIS_GORSE_DDIO_IN_UTIL_ENUM,
                      m_dtm_root_node->get_node(tis_node_enum(172), util->get_io_type(), tis_node_enum(165)),
                      {"DDIO_IN", "ddio_in_node"}, {});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_marbeck_ddio_in(CDB_ATOM_MARBECK_DDIO_IN* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_MARBECK_DDIO_IN_UTIL> held_util(tis_create_zeroed<TIS_MARBECK_DDIO_IN_UTIL>());
    auto* util = held_util.get();
    const CDB_ATOM_NODE* pad = ddio_pad(m_io_util, atom, "Couldn't find the pad for this DDIO_IN");
    const DTM_NODE_ENUM side = pad != nullptr ? get_io_mode(pad) : tis_node_enum(47);
    util->set_io_type(side);
    if (pad != nullptr)
    {
        // Each key is paired with the text of its failure, so the internal error names the setting
        // that could not be read. With a pad present all four settings are mandatory and no device
        // item is asked first. Without a pad none is stored.
        const struct
        {
            int key;
            const char* failed;
        } chains[] = {
            {294, "cga_interface->get_uint_data(pad_node, CGA_UINT_PAD_TO_REG_DELAY_CHAIN0, &delay_setting)"},
            {296, "cga_interface->get_uint_data(pad_node, CGA_UINT_PAD_TO_REG_DELAY_CHAIN1, &delay_setting)"},
            {17, "cga_interface->get_uint_data(pad_node, CGA_UINT_DQS_LOCAL_CLOCK_DELAY_CHAIN, &delay_setting)"},
            {18, "cga_interface->get_uint_data(pad_node, CGA_UINT_NDQS_LOCAL_CLOCK_DELAY_CHAIN, &delay_setting)"},
        };
        for (const auto& chain : chains)
        {
            unsigned setting = 0;
            if (!m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(chain.key), &setting))
                TIS_INTERNAL_ERROR(chain.failed);
            util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(chain.key), static_cast<int>(setting));
        }
    }
    util->set_is_clk_from_dqs(CUT_ATOM_IO::is_ddio_clock_port_from_dqsbus(atom, tis_in(7)));
    util->set_is_regout_driving_resync_ff_only(is_output_port_driving_resync_ff_only(atom, tis_out(510), 0));
    DTM_NODE* pad_node = m_dtm_root_node->get_node(tis_node_enum(8), side);
    // The lambda captures the pad node by value, and annotate_io_block calls it with the linked
    // clone before the delays are calculated. It is not called when an equal util is shared.
    annotate_io_block(atom, held_util.release(), TIS_MARBECK_DDIO_IN_UTIL_ENUM,
                      m_dtm_root_node->get_node(tis_node_enum(172), side, tis_node_enum(165)),
                      {"DDIO_IN", "ddio_in_node"}, [pad_node](DTM_NODE* clone) {
                          TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, pad_node, tis_node_enum(56));
                      });
}

void TIS_GORSE_ATOM_CALCULATOR::set_ddio_out_state(TIS_GORSE_DDIO_OUT_UTIL* util, CDB_ATOM_NODE* atom)
{
    const CDB_ATOM_NODE* pad = ddio_pad(m_io_util, atom, "Couldn't find the pad for this DDIO_OUT");
    util->set_io_type(pad != nullptr ? get_io_mode(pad) : tis_node_enum(47));
    bool half_rate = false;
    // The flag is used only when the read succeeded, so an atom that does not report it counts as
    // full rate.
    const bool own_half_rate =
        m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(278), &half_rate) && half_rate;
    util->set_ddio_out_type(tis_node_enum(own_half_rate ? 215 : 166));
    const bool driven = is_input_port_driven_by_half_rate_ddio_out(atom, tis_in(551), 0);
    // A half-rate output is finished once its type is set: it gets neither the datain flag nor a
    // chain setting. Code that reads those from the util has to allow for this.
    if (own_half_rate)
        return;
    util->set_is_datain_driven_by_half_rate_ddio_out(driven);
    unsigned setting = 0;
    // Three results are possible for a full-rate output. A pad that reports the setting gives its
    // value, a pad that does not report it leaves the setting absent, and a missing pad stores an
    // explicit 0.
    if (pad != nullptr && !m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(306), &setting))
        return;
    util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), static_cast<int>(setting));
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_ddio_out(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_DDIO_OUT_UTIL> held_util(tis_create_zeroed<TIS_GORSE_DDIO_OUT_UTIL>());
    auto* util = held_util.get();
    // The side and the output type below are read back from the util, so the state must be set
    // first.
    set_ddio_out_state(util, atom);
    const DTM_NODE_ENUM side = util->get_io_type();
    // The transition nodes always come from output node 166 of the I/O block, even when the
    // register itself uses type 215. A null node is allowed and leaves the clone without them.
    DTM_NODE* io_node = m_dtm_root_node->get_node(tis_node_enum(8), side, tis_node_enum(166));
    annotate_io_block(atom, held_util.release(), TIS_GORSE_DDIO_OUT_UTIL_ENUM,
                      m_dtm_root_node->get_node(tis_node_enum(172), side, util->get_ddio_out_type()),
                      {"DDIO_OUT", "ddio_out_node"}, [io_node](DTM_NODE* clone) {
                          if (io_node != nullptr)
                              TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, io_node, tis_node_enum(56));
                      });
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_ddio_oe(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_DDIO_OE_UTIL> held_util(tis_create_zeroed<TIS_GORSE_DDIO_OE_UTIL>());
    auto* util = held_util.get();
    const CDB_ATOM_NODE* pad = ddio_pad(m_io_util, atom, "Couldn't find the pad for this DDIO_OE");
    const DTM_NODE_ENUM side = pad != nullptr ? get_io_mode(pad) : tis_node_enum(47);
    util->set_io_type(side);
    util->set_is_datain_driven_by_half_rate_ddio_out(is_input_port_driven_by_half_rate_ddio_out(atom, tis_in(22), 0));
    unsigned setting = 0;
    // The rule is the same as for DDIO_OUT: a missing pad stores 0, while a pad that does not
    // report the setting leaves it absent. Utils are compared by their settings, so the two cases
    // should stay distinct.
    if (pad == nullptr || m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(306), &setting))
        util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), static_cast<int>(setting));
    // The enable register takes its transition nodes from node 167 of the I/O block, where the
    // output register uses 166.
    DTM_NODE* io_node = m_dtm_root_node->get_node(tis_node_enum(8), side, tis_node_enum(167));
    annotate_io_block(atom, held_util.release(), TIS_GORSE_DDIO_OE_UTIL_ENUM,
                      m_dtm_root_node->get_node(tis_node_enum(172), side, tis_node_enum(167)),
                      {"DDIO_OE", "ddio_oe_node"}, [io_node](DTM_NODE* clone) {
                          if (io_node != nullptr)
                              TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, io_node, tis_node_enum(56));
                      });
}

// --- DQS, DLL and delay-chain blocks ------------------------------------------------------------------

namespace
{
// The pad behind the input buffer that drives the strobe input (558) of a DQS delay chain; null
// (with the trace) when the buffer reaches none.
const CDB_ATOM_NODE* strobe_pad(const CUT_ATOM_IO* io_util, const CDB_ATOM_NODE* dqs_delay_chain)
{
    const CDB_ATOM_NODE* io_ibuf = driver_of(dqs_delay_chain, 558);
    // A strobe input that is not driven by an input buffer is a broken netlist and fatal. A buffer
    // that reaches no pad is tolerated below, and callers must handle the null.
    if (io_ibuf == nullptr || !io_ibuf->is_io_ibuf())
        TIS_INTERNAL_ERROR("DQSIN of DQS_DELAY_CHAIN must be driven by IBUF");
    const CDB_ATOM_NODE* pad = io_util->get_pad_from_buffer(io_ibuf, true);
    if (pad == nullptr || !pad->is_io_pad())
    {
        tis_debug_printf("CUT_ATOM_IO::get_pad_from_buffer(io_ibuf) didn't return a PAD node");
        return nullptr;
    }
    return pad;
}

// Stores the pad's setting `item` under `key` when the pad reports it; true when stored.
bool store_pad_setting(const CGA_INTERFACE* cga, const CDB_ATOM_NODE* pad, TIS_UTIL_WITH_DELAY_CHAIN_INFO* util,
                       int key, int item)
{
    // The key and the item are separate so that one pad setting can stand in for another. Nothing
    // is stored on failure, which lets the caller try a second item.
    unsigned setting = 0;
    if (!cga->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(item), &setting))
        return false;
    util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(key), static_cast<int>(setting));
    return true;
}
}  // namespace

void TIS_GORSE_ATOM_CALCULATOR::set_dqs_delay_chain_state(TIS_GORSE_DQS_DELAY_CHAIN_UTIL* util, CDB_ATOM_NODE* atom)
{
    const DEV_BASIC_INFO* basic_info = current_basic_info();
    const CDB_ATOM_NODE* pad = strobe_pad(m_io_util, atom);
    if (pad == nullptr)
    {
        // Without a pad only the side is set. Both chain settings stay absent, so calc_util adds 0
        // for each of them.
        util->set_io_type(tis_node_enum(47));
        return;
    }
    // Setting 149 is tried first. If the pad does not report it, item 19 is read below and stored
    // under 149, so calc_util needs to know only one key. If the pad reports 149 as 3, item 19 is
    // not read.
    const bool t7 = store_pad_setting(m_cga_interface, pad, util, 149, 149);
    // The fine chain is read only on devices that list item 134. It has no substitute, so
    // elsewhere it stays absent and adds no delay.
    if (basic_bool_valid(basic_info, 134))
        store_pad_setting(m_cga_interface, pad, util, 304, 304);
    if (!t7)
        store_pad_setting(m_cga_interface, pad, util, 149, 19);
    util->set_io_type(get_io_mode(pad));
}

void TIS_GORSE_ATOM_CALCULATOR::set_dqs_enable_state(TIS_GORSE_DQS_ENABLE_UTIL* util, CDB_ATOM_GORSE_DQS_ENABLE* atom)
{
    if (atom == nullptr)
        TIS_INTERNAL_ERROR("DQS_ENABLE node must not be NULL");
    const DEV_BASIC_INFO* basic_info = current_basic_info();
    const CDB_ATOM_NODE* source = driver_of(atom, 558);
    if (source == nullptr)
        TIS_INTERNAL_ERROR("Cannot find input of DQS_ENABLE's DQSIN port");
    // Two connections are accepted: the DQS delay chain may drive the input directly or through
    // exactly one delay chain. In the second case the walk goes back one more step, through input
    // 20. Both end at the DQS delay chain, from which strobe_pad finds the pad.
    const CDB_ATOM_NODE* dqs_delay_chain = source;
    if (source->is_delay_chain())
    {
        dqs_delay_chain = driver_of(source, 20);
        TIS_ASSERT(dqs_delay_chain != 0);
        if (!dqs_delay_chain->is_dqs_delay_chain())
            TIS_INTERNAL_ERROR("DELAY_CHAIN from DQS_ENABLE DQSIN must be driven by DQS_DELAY_CHAIN");
    }
    else if (!source->is_dqs_delay_chain())
        TIS_INTERNAL_ERROR("DQS_ENABLE's DQSIN port must be driven by DQS_DELAY_CHAIN or DELAY_CHAIN");
    const CDB_ATOM_NODE* pad = strobe_pad(m_io_util, dqs_delay_chain);
    // No side is recorded here, so a missing pad just leaves both chain settings absent and the
    // util adds no chain delay.
    if (pad == nullptr)
        return;
    // This follows the same scheme as the strobe delay chain: 156 first, and item 295 stored under
    // 156 when the pad does not report it. The fine setting 302 depends on device item 138.
    const bool t11 = store_pad_setting(m_cga_interface, pad, util, 156, 156);
    if (basic_bool_valid(basic_info, 138))
        store_pad_setting(m_cga_interface, pad, util, 302, 302);
    if (!t11)
        store_pad_setting(m_cga_interface, pad, util, 156, 295);
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_dqs_delay_chain(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_DQS_DELAY_CHAIN_UTIL> held_util(tis_create_zeroed<TIS_GORSE_DQS_DELAY_CHAIN_UTIL>());
    auto* util = held_util.get();
    set_dqs_delay_chain_state(util, atom);
    // Block 125 is looked up without a side. Atoms share a util only when the stored I/O type and
    // chain settings agree, so the state must be complete at this point.
    annotate_io_block(atom, held_util.release(), TIS_GORSE_DQS_DELAY_CHAIN_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(125)),
                      {"DQS_DELAY_CHAIN", "dqs_delay_chain_dtm_node"}, {});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_dqs_enable(CDB_ATOM_GORSE_DQS_ENABLE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_DQS_ENABLE_UTIL> held_util(tis_create_zeroed<TIS_GORSE_DQS_ENABLE_UTIL>());
    auto* util = held_util.get();
    set_dqs_enable_state(util, atom);
    annotate_io_block(atom, held_util.release(), TIS_GORSE_DQS_ENABLE_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(126)),
                      {"DQS_ENABLE", "dqs_enable_dtm_node"}, {});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_style_dqs_enable_ctrl(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_DQS_ENABLE_CTRL_UTIL>();
    // The side comes from the atom itself and not from a pad, so there is no trace and no default
    // of 47. A side without its own node under block 127 still falls back to the common one.
    visit_side_block(
        atom, util, [util](DTM_NODE_ENUM side) { util->set_io_type(side); }, TIS_COMMON_UTIL::get_side_dtm_enum(atom),
        TIS_GORSE_DQS_ENABLE_CTRL_UTIL_ENUM, 127, {"DQS_ENABLE_CTRL", "dqs_enable_ctrl_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_io_clock_divider(CDB_ATOM_GORSE_IO_CLOCK_DIVIDER* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_IO_CLOCK_DIVIDER_UTIL>();
    visit_side_block(
        atom, util, [util](DTM_NODE_ENUM side) { util->set_io_type(side); }, TIS_COMMON_UTIL::get_side_dtm_enum(atom),
        TIS_GORSE_IO_CLOCK_DIVIDER_UTIL_ENUM, 129, {"IO_CLOCK_DIVIDER", "io_clock_divider_node"});
}

// These visits read no settings from the netlist. They pass a fresh util and the block's node kind
// to default_visit, which does the rest.
#define TIS_GORSE_SHARED_BLOCK_VISIT(VISIT, ATOM, UTIL, TYPE, KIND)                            \
    void TIS_GORSE_ATOM_CALCULATOR::VISIT(ATOM* atom)                                          \
    {                                                                                          \
        check_visit_arguments(atom);                                                           \
        default_visit(atom, TYPE, tis_node_enum(KIND), tis_create_zeroed<UTIL>());             \
    }
// The five util types used here answer true to each util_equals call, which is right only while
// they carry no state of their own. A type that gains a setting needs a real comparison, or atoms
// with different settings would count as equal.
TIS_GORSE_SHARED_BLOCK_VISIT(visit_atom_gorse_dll, CDB_ATOM_GORSE_DLL, TIS_GORSE_DLL_UTIL, TIS_GORSE_DLL_UTIL_ENUM, 123)
TIS_GORSE_SHARED_BLOCK_VISIT(visit_atom_gorse_dll_offset_ctrl, CDB_ATOM_GORSE_DLL_OFFSET_CTRL,
                             TIS_GORSE_DLL_OFFSET_CTRL_UTIL, TIS_GORSE_DLL_OFFSET_CTRL_UTIL_ENUM, 124)
TIS_GORSE_SHARED_BLOCK_VISIT(visit_atom_gorse_delay_chain, CDB_ATOM_GORSE_DELAY_CHAIN, TIS_GORSE_DELAY_CHAIN_UTIL,
                             TIS_GORSE_DELAY_CHAIN_UTIL_ENUM, 128)
TIS_GORSE_SHARED_BLOCK_VISIT(visit_atom_gorse_io_config, CDB_ATOM_GORSE_IO_CONFIG, TIS_GORSE_IO_CONFIG_UTIL,
                             TIS_GORSE_IO_CONFIG_UTIL_ENUM, 133)
TIS_GORSE_SHARED_BLOCK_VISIT(visit_atom_gorse_dqs_config, CDB_ATOM_GORSE_DQS_CONFIG, TIS_GORSE_DQS_CONFIG_UTIL,
                             TIS_GORSE_DQS_CONFIG_UTIL_ENUM, 134)
#undef TIS_GORSE_SHARED_BLOCK_VISIT

// --- Phase alignment and half-rate input -------------------------------------------------------------------

void TIS_GORSE_ATOM_CALCULATOR::set_output_phase_alignment_state(TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL* util,
                                                                 CDB_ATOM_GORSE_OUTPUT_PHASE_ALIGNMENT* atom)
{
    int mode = 0;
    // The output value is reset on failure, so an atom that does not report a mode is treated like
    // mode 0.
    if (!m_cga_interface->get_enum_data(atom, static_cast<CGA_ENUM_DATA_ENUM>(94), &mode))
        mode = 0;
    // Modes are taken in pairs: 0 and 1 give 166, 2 and 3 give 167, 4 and 5 give 83. Mode 3
    // therefore selects 167, and a value outside 0 to 5, such as 7, gives 0.
    util->set_mode(tis_node_enum(mode == 0 || mode == 1 ? 166 : mode == 2 || mode == 3 ? 167
                                                           : mode == 4 || mode == 5 ? 83
                                                                                    : 0));
    const CDB_ATOM_NODE* driver = driver_of(atom, 20);
    // The driver has three states: none, a DDIO output (958) and anything else (957).
    util->set_driver(driver == nullptr ? DTM_NONE : tis_dtm_enum(driver->is_ddio_out() ? 958 : 957));

    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_output_phase_alignment(atom);
    DTM_NODE_ENUM side = tis_node_enum(47);
    if (pad != nullptr)
        side = get_io_mode(pad);
    else
        tis_debug_printf("Couldn't find the pad for this OUTPUT_PHASE_ALIGNMENT");
    // The model may hold this mode without a node for the side. The side is then cleared, so that
    // the visit's lookup with the same mode and side asks for the common node. The test reads the
    // mode from the util, which is why the mode is set first.
    if (m_dtm_root_node->get_node(tis_node_enum(130), util->get_mode(), side) == nullptr)
        side = DTM_NODE_NONE;
    util->set_io_type(side);

    bool b246 = false;
    if (!m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(246), &b246))
        b246 = false;
    bool b245 = false;
    if (!m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(245), &b245))
        b245 = false;
    // The first flag chooses the input register's clock. The second decides whether the output
    // register uses that same clock or 1031. With b246 set and b245 clear, the input uses 1029 and
    // the output 1031. With both set, both use 1029.
    const DTM_ENUM input_clock = tis_dtm_enum(b246 ? 1029 : 1030);
    util->set_input_ff_clk(input_clock);
    util->set_output_ff_clk(b245 ? input_clock : tis_dtm_enum(1031));

    unsigned setting = 0;
    // A pad that does not report the setting leaves it absent, while a missing pad stores 0, as
    // for the DDIO output. This must stay the last step, because the early return would skip
    // anything after it.
    if (pad != nullptr && !m_cga_interface->get_uint_data(pad, static_cast<CGA_UINT_DATA_ENUM>(306), &setting))
        return;
    util->set_delay_chain_setting(static_cast<CGA_UINT_DATA_ENUM>(306), static_cast<int>(setting));
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_output_phase_alignment(CDB_ATOM_GORSE_OUTPUT_PHASE_ALIGNMENT* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL> held_util(tis_create_zeroed<TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL>());
    auto* util = held_util.get();
    set_output_phase_alignment_state(util, atom);
    const DTM_NODE_ENUM mode = util->get_mode();
    const DTM_NODE_ENUM side = util->get_io_type();
    DTM_NODE* io_node = nullptr;
    // Only modes 166 and 167 take transition nodes from the I/O block, where the mode also names
    // the child to read. With another mode or without a side the pointer stays null and the lambda
    // adds nothing.
    if ((mode == 166 || mode == 167) && side != DTM_NODE_NONE)
        io_node = m_dtm_root_node->get_node(tis_node_enum(8), side, mode);
    annotate_io_block(atom, held_util.release(), TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL_ENUM,
                      m_dtm_root_node->get_node(tis_node_enum(130), mode, side),
                      {"OUTPUT_PHASE_ALIGNMENT", "output_phase_alignment_dtm_node"}, [io_node](DTM_NODE* clone) {
                          if (io_node != nullptr)
                              TIS_COMMON_UTIL::clone_link_add_transition_nodes(clone, io_node, tis_node_enum(56));
                      });
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_input_phase_alignment(CDB_ATOM_GORSE_INPUT_PHASE_ALIGNMENT* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL>();
    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_input_phase_alignment(atom);
    // As for the other blocks tied to a pad, a missing one is traced and replaced by side 47, and
    // the visit continues.
    if (pad == nullptr)
        tis_debug_printf("Couldn't find the pad for this INPUT_PHASE_ALIGNMENT");
    visit_side_block(
        atom, util, [util](DTM_NODE_ENUM side) { util->set_io_type(side); },
        pad != nullptr ? get_io_mode(pad) : tis_node_enum(47), TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL_ENUM, 131,
        {"INPUT_PHASE_ALIGNMENT", "input_phase_alignment_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_gorse_half_rate_input(CDB_ATOM_GORSE_HALF_RATE_INPUT* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_GORSE_HALF_RATE_INPUT_UTIL>();
    const CDB_ATOM_NODE* pad = TIS_COMMON_UTIL::get_pad_from_half_rate_input(atom);
    if (pad == nullptr)
        tis_debug_printf("Couldn't find the pad for this HALF_RATE_INPUT");
    // The lambda captures the raw util pointer, which stays valid because visit_side_block owns
    // the util and sets the side before passing it on. Block 132 may have a node for the side or
    // only a common one.
    visit_side_block(
        atom, util, [util](DTM_NODE_ENUM side) { util->set_io_type(side); },
        pad != nullptr ? get_io_mode(pad) : tis_node_enum(47), TIS_GORSE_HALF_RATE_INPUT_UTIL_ENUM, 132,
        {"HALF_RATE_INPUT", "half_rate_input_node"});
}
