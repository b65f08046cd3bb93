// What the setting classes share at the end of a phase: whether they want it, and the walk over
// the pin positions of a block type that settles pins without atoms.
#pragma once

#include "asmio_pin_model.h"

#include <cstdint>
#include <functional>

// 1 when the framework gathered no netlist facts (ASM_MODEL::s_netlist_faq), else whether the
// facts ask for end-of-phase settings.
int asmio_query_end_of_phase();

// Visits the pin positions of `block_type` in index order, from 0 up to the larger of the
// list's size - 1 and its largest listed index; an index the list lacks is UNBONDED.  The
// visit answers false to end the walk.  Block type 0 has no pins and is not walked.
void asmio_walk_pin_types(
    ASMDB_ARCH_GROUP_BLOCK_TYPE block_type,
    const std::function<bool(std::uint32_t io_index, ASMIO_MODULAR_IO_PIN_MODEL::IO_PIN_TYPE pin_type)>& visit);
