// Whether a chip entry's routed netlist stays on the current device's routing graph.
#pragma once

class CDB_CHIP_DB_ENTRY;

// Whether every routing element between an atom's output and the inputs it drives is an element
// of the current device's routing graph: the routed netlist is the caller's, and the delay engine
// reads each element's wire there.  For the first one that is not, posts one error naming it and
// the atom that drives its net, and answers false.  True when there is nothing to check.  Each
// element is walked once, so a netlist that loops back on itself ends too.
bool tis_is_routed_on_device(CDB_CHIP_DB_ENTRY* chip);
