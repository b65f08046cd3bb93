// The register, FIFO, clock and core-data-line setting classes of base-family-8 I/Os: the
// input and output registers, the deserializer FIFO, half-rate and double-rate clocking, the
// I/O delay chains and what feeds the input registers' data inputs.
//
// asmio_search_for_jebrov_mio_arch_groups creates them (with the user-family flag where a
// class keeps it).  Each process_atom resolves the atom's I/O in the group's block (an atom
// outside it returns at once unless the class says otherwise) and writes at most the values
// its rule names; ASMIO_MIO_RB_OE0_INV also settles the HPS DDR pins at the end of the phase.
// Netlist, device data and settings are the compile's: a contradiction is a fatal internal
// error.  Routing walks stop at a missing element with their step's fatal error and at an
// element met twice with the fatal "routing loop".
#pragma once

#include "../dqs/asmio_dqs.h"
#include "asmio_reg.h"

class CDB_ATOM_OTERM;

#define ASMIO_JEBROV_CLASS(NAME, BASE)                                                   \
    class NAME : public BASE                                                             \
    {                                                                                    \
    public:                                                                              \
        explicit NAME(const ASMDB_ARCH_GROUP_BASE* group) : BASE(group) {}               \
        ~NAME() override;                                                                \
        void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override; \
        int query_atom() override { return 1; }                                          \
    };

ASMIO_JEBROV_CLASS(ASMIO_ZENNOCKV_RX_ENABLE_LOOPBACK_PATH, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_JEBROV_EXISTS_ATOM, ASMIO_MIO_DQS_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_JEBROV_IOREG_DELAY_CHAIN_POWER_SAVING, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_DELAY_CHAIN_IPSC_CONTROL_ENABLE, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_DESKEW_DELAY_CHAIN_CFF_SETTING, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_FIFO_MODE_SEL, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_FIFO_RCLK_SEL_MUX, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_FIFO_WCLK_SELECT, ASMIO_MIO_DQS_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_HALF_RATE_CORE_OR_PHY_CLK_MUX_SELECT, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_INPUT_PATH_CE_EN, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_IP_SC_OR_FIFO_MODE_SEL, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_OE_2X_CLK_EN, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_OE_2X_CLK_INV, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_OE_HALF_RATE_BYP_MUX, ASM_ARCH_GROUP)
ASMIO_JEBROV_CLASS(ASMIO_MIO_TXOUT_FCLK_SELECT, ASM_ARCH_GROUP)

#undef ASMIO_JEBROV_CLASS

// The DQS-input inversion of the I/O registers and the deserializer.
class ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT : public ASMIO_MIO_DQS_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT(const ASMDB_ARCH_GROUP_BASE* group)
        : ASMIO_MIO_DQS_ARCH_GROUP(group)
    {
    }
    ~ASMIO_MIO_JEBROV_PROGRAMMABLE_INVERT() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }

protected:
    // The input that carries the group's signal for the atom's usage; false for none.
    bool get_jebrov_dqs_input_port_status(CDB_ATOM_NODE* atom, DB_INPUT_PORT_TYPE& port, int& port_index) const;
};

// The deserializer's bit-slip configuration.  It has no constructor of its own.
class ASMIO_MIO_BITSLIP_CFG : public ASM_ARCH_GROUP
{
public:
    using ASM_ARCH_GROUP::ASM_ARCH_GROUP;
    ~ASMIO_MIO_BITSLIP_CFG() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
};

// The T1/T3 bypass of the input register for deserializers clocked by a DPA SERDES.
class ASMIO_MIO_RB_IREG_T1T3_BYPASS : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_RB_IREG_T1T3_BYPASS(const ASMDB_ARCH_GROUP_BASE* group, bool is_jebrov_user_family)
        : ASM_ARCH_GROUP(group), m_is_jebrov_user_family(is_jebrov_user_family)
    {
    }
    ~ASMIO_MIO_RB_IREG_T1T3_BYPASS() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    bool is_jebrov_user_family() const { return m_is_jebrov_user_family; }

private:
    bool m_is_jebrov_user_family;
};

// The output-enable inversion of register bank 0; off on engineering samples of some devices
// and on HPS DDR pins.
class ASMIO_MIO_RB_OE0_INV : public ASM_ARCH_GROUP
{
public:
    explicit ASMIO_MIO_RB_OE0_INV(const ASMDB_ARCH_GROUP_BASE* group);
    ~ASMIO_MIO_RB_OE0_INV() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    void process_end_of_phase(ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int query_end_of_phase() override { return 1; }
    bool enable_oe0_invert() const { return m_enable_oe0_invert; }

private:
    bool m_enable_oe0_invert = false;
};

// What feeds the data input of an input register: the register, a DDIO input, a deserializer
// output, the input buffer or the test path (groups 4499 to 4503, `m_cdatain_index` 0 to 4).
class ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER : public ASM_ARCH_GROUP
{
public:
    ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER(const ASMDB_ARCH_GROUP_BASE* group, bool is_jebrov_user_family);
    ~ASMIO_MIO_SELECT_CDATAIN_INPUT_REGISTER() override;
    void process_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams) override;
    int query_atom() override { return 1; }
    int cdatain_index() const { return m_cdatain_index; }
    bool is_jebrov_user_family() const { return m_is_jebrov_user_family; }

    // A receiver atom of a high-speed I/O without an I/O index.
    virtual void process_rx_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    // An atom of the group's I/O.
    virtual void process_register_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    // A deserializer in a four-I/O module.
    virtual void process_deserializer_atom(CDB_ATOM_NODE* atom, ASMDB_SETTING_STREAMS& streams);
    // Writes `value` at `index` when `oterm` is connected.
    virtual void mux_select_if_connected(const CDB_ATOM_OTERM* oterm, long index, int value,
                                         ASMDB_SETTING_STREAMS& streams);

private:
    int m_cdatain_index;
    bool m_is_jebrov_user_family;
};
