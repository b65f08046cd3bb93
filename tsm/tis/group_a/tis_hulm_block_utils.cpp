// The group-A block utils whose computation is empty or small: the special blocks, the
// termination, pad, multiplier-output and DDIO utils of the main family, and the utils of the
// Larkspur and Quillstoke sub-families.
#include "tis_hulm_util.h"

#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_util_bodies.h"
#include "tis_hulm_util_common.h"
#include "dbs_translator.h"

namespace
{
// The special blocks' set-up: the util takes its node at `kind` below the root when it has
// none, then runs the five transition pairs on "DONE".
bool push_special_block(TIS_UTIL* util, DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                        DTM_NODE* node, DTM_NODE_ENUM kind)
{
    // This check runs first because both the word list and the node are dereferenced further down
    // without a test of their own.
    tis_hulm_check_push_arguments(report, str_vector, node);
    // A util that already holds a node keeps it, whether it came from its constructor or an
    // earlier call, and the passed root is then not searched. The lookup is therefore a one-time
    // step, and a later call with a different root does not move the util.
    if (util->get_dtm_timing_node() == nullptr)
    {
        DTM_NODE* block = node->get_node(kind);
        if (block == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The node is stored before the words are looked at. A call that is then refused for its
        // word still leaves the util with its node, and the next call goes straight to the word.
        util->set_dtm_timing_node(block);
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    // With no first word there is nothing to compare, so the call ends here, before the
    // dereference on the next step.
    if (first == nullptr)
        return false;
    if (*first != "DONE")
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // The order matters: the util has its node by now, either from before or from the lookup
    // above, so the transitions are computed against a node that exists.
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    return true;
}

// The DDIO registers' set-up: "DONE" on a util with a node, "PADTYPE <node kind>" takes the
// node at (172, type, register) below the root, else at (172, register).
bool push_ddio(TIS_UTIL* util, DTM_NODE_ENUM* io_type, DTM_TCL_REPORT* report,
               const std::vector<std::string*>* str_vector, DTM_NODE* node, DTM_NODE_ENUM reg)
{
    // As in push_special_block, the check comes before any use of the list or the node.
    tis_hulm_check_push_arguments(report, str_vector, node);
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    if (*first == "DONE")
    {
        // "DONE" does not search for a node here. Either the constructor supplied one or an
        // accepted "PADTYPE" call came first, so a caller that starts from an empty util has to
        // send "PADTYPE" before "DONE".
        if (util->get_dtm_timing_node() == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        TIS_COMMON_UTIL::calc_util_all_transitions(util);
        return true;
    }
    // The second word may be missing, which is why the null test is part of the condition below.
    // "PADTYPE" on its own then falls through to the refusal at the end instead of being
    // dereferenced.
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (*first == "PADTYPE" && second != nullptr)
    {
        // A word that names no node kind would end the path early and select the pad's own node.
        const DTM_NODE_ENUM type = DTM_STRING::get_dtm_node_enum(second->c_str());
        if (type == DTM_NODE_NONE)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The path through the pad's type is tried first, and the shorter one is used only when
        // that finds nothing. For the output register, kind 166, this means (172, type, 166) and
        // then (172, 166). A type-specific register node therefore wins over the general one.
        DTM_NODE* reg_node = node->get_node(tis_node_enum(172), type, reg);
        if (reg_node == nullptr)
            reg_node = node->get_node(tis_node_enum(172), reg);
        if (reg_node == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The node and the type are written together, after every test has passed. A refused
        // "PADTYPE" thus leaves the earlier pair as it was, while an accepted one replaces both.
        // The recorded type is the one asked for, even when the shorter path supplied the node.
        util->set_dtm_timing_node(reg_node);
        *io_type = type;
        return true;
    }
    // Reached by any other first word, and by "PADTYPE" without a second word.
    return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
}
}  // namespace

// --- Special blocks ----------------------------------------------------------------------------

#define TIS_HULM_SPECIAL_BLOCK_UTIL_BODY(NAME, KIND) \
    TIS_STATELESS_BLOCK_UTIL_BODY(NAME, push_special_block(this, report, str_vector, node, tis_node_enum(KIND)))
// Each line ties a util class to the one node kind it looks up directly below the root. For
// TIS_HULM_CRC_UTIL, "DONE" on a util without a node leads to get_node with kind 168, then to the
// transition run. A wrong number here would bind the util to another block's node, or have its
// set-up refused.
TIS_HULM_SPECIAL_BLOCK_UTIL_BODY(TIS_HULM_JTAG_UTIL, 23)
TIS_HULM_SPECIAL_BLOCK_UTIL_BODY(TIS_HULM_CRC_UTIL, 168)
TIS_HULM_SPECIAL_BLOCK_UTIL_BODY(TIS_HULM_RU_UTIL, 95)
TIS_HULM_SPECIAL_BLOCK_UTIL_BODY(TIS_HULM_APF_UTIL, 205)
TIS_HULM_SPECIAL_BLOCK_UTIL_BODY(TIS_HULM_OSC_UTIL, 206)

// --- Termination, pad, multiplier output ---------------------------------------------------------

TIS_HULM_TERMINATION_UTIL::TIS_HULM_TERMINATION_UTIL() = default;
TIS_UTIL_DESTRUCTOR(TIS_HULM_TERMINATION_UTIL)

void TIS_HULM_TERMINATION_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_TERMINATION_UTIL\n";
}

TIS_HULM_IO_PAD_UTIL::TIS_HULM_IO_PAD_UTIL() = default;
TIS_UTIL_DESTRUCTOR(TIS_HULM_IO_PAD_UTIL)

void TIS_HULM_IO_PAD_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_IO_PAD_UTIL\n";
}

// The argument is neither named nor read, so any two pad utils count as equal, whatever their
// index or node.
bool TIS_HULM_IO_PAD_UTIL::util_equals(const TIS_UTIL*) const
{
    return true;
}

TIS_HULM_MAC_OUT_UTIL::TIS_HULM_MAC_OUT_UTIL() = default;
TIS_UTIL_DESTRUCTOR(TIS_HULM_MAC_OUT_UTIL)

void TIS_HULM_MAC_OUT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_HULM_MAC_OUT_UTIL\n";
}

// Equality ignores m_dtm_node, which push_string_set below may fill. Two of these utils compare
// equal even when they hold different nodes.
bool TIS_HULM_MAC_OUT_UTIL::util_equals(const TIS_UTIL*) const
{
    return true;
}

// Set-up here only finds the node. The word list goes to the argument check and is not read after
// that, so unlike the special blocks this util needs no "DONE" and runs no transitions.
bool TIS_HULM_MAC_OUT_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    tis_hulm_check_push_arguments(report, str_vector, node);
    // Repeated calls do nothing more once a node is held: they return true without a lookup, and
    // the first node stays.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(2));
        if (block == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // The member is set only after the null test, so a refused lookup leaves the util without
        // a node and a later call can try again.
        m_dtm_node = block;
    }
    return true;
}

// --- DDIO output and output enable ---------------------------------------------------------------

#define TIS_HULM_DDIO_UTIL_BODY(NAME, REGISTER)                                                        \
    NAME::NAME() : m_dtm_io_type(DTM_NODE_NONE) {}                                                     \
    NAME::NAME(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0), m_dtm_io_type(DTM_NODE_NONE) \
    {                                                                                                  \
    }                                                                                                  \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                           \
    void NAME::dump_util(std::ostream& out)                                                            \
    {                                                                                                  \
        out << "\n" << get_index() << " :" #NAME "\n";                                                 \
        out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";  \
    }                                                                                                  \
    bool NAME::util_equals(const TIS_UTIL* util) const                                                 \
    {                                                                                                  \
        TIS_ASSERT(util != 0);                                                                         \
        return static_cast<const NAME*>(util)->m_dtm_io_type == m_dtm_io_type;                         \
    }                                                                                                  \
    bool NAME::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,    \
                               DTM_NODE* node)                                                         \
    {                                                                                                  \
        return push_ddio(this, &m_dtm_io_type, report, str_vector, node, tis_node_enum(REGISTER));     \
    }
// The two DDIO utils share one body and differ in the register kind they look up, 166 for the
// output and 167 for the output enable. The type starts as DTM_NODE_NONE, and push_ddio writes it
// through the pointer it is given. Equality compares that type alone and casts its argument
// without checking the class, so the caller must pass a non-null util of the same class.
TIS_HULM_DDIO_UTIL_BODY(TIS_HULM_DDIO_OUT_UTIL, 166)
TIS_HULM_DDIO_UTIL_BODY(TIS_HULM_DDIO_OE_UTIL, 167)

// --- Larkspur and Quillstoke -------------------------------------------------------------------

#define TIS_HULM_ACCEPTING_UTIL_BODY(NAME)                                                  \
    NAME::NAME() = default;                                                                 \
    NAME::NAME(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0) {}         \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                \
    void NAME::dump_util(std::ostream& out)                                                 \
    {                                                                                       \
        out << "\n" << get_index() << " : " #NAME "\n";                                     \
    }                                                                                       \
    bool NAME::util_equals(const TIS_UTIL*) const                                           \
    {                                                                                       \
        return true;                                                                        \
    }                                                                                       \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*) \
    {                                                                                       \
        return true;                                                                        \
    }
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_LARKSPUR_HSSI_CMU_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_LARKSPUR_HSSI_RX_PCS_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_LARKSPUR_HSSI_RX_PMA_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_LARKSPUR_HSSI_TX_PCS_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_LARKSPUR_HSSI_TX_PMA_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_QUILLSTOKE_PHY_CLKBUF_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_QUILLSTOKE_UNVM_UTIL)
TIS_HULM_ACCEPTING_UTIL_BODY(TIS_QUILLSTOKE_ADCBLOCK_UTIL)

#define TIS_QUILLSTOKE_DDIO_UTIL_BODY(NAME)                                                            \
    NAME::NAME() : m_dtm_io_type(DTM_NODE_NONE) {}                                                     \
    NAME::NAME(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0), m_dtm_io_type(DTM_NODE_NONE) \
    {                                                                                                  \
    }                                                                                                  \
    TIS_UTIL_DESTRUCTOR(NAME)                                                                           \
    void NAME::dump_util(std::ostream& out)                                                            \
    {                                                                                                  \
        out << "\n" << get_index() << " : " #NAME "\n";                                                \
    }                                                                                                  \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)          \
    {                                                                                                  \
        return true;                                                                                   \
    }
TIS_QUILLSTOKE_DDIO_UTIL_BODY(TIS_QUILLSTOKE_DDIO_OUT_UTIL)
TIS_QUILLSTOKE_DDIO_UTIL_BODY(TIS_QUILLSTOKE_DDIO_OE_UTIL)

// The transitions start as no transition (406) rather than as the allocation left them.
TIS_QUILLSTOKE_DDIO_IN_UTIL::TIS_QUILLSTOKE_DDIO_IN_UTIL()
    : m_rise_or_fall_input(tis_node_enum(406)), m_rise_or_fall_output(tis_node_enum(406)), m_is_doing_half_cycle(false)
{
}

// This gives the same starting state as the default constructor. With the half-cycle flag off,
// calc_util only records its transitions, even though a node is already present.
TIS_QUILLSTOKE_DDIO_IN_UTIL::TIS_QUILLSTOKE_DDIO_IN_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0), m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406)), m_is_doing_half_cycle(false)
{
}

TIS_UTIL_DESTRUCTOR(TIS_QUILLSTOKE_DDIO_IN_UTIL)

void TIS_QUILLSTOKE_DDIO_IN_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // The pair is recorded before any early return, so the two members name the latest pair even
    // when no offset is added.
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    // Offsets are added only in half-cycle mode. The node test belongs to the same condition
    // because the delay is read through that node next.
    if (!m_is_doing_half_cycle || m_dtm_node == nullptr)
        return;
    const int adder = m_dtm_node->get_node_delay(tis_dtm_enum(559), input_transition, output_transition);
    // DTM_ILLEGAL_DELAY is a marker and not a time, so it must not reach add_offset as if it were
    // a number to add.
    if (adder == DTM_ILLEGAL_DELAY)
        return;
    // One delay, read once for this transition pair, is passed for five arcs. If the adder is 120,
    // each of the five calls gets 120, and another transition pair reads its own value on its own
    // call.
    add_offset(adder, tis_in(7), tis_buried(158), input_transition, output_transition);
    add_offset(adder, tis_in(7), tis_buried(159), input_transition, output_transition);
    add_offset(adder, tis_in(7), tis_buried(28), input_transition, output_transition);
    // This is the one arc of the five that starts at input 552. It ends at the same buried point,
    // 28, as the arc before it.
    add_offset(adder, tis_in(552), tis_buried(28), input_transition, output_transition);
    // The last arc ends at an output, 384, while the other four end at buried points.
    add_offset(adder, tis_in(7), tis_out(384), input_transition, output_transition);
}

// The dump shows the index and the class name only. The recorded transitions and the half-cycle
// flag have to be looked at elsewhere.
void TIS_QUILLSTOKE_DDIO_IN_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_QUILLSTOKE_DDIO_IN_UTIL\n";
}

// None of the arguments is read, so words, report and node may be anything. It also means that no
// string sent here can turn on the half-cycle mode or supply the node that calc_util needs.
bool TIS_QUILLSTOKE_DDIO_IN_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    return true;
}

#undef TIS_HULM_SPECIAL_BLOCK_UTIL_BODY
#undef TIS_HULM_DDIO_UTIL_BODY
#undef TIS_HULM_ACCEPTING_UTIL_BODY
#undef TIS_QUILLSTOKE_DDIO_UTIL_BODY
