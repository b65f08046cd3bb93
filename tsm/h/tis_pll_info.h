// PLL information: the delays that PLL compensation needs, read from the device's timing model
// (the root timing node) and the timing result store.  Cell delays of the atoms at a PLL's input
// and output, routing delays to and from it, estimates before placement, the PLL-internal
// delays the timing model holds per PLL block type, the data-delay spread of registers clocked
// by a source-synchronous PLL, and the delay-chain setting closest to a wanted delay.
//
// Delays are integer picoseconds; DTM_ILLEGAL_DELAY means "no value".  Each family group derives
// its own class and overrides what differs; the PLL util (TIS_PLL_UTIL) owns one.  Neither the
// root node nor the store is owned.
//
// Threads: reads only; one thread at a time per store.
#pragma once

#include <vector>

#include "cdb_atom_netlist.h"
#include "dtm.h"
#include "ombrel_export.h"

class TIS_MANAGER_IMPL;

// PLL compensation (the PLL utils of groups B and C): 0 none, 1 global feedback, 2 local
// feedback, 3 LVDS feedback.
enum TIS_PLL_COMPENSATION_ENUM : int
{
    TIS_PLL_COMPENSATION_NONE = 0,
    TIS_PLL_COMPENSATION_GLOBAL = 1,
    TIS_PLL_COMPENSATION_LOCAL = 2,
    TIS_PLL_COMPENSATION_LVDS = 3
};

// PLL block types 0 .. 7 (0: not yet known).
enum TIS_PLL_BLOCK_TYPE_ENUM : int
{
    TIS_PLL_BLOCK_TYPE_NONE = 0,
    TIS_PLL_BLOCK_TYPE_MAX = 8
};

// PLL operation modes: 1 normal, 2 zero-delay buffer, 3 external feedback, 4, 5 source
// synchronous (0: not yet known).
enum TIS_PLL_MODE_ENUM : int
{
    TIS_PLL_MODE_NONE = 0,
    TIS_PLL_MODE_MAX = 6
};

class OMBREL_EXPORT TIS_PLL_INFO
{
public:
    // Both are required (fatal internal error otherwise).
    TIS_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager);
    virtual ~TIS_PLL_INFO();
    TIS_PLL_INFO(const TIS_PLL_INFO&) = delete;
    TIS_PLL_INFO& operator=(const TIS_PLL_INFO&) = delete;

    virtual int get_atom_input_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimated);
    virtual int get_atom_output_delay(CDB_ATOM_NODE* atom, bool estimated);
    virtual int get_input_routing_delay(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool estimated,
                                        TIS_PLL_BLOCK_TYPE_ENUM block_type);
    virtual int get_output_routing_delay(const CDB_ATOM_ITERM* iterm, bool estimated);
    virtual int get_estimated_data_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool flag);
    // The timing model's PLL constants; 0 when absent.
    virtual int get_clkin_mux_to_pfd_delay(TIS_PLL_BLOCK_TYPE_ENUM block_type);
    virtual int get_input_compensation_adjustment(TIS_PLL_BLOCK_TYPE_ENUM block_type, TIS_PLL_MODE_ENUM mode);
    virtual int get_zdb_feedback_delay(TIS_PLL_BLOCK_TYPE_ENUM block_type);
    virtual int get_zdb_using_bidir_feedback_delay(TIS_PLL_BLOCK_TYPE_ENUM block_type);
    // 0 in the base.
    virtual int get_core_clock_minus_fb_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type);
    virtual int get_normal_io_clock_minus_fb_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type);
    virtual int get_srcsync_io_clock_minus_fb_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type);
    // The largest and smallest data delay (register + input-buffer delay chain + buffer) of the
    // registers of the terms; false, both DTM_ILLEGAL_DELAY, when no register gave one.
    virtual bool get_max_and_min_data_delay_from_iterm_vec(const std::vector<CDB_ATOM_ITERM*>& iterms, int* max,
                                                           int* min, bool flag);
    // DTM_ILLEGAL_DELAY in the base.
    virtual int get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE* atom);
    // The setting index (between the block's lowest and highest index) whose delay of kind
    // `kind` is closest to `target`; with not_above only settings below the target count.  -1
    // and difference DTM_ILLEGAL_DELAY when none qualifies.
    virtual int find_closest_setting(TIS_PLL_BLOCK_TYPE_ENUM block_type, DTM_ENUM kind, bool not_above, int target,
                                     int* difference);
    // No family implements it: a fatal internal error.
    virtual int scale_clock_ocv(int delay, bool flag);

    // The timing-model node kind of a block type; fatal for a value outside 0 .. 7.
    static DTM_NODE_ENUM get_dtm_node_enum_from_tis_pll_block_type_enum(TIS_PLL_BLOCK_TYPE_ENUM block_type);

protected:
    // The PLL values of a block type: the node at (24, kind) below the root; null when absent.
    const DTM_NODE* get_block_node(TIS_PLL_BLOCK_TYPE_ENUM block_type) const;

    const DTM_NODE* m_dtm_node;
    TIS_MANAGER_IMPL* m_manager;
};
