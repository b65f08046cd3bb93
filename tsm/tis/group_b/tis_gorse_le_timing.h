// Timing-node steps that the group-B register and LUT RAM utils share: the LAB-clock delay
// lumped onto register clock arcs, and arcs written back with the model's own error texts.
#pragma once

#include <initializer_list>

#include "dtm.h"

// The LAB-clock offset from the root's arcs 225 -> 432 and 284 -> 432 at the speed: on a MIN
// subtree (`node` is one) the smaller, read below (speed, 170), else the larger, read below the
// speed; false when the root lacks either arc.
bool tis_gorse_lab_clock_offset(const DTM_NODE* root, const DTM_NODE* node, DTM_NODE_ENUM speed,
                                DTM_NODE_ENUM input_transition, int* offset);

// Adds the offset to the clock arc (7 -> register) of each register, in order; a missing clock
// arc, or a failed write, is a fatal internal error.
void tis_gorse_lump_lab_clock(DTM_NODE* node, int offset, std::initializer_list<int> registers,
                              DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);

// Sets the arc, adding it untagged when there is none; a failed add is the fatal internal error
// `add_text`.
void tis_gorse_write_arc(DTM_NODE* node, int delay, DB_INPUT_PORT_TYPE from, DB_BURIED_PORT_TYPE to,
                         DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition, const char* add_text);
void tis_gorse_write_arc(DTM_NODE* node, int delay, DB_BURIED_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to,
                         DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition, const char* add_text);
