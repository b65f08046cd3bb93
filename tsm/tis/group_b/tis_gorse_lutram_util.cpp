// The LUT RAM util of group B: write-side hold times, BLE-1 read arcs, the mode value, the
// LAB-clock lumping and the LUT-AB slowdown.
#include "tis_gorse_lutram_util.h"

#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_gorse_le_timing.h"
#include "tis_gorse_le_words.h"
#include "tis_manager_impl.h"
#include "tis_util_bodies.h"

namespace
{
constexpr int READ_ADDRESS = 38;
constexpr int DATA_OUT = 3;
constexpr int WADDR_REG = 148;
constexpr int BE_REG = 146;
constexpr int VIR_REG = 145;
constexpr int MODE_REG = 160;
constexpr int GORSE_LUTRAM_UTIL_FF_TH = 9;
constexpr int LUTRAM_NODE = 159;

bool gorse_lutram_util_legal(int delay)
{
    return delay != DTM_ILLEGAL_DELAY;
}

// The hold time of a register and the write pulse width for the pair; illegal when absent.
struct LUTRAM_WRITE_SIDE
{
    int waddr_th;
    int be_th;
    int vir_th;
    int write_pw;
};

// Reads the four values without changing the node, which lets push_string_set probe a node before
// calc_util asserts on the same values.
LUTRAM_WRITE_SIDE write_side(const DTM_NODE* node, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    const DTM_ENUM hold = tis_dtm_enum(GORSE_LUTRAM_UTIL_FF_TH);
    return {node->get_ff_node_delay(tis_buried(WADDR_REG), hold, in, out),
            node->get_ff_node_delay(tis_buried(BE_REG), hold, in, out),
            node->get_ff_node_delay(tis_buried(VIR_REG), hold, in, out),
            node->get_node_delay(tis_dtm_enum(769), in, out)};
}

// Sets the tagged arc, adding it under the same tag when there is none.
template <class TO>
void write_tagged(DTM_NODE* node, int delay, TO to, DTM_ENUM tag, DTM_NODE_ENUM in, DTM_NODE_ENUM out)
{
    if (!node->set_p2p_node_delay(delay, tis_in(READ_ADDRESS), to, tag, in, out))
        node->add_p2p_node_delay(delay, tis_in(READ_ADDRESS), to, tag, in, out);
}
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_GORSE_LUTRAM_UTIL::TIS_GORSE_LUTRAM_UTIL()
    : m_dtm_root_node(nullptr),
      m_speed(tis_node_enum(161)),
      m_ble_index(0),
      m_ram_feed_mode(CDB_RAM_FEED_THROUGH_MODE_2),
      m_lutram_depth_mode(64),
      m_rise_or_fall_input(tis_node_enum(406)),
      m_rise_or_fall_output(tis_node_enum(406)),
      m_lutab_slowdown(false)
{
}

// A delegating constructor takes no other initialisers, so the node and index are assigned in the
// body, after the defaults are in place.
TIS_GORSE_LUTRAM_UTIL::TIS_GORSE_LUTRAM_UTIL(DTM_NODE* node, short index) : TIS_GORSE_LUTRAM_UTIL()
{
    m_dtm_node = node;
    m_index = index;
}

TIS_UTIL_DESTRUCTOR(TIS_GORSE_LUTRAM_UTIL)

void TIS_GORSE_LUTRAM_UTIL::set_ble_index_from_z_coordinate(int z)
{
    // Pairs of z share an index, and the index alternates between pairs: z 0 and 1 give 0, 2 and 3
    // give 1, 4 and 5 give 0 again.
    m_ble_index = (z / 2) % 2;
}

void TIS_GORSE_LUTRAM_UTIL::set_ble_index_and_lutram_depth_mode(int z, unsigned depth_setting)
{
    set_ble_index_from_z_coordinate(z);
    // Needs the index set on the line above. Index 1 forces depth 32 whatever the setting: z = 2
    // gives 32, while z = 0 gives 32 for setting 2 and 64 for any other setting.
    m_lutram_depth_mode = m_ble_index == 1 || depth_setting == 2 ? 32 : 64;
}

DTM_NODE_ENUM TIS_GORSE_LUTRAM_UTIL::get_dtm_lutram_mode() const
{
    // Each feed mode has two neighbouring node values, the 64-deep one first. MODE_0 at depth 32
    // gives 232 + 1 = 233, and MODE_2 at depth 64 gives 230. An unlisted feed mode gives 230 at
    // either depth.
    const int shallow = m_lutram_depth_mode == 32 ? 1 : 0;
    switch (m_ram_feed_mode)
    {
    case CDB_RAM_FEED_THROUGH_MODE_0:
        return tis_node_enum(232 + shallow);
    case CDB_RAM_FEED_THROUGH_MODE_1:
        return tis_node_enum(234 + shallow);
    case CDB_RAM_FEED_THROUGH_MODE_2:
        return tis_node_enum(230 + shallow);
    default:
        return tis_node_enum(230);
    }
}

// --- Delays ------------------------------------------------------------------------------------

void TIS_GORSE_LUTRAM_UTIL::calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition)
{
    // The transitions are recorded before the node is tested, so they are up to date even when
    // there is no node to calculate.
    m_rise_or_fall_input = input_transition;
    m_rise_or_fall_output = output_transition;
    DTM_NODE* const n = m_dtm_node;
    if (n == nullptr)
        return;
    const DTM_NODE_ENUM in = input_transition;
    const DTM_NODE_ENUM out = output_transition;

    const LUTRAM_WRITE_SIDE w = write_side(n, in, out);
    const int waddr_th = w.waddr_th;
    const int be_th = w.be_th;
    const int vir_th = w.vir_th;
    const int write_pw = w.write_pw;
    // All four write-side values are preconditions of the calculation. The later lookups differ:
    // an absent value there just skips its own step.
    TIS_ASSERT(waddr_th != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(be_th != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(vir_th != DTM_ILLEGAL_DELAY);
    TIS_ASSERT(write_pw != DTM_ILLEGAL_DELAY);
    const std::pair<int, int> holds[] = {{WADDR_REG, waddr_th}, {BE_REG, be_th}, {VIR_REG, vir_th}};
    // Each hold time grows by the write pulse width, so a hold of 30 with a pulse of 200 is stored
    // as 230. The sum goes back under the register, kind and transitions it was read from, so a
    // second pass over the same node and pair would start from the widened hold.
    for (const auto& [reg, th] : holds)
        tis_hulm_write_register_value(n, tis_hulm_delay(static_cast<long long>(th) + write_pw), tis_buried(reg),
                                      tis_dtm_enum(GORSE_LUTRAM_UTIL_FF_TH), in, out);

    // For BLE index 1 the arcs tagged 406 to 410 take the place of those tagged 396 to 400, so
    // readers of the lower tags see the values of this BLE. With k = 2, the delay under 408 is
    // written under 398. Where the higher tag has no arc, the lower one keeps its value.
    if (m_ble_index == 1)
    {
        for (int k = 0; k < 5; ++k)
        {
            const DTM_ENUM tag = tis_dtm_enum(396 + k);
            const DTM_ENUM ble1_tag = tis_dtm_enum(406 + k);
            const int to_out = n->get_p2p_node_delay(tis_in(READ_ADDRESS), tis_out(DATA_OUT), ble1_tag, in, out);
            const int to_vir = n->get_p2p_node_delay(tis_in(READ_ADDRESS), tis_buried(VIR_REG), ble1_tag, in, out);
            if (gorse_lutram_util_legal(to_out))
                write_tagged(n, to_out, tis_out(DATA_OUT), tag, in, out);
            if (gorse_lutram_util_legal(to_vir))
                write_tagged(n, to_vir, tis_buried(VIR_REG), tag, in, out);
        }
        for (int reg : {WADDR_REG, BE_REG, VIR_REG})
        {
            // The arcs from the three registers to the output are read under tag 397 and stored
            // without a tag. An absent tagged arc leaves the untagged one alone.
            const int delay = n->get_p2p_node_delay(tis_buried(reg), tis_out(DATA_OUT), tis_dtm_enum(397), in, out);
            if (gorse_lutram_util_legal(delay) && !n->set_p2p_node_delay(delay, tis_buried(reg), tis_out(DATA_OUT), in, out))
                n->add_p2p_node_delay(delay, tis_buried(reg), tis_out(DATA_OUT), DTM_NONE, in, out);
        }
    }

    // The LUT RAM mode is the lookup key here, not a transition: depth 64 with MODE_2 reads kind
    // 24 under 230. The one value found is then written to all four registers for the current
    // transition pair.
    const int mode_value = n->get_node_delay(tis_dtm_enum(24), get_dtm_lutram_mode());
    if (gorse_lutram_util_legal(mode_value))
        for (int reg : {WADDR_REG, BE_REG, VIR_REG, MODE_REG})
            tis_hulm_write_register_value(n, mode_value, tis_buried(reg), tis_dtm_enum(24), in, out);

    int offset = 0;
    // The order of the tests matters: tis_gorse_lab_clock_offset dereferences the root, so the
    // null test has to come before it, and the offset is used only after it returned true.
    if (tis_get_load_switches().lump_labclk_delay_to_ff && m_dtm_root_node != nullptr &&
        tis_gorse_lab_clock_offset(m_dtm_root_node, n, m_speed, in, &offset))
        tis_gorse_lump_lab_clock(n, offset, {VIR_REG, MODE_REG, WADDR_REG, BE_REG}, in, out);

    // Without a manager the model counts as not fast, so the slowdown can still apply. Timing
    // model 1 and the MIN subtree (170) are left without it.
    const bool fast_model = m_manager != nullptr && m_manager->get_timing_model() == 1;
    if (!m_lutab_slowdown || fast_model || n->get_id() == 170)
        return;
    const int slowdown = n->get_node_delay(tis_dtm_enum(1040), in, out);
    if (!gorse_lutram_util_legal(slowdown))
        return;
    // Visits tags 396, 406, 397 and 407, each once. For BLE index 1 the lower tags already hold
    // the copies made above, so they are slowed too: a delay of 500 with a slowdown of 40 becomes
    // 540 under both tags of a pair.
    for (int first_tag : {396, 397})
        for (int tag : {first_tag, first_tag + 10})
        {
            const int delay = n->get_p2p_node_delay(tis_in(READ_ADDRESS), tis_out(DATA_OUT), tis_dtm_enum(tag), in, out);
            if (gorse_lutram_util_legal(delay))
                write_tagged(n, tis_hulm_delay(static_cast<long long>(delay) + slowdown), tis_out(DATA_OUT),
                             tis_dtm_enum(tag), in, out);
        }
}

// --- Equality, dump and the analyser's words ---------------------------------------------------

bool TIS_GORSE_LUTRAM_UTIL::util_equals(const TIS_UTIL* util) const
{
    // A null util is a fatal error, while a util of another type is merely unequal. Nodes, index
    // and transitions are not compared, so two utils with the same settings are equal even when
    // they are attached to different nodes.
    if (util == nullptr)
        TIS_INTERNAL_ERROR("util != 0");
    const auto* other = dynamic_cast<const TIS_GORSE_LUTRAM_UTIL*>(util);
    return other != nullptr && other->m_speed == m_speed && other->m_ble_index == m_ble_index &&
           other->m_ram_feed_mode == m_ram_feed_mode && other->m_lutram_depth_mode == m_lutram_depth_mode &&
           other->m_lutab_slowdown == m_lutab_slowdown;
}

void TIS_GORSE_LUTRAM_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << get_index() << " : TIS_GORSE_LUTRAM_UTIL\n";
    // The speed text brings its own newline, as do the TRUE and FALSE texts below, so none is
    // added here.
    out << "\tm_speed = " << tis_gorse_speed_text(m_speed);
    out << "\tm_ble_index = " << m_ble_index << "\n";
    out << "\tm_lutab_slowdown = " << (m_lutab_slowdown ? "TRUE\n" : "FALSE\n");
}

bool TIS_GORSE_LUTRAM_UTIL::push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                                            DTM_NODE* node)
{
    TIS_ASSERT((report != 0) && (str_vector != 0) && (node != 0));
    // A util without a node starts on the block under 161, which matches the constructor's default
    // speed. This happens before the words are looked at, so the node stays attached even if the
    // command is then refused.
    if (m_dtm_node == nullptr)
    {
        DTM_NODE* block = node->get_node(tis_node_enum(161), tis_node_enum(LUTRAM_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_dtm_node = block;
    }
    const std::string* first = tis_hulm_word(*str_vector, 0);
    const std::string* second = tis_hulm_word(*str_vector, 1);
    if (first == nullptr)
        return tis_gorse_refuse_word(report, "Unknown action ", "");
    if (*first == "SPEED")
    {
        if (second == nullptr)
            return tis_hulm_refuse(report, "Please supply the 2nd string for speed\n");
        const DTM_NODE_ENUM speed = tis_gorse_speed_of_word(*second);
        if (speed == DTM_NODE_NONE)
            return tis_gorse_refuse_word(report, "Unknown SPEED ", *second);
        // The block is looked up before any member changes, so a refused speed leaves the util
        // with its former speed and node.
        DTM_NODE* block = node->get_node(speed, tis_node_enum(LUTRAM_NODE));
        if (block == nullptr)
            return tis_gorse_refuse_missing_node(report);
        m_speed = speed;
        m_dtm_node = block;
        return true;
    }
    if (*first == "DONE")
    {
        // The analyser's node may lack the write-side values: refuse rather than stop on them.
        for (int i = 0; i < DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE; ++i)
        {
            // Every transition pair is probed before the calculation starts, so a refusal leaves
            // the node's delays unwritten, not changed for some pairs only.
            const LUTRAM_WRITE_SIDE w =
                write_side(m_dtm_node, DTM_NODE::m_input_condition[i], DTM_NODE::m_output_condition[i]);
            if (!gorse_lutram_util_legal(w.waddr_th) || !gorse_lutram_util_legal(w.be_th) || !gorse_lutram_util_legal(w.vir_th) || !gorse_lutram_util_legal(w.write_pw))
                return tis_hulm_refuse(report, TIS_HULM_ACTION_REFUSED);
        }
        TIS_COMMON_UTIL::calc_util_all_transitions(this);
        return true;
    }
    return tis_gorse_refuse_word(report, "Unknown action ", *first);
}
