// The timing-model tree that set_dat_run lends a timing store.  The device manager keeps that
// tree and deletes it when a design is installed (even the same one again) or the model is
// unloaded: the store's root, and the nodes its calculators copied and linked from it, then
// point into freed memory.  Every entry that reads a store's lent tree asks this one check
// first, and a store whose tree is gone is refused before any node is read.
#pragma once

class TIS_MANAGER_IMPL;

// Why a store whose lent tree is gone is neither used nor saved, as its messages say it.
const char* tis_released_tree_reason();

// True, with one error posted (337028) that names the store and says why, when the store's root
// was lent by set_dat_run and the device manager has deleted that tree since.  False for a null
// store, a store that owns its root, and a store whose lent tree is still loaded.
bool tis_refuses_released_tree(const TIS_MANAGER_IMPL* store);
