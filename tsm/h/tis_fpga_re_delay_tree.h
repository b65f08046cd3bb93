// The node class that the timing service instantiates: a delay-tree node with the LEIM through
// which a destination is reached, the back-bias power state of its routing element, whether
// the element is a direct-input multiplexer (FDIM) and, for an I/O clock multiplexer, the
// number of distinct I/O buffers it drives.  See tis_re_delay_tree.h for the tree itself.
#pragma once

#include "tis_re_delay_tree.h"

class OMBREL_EXPORT TIS_FPGA_RE_DELAY_TREE_NODE : public TIS_RE_DELAY_TREE_NODE
{
public:
    // The empty node (gid all ones, no routing-element type, no LEIM), as persistence loads it.
    TIS_FPGA_RE_DELAY_TREE_NODE();
    // A node of the element; the power state comes from the manager when one is given.
    TIS_FPGA_RE_DELAY_TREE_NODE(unsigned gid, CDB_RE_TYPE type, TIS_FAMILY_INFO_MANAGER* manager,
                                CDB_ATOM_NODE* atom);
    // Not copyable: a node owns its subtree (the destructor deletes every node reachable through
    // its child and sibling links), so a copy sharing those links would free them twice.
    TIS_FPGA_RE_DELAY_TREE_NODE(const TIS_FPGA_RE_DELAY_TREE_NODE&) = delete;
    TIS_FPGA_RE_DELAY_TREE_NODE& operator=(const TIS_FPGA_RE_DELAY_TREE_NODE&) = delete;
    ~TIS_FPGA_RE_DELAY_TREE_NODE() override;

    void serialize(PDB_SEGMENT& seg) override;
    const PDB_VIRTUAL_THUNK_INFO* pdb_thunk_info() const override;
    void* pdb_this_ptr() const override;
    void operator<<(PDB_SEGMENT_TEMPLATE<PDB_DDB_SEG_BASE>& seg);
    static PDB_CLASS_THUNK<TIS_FPGA_RE_DELAY_TREE_NODE> s_thunk;

    // -1 .. 2047, and down to -2048.
    void set_leim_idx(int leim_idx) override;
    int get_leim_idx() const override { return m_leim_idx; }
    void set_is_fdim(bool is_fdim) override { m_is_fdim = is_fdim ? 1 : 0; }
    bool is_fdim() const { return m_is_fdim != 0; }
    // Keeps the low six bits.
    void set_num_ioclkmux_fanout(unsigned count) override { m_num_ioclkmux_fanout = count & 0x3fu; }
    unsigned get_num_ioclkmux_fanout() const override { return m_num_ioclkmux_fanout; }
    // 161 and 162 are kept; any other state reads back as 0.
    void set_power_state(DTM_NODE_ENUM state) override;
    DTM_NODE_ENUM get_power_state() const override;
    // The power state from the manager (none: unchanged), for the subtree too when asked.
    void update_power_state(TIS_FAMILY_INFO_MANAGER* manager, bool recursive);

    // LAB lines (191) and local lines (12); LEIMs (448).
    bool is_local() const override;
    bool is_leim() const;

    TIS_FPGA_RE_DELAY_TREE_NODE* cast_to_fpga_re_delay_tree_node() override { return this; }
    bool equal_node(TIS_RE_DELAY_TREE_NODE* other, bool dump, std::ostream& stream) override;
    int compare_node(TIS_RE_DELAY_TREE_NODE* other) override;

private:
    int m_leim_idx : 12;
    unsigned m_power_state : 2;
    unsigned m_is_fdim : 1;
    unsigned m_num_ioclkmux_fanout : 6;
};
