// PLL information of device-family group A (families 14, 15, 17, 47, 53 and 61): the cell
// delays of the atoms around a PLL, the routing delays into and out of it and the pad-to-input-
// register delay chain, each as a pre-placement estimate read from the timing model or from the
// placed design's timing store.  Created by the family factory; owned by the PLL util.
//
// Placed values read the timing node the store holds for an atom: an atom without one answers
// DTM_ILLEGAL_DELAY, and a clock buffer without one adds no cell delay.
//
// Threads: reads only; one thread at a time per store.
#pragma once

#include "tis_pll_info.h"

class OMBREL_EXPORT TIS_HULM_PLL_INFO : public TIS_PLL_INFO
{
public:
    // Both are required (fatal internal error otherwise).
    TIS_HULM_PLL_INFO(const DTM_NODE* node, TIS_MANAGER_IMPL* manager);
    ~TIS_HULM_PLL_INFO() override;

    int get_atom_input_delay(CDB_ATOM_NODE* atom, TIS_PLL_BLOCK_TYPE_ENUM block_type, bool estimated) override;
    // Estimated: the LVTTL output-buffer delay plus the output register's data arc.  Placed: the
    // atom's arc from input 9 to output 114.
    int get_atom_output_delay(CDB_ATOM_NODE* atom, bool estimated) override;
    // Estimated: the input clock's (7) or the feedback input's (57) model value, 0 when absent
    // and for any other port.  Placed: the store's worst delay of the atom's term (the primary
    // clock's literal for port 7).
    int get_input_routing_delay(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE port, bool estimated,
                                TIS_PLL_BLOCK_TYPE_ENUM block_type) override;
    // Placed: the term's worst delay; through a clock buffer also the buffer's cell delay and
    // its own input delay, each when present.  A null term is DTM_ILLEGAL_DELAY, or a fatal
    // internal error with the switch "TAPI_IE_WHEN_NO_CLKBUF" on.
    int get_output_routing_delay(const CDB_ATOM_ITERM* term, bool estimated) override;
    int get_pad_to_inreg_delay_chain_delay(CDB_ATOM_NODE* atom) override;

private:
    // The timing node the store holds for the atom; null when there is none.
    const DTM_NODE* stored_node(const CDB_ATOM_NODE* atom) const;
};
