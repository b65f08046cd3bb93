// The hard blocks of a design as the hard-block timing flow reads them, and the chip entry that
// hands a design's netlists to the libraries.  Internal to the generator.
//
// A family that the hard-block timing flow times (families 8, 9, 12, 18 and 51) gets, for each
// atom placed as a hard block: a block of its own in the chip's hard-block netlist, a netlist
// type (one per atom type of the kind), the type's port translator (the block's atom's data
// inputs 0 and 1 and its output) and the type's arcs at the corner of every timing model.
#pragma once

#include "design_gen.h"
#include "u2b_netlist.h"

#include <memory>
#include <vector>

namespace design_gen
{
struct HARD_BLOCKS
{
    HARD_BLOCKS() = default;
    HARD_BLOCKS(const HARD_BLOCKS&) = delete;
    HARD_BLOCKS& operator=(const HARD_BLOCKS&) = delete;
    // Forgets the blocks' netlist types and closes the revision whose chip entry names the design.
    ~HARD_BLOCKS();

    const CDB_ATOM_NETLIST* atom_netlist = nullptr;
    std::vector<DESIGN_GEN_TIMED_BLOCK> blocks;
    std::unique_ptr<U2B_BCM_NETLIST> netlist;  // null for a family the flow does not time
    bool types_set = false;                    // the blocks' atoms carry their netlist types
};

// The first netlist type of the hard blocks: the types from it on are annotated by the base
// annotator, before and after fitting.
constexpr int HARD_BLOCK_FIRST_NETLIST_TYPE = 41;
constexpr int HARD_BLOCK_MAX_NETLIST_TYPES = 24;
}  // namespace design_gen
