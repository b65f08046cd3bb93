// Delays from the four data inputs of a look-up table to its combinational output, by LUT index
// and edge, read once from the LCELL_COMB node of a timing model.
//
// Table: 4 inputs x 17 rows x 8 picosecond values.  Rows 0 .. 15 are the LUT indexes; row 16
// (TIS_MIN_MAX_DELAY) keeps, in its minimum half, the largest minimum delay of the index rows
// and, in its maximum half, the smallest maximum delay.  Within a row the position is
// 4 x (maximum) + 2 x (input edge falling) + (output edge falling).  A cell that the model does
// not fill holds DTM_ILLEGAL_DELAY.
//
// Bad arguments (an input port other than 12 .. 15, a row outside 0 .. 16, a min/max selector
// other than 170/171, a condition other than 60/61, a node that is not an LCELL_COMB) are fatal
// internal errors: callers pass values of their own timing model.
//
// Threads: populate() writes; get_delay() only reads.
#pragma once

#include "dtm.h"
#include "ombrel_export.h"
#include "pdb_fwd.h"

class OMBREL_EXPORT TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS
{
public:
    enum TIS_LUT_INPUT_ENUM : int
    {
        TIS_LUT_INPUT_A = 0,
        TIS_LUT_INPUT_B = 1,
        TIS_LUT_INPUT_C = 2,
        TIS_LUT_INPUT_D = 3,
        TIS_LUT_INPUT_MAX = 4
    };
    enum TIS_CONDITION_ENUM : int
    {
        TIS_CONDITION_RISE = 0,
        TIS_CONDITION_FALL = 1,
        TIS_CONDITION_MAX = 2
    };
    enum TIS_MIN_MAX_TYPE_ENUM : int
    {
        TIS_MIN_TYPE = 0,
        TIS_MAX_TYPE = 1,
        TIS_MIN_MAX_TYPE_MAX = 2
    };
    // The row of the summary values.
    static constexpr int TIS_MIN_MAX_DELAY = 16;

    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS();
    ~TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS() {}
    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS(const TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS&) = default;
    TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS& operator=(const TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS&) = default;

    // Fills the cells for which the node has values; others keep what they held.
    void populate(DTM_NODE* lcell_comb_node);
    int get_delay(DB_INPUT_PORT_TYPE port, int index, DTM_NODE_ENUM min_max, DTM_NODE_ENUM input_condition,
                  DTM_NODE_ENUM output_condition) const;

    void serialize(PDB_SEGMENT& seg);
    const PDB_STATIC_THUNK_INFO* pdb_thunk_info() const;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_LUT_INPUT_TO_COMBOUT_INDEX_DELAYS> s_thunk;
    // A refused read destroys the object: it holds no other object of the store.
    void pdb_unlink() noexcept {}

private:
    static constexpr int TIS_MAX_LUT_BITS = 16;
    static constexpr int ROWS = TIS_MAX_LUT_BITS + 1;
    static constexpr int VALUES_PER_ROW = 8;

    static int position(int input, int index, int min_max, int in, int out)
    {
        return input * ROWS * VALUES_PER_ROW + index * VALUES_PER_ROW + 4 * min_max + 2 * in + out;
    }

    void convert_tis_params_to_dtm_params(TIS_LUT_INPUT_ENUM input, int index, TIS_CONDITION_ENUM in,
                                          TIS_CONDITION_ENUM out, DB_INPUT_PORT_TYPE* port, DTM_ENUM* index_enum,
                                          DTM_NODE_ENUM* in_enum, DTM_NODE_ENUM* out_enum) const;
    void convert_dtm_params_to_tis_params(DB_INPUT_PORT_TYPE port, DTM_NODE_ENUM min_max, DTM_NODE_ENUM in,
                                          DTM_NODE_ENUM out, TIS_LUT_INPUT_ENUM* input,
                                          TIS_MIN_MAX_TYPE_ENUM* min_max_type, TIS_CONDITION_ENUM* in_type,
                                          TIS_CONDITION_ENUM* out_type) const;
    TIS_LUT_INPUT_ENUM get_tis_lut_input_enum_from_db_lut_input_enum(DB_INPUT_PORT_TYPE port) const;
    DB_INPUT_PORT_TYPE get_db_lut_input_enum_from_tis_lut_input_enum(TIS_LUT_INPUT_ENUM input) const;
    TIS_CONDITION_ENUM get_tis_condition_enum_from_dtm_condition_enum(DTM_NODE_ENUM condition) const;
    DTM_NODE_ENUM get_dtm_condition_enum_from_tis_condition_enum(TIS_CONDITION_ENUM condition) const;
    TIS_MIN_MAX_TYPE_ENUM get_tis_min_max_enum_from_dtm_min_max_enum(DTM_NODE_ENUM min_max) const;
    DTM_NODE_ENUM get_dtm_min_max_enum_from_tis_min_max_enum(TIS_MIN_MAX_TYPE_ENUM min_max) const;

    int m_delays[TIS_LUT_INPUT_MAX * ROWS * VALUES_PER_ROW];
};
