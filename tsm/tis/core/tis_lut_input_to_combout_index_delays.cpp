// LUT-input-to-combinational-output delays by LUT index.
#include "tis_lut_input_to_combout_index_delays.h"

#include "cdb_port_types.h"
#include "ombrel_internal_error.h"

namespace
{
// The LUT's first data input and its combinational output.
constexpr int FIRST_LUT_INPUT_PORT = 12;
constexpr int COMBOUT_PORT = 9;
constexpr DTM_NODE_ENUM RISE = static_cast<DTM_NODE_ENUM>(61);
constexpr DTM_NODE_ENUM FALL = static_cast<DTM_NODE_ENUM>(60);
// Start values of the running maximum of minimum delays and running minimum of maximum delays.
constexpr int SUMMARY_MIN_START = -2147483612;
// Each start lies at the end its running value moves away from: the summary of minimums climbs
// from the lowest, the summary of maximums falls from the highest. The first legal delay therefore
// replaces it.
constexpr int SUMMARY_MAX_START = 2147483612;
}  // namespace

// Marks the whole table illegal, then gives the summary row of each input its start values. The
// order matters, since the first loop would wipe the starts. An entry that populate never fills
// stays DTM_ILLEGAL_DELAY, whereas a summary that met no legal delay keeps its start value.
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS()
{
    for (int& value : m_delays)
        value = DTM_ILLEGAL_DELAY;
    for (int input = 0; input < TIS_LUT_INPUT_MAX; ++input)
    {
        for (int in = 0; in < TIS_CONDITION_MAX; ++in)
        {
            for (int out = 0; out < TIS_CONDITION_MAX; ++out)
            {
                m_delays[position(input, TIS_MIN_MAX_DELAY, TIS_MIN_TYPE, in, out)] = SUMMARY_MIN_START;
                m_delays[position(input, TIS_MIN_MAX_DELAY, TIS_MAX_TYPE, in, out)] = SUMMARY_MAX_START;
            }
        }
    }
}

// Reads each combination of input, LUT index, input edge and output edge twice, once for the
// minimum and once for the maximum, and folds the result into that input's summary row. It resets
// nothing: the summaries continue from the values already in the table, which the constructor
// sets.
void TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::populate(DTM_NODE* dtm_lcell_comb_node)
{
    TIS_ASSERT(dtm_lcell_comb_node != 0);
    TIS_ASSERT(dtm_lcell_comb_node->get_id() == DTM_MT_LCELL_COMB);
    // Minimum delays are read from the DTM_MT_MIN child, maximum delays from the combinational
    // cell node itself, so both nodes must exist before the loops start.
    DTM_NODE* dtm_min_lcell_comb_node = dtm_lcell_comb_node->get_node(DTM_MT_MIN);
    TIS_ASSERT(dtm_min_lcell_comb_node != 0);
    TIS_ASSERT(dtm_min_lcell_comb_node->get_id() == DTM_MT_MIN);

    for (int i = 0; i < TIS_LUT_INPUT_MAX; ++i)
    {
        for (int j = 0; j < TIS_MAX_LUT_BITS; ++j)
        {
            for (int k = 0; k < TIS_CONDITION_MAX; ++k)
            {
                for (int l = 0; l < TIS_CONDITION_MAX; ++l)
                {
                    DB_INPUT_PORT_TYPE port;
                    DTM_ENUM index_enum;
                    DTM_NODE_ENUM in_enum;
                    DTM_NODE_ENUM out_enum;
                    // The table counts inputs and edges from its own enums, while the timing model
                    // wants port, index and transition enums; one translation serves both lookups
                    // below.
                    convert_tis_params_to_dtm_params(static_cast<TIS_LUT_INPUT_ENUM>(i), j,
                                                     static_cast<TIS_CONDITION_ENUM>(k),
                                                     static_cast<TIS_CONDITION_ENUM>(l), &port, &index_enum,
                                                     &in_enum, &out_enum);
                    const DB_OUTPUT_PORT_TYPE combout = static_cast<DB_OUTPUT_PORT_TYPE>(COMBOUT_PORT);
                    const int min_delay =
                        dtm_min_lcell_comb_node->get_p2p_node_delay(port, combout, index_enum, in_enum, out_enum);
                    const int max_delay =
                        dtm_lcell_comb_node->get_p2p_node_delay(port, combout, index_enum, in_enum, out_enum);
                    // An illegal delay is skipped so that it neither replaces the mark in the
                    // table nor enters the summary. Minimums of 120, illegal and 150 at indexes 0,
                    // 1 and 2 leave a summary of 150.
                    if (min_delay != DTM_ILLEGAL_DELAY)
                    {
                        m_delays[position(i, j, TIS_MIN_TYPE, k, l)] = min_delay;
                        int& summary = m_delays[position(i, TIS_MIN_MAX_DELAY, TIS_MIN_TYPE, k, l)];
                        if (min_delay > summary)
                            summary = min_delay;
                    }
                    // Maximums fold the other way: 300 and then 260 leave a summary of 260. The
                    // summary pair is thus the largest minimum with the smallest maximum, not the
                    // widest spread over the indexes.
                    if (max_delay != DTM_ILLEGAL_DELAY)
                    {
                        m_delays[position(i, j, TIS_MAX_TYPE, k, l)] = max_delay;
                        int& summary = m_delays[position(i, TIS_MIN_MAX_DELAY, TIS_MAX_TYPE, k, l)];
                        if (max_delay < summary)
                            summary = max_delay;
                    }
                }
            }
        }
    }
}

// Translates the port and the transition enums to table positions and returns the stored value as
// it is, so a caller can receive DTM_ILLEGAL_DELAY. Passing TIS_MIN_MAX_DELAY as the index selects
// the summary over the LUT indexes. A port or enum outside the handled ones stops in the
// conversion, before the table is read.
int TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_delay(DB_INPUT_PORT_TYPE port, int index, DTM_NODE_ENUM min_max,
                                                     DTM_NODE_ENUM input_condition,
                                                     DTM_NODE_ENUM output_condition) const
{
    TIS_LUT_INPUT_ENUM input;
    TIS_MIN_MAX_TYPE_ENUM min_max_type;
    TIS_CONDITION_ENUM in;
    TIS_CONDITION_ENUM out;
    convert_dtm_params_to_tis_params(port, min_max, input_condition, output_condition, &input, &min_max_type, &in,
                                     &out);
    // Rows 0 .. 15 are LUT indexes, 16 the summary; nothing else lies in the table.
    TIS_ASSERT(index >= 0 && index <= TIS_MIN_MAX_DELAY);
    return m_delays[position(input, index, min_max_type, in, out)];
}

void TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::convert_tis_params_to_dtm_params(
    TIS_LUT_INPUT_ENUM input, int index, TIS_CONDITION_ENUM in, TIS_CONDITION_ENUM out, DB_INPUT_PORT_TYPE* port,
    DTM_ENUM* index_enum, DTM_NODE_ENUM* in_enum, DTM_NODE_ENUM* out_enum) const
{
    *port = get_db_lut_input_enum_from_tis_lut_input_enum(input);
    *index_enum = DTM_NODE::get_dtm_enum_for_index(index);
    *in_enum = get_dtm_condition_enum_from_tis_condition_enum(in);
    *out_enum = get_dtm_condition_enum_from_tis_condition_enum(out);
}

// Reverse direction of the conversion that populate uses, with the min/max choice added. The index
// has no part in it because get_delay takes it as a plain row number.
void TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::convert_dtm_params_to_tis_params(
    DB_INPUT_PORT_TYPE port, DTM_NODE_ENUM min_max, DTM_NODE_ENUM in, DTM_NODE_ENUM out, TIS_LUT_INPUT_ENUM* input,
    TIS_MIN_MAX_TYPE_ENUM* min_max_type, TIS_CONDITION_ENUM* in_type, TIS_CONDITION_ENUM* out_type) const
{
    *input = get_tis_lut_input_enum_from_db_lut_input_enum(port);
    *min_max_type = get_tis_min_max_enum_from_dtm_min_max_enum(min_max);
    *in_type = get_tis_condition_enum_from_dtm_condition_enum(in);
    *out_type = get_tis_condition_enum_from_dtm_condition_enum(out);
}

// LUT data inputs have consecutive port numbers, so the offset from the first is the table input:
// port 14 gives 2. Port 11 would give -1 and is an internal error, which keeps negative positions
// out of the table.
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::TIS_LUT_INPUT_ENUM
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_tis_lut_input_enum_from_db_lut_input_enum(DB_INPUT_PORT_TYPE port) const
{
    const int input = static_cast<int>(port) - FIRST_LUT_INPUT_PORT;
    if (input < 0 || input >= TIS_LUT_INPUT_MAX)
        TIS_INTERNAL_ERROR("Invalid DB LUT input type");
    return static_cast<TIS_LUT_INPUT_ENUM>(input);
}

// Inverse of the port conversion above, input 2 giving port 14; the two must keep the same base,
// or get_delay would read another input's entries than populate wrote.
DB_INPUT_PORT_TYPE
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_db_lut_input_enum_from_tis_lut_input_enum(TIS_LUT_INPUT_ENUM input) const
{
    if (input < 0 || input >= TIS_LUT_INPUT_MAX)
        TIS_INTERNAL_ERROR("Invalid TIM LUT input type");
    return static_cast<DB_INPUT_PORT_TYPE>(FIRST_LUT_INPUT_PORT + input);
}

// Only the rising and falling nodes have a place in the table; other transition values are an
// internal error, not a default edge.
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::TIS_CONDITION_ENUM
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_tis_condition_enum_from_dtm_condition_enum(DTM_NODE_ENUM condition) const
{
    if (condition == RISE)
        return TIS_CONDITION_RISE;
    if (condition == FALL)
        return TIS_CONDITION_FALL;
    TIS_INTERNAL_ERROR("Invalid DTM condition");
}

DTM_NODE_ENUM
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_dtm_condition_enum_from_tis_condition_enum(TIS_CONDITION_ENUM condition) const
{
    if (condition == TIS_CONDITION_RISE)
        return RISE;
    if (condition == TIS_CONDITION_FALL)
        return FALL;
    TIS_INTERNAL_ERROR("Invalid TIM condition");
}

// Chooses between the two stored values of an entry; accepts just DTM_MT_MIN and DTM_MT_MAX,
// although the maximum delays were not read from a node of their own.
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::TIS_MIN_MAX_TYPE_ENUM
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_tis_min_max_enum_from_dtm_min_max_enum(DTM_NODE_ENUM min_max) const
{
    if (min_max == DTM_MT_MIN)
        return TIS_MIN_TYPE;
    if (min_max == DTM_MT_MAX)
        return TIS_MAX_TYPE;
    TIS_INTERNAL_ERROR("Invalid DTM MIN/MAX enum");
}

DTM_NODE_ENUM
TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS::get_dtm_min_max_enum_from_tis_min_max_enum(TIS_MIN_MAX_TYPE_ENUM min_max) const
{
    if (min_max == TIS_MIN_TYPE)
        return DTM_MT_MIN;
    if (min_max == TIS_MAX_TYPE)
        return DTM_MT_MAX;
    TIS_INTERNAL_ERROR("Invalid TIS MIN/MAX enum");
}
