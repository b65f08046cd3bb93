// The LUT-input delays of a group-A logic cell, read once and shared by its key and by the
// search for an equal util: a logic-cell visit reads its working copy's delays a single time.
#pragma once

#include "dtm.h"
#include "tis_hulm_util.h"

// For every LUT input and transition pair, the delay to COMBOUT in the node's MIN subtree and in
// the node itself (DTM_ILLEGAL_DELAY where the node, the subtree or the arc is missing), in the
// order the key hashes them.
struct TIS_HULM_LUT_DELAYS
{
    static constexpr int COUNT = TIS_HULM_LCELL_COMB_UTIL::NUM_LUT_INPUT_DELAYS;
    int m_delays[COUNT];
};

// The delays of `node` (null reads as missing everywhere).
void tis_hulm_read_lut_delays(const DTM_NODE* node, TIS_HULM_LUT_DELAYS* delays);
void tis_hulm_read_lut_delays(const DTM_NODE* node, int (&delays)[TIS_HULM_LUT_DELAYS::COUNT]);
// The key of a util whose node has these delays (TIS_HULM_LCELL_COMB_UTIL::generate_key).
unsigned tis_hulm_lcell_comb_key(const TIS_HULM_LUT_DELAYS& delays, const TIS_HULM_LCELL_COMB_UTIL& util);
// stored.util_equals(util) for a util whose node has these delays, without reading that node again;
// the stored util's delays are read through get_lut_input_delays.
bool tis_hulm_lcell_comb_equals(const TIS_HULM_LCELL_COMB_UTIL& stored, const TIS_HULM_LCELL_COMB_UTIL& util,
                                const TIS_HULM_LUT_DELAYS& delays);
