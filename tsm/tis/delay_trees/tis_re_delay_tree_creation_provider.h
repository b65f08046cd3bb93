// Where the netlist gets the tree of an atom's routing element from.  Normally
// TIS_RE_DELAY_TREE_NODE::create_tree builds it; a provider registered here builds it instead
// (tests record the order in which the netlist asks for trees).  Not exported.
#pragma once

#include <map>

class CDB_RE_NODE;
class MEM_UTILS_CHUNK_ALLOC;
class TIS_FAMILY_INFO_MANAGER;
class TIS_RE_ATOM_NODE;
class TIS_RE_DELAY_TREE_NODE;

class TIS_RE_DELAY_TREE_CREATION_PROVIDER
{
public:
    virtual ~TIS_RE_DELAY_TREE_CREATION_PROVIDER() = default;
    // A new tree for the element, owned by the caller.
    virtual TIS_RE_DELAY_TREE_NODE* create_tree(MEM_UTILS_CHUNK_ALLOC* alloc, CDB_RE_NODE* element,
                                                TIS_FAMILY_INFO_MANAGER* manager,
                                                std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes) = 0;
};

// Registers the provider (not owned; null: create_tree again).  Set it while no netlist is
// being built.
void tis_register_re_delay_tree_creation_provider(TIS_RE_DELAY_TREE_CREATION_PROVIDER* provider);

// The tree of the element, from the registered provider or from create_tree.  `refused` is set
// when create_tree refused part of the net (it posted the error naming it and left the branch
// out): the tree is then no whole tree of the net.
TIS_RE_DELAY_TREE_NODE* tis_create_re_delay_tree(MEM_UTILS_CHUNK_ALLOC* alloc, CDB_RE_NODE* element,
                                                 TIS_FAMILY_INFO_MANAGER* manager,
                                                 std::map<unsigned, TIS_RE_ATOM_NODE*>* atom_nodes, bool* refused);

// The trees that create_tree built on the calling thread with part of their net refused.
unsigned tis_re_delay_trees_refused_on_this_thread();
