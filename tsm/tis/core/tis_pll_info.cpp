/*
 * Answers delay queries about a PLL from two sources. Estimated queries read generic values from
 * one timing-model node by numeric key; the others look up an atom's own timing node, or a
 * terminal's worst delay, through the manager. DTM_ILLEGAL_DELAY marks a missing value throughout:
 * atom and data delays pass it on, while PLL constants and estimated routing delays turn it into
 * 0. Block-specific queries first map the block type to a node kind and then fetch that block's
 * node. The object's only state is the two pointers set at construction.
 */
#include "tis_pll_info.h"

#include <cstdint>
#include <cstdlib>

#include "cfg.h"
#include "cga_interface.h"
#include "cut_pll_util.h"
#include "ombrel_internal_error.h"
#include "tis_manager_impl.h"

namespace
{
// This and the next four helpers are unchecked casts that let bare numeric keys be passed where
// the timing model and netlist expect enum types. A wrong number still compiles and simply looks
// up something else.
DTM_NODE_ENUM pll_info_ne(int value)
{
    return static_cast<DTM_NODE_ENUM>(value);
}
DTM_ENUM de(int value)
{
    return static_cast<DTM_ENUM>(value);
}
DB_INPUT_PORT_TYPE in(int port)
{
    return static_cast<DB_INPUT_PORT_TYPE>(port);
}
DB_OUTPUT_PORT_TYPE out(int port)
{
    return static_cast<DB_OUTPUT_PORT_TYPE>(port);
}
DB_BURIED_PORT_TYPE bur(int port)
{
    return static_cast<DB_BURIED_PORT_TYPE>(port);
}

constexpr int PLL_BLOCKS = 24;
constexpr int PLL_INFO_IO_PAD = 8;
constexpr int DEFAULT_IO_STANDARD = 5;
constexpr int IBUF_INPUT = 10;
constexpr int IBUF_OUTPUT = 114;
constexpr int DATA_IN = 20;

// The I/O-standard value `kind` of a device standard at the node below root; DTM_ILLEGAL_DELAY
// when the node or the value is absent.
int io_standard_value(const DTM_NODE* node, int kind, int standard)
{
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    // The device and the timing model number I/O standards differently, so the value must be
    // converted before it can serve as a lookup key.
    const DTM_ENUM model_standard =
        DTM_NODE::get_io_standard_dtm_enum_from_dev_enum(static_cast<DEV_IO_STANDARD_ENUM>(standard));
    return node->get_node_delay(de(kind), static_cast<DTM_NODE_ENUM>(model_standard));
}

// The I/O standard of the pad that drives an input buffer's input 10; `fallback` when the atom
// is no input buffer, has no such pad, or the pad has no standard.
int standard_of_driving_pad(const CDB_ATOM_NODE* atom, int fallback)
{
    if (atom == nullptr || !atom->is_io_ibuf())
        return fallback;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(in(IBUF_INPUT), 0);
    const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source(1) : nullptr;
    const CDB_ATOM_NODE* pad = source != nullptr ? source->get_my_node() : nullptr;
    if (pad == nullptr || !pad->is_io_pad())
        return fallback;
    int standard = DEFAULT_IO_STANDARD;
    // A failed lookup sets the default again, so the result doesn't depend on anything the call
    // may have left in the variable.
    if (!cga_current_interface()->get_enum_data(pad, CGA_ENUM_IO_STANDARD, &standard))
        standard = DEFAULT_IO_STANDARD;
    return standard;
}

// The marker has to be tested before adding; summed with a real delay it would become an
// ordinary-looking number that later checks could not recognise.
int sum_or_illegal(int a, int b)
{
    if (a == DTM_ILLEGAL_DELAY || b == DTM_ILLEGAL_DELAY)
        return DTM_ILLEGAL_DELAY;
    return a + b;
}

// For callers where a value absent from the model should contribute nothing to a total. It hides
// the difference between "missing" and a real zero, so use it only where that is acceptable.
int zero_if_illegal(int value)
{
    return value == DTM_ILLEGAL_DELAY ? 0 : value;
}
}  // namespace

// Neither pointer may be null, because the other methods dereference both without testing them.
// Nothing here frees them, so the node and the manager must outlive this object.
TIS_PLL_INFO::TIS_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager) : m_dtm_node(node), m_manager(manager)
{
    if (node == nullptr)
        TIS_INTERNAL_ERROR("Must supply a timing node to TIS_PLL_INFO");
    if (manager == nullptr)
        TIS_INTERNAL_ERROR("Must supply a TIS_MANAGER_IMPL to TIS_PLL_INFO");
}

TIS_PLL_INFO::~TIS_PLL_INFO() = default;

DTM_NODE_ENUM TIS_PLL_INFO::get_dtm_node_enum_from_tis_pll_block_type_enum(TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    // Indexed directly by block type, so the order must follow the enum. Types 2 and 3 share node
    // kind 28. If the enum grows without a new entry here, the missing slot is silently filled
    // with 0.
    static constexpr int NODE_OF_BLOCK_TYPE[TIS_PLL_BLOCK_TYPE_MAX] = {0, 27, 28, 28, 94, 20, 276, 277};
    // The range test protects the array read below, which relies on the error macro not returning.
    if (block_type < 0 || block_type >= TIS_PLL_BLOCK_TYPE_MAX)
        TIS_INTERNAL_ERROR("Unknown block type");
    return pll_info_ne(NODE_OF_BLOCK_TYPE[block_type]);
}

// Returns null when the block type has no node kind; callers also treat a null node as "no value"
// and answer 0 or choose no setting.
const DTM_NODE* TIS_PLL_INFO::get_block_node(TIS_PLL_BLOCK_TYPE_ENUM block_type) const
{
    const DTM_NODE_ENUM kind = get_dtm_node_enum_from_tis_pll_block_type_enum(block_type);
    if (kind == DTM_NODE_NONE)
        return nullptr;
    return m_dtm_node->get_node(pll_info_ne(PLL_BLOCKS), kind);
}

// --- Cell and routing delays --------------------------------------------------------------------

int TIS_PLL_INFO::get_atom_input_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM, bool estimated)
{
    if (estimated)
    {
        // The estimate works without an atom: a null atom, or one that is no input buffer, is
        // timed with the default standard.
        const int standard = standard_of_driving_pad(atom, DEFAULT_IO_STANDARD);
        return io_standard_value(m_dtm_node->get_node(pll_info_ne(PLL_INFO_IO_PAD), pll_info_ne(48), pll_info_ne(100)), 234, standard);
    }
    const DTM_NODE* node = atom != nullptr ? m_manager->get_dtm_node(static_cast<unsigned>(atom->get_id())) : nullptr;
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    return node->get_p2p_node_delay(in(IBUF_INPUT), out(IBUF_OUTPUT));
}

int TIS_PLL_INFO::get_atom_output_delay(CDB_ATOM_NODE* atom, bool estimated)
{
    // The estimate adds two parts, one that depends on the I/O standard (fixed at 4 here) and one
    // port-to-port delay. If either is missing, the whole result is illegal.
    if (estimated)
    {
        const int standard = io_standard_value(m_dtm_node->get_node(pll_info_ne(PLL_INFO_IO_PAD), pll_info_ne(47), pll_info_ne(101)), 263, 4);
        const DTM_NODE* side = m_dtm_node->get_node(pll_info_ne(PLL_INFO_IO_PAD), pll_info_ne(47));
        const int buffer = side != nullptr ? side->get_p2p_node_delay(in(DATA_IN), bur(121)) : DTM_ILLEGAL_DELAY;
        return sum_or_illegal(standard, buffer);
    }
    const DTM_NODE* node = atom != nullptr ? m_manager->get_dtm_node(static_cast<unsigned>(atom->get_id())) : nullptr;
    if (node == nullptr)
        return DTM_ILLEGAL_DELAY;
    return node->get_p2p_node_delay(in(DATA_IN), out(7));
}

int TIS_PLL_INFO::get_input_routing_delay(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool estimated,
                                          TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    // An estimate never returns the illegal marker. Ports other than 7 and 57 give 0, as does port
    // 7 for block types other than 1 and 2; block type 2 on port 7 is an internal error.
    if (estimated)
    {
        int value = 0;
        if (port == 7)
        {
            if (block_type == 1)
                value = m_dtm_node->get_node_delay(de(215), pll_info_ne(259), pll_info_ne(397));
            else if (block_type == 2)
                TIS_INTERNAL_ERROR("Unknown family for TIS_PLL_INFO");
        }
        else if (port == 57)
            value = m_dtm_node->get_node_delay(de(50), pll_info_ne(57));
        return zero_if_illegal(value);
    }
    if (atom == nullptr)
        return DTM_ILLEGAL_DELAY;
    // Port 7 can have several inputs, so the term of the primary clock is chosen; for other ports
    // index 0 is used.
    const int literal = port == 7 ? CUT_PLL_UTIL::get_primary_clock(atom) : 0;
    const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(port, literal);
    if (iterm == nullptr)
        return DTM_ILLEGAL_DELAY;
    return m_manager->get_worst_iterm_delay(iterm);
}

int TIS_PLL_INFO::get_output_routing_delay(const CDB_ATOM_ITERM* iterm, bool estimated)
{
    // Read once, on the first call, and kept for the life of the process; later changes to the
    // setting have no effect here.
    static const bool ie_when_no_clkbuf = cfg_is_on_once("TAPI_IE_WHEN_NO_CLKBUF", false);
    if (estimated)
        return zero_if_illegal(m_dtm_node->get_node_delay(de(431), pll_info_ne(233)));
    if (iterm == nullptr)
    {
        // The setting decides whether a missing terminal stops with an internal error or is
        // reported as an illegal delay.
        if (ie_when_no_clkbuf)
            TIS_INTERNAL_ERROR("DAT get_output_routing_delay()'s iterm cannot be NULL");
        return DTM_ILLEGAL_DELAY;
    }
    return m_manager->get_worst_iterm_delay(iterm);
}

int TIS_PLL_INFO::get_estimated_data_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool)
{
    const int side = block_type == 2 ? 46 : 47;
    int standard = DEFAULT_IO_STANDARD;
    if (atom != nullptr && atom->is_io_ibuf())
    {
        const CDB_ATOM_ITERM* iterm = atom->get_input_term_by_type(in(IBUF_INPUT), 0);
        const CDB_ATOM_OTERM* source = iterm != nullptr ? iterm->get_source(1) : nullptr;
        const CDB_ATOM_NODE* pad = source != nullptr ? source->get_my_node() : nullptr;
        // The pad is checked here because standard_of_driving_pad would quietly fall back to the
        // default standard, whereas an input buffer without a pad must be reported in this query.
        if (pad == nullptr || !pad->is_io_pad())
            TIS_INTERNAL_ERROR("IBUF should be driven by IOPAD");
        standard = standard_of_driving_pad(atom, DEFAULT_IO_STANDARD);
    }
    const int buffer = io_standard_value(m_dtm_node->get_node(pll_info_ne(PLL_INFO_IO_PAD), pll_info_ne(side), pll_info_ne(100)), 234, standard);
    const DTM_NODE* reg = m_dtm_node->get_node(pll_info_ne(PLL_INFO_IO_PAD), pll_info_ne(29));
    const int reg_delay = reg != nullptr ? reg->get_p2p_node_delay(in(DATA_IN), bur(28)) : DTM_ILLEGAL_DELAY;
    // Buffer delay for the chosen standard plus the register's input delay. For example, 400 and
    // 100 give 500, but an illegal value in either place makes the result illegal.
    return sum_or_illegal(buffer, reg_delay);
}

// --- PLL constants ------------------------------------------------------------------------------

int TIS_PLL_INFO::get_clkin_mux_to_pfd_delay(TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    const DTM_NODE* block = get_block_node(block_type);
    return block != nullptr ? zero_if_illegal(block->get_node_delay(de(677))) : 0;
}

int TIS_PLL_INFO::get_input_compensation_adjustment(TIS_PLL_BLOCK_TYPE_ENUM block_type, TIS_PLL_MODE_ENUM mode)
{
    // Picks the entry of the compensation chain by mode: mode 4 reads index 1, modes 2 and 3 read
    // index 2, and other modes read index 0.
    const int index = mode == 4 ? 1 : (mode == 2 || mode == 3) ? 2 : 0;
    const DTM_NODE* block = get_block_node(block_type);
    return block != nullptr ? zero_if_illegal(block->get_delay_chain_node_delay(de(1060), index)) : 0;
}

int TIS_PLL_INFO::get_zdb_feedback_delay(TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    const DTM_NODE* block = get_block_node(block_type);
    return block != nullptr ? zero_if_illegal(block->get_node_delay(de(628))) : 0;
}

int TIS_PLL_INFO::get_zdb_using_bidir_feedback_delay(TIS_PLL_BLOCK_TYPE_ENUM block_type)
{
    const DTM_NODE* block = get_block_node(block_type);
    return block != nullptr ? zero_if_illegal(block->get_node_delay(de(999))) : 0;
}

int TIS_PLL_INFO::get_core_clock_minus_fb_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM)
{
    return 0;
}
int TIS_PLL_INFO::get_normal_io_clock_minus_fb_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM)
{
    return 0;
}
int TIS_PLL_INFO::get_srcsync_io_clock_minus_fb_delay(CDB_ATOM_NODE*, TIS_PLL_BLOCK_TYPE_ENUM)
{
    return 0;
}

// --- Source-synchronous data spread -------------------------------------------------------------

bool TIS_PLL_INFO::get_max_and_min_data_delay_from_iterm_vec(const std::vector<CDB_ATOM_ITERM*>& iterms, int* max,
                                                             int* min, bool)
{
    // The illegal marker doubles as "nothing seen yet". Both outputs are written even when no
    // register qualifies; they then hold the marker and the function returns false. The max and
    // min pointers must not be null.
    int max_delay = DTM_ILLEGAL_DELAY;
    int min_delay = DTM_ILLEGAL_DELAY;
    bool found = false;
    for (const CDB_ATOM_ITERM* iterm : iterms)
    {
        if (iterm == nullptr)
            continue;
        CDB_ATOM_NODE* reg = iterm->get_my_node();
        const DTM_NODE* reg_node = reg != nullptr ? m_manager->get_dtm_node(static_cast<unsigned>(reg->get_id())) : nullptr;
        // Registers without a timing node are passed over before the DATAIN checks, so an
        // unconnected input on such a register raises no error.
        if (reg_node == nullptr)
            continue;
        const int reg_delay = reg_node->get_p2p_node_delay(in(DATA_IN), bur(28));
        const CDB_ATOM_ITERM* datain = reg->get_input_term_by_type(in(DATA_IN), 0);
        if (datain == nullptr)
            TIS_INTERNAL_ERROR("No DATAIN input for FF driven by source sync PLL");
        const CDB_ATOM_OTERM* source = datain->get_source(1);
        CDB_ATOM_NODE* source_atom = source != nullptr ? source->get_my_node() : nullptr;
        if (source_atom == nullptr)
            TIS_INTERNAL_ERROR("No source atom driving DATAIN input of FF which is driven by source sync PLL");
        // Only a register fed by an input buffer has a data delay of its own; the buffer delays of
        // an earlier register never carry over.
        if (!source_atom->is_io_ibuf())
            continue;
        const DTM_NODE* buffer_node = m_manager->get_dtm_node(static_cast<unsigned>(source_atom->get_id()));
        const int buffer_delay =
            buffer_node != nullptr ? buffer_node->get_p2p_node_delay(in(IBUF_INPUT), out(IBUF_OUTPUT)) : DTM_ILLEGAL_DELAY;
        const int chain_delay = get_pad_to_inreg_delay_chain_delay(source_atom);
        // One missing part drops the whole register, so a partial sum can't distort the spread.
        if (reg_delay == DTM_ILLEGAL_DELAY || buffer_delay == DTM_ILLEGAL_DELAY || chain_delay == DTM_ILLEGAL_DELAY)
            continue;
        const int total = reg_delay + chain_delay + buffer_delay;
        // The marker is tested first so that the first total is taken as it stands, not compared
        // with the marker. Totals of 530 and then 650 leave max 650 and min 530.
        if (max_delay == DTM_ILLEGAL_DELAY || max_delay < total)
            max_delay = total;
        if (min_delay == DTM_ILLEGAL_DELAY || min_delay > total)
            min_delay = total;
        found = true;
    }
    *max = max_delay;
    *min = min_delay;
    return found;
}

// An illegal result here makes get_max_and_min_data_delay_from_iterm_vec skip the register being
// examined.
int TIS_PLL_INFO::get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE*)
{
    return DTM_ILLEGAL_DELAY;
}

// --- Delay-chain settings -----------------------------------------------------------------------

int TIS_PLL_INFO::find_closest_setting(TIS_PLL_BLOCK_TYPE_ENUM block_type, DTM_ENUM kind, bool not_above, int target,
                                       int* difference)
{
    int best_index = -1;
    std::int64_t best_diff = 0;
    const DTM_NODE* block = get_block_node(block_type);
    if (block != nullptr)
    {
        // The chain's kind is reused as the node key, so the first and last index read here belong
        // to that same chain.
        const int first = block->get_node_delay(de(236), static_cast<DTM_NODE_ENUM>(kind));
        const int last = block->get_node_delay(de(237), static_cast<DTM_NODE_ENUM>(kind));
        // Only indexes the timing model can hold a setting for are read; a missing bound, or
        // bounds the wrong way round, choose nothing.
        if (first != DTM_ILLEGAL_DELAY && last != DTM_ILLEGAL_DELAY && first <= last)
        {
            // Bounds are clamped to the valid index range: a first index of -2 starts the scan at
            // 0, and a last index past the end stops at the final slot.
            const std::int64_t from = first < 0 ? 0 : first;
            const std::int64_t to = last >= DTM_NODE::DTM_INDEX_ENUM_COUNT ? DTM_NODE::DTM_INDEX_ENUM_COUNT - 1 : last;
            for (std::int64_t i = from; i <= to; ++i)
            {
                const int h = block->get_delay_chain_node_delay(kind, static_cast<int>(i));
                if (h == DTM_ILLEGAL_DELAY)
                    continue;
                // Computed in 64 bits because subtracting two ints of opposite sign can overflow.
                // A positive difference means the setting lies below the target.
                const std::int64_t diff = static_cast<std::int64_t>(target) - h;
                bool take = false;
                if (best_index < 0)
                    take = !not_above || diff >= 0;
                else if (!not_above)
                    take = std::llabs(diff) < std::llabs(best_diff);
                else
                    take = diff > 0 && diff < best_diff;
                if (take)
                {
                    best_index = static_cast<int>(i);
                    best_diff = diff;
                }
            }
        }
    }
    // The caller may pass null if only the index matters. When nothing was chosen, the difference
    // is set to the illegal marker, so test the index before using it.
    if (difference != nullptr)
        *difference = best_index < 0 ? DTM_ILLEGAL_DELAY : static_cast<int>(best_diff);
    return best_index;
}

// No family implements clock on-chip-variation scaling: the base slot is a trap, and its text is
// the one that reports reaching it.
int TIS_PLL_INFO::scale_clock_ocv(int, bool)
{
    TIS_INTERNAL_ERROR("TIS_PLL_INFO::scale_clock_ocv not implemented");
}
