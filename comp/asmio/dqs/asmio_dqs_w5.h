// The DQS setting classes of base family 51 (W5), created by asmio_search_for_w5_dqs_arch_groups:
// the DLL selection of delay chains and leveling delay chains, configuration values copied from
// DQS atoms, clock phases, clock and input selects, the "exists" bits of optional atoms, the
// dynamic, static, calibration and power settings of the delay chains, programmable inversion
// and the local DQS bus selects.
//
// Like the generic DQS classes, every class serves one architecture group, wants every atom of
// the phase (query_atom answers 1) and writes through mux_select; none keeps state between
// atoms.  A contradiction among netlist, device data and settings is a fatal internal error
// (tag "ASMIO").
#pragma once

#include "asmio_dqs.h"

#include <string>
#include <utility>
#include <vector>

// The base of the classes that tell which of a die's two DLLs drives an input.  The die names
// its DLL groups by one of two rules, fixed by the base device at construction.
class ASMIO_MIO_W5_DLL_SELECTION : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_W5_DLL_SELECTION(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_W5_DLL_SELECTION() override;

    // Which DLL (0 or 1; 5 or 6 for the offset control of output 345 into input 272) drives
    // input `in_port` of `atom` from output `out_port` of `source`.
    int get_w5_dll_source(const CDB_ATOM_NODE* source, const CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE in_port,
                          DB_OUTPUT_PORT_TYPE out_port) const;

protected:
    bool m_alternate_dll_naming;
};

#define ASMIO_W5_DLL_SETTING_CLASS(NAME)                                       \
    class NAME : public ASMIO_MIO_W5_DLL_SELECTION                             \
    {                                                                          \
    public:                                                                    \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group);                     \
        ~NAME() override;                                                      \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                \
    };

ASMIO_W5_DLL_SETTING_CLASS(ASMIO_MIO_W5_DQS_DELAY_CHAIN_INPUT_SELECT)
ASMIO_W5_DLL_SETTING_CLASS(ASMIO_MIO_W5_LEVELING_DLL_SELECT)

#undef ASMIO_W5_DLL_SETTING_CLASS

// Configuration values and clocks.
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_CGA_BOOL)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_CGA_ENUM)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_CGA_INT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_CGA_UINT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_CLK_PHASE_CGA_INT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_CLOCK_DIVIDER_INPUT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_DELAY_DQS_ENABLE_SELECTION)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_EXISTS_ATOM)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_HALF_RATE_RSC_CLOCK_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_OCTRT_OUT_SEL)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_PSTAMBLE_EXTRA_DELAY)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_PST_HALF_RATE_RESYNC_CLOCK_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DQS_USE_MASTER_IN)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DYN_OCT_HR_CLK_SOURCE_SEL)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_DYN_OCT_LVL_CLK_SOURCE_SEL)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_W5_OCT_OUT_CYCLE_DLY_SELECT)

// Delay chains, calibration and power.
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_DFT_RDFT2_ITG)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_RBL_IP_SC_CLK_PWR_SVG_N)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_RBL_PHYCLK_PWR_SVG_N)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_W5_DYNAMIC_DCC)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_W5_DYNAMIC_DELAY_SETTING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_W5_ENABLE_VT_TRACKING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_W5_POWER_SAVING_SETTING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_W5_PVT_COMP_RECONFIG)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_W5_PVT_DELAY_SETTING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_STATIC_DESKEW_DELAY_SETTING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_STATIC_T11_DELAY_SETTING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_DQS_DELAY_CHAIN_RB_CO)


struct ASMIO_W5_DQS_PORT_QUERY;

// Whether one clock or control input of an atom is inverted.
class ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT : public ASMIO_MIO_DQS_ARCH_GROUP
{
    // Its rules ask the setting for I/O configuration indices and the multi-rank inputs.
    friend struct ASMIO_W5_DQS_PORT_QUERY;

public:
    explicit ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_W5_DQS_PROGRAMMABLE_INVERT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    // Whether the group inverts input (port, port_index) of the atom; the outputs are written
    // only when it does.
    bool get_w5_dqs_input_port_status(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port, int& port_index) const;
    // The same for the multi-rank inputs of DQS group `dqs_index`.
    bool get_w5_mrank_input_port_status(CDB_ATOM_NODE* atom, long dqs_index, DB_INPUT_PORT_TYPE& port) const;
};

// Which local DQS bus and bus mode the groups that a delay chain's strobe reaches select; on
// engineering-sample parts of some devices it also completes bus-multiplexer connections that
// the routing lacks.
class ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_W5_DQS_LOCAL_DQS_BUS_SELECT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    // The DQS index of the DQS pin that serves a routing element, and its sub-index.
    std::pair<long, long> locate_dqs_pin(unsigned gid) const;
    void apply_dqs_bus_hack(const CDB_RE_NODE* bus_node, ASMDB_SETTING_STREAMS& streams, int mode) const;
    void add_dqs_bus_hack_setting(unsigned gid, ASMDB_SETTING_STREAMS& streams, int mode) const;
    // "<location prefix>:X<x>Y<y>S<sub-location>I<element index>" of a routing element.
    void get_route_element_debug_name(unsigned gid, std::string& text) const;
    bool is_dqs_bus_hack_device() const;
};
