// Rule tables of the I/O register and clock generator annotators, generated from the block
// types' rule lists: one row per port name and atom type (-1: any type), each with the cell
// arcs that receive the extra delay, in the order they are treated.
#include "tis_physical_timing_wv_ir_rules.h"

#include <iterator>

namespace
{
// Direction codes for the arc rows. physical_timing_wv_ir_annotators_port_id copies the code
// unchanged into DB_PORT_ID::m_port_type, so the numbers must stay those of that field. In the
// tables below this one stands on the source side only.
constexpr std::uint8_t I = 0;
// Used as a destination only, never as the start of an arc.
constexpr std::uint8_t O = 1;
// The destination of most arcs, but the source in the input and output register tables, where the
// delay belongs on the stage that leaves the register.
constexpr std::uint8_t B = 2;

// WV_IR_CLK_GEN_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_0[] = {
    {I, 7, 0, B, 28, 0},
};
// Kept apart from the list above because the same two lvl_clk names reach different ports by atom
// type: type 188 takes 7 to 28, type 224 takes 7 to 158.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_1[] = {
    {I, 7, 0, B, 158, 0},
};
// The lvl_clk list for atom type 225, which starts at port 583 and not at 7. One physical arc
// yields three calls here, each with its own copy of the same extra delay.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_2[] = {
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 158, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_3[] = {
    {I, 8, 0, B, 28, 0},
};
// The clk_ena list for type 223. It reaches port 28 as well as 158 and 159, while types 224 and
// 225 use the next list, which leaves 28 out.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_4[] = {
    {I, 8, 0, B, 28, 0},
    {I, 8, 0, B, 158, 0},
    {I, 8, 0, B, 159, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_5[] = {
    {I, 8, 0, B, 159, 0},
    {I, 8, 0, B, 158, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_6[] = {
    {I, 583, 0, O, 3, 0},
};
// Three sources (581, 582, 7) crossed with two destinations (159, 158), hence the count of 6 in
// the rule rows. A further source would need one entry for each destination.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_7[] = {
    {I, 581, 0, B, 159, 0},
    {I, 582, 0, B, 159, 0},
    {I, 7, 0, B, 159, 0},
    {I, 581, 0, B, 158, 0},
    {I, 582, 0, B, 158, 0},
    {I, 7, 0, B, 158, 0},
};
// The sclr names fan in here: for type 188 four different source ports end at 28. For the other
// atom types the same names start at the single port 74 and fan out, as the next three lists show.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_8[] = {
    {I, 0, 0, B, 28, 0},
    {I, 32, 0, B, 28, 0},
    {I, 30, 0, B, 28, 0},
    {I, 33, 0, B, 28, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_9[] = {
    {I, 74, 0, B, 18, 0},
    {I, 74, 0, B, 19, 0},
    {I, 74, 0, B, 20, 0},
    {I, 74, 0, B, 166, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_10[] = {
    {I, 74, 0, B, 28, 0},
    {I, 74, 0, B, 159, 0},
    {I, 74, 0, B, 158, 0},
};
// Shared by types 224 and 225; it is the type 223 list above without port 28. An edit here changes
// six rule rows, three names for each of the two types.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_11[] = {
    {I, 74, 0, B, 159, 0},
    {I, 74, 0, B, 158, 0},
};
// Overlaps with the ireg_rsync_hrate_clk list on 7 to 18 and 7 to 19. Rules run per physical arc,
// so an atom with physical arcs to both ports gets a separate add_additional_ip_delay call for
// each on those two pairs.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_12[] = {
    {I, 7, 0, B, 18, 0},
    {I, 7, 0, B, 19, 0},
    {I, 7, 0, B, 20, 0},
    {I, 7, 0, B, 166, 0},
};
// Read side of the FIFO rules, 44 entries: 4 for port 147, 4 for 21, 1 for 150, 2 for 230, 1 for
// 129 and 32 for 98. Source 3206 is the same number that annotate_clock_uncertainty looks for as
// the read clock usage. Port 230 is split: indices 2 and 3 are here, 0 and 1 are in the write
// list.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_13[] = {
    {I, 3206, 0, B, 147, 0},
    {I, 3206, 0, B, 147, 1},
    {I, 3206, 0, B, 147, 2},
    {I, 3206, 0, B, 147, 3},
    {I, 3206, 0, B, 21, 0},
    {I, 3206, 0, B, 21, 1},
    {I, 3206, 0, B, 21, 2},
    {I, 3206, 0, B, 21, 3},
    {I, 3206, 0, B, 150, 0},
    {I, 3206, 0, B, 230, 2},
    {I, 3206, 0, B, 230, 3},
    {I, 3206, 0, B, 129, 0},
    {I, 3206, 0, B, 98, 0},
    {I, 3206, 0, B, 98, 1},
    {I, 3206, 0, B, 98, 2},
    {I, 3206, 0, B, 98, 3},
    {I, 3206, 0, B, 98, 4},
    {I, 3206, 0, B, 98, 5},
    {I, 3206, 0, B, 98, 6},
    {I, 3206, 0, B, 98, 7},
    {I, 3206, 0, B, 98, 8},
    {I, 3206, 0, B, 98, 9},
    {I, 3206, 0, B, 98, 10},
    {I, 3206, 0, B, 98, 11},
    {I, 3206, 0, B, 98, 12},
    {I, 3206, 0, B, 98, 13},
    {I, 3206, 0, B, 98, 14},
    {I, 3206, 0, B, 98, 15},
    {I, 3206, 0, B, 98, 16},
    {I, 3206, 0, B, 98, 17},
    {I, 3206, 0, B, 98, 18},
    {I, 3206, 0, B, 98, 19},
    {I, 3206, 0, B, 98, 20},
    {I, 3206, 0, B, 98, 21},
    {I, 3206, 0, B, 98, 22},
    {I, 3206, 0, B, 98, 23},
    {I, 3206, 0, B, 98, 24},
    {I, 3206, 0, B, 98, 25},
    {I, 3206, 0, B, 98, 26},
    {I, 3206, 0, B, 98, 27},
    {I, 3206, 0, B, 98, 28},
    {I, 3206, 0, B, 98, 29},
    {I, 3206, 0, B, 98, 30},
    {I, 3206, 0, B, 98, 31},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_14[] = {
    {I, 7, 0, B, 22, 0},
    {I, 7, 0, B, 23, 0},
    {I, 7, 0, B, 167, 0},
    {I, 7, 0, B, 168, 0},
    {I, 7, 0, B, 18, 0},
    {I, 7, 0, B, 19, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_15[] = {
    {I, 3054, 0, B, 18, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_16[] = {
    {I, 3053, 0, B, 21, 0},
};
// Write side, 41 entries: 32 for port 97, 4 for 148, 2 for 17, 1 for 149 and 2 for 230. Two rules
// share it with opposite derivations: ireg_capt_pej_mseld_clk ('B') spreads the merged minima and
// scales the maxima, ireg_rfifo_write_clk ('C') spreads the merged maxima and scales the minima.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_17[] = {
    {I, 3202, 0, B, 97, 0},
    {I, 3202, 0, B, 97, 1},
    {I, 3202, 0, B, 97, 2},
    {I, 3202, 0, B, 97, 3},
    {I, 3202, 0, B, 97, 4},
    {I, 3202, 0, B, 97, 5},
    {I, 3202, 0, B, 97, 6},
    {I, 3202, 0, B, 97, 7},
    {I, 3202, 0, B, 97, 8},
    {I, 3202, 0, B, 97, 9},
    {I, 3202, 0, B, 97, 10},
    {I, 3202, 0, B, 97, 11},
    {I, 3202, 0, B, 97, 12},
    {I, 3202, 0, B, 97, 13},
    {I, 3202, 0, B, 97, 14},
    {I, 3202, 0, B, 97, 15},
    {I, 3202, 0, B, 97, 16},
    {I, 3202, 0, B, 97, 17},
    {I, 3202, 0, B, 97, 18},
    {I, 3202, 0, B, 97, 19},
    {I, 3202, 0, B, 97, 20},
    {I, 3202, 0, B, 97, 21},
    {I, 3202, 0, B, 97, 22},
    {I, 3202, 0, B, 97, 23},
    {I, 3202, 0, B, 97, 24},
    {I, 3202, 0, B, 97, 25},
    {I, 3202, 0, B, 97, 26},
    {I, 3202, 0, B, 97, 27},
    {I, 3202, 0, B, 97, 28},
    {I, 3202, 0, B, 97, 29},
    {I, 3202, 0, B, 97, 30},
    {I, 3202, 0, B, 97, 31},
    {I, 3202, 0, B, 148, 0},
    {I, 3202, 0, B, 148, 1},
    {I, 3202, 0, B, 148, 2},
    {I, 3202, 0, B, 148, 3},
    {I, 3202, 0, B, 17, 0},
    {I, 3202, 0, B, 17, 1},
    {I, 3202, 0, B, 149, 0},
    {I, 3202, 0, B, 230, 0},
    {I, 3202, 0, B, 230, 1},
};
// The type 223 counterpart of the single arc that type 188 takes for ireg_capt_pej_mseld_clk: the
// same source 7, with 159 and 158 added to 28.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_18[] = {
    {I, 7, 0, B, 159, 0},
    {I, 7, 0, B, 158, 0},
    {I, 7, 0, B, 28, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_19[] = {
    {I, 552, 0, B, 28, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_20[] = {
    {I, 209, 0, B, 118, 0},
};
// Bit by bit: index n of port 20 goes to index n of port 17, for n from 0 to 9, so source and
// destination indices must stay equal in each entry.
const TIS_WV_IR_CELL_ARC wv_ir_clk_gen_arcs_21[] = {
    {I, 20, 0, B, 17, 0},
    {I, 20, 1, B, 17, 1},
    {I, 20, 2, B, 17, 2},
    {I, 20, 3, B, 17, 3},
    {I, 20, 4, B, 17, 4},
    {I, 20, 5, B, 17, 5},
    {I, 20, 6, B, 17, 6},
    {I, 20, 7, B, 17, 7},
    {I, 20, 8, B, 17, 8},
    {I, 20, 9, B, 17, 9},
};
// Names are compared whole with the physical arc's destination port. The extra delay is derived at
// the first row whose name matches, before the atom type is checked, and reused for later rows, so
// all rows of a name must carry the same letter. The last number is the arc list's length: the
// pointer does not carry it, so too large a count reads past the array and too small a one drops
// the last arcs. Scaling is on for this table: model scales of 1.05 and 0.95 give a factor of
// 1.10, which affects the 'B' and 'C' rows alone.
const TIS_WV_IR_RULE wv_ir_clk_gen_rules[] = {
    {"ir_clk_gen/oreg_lvl_clk", 'B', 188, wv_ir_clk_gen_arcs_0, 1},
    {"ir_clk_gen/ereg_lvl_clk", 'B', 188, wv_ir_clk_gen_arcs_0, 1},
    {"ir_clk_gen/oreg_lvl_clk", 'B', 224, wv_ir_clk_gen_arcs_1, 1},
    {"ir_clk_gen/ereg_lvl_clk", 'B', 224, wv_ir_clk_gen_arcs_1, 1},
    {"ir_clk_gen/oreg_lvl_clk", 'B', 225, wv_ir_clk_gen_arcs_2, 3},
    {"ir_clk_gen/ereg_lvl_clk", 'B', 225, wv_ir_clk_gen_arcs_2, 3},
    {"ir_clk_gen/oreg_clk_ena", 'A', 188, wv_ir_clk_gen_arcs_3, 1},
    {"ir_clk_gen/ereg_clk_ena", 'A', 188, wv_ir_clk_gen_arcs_3, 1},
    {"ir_clk_gen/ireg_clk_ena", 'A', 188, wv_ir_clk_gen_arcs_3, 1},
    {"ir_clk_gen/oreg_clk_ena", 'A', 223, wv_ir_clk_gen_arcs_4, 3},
    {"ir_clk_gen/ereg_clk_ena", 'A', 223, wv_ir_clk_gen_arcs_4, 3},
    {"ir_clk_gen/ireg_clk_ena", 'A', 223, wv_ir_clk_gen_arcs_4, 3},
    {"ir_clk_gen/oreg_clk_ena", 'A', 224, wv_ir_clk_gen_arcs_5, 2},
    {"ir_clk_gen/oreg_clk_ena", 'A', 225, wv_ir_clk_gen_arcs_5, 2},
    {"ir_clk_gen/ereg_clk_ena", 'A', 224, wv_ir_clk_gen_arcs_5, 2},
    {"ir_clk_gen/ereg_clk_ena", 'A', 225, wv_ir_clk_gen_arcs_5, 2},
    {"ir_clk_gen/ireg_clk_ena", 'A', 224, wv_ir_clk_gen_arcs_5, 2},
    {"ir_clk_gen/ireg_clk_ena", 'A', 225, wv_ir_clk_gen_arcs_5, 2},
    {"ir_clk_gen/oreg_hrate_seld_clk", 'D', -1, wv_ir_clk_gen_arcs_6, 1},
    {"ir_clk_gen/ereg_hrate_seld_clk", 'D', -1, wv_ir_clk_gen_arcs_6, 1},
    {"ir_clk_gen/oreg_hrate_clk", 'D', -1, wv_ir_clk_gen_arcs_7, 6},
    {"ir_clk_gen/ereg_hrate_clk", 'D', -1, wv_ir_clk_gen_arcs_7, 6},
    {"ir_clk_gen/ireg_sclr", 'A', 188, wv_ir_clk_gen_arcs_8, 4},
    {"ir_clk_gen/oreg_sclr", 'A', 188, wv_ir_clk_gen_arcs_8, 4},
    {"ir_clk_gen/ereg_sclr", 'A', 188, wv_ir_clk_gen_arcs_8, 4},
    {"ir_clk_gen/ireg_sclr", 'A', 212, wv_ir_clk_gen_arcs_9, 4},
    {"ir_clk_gen/oreg_sclr", 'A', 212, wv_ir_clk_gen_arcs_9, 4},
    {"ir_clk_gen/ereg_sclr", 'A', 212, wv_ir_clk_gen_arcs_9, 4},
    {"ir_clk_gen/ireg_sclr", 'A', 223, wv_ir_clk_gen_arcs_10, 3},
    {"ir_clk_gen/oreg_sclr", 'A', 223, wv_ir_clk_gen_arcs_10, 3},
    {"ir_clk_gen/ereg_sclr", 'A', 223, wv_ir_clk_gen_arcs_10, 3},
    {"ir_clk_gen/ireg_sclr", 'A', 224, wv_ir_clk_gen_arcs_11, 2},
    {"ir_clk_gen/ireg_sclr", 'A', 225, wv_ir_clk_gen_arcs_11, 2},
    {"ir_clk_gen/oreg_sclr", 'A', 224, wv_ir_clk_gen_arcs_11, 2},
    {"ir_clk_gen/oreg_sclr", 'A', 225, wv_ir_clk_gen_arcs_11, 2},
    {"ir_clk_gen/ereg_sclr", 'A', 224, wv_ir_clk_gen_arcs_11, 2},
    {"ir_clk_gen/ereg_sclr", 'A', 225, wv_ir_clk_gen_arcs_11, 2},
    {"ir_clk_gen/oreg_0_phs_clk", 'B', -1, wv_ir_clk_gen_arcs_12, 4},
    {"ir_clk_gen/ireg_rfifo_read_clk", 'A', -1, wv_ir_clk_gen_arcs_13, 44},
    {"ir_clk_gen/ireg_rsync_hrate_clk", 'A', -1, wv_ir_clk_gen_arcs_14, 6},
    {"ir_clk_gen/ireg_rsync_clk", 'A', -1, wv_ir_clk_gen_arcs_15, 1},
    {"ir_clk_gen/ireg_rsync_0_phs_clk", 'A', -1, wv_ir_clk_gen_arcs_16, 1},
    {"ir_clk_gen/ireg_capt_pej_mseld_clk", 'B', 188, wv_ir_clk_gen_arcs_0, 1},
    {"ir_clk_gen/ireg_capt_pej_mseld_clk", 'B', 214, wv_ir_clk_gen_arcs_17, 41},
    {"ir_clk_gen/ireg_capt_pej_mseld_clk", 'B', 223, wv_ir_clk_gen_arcs_18, 3},
    {"ir_clk_gen/ireg_capt_nej_mseld_clk", 'B', -1, wv_ir_clk_gen_arcs_19, 1},
    {"ir_clk_gen/ireg_rfifo_write_clk", 'C', -1, wv_ir_clk_gen_arcs_17, 41},
    {"ir_clk_gen/sclrd", 'A', 220, wv_ir_clk_gen_arcs_20, 1},
    {"ir_clk_gen/sclrd", 'A', 221, wv_ir_clk_gen_arcs_21, 10},
};

// WV_IR_DQS_CLK_GEN_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_0[] = {
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 158, 0},
};
// The three arcs from 583 plus sources 7, 582 and 581, each to 159 and 158: 3 + 3 x 2 = 9. The
// two-group top and the leveling top hold their own copies of this list, so a change here does not
// reach them.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_1[] = {
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 158, 0},
    {I, 7, 0, B, 159, 0},
    {I, 7, 0, B, 158, 0},
    {I, 582, 0, B, 159, 0},
    {I, 582, 0, B, 158, 0},
    {I, 581, 0, B, 159, 0},
    {I, 581, 0, B, 158, 0},
};
// The nclr_1 lists start at port 73 and split by atom type: 188 ends at 28, 212 at 18, 19, 20 and
// 166, and types 224 and 225 at 159 and 158.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_2[] = {
    {I, 73, 0, B, 28, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_3[] = {
    {I, 73, 0, B, 18, 0},
    {I, 73, 0, B, 19, 0},
    {I, 73, 0, B, 20, 0},
    {I, 73, 0, B, 166, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_4[] = {
    {I, 73, 0, B, 159, 0},
    {I, 73, 0, B, 158, 0},
};
// These six destinations return in the fifo_nrest list for type 213, there with source 73 instead
// of 3206.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_5[] = {
    {I, 3206, 0, B, 18, 0},
    {I, 3206, 0, B, 19, 0},
    {I, 3206, 0, B, 20, 0},
    {I, 3206, 0, B, 149, 0},
    {I, 3206, 0, B, 150, 0},
    {I, 3206, 0, B, 151, 0},
};
// Source 7 appears twice because the destination index differs, 28 index 0 and 28 index 1; source
// 6 goes to index 0 alone.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_6[] = {
    {I, 6, 0, B, 28, 0},
    {I, 7, 0, B, 28, 0},
    {I, 7, 0, B, 28, 1},
};
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_7[] = {
    {I, 73, 0, B, 18, 0},
    {I, 73, 0, B, 19, 0},
    {I, 73, 0, B, 20, 0},
    {I, 73, 0, B, 149, 0},
    {I, 73, 0, B, 150, 0},
    {I, 73, 0, B, 151, 0},
};
// 40 entries: 4 for port 21, 4 for 230 and 32 for 97. Unlike the read and write clock lists, which
// take two indices of port 230 each, this one covers all four.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_8[] = {
    {I, 73, 0, B, 21, 0},
    {I, 73, 0, B, 21, 1},
    {I, 73, 0, B, 21, 2},
    {I, 73, 0, B, 21, 3},
    {I, 73, 0, B, 230, 0},
    {I, 73, 0, B, 230, 1},
    {I, 73, 0, B, 230, 2},
    {I, 73, 0, B, 230, 3},
    {I, 73, 0, B, 97, 0},
    {I, 73, 0, B, 97, 1},
    {I, 73, 0, B, 97, 2},
    {I, 73, 0, B, 97, 3},
    {I, 73, 0, B, 97, 4},
    {I, 73, 0, B, 97, 5},
    {I, 73, 0, B, 97, 6},
    {I, 73, 0, B, 97, 7},
    {I, 73, 0, B, 97, 8},
    {I, 73, 0, B, 97, 9},
    {I, 73, 0, B, 97, 10},
    {I, 73, 0, B, 97, 11},
    {I, 73, 0, B, 97, 12},
    {I, 73, 0, B, 97, 13},
    {I, 73, 0, B, 97, 14},
    {I, 73, 0, B, 97, 15},
    {I, 73, 0, B, 97, 16},
    {I, 73, 0, B, 97, 17},
    {I, 73, 0, B, 97, 18},
    {I, 73, 0, B, 97, 19},
    {I, 73, 0, B, 97, 20},
    {I, 73, 0, B, 97, 21},
    {I, 73, 0, B, 97, 22},
    {I, 73, 0, B, 97, 23},
    {I, 73, 0, B, 97, 24},
    {I, 73, 0, B, 97, 25},
    {I, 73, 0, B, 97, 26},
    {I, 73, 0, B, 97, 27},
    {I, 73, 0, B, 97, 28},
    {I, 73, 0, B, 97, 29},
    {I, 73, 0, B, 97, 30},
    {I, 73, 0, B, 97, 31},
};
// The count of 8 covers 5 distinct pairs, as the three from 583 stand twice. The annotator makes
// one add_additional_ip_delay call per entry, so dropping a repeat changes how many calls such a
// pair gets.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_clk_gen_arcs_9[] = {
    {I, 73, 0, B, 158, 0},
    {I, 73, 0, B, 159, 0},
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 158, 0},
    {I, 583, 0, B, 158, 0},
};
// Matched on the destination name, with scaling off. The letters used are 'A', which passes the
// physical delays on before any merging, and 'D', which puts the largest merged maximum in every
// entry: maxima of 10, 13, 12 and 11 give 13 throughout. A 'B' or 'C' row added here would stay
// unscaled unless the annotator's flag changes too.
const TIS_WV_IR_RULE wv_ir_dqs_clk_gen_rules[] = {
    {"ir_dqs_clk_gen/fifo_wen_clk", 'A', 225, wv_ir_dqs_clk_gen_arcs_0, 3},
    {"ir_dqs_clk_gen/oct_hr_clk_in", 'A', -1, wv_ir_dqs_clk_gen_arcs_1, 9},
    {"ir_dqs_clk_gen/hr_rsc_clk_pst", 'A', -1, wv_ir_dqs_clk_gen_arcs_1, 9},
    {"ir_dqs_clk_gen/hr_clk_out", 'D', -1, wv_ir_dqs_clk_gen_arcs_1, 9},
    {"ir_dqs_clk_gen/nclr_1", 'A', 188, wv_ir_dqs_clk_gen_arcs_2, 1},
    {"ir_dqs_clk_gen/nclr_1", 'A', 212, wv_ir_dqs_clk_gen_arcs_3, 4},
    {"ir_dqs_clk_gen/nclr_1", 'A', 224, wv_ir_dqs_clk_gen_arcs_4, 2},
    {"ir_dqs_clk_gen/nclr_1", 'A', 225, wv_ir_dqs_clk_gen_arcs_4, 2},
    {"ir_dqs_clk_gen/phy_clk", 'A', -1, wv_ir_dqs_clk_gen_arcs_5, 6},
    {"ir_dqs_clk_gen/fifo_nrest", 'A', 188, wv_ir_dqs_clk_gen_arcs_6, 3},
    {"ir_dqs_clk_gen/fifo_nrest", 'A', 213, wv_ir_dqs_clk_gen_arcs_7, 6},
    {"ir_dqs_clk_gen/fifo_nrest", 'A', 214, wv_ir_dqs_clk_gen_arcs_8, 40},
    {"ir_dqs_clk_gen/fifo_nrest", 'A', 225, wv_ir_dqs_clk_gen_arcs_9, 8},
};

// WV_IR_IREG_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_ireg_arcs_0[] = {
    {B, 21, 0, O, 3, 0},
    {B, 21, 1, O, 3, 1},
    {B, 21, 2, O, 3, 2},
    {B, 21, 3, O, 3, 3},
    {B, 21, 4, O, 3, 4},
    {B, 21, 5, O, 3, 5},
    {B, 21, 6, O, 3, 6},
    {B, 21, 7, O, 3, 7},
    {B, 21, 8, O, 3, 8},
    {B, 21, 9, O, 3, 9},
    {B, 118, 0, O, 14, 0},
};
// This table is matched on the source name of the physical arc. One matching arc on a type 220
// atom spreads its delays, unchanged, over all eleven cell arcs: ten index pairs from port 21 to
// 3, and 118 to 14.
const TIS_WV_IR_RULE wv_ir_ireg_rules[] = {
    {"ir_ireg/ireg_cdatmx_din0", 'A', 220, wv_ir_ireg_arcs_0, 11},
};

// WV_IR_OREG_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_oreg_arcs_0[] = {
    {B, 28, 0, O, 10, 0},
};
// 'W' skips the derivation and calls set_delay in place of add_additional_ip_delay. Every entry of
// the cell arc gets the physical arc's TAPI_DELAY_MAX_FF, so a value of 0.3 there gives 0.3 for
// all edges, minima included. The name is compared as plain text, so "[0]" is part of it and not a
// pattern.
const TIS_WV_IR_RULE wv_ir_oreg_rules[] = {
    {"ir_oreg/xmp_ddio_out/xddio_master_xdff_ncnpen[0]_xdff", 'W', 188, wv_ir_oreg_arcs_0, 1},
};

// WV_IR_IN_DLY_CHNS_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_in_dly_chns_arcs_0[] = {
    {I, 7, 0, B, 28, 0},
};
// Same 41 pairs, in the same order, as the FIFO write list of the clock generator. The two are
// separate arrays, so a change to the FIFO's write ports has to be made in both.
const TIS_WV_IR_CELL_ARC wv_ir_in_dly_chns_arcs_1[] = {
    {I, 3202, 0, B, 97, 0},
    {I, 3202, 0, B, 97, 1},
    {I, 3202, 0, B, 97, 2},
    {I, 3202, 0, B, 97, 3},
    {I, 3202, 0, B, 97, 4},
    {I, 3202, 0, B, 97, 5},
    {I, 3202, 0, B, 97, 6},
    {I, 3202, 0, B, 97, 7},
    {I, 3202, 0, B, 97, 8},
    {I, 3202, 0, B, 97, 9},
    {I, 3202, 0, B, 97, 10},
    {I, 3202, 0, B, 97, 11},
    {I, 3202, 0, B, 97, 12},
    {I, 3202, 0, B, 97, 13},
    {I, 3202, 0, B, 97, 14},
    {I, 3202, 0, B, 97, 15},
    {I, 3202, 0, B, 97, 16},
    {I, 3202, 0, B, 97, 17},
    {I, 3202, 0, B, 97, 18},
    {I, 3202, 0, B, 97, 19},
    {I, 3202, 0, B, 97, 20},
    {I, 3202, 0, B, 97, 21},
    {I, 3202, 0, B, 97, 22},
    {I, 3202, 0, B, 97, 23},
    {I, 3202, 0, B, 97, 24},
    {I, 3202, 0, B, 97, 25},
    {I, 3202, 0, B, 97, 26},
    {I, 3202, 0, B, 97, 27},
    {I, 3202, 0, B, 97, 28},
    {I, 3202, 0, B, 97, 29},
    {I, 3202, 0, B, 97, 30},
    {I, 3202, 0, B, 97, 31},
    {I, 3202, 0, B, 148, 0},
    {I, 3202, 0, B, 148, 1},
    {I, 3202, 0, B, 148, 2},
    {I, 3202, 0, B, 148, 3},
    {I, 3202, 0, B, 17, 0},
    {I, 3202, 0, B, 17, 1},
    {I, 3202, 0, B, 149, 0},
    {I, 3202, 0, B, 230, 0},
    {I, 3202, 0, B, 230, 1},
};
const TIS_WV_IR_CELL_ARC wv_ir_in_dly_chns_arcs_2[] = {
    {I, 7, 0, B, 159, 0},
    {I, 7, 0, B, 158, 0},
};
// The falling-side name covers sources 7 and 552 here, while the clock generator's
// ireg_capt_nej_mseld_clk rule covers 552 alone.
const TIS_WV_IR_CELL_ARC wv_ir_in_dly_chns_arcs_3[] = {
    {I, 7, 0, B, 28, 0},
    {I, 552, 0, B, 28, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_in_dly_chns_arcs_4[] = {
    {I, 20, 0, B, 28, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_in_dly_chns_arcs_5[] = {
    {I, 20, 0, B, 28, 0},
    {I, 20, 0, B, 159, 0},
    {I, 20, 0, B, 158, 0},
};
// Scaling is on for this annotator but touches the x9/out rows alone, since 'D' and 'E' ignore the
// factor. 'E' fills every entry with the smallest merged minimum and passes over missing ones: 4,
// missing, 3 and 6 give 3; if all are missing, the missing mark itself is spread. The x9/in and
// x9/out rows share their arc lists, so each cell arc can receive an extra delay from both stages.
const TIS_WV_IR_RULE wv_ir_in_dly_chns_rules[] = {
    {"ir_in_dly_chns/ireg_dchn_to_ireg_capt_pej_clk", 'D', 188, wv_ir_in_dly_chns_arcs_0, 1},
    {"ir_in_dly_chns/ireg_dchn_to_ireg_capt_pej_clk", 'D', 214, wv_ir_in_dly_chns_arcs_1, 41},
    {"ir_in_dly_chns/ireg_dchn_to_ireg_capt_pej_clk", 'D', 223, wv_ir_in_dly_chns_arcs_2, 2},
    {"ir_in_dly_chns/ireg_dchn_to_ireg_capt_nej_clk", 'D', -1, wv_ir_in_dly_chns_arcs_3, 2},
    {"ir_in_dly_chns/x9/in", 'E', 188, wv_ir_in_dly_chns_arcs_4, 1},
    {"ir_in_dly_chns/x9/in", 'E', 223, wv_ir_in_dly_chns_arcs_5, 3},
    {"ir_in_dly_chns/x9/out", 'B', 188, wv_ir_in_dly_chns_arcs_4, 1},
    {"ir_in_dly_chns/x9/out", 'B', 223, wv_ir_in_dly_chns_arcs_5, 3},
};

// WV_IR_DQS_TOP_X2_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_dqs_top_x2_arcs_0[] = {
    {I, 3081, 0, O, 384, 0},
    {I, 3081, 1, O, 384, 0},
    {I, 3081, 2, O, 384, 0},
    {I, 3081, 3, O, 384, 0},
};
// The net766 list for type 210. For type 225 the same name uses the nine-arc list below, so the
// atom type decides between one call and nine.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_top_x2_arcs_1[] = {
    {I, 7, 0, O, 384, 0},
};
const TIS_WV_IR_CELL_ARC wv_ir_dqs_top_x2_arcs_2[] = {
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 158, 0},
    {I, 7, 0, B, 159, 0},
    {I, 7, 0, B, 158, 0},
    {I, 582, 0, B, 159, 0},
    {I, 582, 0, B, 158, 0},
    {I, 581, 0, B, 159, 0},
    {I, 581, 0, B, 158, 0},
};
// Mirror image of the first list of this block: there source indices 0 to 3 all end at index 0 of
// port 384, here source index 0 fans out to destination indices 0 to 3.
const TIS_WV_IR_CELL_ARC wv_ir_dqs_top_x2_arcs_3[] = {
    {I, 3081, 0, O, 384, 0},
    {I, 3081, 0, O, 384, 1},
    {I, 3081, 0, O, 384, 2},
    {I, 3081, 0, O, 384, 3},
};
// Three rows share the nine-arc list. For net766 and lvl_clk_2_0 it applies to type 225 with the
// delays as they are; for x2/hr_out1 it applies to any type with the worst maximum in every entry.
const TIS_WV_IR_RULE wv_ir_dqs_top_x2_rules[] = {
    {"ir_dqs_top_x2/x16/out", 'A', -1, wv_ir_dqs_top_x2_arcs_0, 4},
    {"ir_dqs_top_x2/net766", 'A', 210, wv_ir_dqs_top_x2_arcs_1, 1},
    {"ir_dqs_top_x2/net766", 'A', 225, wv_ir_dqs_top_x2_arcs_2, 9},
    {"ir_dqs_top_x2/x2/hr_out1", 'D', -1, wv_ir_dqs_top_x2_arcs_2, 9},
    {"ir_dqs_top_x2/lvl_clk_2_0", 'A', 211, wv_ir_dqs_top_x2_arcs_3, 4},
    {"ir_dqs_top_x2/lvl_clk_2_0", 'A', 225, wv_ir_dqs_top_x2_arcs_2, 9},
};

// WV_IR_LVL_TOP_ANNOTATOR
const TIS_WV_IR_CELL_ARC wv_ir_lvl_top_arcs_0[] = {
    {I, 583, 0, O, 3, 0},
    {I, 583, 0, B, 159, 0},
    {I, 583, 0, B, 158, 0},
    {I, 7, 0, B, 159, 0},
    {I, 7, 0, B, 158, 0},
    {I, 582, 0, B, 159, 0},
    {I, 582, 0, B, 158, 0},
    {I, 581, 0, B, 159, 0},
    {I, 581, 0, B, 158, 0},
};
// Matched on the source name, unlike the other clock tables. With type -1 no atom is filtered out,
// and 'A' hands the physical delays to all nine arcs unmerged and unscaled.
const TIS_WV_IR_RULE wv_ir_lvl_top_rules[] = {
    {"ir_lvl_to/hr_clk_r", 'A', -1, wv_ir_lvl_top_arcs_0, 9},
};

}  // namespace

// A const at namespace scope has internal linkage unless declared extern earlier, so the
// annotators can link to these tables only through the header's declarations. std::size counts the
// rows at compile time, so a new row needs no change here, whereas the arc count inside each row
// is kept by hand.
const TIS_WV_IR_RULE_TABLE WV_IR_CLK_GEN_RULES = {wv_ir_clk_gen_rules, std::size(wv_ir_clk_gen_rules)};
const TIS_WV_IR_RULE_TABLE WV_IR_DQS_CLK_GEN_RULES = {wv_ir_dqs_clk_gen_rules, std::size(wv_ir_dqs_clk_gen_rules)};
const TIS_WV_IR_RULE_TABLE WV_IR_IREG_RULES = {wv_ir_ireg_rules, std::size(wv_ir_ireg_rules)};
const TIS_WV_IR_RULE_TABLE WV_IR_OREG_RULES = {wv_ir_oreg_rules, std::size(wv_ir_oreg_rules)};
// The table keeps a pointer to the rows, not a copy; the arrays have static storage, so the
// pointer stays valid for the whole run even though their names are local to this unit.
const TIS_WV_IR_RULE_TABLE WV_IR_IN_DLY_CHNS_RULES = {wv_ir_in_dly_chns_rules, std::size(wv_ir_in_dly_chns_rules)};
const TIS_WV_IR_RULE_TABLE WV_IR_DQS_TOP_X2_RULES = {wv_ir_dqs_top_x2_rules, std::size(wv_ir_dqs_top_x2_rules)};
// Whether a table matches source or destination names, and whether it is scaled, is not recorded
// here: the TIS_WV_IR_POST_PROCESS line that names the table sets both.
const TIS_WV_IR_RULE_TABLE WV_IR_LVL_TOP_RULES = {wv_ir_lvl_top_rules, std::size(wv_ir_lvl_top_rules)};
