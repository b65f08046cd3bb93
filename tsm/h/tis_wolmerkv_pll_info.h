// PLL information of device-family group C (families 8, 9, 12, 18 and 51): the routing delays
// into and out of a PLL, measured on the routed design (the store's worst term delays) or
// estimated from the timing model, and the pad-to-input-register delay chain.  Created by the
// family factory and by the PLL util for these families; owned by the PLL util.  What it does
// not override is the base TIS_PLL_INFO's.
//
// Delays are integer picoseconds; DTM_ILLEGAL_DELAY means "no value".  Missing estimates read 0.
//
// Threads: reads only; one thread at a time per store.
#pragma once

#include "tis_pll_info.h"

class OMBREL_EXPORT TIS_WOLMERKV_PLL_INFO : public TIS_PLL_INFO
{
public:
    // Both are required (fatal internal error otherwise, the node tested first).
    TIS_WOLMERKV_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager);
    ~TIS_WOLMERKV_PLL_INFO() override;

    int get_atom_input_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimated) override;
    // Estimated: the base's.  Measured: the atom's arc from input 9 to output 114.
    int get_atom_output_delay(CDB_ATOM_NODE* atom, bool estimated) override;
    // Estimated: the clock input's (7) model value by block type and the PLL's row, the feedback
    // input's (57); 0 when absent and for other ports.  Measured: the store's worst delay into
    // the atom's term (the primary clock's for port 7).
    int get_input_routing_delay(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool estimated,
                                TIS_PLL_BLOCK_TYPE_ENUM block_type) override;
    // Estimated: the model's value 431 under 233, 0 when absent, whatever the term.  Measured:
    // the term's worst delay d; through a driving atom of type 192 also that atom's arc 71 -> 22
    // and the worst delay into its input 71, each when present.  An illegal d stays illegal.  A
    // null term is DTM_ILLEGAL_DELAY, or a fatal internal error with the switch
    // "TAPI_IE_WHEN_NO_CLKBUF" on.
    int get_output_routing_delay(const CDB_ATOM_ITERM* term, bool estimated) override;
    // The sum of the delay chains 825, 826 and 827 at setting 0 of the atom's stored node;
    // DTM_ILLEGAL_DELAY when any is absent or the atom has no node.
    int get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE* atom) override;

private:
    const DTM_NODE* stored_node(const CDB_ATOM_NODE* atom) const;
};
