// The DQS setting classes of base family 8 (JEBROV), created by
// asmio_search_for_jebrov_dqs_arch_groups: configuration values copied from DQS atoms, clock
// phases, the DLL that feeds delay chains and leveling delay chains, the DQS-enable delay, the
// test-mode and power-saving selects, the termination bypass, which blocks of a DQS group are in
// use (with the hard processor's DDR groups settled at the end of the phase), input inversions,
// the local DQS bus line of a DQS pin and the fast clock of a SERDES.
//
// Every class serves one architecture group, wants every atom of the phase (query_atom answers
// 1) and writes through mux_select; only the existence class keeps state, and only during one
// phase.  A contradiction among netlist, device data and settings is a fatal internal error
// (tag "ASMIO"); the run ends there.
#pragma once

#include "asmio_dqs.h"

#include <set>

// Configuration values, clocks and selects.
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_CGA_BOOL)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_CGA_INT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_CGA_UINT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_CLK_PHASE_CGA_INT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_DELAY_CHAIN_INPUT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_DELAY_DQS_ENABLE_SELECTION)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_DFT_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DELAY_CHAIN_POWER_SAVING)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_LEVELING_DLL_SELECT)
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_RB_BYP_SEL_OCT)
// The DQS bus line (1 to 3) that a DQS pin's local bus takes.
ASMIO_DQS_SETTING_CLASS(ASMIO_MIO_JEBROV_DQS_LOCAL_DQS_BUS_SELECT)


// Which blocks of a DQS group are in use.  On a hard-processor device of user family 8, four
// group types also mark, at the end of the phase, the DDR groups of the hard processor that no
// atom reached; the indexes the atoms reached are kept for that during the phase.
class ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_JEBROV_DQS_EXISTS_ATOM() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override;

protected:
    // Whether the group is one of the hard processor's DDR groups on this device.
    bool marks_hps_ddr_groups() const;

    std::set<int> m_seen_dqs_indices;
};

// Whether one input of an atom is inverted.
class ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_JEBROV_DQS_PROGRAMMABLE_INVERT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    // The input (port, port_index) of the atom whose inversion the group sets; false: none.
    bool get_jebrov_dqs_input_port_status(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port, int& port_index) const;
};

// Which clock feeds the fast clock and load enable of a SERDES receiver, transmitter or
// deserializer.  User family 8 has no deserializer part.
class ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT(const ASMDB_ARCH_GROUP_BASE* group, bool is_jebrov_user_family);
    ~ASMIO_MIO_JEBROV_SERDES_LOADEN_FCLK_SELECT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

    bool is_jebrov_user_family() const { return m_is_jebrov_user_family; }

protected:
    // 1 when the clock input `clock_port` and data input `data_port` take the doubled DQS
    // clock, 0 when they take the half-rate one.
    int get_fast_clock_value(const CDB_ATOM_NODE* atom, int clock_port, int data_port) const;
    void process_receiver(CDB_ATOM_NODE* atom, bool transmitter, ASMDB_SETTING_STREAMS& streams);
    void process_deserializer(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);

    bool m_is_jebrov_user_family;
};
