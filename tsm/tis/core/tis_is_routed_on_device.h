// Whether a chip entry's routed netlist stays on the current device's routing graph, in the shape
// that the delay trees are built from.
#pragma once

class CDB_CHIP_DB_ENTRY;

// Whether every net of the chip entry's routed netlist can be made into a delay tree: every
// routing element between an atom's output and the inputs it drives is an element of the current
// device's routing graph (the delay engine reads each element's wire there), is reached once
// from the net's driver (the routing neither loops nor rejoins itself), and has exactly one
// output (the tree goes on from it).  The routed netlist is the caller's.  For the first element
// that breaks one of these, posts one error naming it and the atom that drives its net, and
// answers false.  True when there is nothing to check.  Each net is walked once, each of its
// elements once.
bool tis_is_routed_on_device(CDB_CHIP_DB_ENTRY* chip);
