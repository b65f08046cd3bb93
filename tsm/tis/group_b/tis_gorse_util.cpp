// Group-B block utils: control blocks, clock buffer and clock select.
#include "tis_gorse_util.h"

#include "dbs_translator.h"
#include "ombrel_internal_error.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_util_bodies.h"
#include "tis_hulm_util_common.h"

namespace
{
// The control blocks' set-up: the util takes its node at `kind` below the given node when it
// has none, then recomputes on exactly "DONE".
bool push_control_block(TIS_UTIL* util, DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                        DTM_NODE* node, int kind)
{
    // Must stay first: the lines below dereference both node and str_vector without a test of
    // their own.
    tis_hulm_check_push_arguments(report, str_vector, node);
    // A util that already holds a timing node keeps it, and kind is then not looked at, so the
    // search below the pushed node runs only while the util has none.
    if (util->get_dtm_timing_node() == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(kind));
        if (block == nullptr)
            return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        // Set before the word is read, so a push refused for its word still leaves the block
        // attached and the next push skips the search.
        util->set_dtm_timing_node(block);
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    if (first == nullptr)
        return false;
    // The match is exact and case-sensitive: "done" is refused. Words after the first are not
    // looked at here.
    if (*first != "DONE")
        return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
    // Relies on the timing node held or set above; every path without one has already returned.
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    return true;
}
}  // namespace

// --- Control blocks ------------------------------------------------------------------------------

#define TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(NAME, KIND) \
    TIS_STATELESS_BLOCK_UTIL_BODY(NAME, push_control_block(this, report, str_vector, node, KIND))
// The number is the node kind searched for below the pushed node, so TIS_GORSE_JTAG_UTIL attaches
// itself to node 23. A wrong number still compiles and shows up only as a refused push or a util
// on another block's tree.
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_GORSE_JTAG_UTIL, 23)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_GORSE_CRC_UTIL, 168)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_GORSE_RU_UTIL, 95)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_GORSE_TSD_UTIL, 203)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_GORSE_BIASGEN_UTIL, 204)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_GORSE_TERMINATION_UTIL, 83)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_MARBECK_CONTROLLER_UTIL, 31)
TIS_GORSE_CONTROL_BLOCK_UTIL_BODY(TIS_MARBECK_OSCILLATOR_UTIL, 206)
#undef TIS_GORSE_CONTROL_BLOCK_UTIL_BODY

#define TIS_GORSE_DEFAULT_BLOCK_UTIL_BODY(NAME)      \
    NAME::NAME() = default;                          \
    TIS_UTIL_DESTRUCTOR(NAME)                        \
    void NAME::dump_util(std::ostream& out)          \
    {                                                \
        out << "\n" << get_index() << " : " #NAME "\n"; \
    }                                                \
    bool NAME::util_equals(const TIS_UTIL*) const    \
    {                                                \
        return true;                                 \
    }
TIS_GORSE_DEFAULT_BLOCK_UTIL_BODY(TIS_GORSE_TERMINATION_LOGIC_UTIL)
TIS_GORSE_DEFAULT_BLOCK_UTIL_BODY(TIS_GORSE_SPIBLOCK_UTIL)
#undef TIS_GORSE_DEFAULT_BLOCK_UTIL_BODY

// --- Clock buffer and clock select -------------------------------------------------------------

TIS_GORSE_CLK_BUF_UTIL::TIS_GORSE_CLK_BUF_UTIL() : m_dtm_clock_type(DTM_NODE_NONE) {}

TIS_GORSE_CLK_BUF_UTIL::TIS_GORSE_CLK_BUF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_IO_TYPE(node, index, nullptr, 0), m_dtm_clock_type(DTM_NODE_NONE)
{
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_CLK_BUF_UTIL)

void TIS_GORSE_CLK_BUF_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_CLK_BUF_UTIL\n";
    dump_io_type(out);
    out << "\tm_dtm_clock_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_clock_type) << "\n";
}

bool TIS_GORSE_CLK_BUF_UTIL::util_equals(const TIS_UTIL* util) const
{
    // The io type is compared first; the clock type decides only between utils that already agree
    // on it.
    if (!util_io_type_equals(util))
        return false;
    // The cast gives null for a util of another class, which then counts as unequal instead of
    // being read as a clock buffer.
    const auto* other = dynamic_cast<const TIS_GORSE_CLK_BUF_UTIL*>(util);
    return other != nullptr && other->m_dtm_clock_type == m_dtm_clock_type;
}

TIS_GORSE_CLK_SELECT_UTIL::TIS_GORSE_CLK_SELECT_UTIL() = default;

TIS_UTIL_DESTRUCTOR(TIS_GORSE_CLK_SELECT_UTIL)

void TIS_GORSE_CLK_SELECT_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_CLK_SELECT_UTIL\n";
    dump_io_type(out);
}

bool TIS_GORSE_CLK_SELECT_UTIL::util_equals(const TIS_UTIL* util) const
{
    // Nothing beyond the io type is compared, so a field added to this class would have to be
    // compared here too, or differing utils would count as equal.
    return util_io_type_equals(util);
}
