// The block utils of device-family group C (families 8, 9, 12, 18 and 51): control blocks,
// clock buffers and selects, I/O pads, LVDS, SERDES and pseudo-differential outputs, DDIO
// registers, the memory-interface blocks, RAM and DSP.  Registry types in tis_wolmerkv_device.h.
//
// A util records the timing-relevant configuration of one atom, says whether an earlier util of
// its kind describes the same configuration (util_equals) and computes the delays of its
// configuration into its timing node (calc_util, run for the transition pairs (61, 61),
// (61, 60), (60, 61), (60, 60) and then (0, 0)).  Delays are signed 32-bit picoseconds; sums
// are formed in 64 bits, and a sum that does not fit is written as DTM_ILLEGAL_DELAY.
//
// push_string_set is the scripted set-up of a util: the words of one command line of the timing
// model's scripting command, typed by a user.  Words are compared exactly.  A set-up that the
// util does not understand, or that names a node the given node lacks, is refused: the report
// gets status 3 and a message, the result is false, and the util is unchanged.  Only null
// arguments are fatal internal errors.
//
// The utils save and read themselves through the timing store's serialisers.
//
//
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"
#include "tis_util.h"

// What every group-C util class declares besides its own operations.
#define TIS_WOLMERKV_UTIL_PERSISTENCE(NAME) \
    ~NAME() override;                        \
    TIS_PDB_PERSISTENT_CLASS(NAME)

// --- Control blocks ----------------------------------------------------------------------------

// JTAG, CRC, remote-update, temperature-sensing, bias, on-chip termination and oscillator
// blocks: all atoms of a kind share one util and one node, which keeps the model's delays.  The
// scripted set-up takes the block's node below the given node when the util has none and
// accepts "DONE".
#define TIS_WOLMERKV_CONTROL_BLOCK_UTIL(NAME)                                                    \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                   \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        NAME(DTM_NODE* node, short index);                                                       \
        TIS_WOLMERKV_UTIL_PERSISTENCE(NAME)                                                      \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                   \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                           \
    };
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_JTAG_UTIL)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_CRCBLOCK_UTIL)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_RUBLOCK_UTIL)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_TSDBLOCK_UTIL)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_BIAS_BLOCK_UTIL)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_TERMINATION_UTIL)
TIS_WOLMERKV_CONTROL_BLOCK_UTIL(TIS_WOLMERKV_OSC_UTIL)
#undef TIS_WOLMERKV_CONTROL_BLOCK_UTIL

// --- Blocks without data or computation ---------------------------------------------------------

// All atoms of a kind share one util and one node, which keeps the model's delays.  The scripted
// set-up of the memory-interface blocks answers true, that of the DLLs false; the termination
// logic, SPI block and pad keep the refusing set-up of TIS_UTIL.
#define TIS_WOLMERKV_PLAIN_UTIL(NAME)                                                            \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                   \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        TIS_WOLMERKV_UTIL_PERSISTENCE(NAME)                                                      \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                  \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                           \
    };
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_TERMINATION_LOGIC_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_SPIBLOCK_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_IO_PAD_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_DLL_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_DLL_OFFSET_CTRL_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_DELAY_CHAIN_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_IO_CONFIG_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_DQS_CONFIG_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_LEVELING_DELAY_CHAIN_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_CLK_PHASE_SELECT_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_DUTY_CYCLE_ADJUSTMENT_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_READ_FIFO_UTIL)
TIS_WOLMERKV_PLAIN_UTIL(TIS_WOLMERKV_READ_FIFO_READ_ENABLE_UTIL)
#undef TIS_WOLMERKV_PLAIN_UTIL

// --- Clock buffer and clock select ----------------------------------------------------------------

// Equal when the I/O side and the clock kind are; the scripted set-up is TIS_UTIL_WITH_IO_TYPE's.
class OMBREL_EXPORT TIS_WOLMERKV_CLKBUF_UTIL : public TIS_UTIL_WITH_IO_TYPE
{
public:
    TIS_WOLMERKV_CLKBUF_UTIL();
    TIS_WOLMERKV_CLKBUF_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_CLKBUF_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    void set_clock_type(DTM_NODE_ENUM clock_type) { m_dtm_clock_type = clock_type; }
    DTM_NODE_ENUM get_clock_type() const { return m_dtm_clock_type; }

private:
    DTM_NODE_ENUM m_dtm_clock_type;
};

// Equal when the I/O side is (a null util is a fatal internal error).
class OMBREL_EXPORT TIS_WOLMERKV_CLKSELECT_UTIL : public TIS_UTIL_WITH_IO_TYPE
{
public:
    TIS_WOLMERKV_CLKSELECT_UTIL();
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_CLKSELECT_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
};

// --- LVDS, SERDES, pseudo-differential output ----------------------------------------------------

// LVDS receiver and transmitter: the delay of the block's chain setting (lookup key 601 or 602)
// is added to the receiver's data-in arcs 20 -> 161, 162, resp. to the transmitter's arcs
// 96, 21 -> 3 and then 35 -> 3 = chain + the new 21 -> 3.  The scripted set-up takes the node's
// child 14 (15) and accepts "DONE"; from then on the arcs are overwritten, not added.
#define TIS_WOLMERKV_LVDS_UTIL(NAME)                                                             \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                   \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        NAME(DTM_NODE* node, short index);                                                       \
        TIS_WOLMERKV_UTIL_PERSISTENCE(NAME)                                                      \
        void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override; \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                   \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                           \
        void set_delay_chain_setting(int setting) { m_delay_chain_setting = setting; }           \
        int get_delay_chain_setting() const { return m_delay_chain_setting; }                    \
                                                                                                 \
    private:                                                                                     \
        bool m_tcl_flow;                                                                         \
        int m_delay_chain_setting;                                                               \
    };
TIS_WOLMERKV_LVDS_UTIL(TIS_WOLMERKV_LVDS_RX_UTIL)
TIS_WOLMERKV_LVDS_UTIL(TIS_WOLMERKV_LVDS_TX_UTIL)
#undef TIS_WOLMERKV_LVDS_UTIL

// Pseudo-differential output: equal when the I/O side is; computes nothing; every scripted
// set-up is accepted and changes nothing.
class OMBREL_EXPORT TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL();
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_PSEUDO_DIFF_OUT_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
};

// Serializer/deserializer with dynamic phase alignment: the receiver chain's delay (key 601) is
// added to 3377 -> 161, 162; the transmitter chain's delay t (key 602) to 22 -> 4631 and
// 3376 -> 4631, and 3368 -> 4631 becomes t + the new 22 -> 4631.  Equal when both settings are.
// The scripted set-up takes the node's child 16 and accepts "DONE".
class OMBREL_EXPORT TIS_JEBROV_SERDES_DPA_UTIL : public TIS_UTIL
{
public:
    TIS_JEBROV_SERDES_DPA_UTIL();
    TIS_JEBROV_SERDES_DPA_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_JEBROV_SERDES_DPA_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    void set_rx_delay_chain_setting(int setting) { m_rx_delay_chain_setting = setting; }
    int get_rx_delay_chain_setting() const { return m_rx_delay_chain_setting; }
    void set_tx_delay_chain_setting(int setting) { m_tx_delay_chain_setting = setting; }
    int get_tx_delay_chain_setting() const { return m_tx_delay_chain_setting; }

private:
    int m_rx_delay_chain_setting;
    int m_tx_delay_chain_setting;
};

// The deserializer's FIFO: all atoms share one util; the scripted set-up takes the node's child
// 17 and accepts "DONE", which computes nothing.
class OMBREL_EXPORT TIS_JEBROV_IR_FIFO_USERDES_UTIL : public TIS_UTIL
{
public:
    TIS_JEBROV_IR_FIFO_USERDES_UTIL();
    TIS_JEBROV_IR_FIFO_USERDES_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_JEBROV_IR_FIFO_USERDES_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
};

// --- DDIO registers ---------------------------------------------------------------------------------

// Scripted set-up of the three: "DONE" on a util with a node, "PADTYPE <node kind>" takes the
// node at (172, block) below the given node (165, 166, 167), "DELAYCHAIN..." as the base.
//
// DDIO input: equal when the I/O side, the clock-from-DQS flag and the chain settings are.  It
// copies the DQS-bus clock arcs 377 -> 28, 158, 159, 160 to the clock, writes the block's
// minimum period (value (129, 24)) on 158, 159 and 28 in families 9 and 51 when clocked from
// DQS, and adds the t8 chain delays (lookup 832, settings 150 and 151) to its clock arcs; in
// families 8, 12 and 18 those chains do not exist and add 0.
class OMBREL_EXPORT TIS_WOLMERKV_DDIO_IN_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_DDIO_IN_UTIL();
    TIS_WOLMERKV_DDIO_IN_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_DDIO_IN_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_is_clk_from_dqs(bool value) { m_is_clk_from_dqs = value; }
    bool get_is_clk_from_dqs() const { return m_is_clk_from_dqs; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_clk_from_dqs;
};

// DDIO output and output-enable registers: equal when the I/O side, (output) the block type,
// the half-rate and the PHY-clock-buffer flags are; chain settings are not compared.  They copy
// the half-rate data arcs (condition 958), add the output chain's delay (lookup 1016, setting
// 306) to their clock arcs and, in families 9 and 51 with a clock from a PHY clock buffer, write
// the block's minimum period on 158 and 159.
class OMBREL_EXPORT TIS_WOLMERKV_DDIO_OUT_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_DDIO_OUT_UTIL();
    TIS_WOLMERKV_DDIO_OUT_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_DDIO_OUT_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_ddio_out_type(DTM_NODE_ENUM type) { m_dtm_ddio_out_type = type; }
    DTM_NODE_ENUM get_ddio_out_type() const { return m_dtm_ddio_out_type; }
    void set_is_datain_driven_by_half_rate_ddio_out(bool value) { m_is_datain_driven_by_half_rate_ddio_out = value; }
    bool get_is_datain_driven_by_half_rate_ddio_out() const { return m_is_datain_driven_by_half_rate_ddio_out; }
    void set_is_clk_port_driven_by_phy_clkbuf(bool value) { m_is_clk_port_driven_by_phy_clkbuf = value; }
    bool get_is_clk_port_driven_by_phy_clkbuf() const { return m_is_clk_port_driven_by_phy_clkbuf; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    DTM_NODE_ENUM m_dtm_ddio_out_type;
    bool m_is_datain_driven_by_half_rate_ddio_out;
    bool m_is_clk_port_driven_by_phy_clkbuf;
};

class OMBREL_EXPORT TIS_WOLMERKV_DDIO_OE_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_DDIO_OE_UTIL();
    TIS_WOLMERKV_DDIO_OE_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_DDIO_OE_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_is_datain_driven_by_half_rate_ddio_out(bool value) { m_is_datain_driven_by_half_rate_ddio_out = value; }
    bool get_is_datain_driven_by_half_rate_ddio_out() const { return m_is_datain_driven_by_half_rate_ddio_out; }
    void set_is_clk_port_driven_by_phy_clkbuf(bool value) { m_is_clk_port_driven_by_phy_clkbuf = value; }
    bool get_is_clk_port_driven_by_phy_clkbuf() const { return m_is_clk_port_driven_by_phy_clkbuf; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_datain_driven_by_half_rate_ddio_out;
    bool m_is_clk_port_driven_by_phy_clkbuf;
};

// --- DQS, alignment and memory-interface blocks ----------------------------------------------------

// DQS delay chain: equal when the I/O side and the chain settings are.  In families 9 and 51 the
// T7 chain's delay (lookup 831, setting 149) is added to DQSIN -> DQSBUSOUT (558 -> 260).  The
// scripted set-up is the base's ("DELAYCHAIN...").
class OMBREL_EXPORT TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL();
    TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_DQS_DELAY_CHAIN_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
};

// Output alignment: equal when the four fields and the chain settings are.  It turns the arcs
// conditioned by the data driver and by the input register's clock into plain arcs; no chain
// delay is added.  Every scripted set-up is accepted and changes nothing.
class OMBREL_EXPORT TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL();
    TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_OUTPUT_ALIGNMENT_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_mode_enum(DTM_NODE_ENUM mode) { m_mode_enum = mode; }
    DTM_NODE_ENUM get_mode_enum() const { return m_mode_enum; }
    void set_driver_enum(DTM_ENUM driver) { m_driver_enum = driver; }
    DTM_ENUM get_driver_enum() const { return m_driver_enum; }
    void set_input_ff_clk_enum(DTM_ENUM clock) { m_input_ff_clk_enum = clock; }
    DTM_ENUM get_input_ff_clk_enum() const { return m_input_ff_clk_enum; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    DTM_NODE_ENUM m_mode_enum;
    DTM_ENUM m_driver_enum;
    DTM_ENUM m_input_ff_clk_enum;
};

// DQS enable control and I/O clock divider: equal when the I/O side is (a null util is a fatal
// internal error); compute nothing; every scripted set-up is accepted and changes nothing.
#define TIS_WOLMERKV_IO_TYPE_UTIL(NAME)                                                          \
    class OMBREL_EXPORT NAME : public TIS_UTIL_WITH_IO_TYPE                                      \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        NAME(DTM_NODE* node, short index);                                                       \
        TIS_WOLMERKV_UTIL_PERSISTENCE(NAME)                                                      \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                   \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                           \
    };
TIS_WOLMERKV_IO_TYPE_UTIL(TIS_WOLMERKV_DQS_ENABLE_CTRL_UTIL)
TIS_WOLMERKV_IO_TYPE_UTIL(TIS_WOLMERKV_IO_CLOCK_DIVIDER_UTIL)
#undef TIS_WOLMERKV_IO_TYPE_UTIL

// Input phase alignment and half-rate input: equal when the I/O side is; compute nothing; every
// scripted set-up is accepted and changes nothing.
#define TIS_WOLMERKV_SIDE_UTIL(NAME)                                                             \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                   \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        TIS_WOLMERKV_UTIL_PERSISTENCE(NAME)                                                      \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                   \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                           \
        void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }                     \
        DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }                              \
                                                                                                 \
    private:                                                                                     \
        DTM_NODE_ENUM m_dtm_io_type;                                                             \
    };
TIS_WOLMERKV_SIDE_UTIL(TIS_WOLMERKV_INPUT_PHASE_ALIGNMENT_UTIL)
TIS_WOLMERKV_SIDE_UTIL(TIS_WOLMERKV_HALF_RATE_INPUT_UTIL)
#undef TIS_WOLMERKV_SIDE_UTIL

// --- RAM and DSP ------------------------------------------------------------------------------------

// Embedded RAM: the block's minimum cycle time tmin is the untagged arc from the mode's input
// type to the output type of its write mode (ECC: 419 with the pipeline stage, else 513); it
// becomes register delay 24 of every register, node value 540, 770 = 1000000 / tmin and
// 769 = tmin - register delay 7 of 88 - arc 35 -> 88.  A simple-dual-port RAM with ECC first
// gets the port-B clock-to-output correction (value 809 - value 774).
class OMBREL_EXPORT TIS_WOLMERKV_RAM_UTIL : public TIS_UTIL
{
public:
    enum TIS_RAM_PHYSICAL_PORT : int
    {
        TIS_RAM_ILLEGAL_PORT = 0,
        TIS_RAM_PORT_A = 1,
        TIS_RAM_PORT_B = 2
    };
    enum TIS_RAM_MODE : int
    {
        TIS_RAM_ILLEGAL_MODE = 0,
        TIS_RAM_SINGLE_PORT = 1,
        TIS_RAM_SIMPLE_DUAL_PORT = 2,
        TIS_RAM_TRUE_DUAL_PORT = 3,
        TIS_RAM_READ_ONLY = 4
    };
    enum TIS_RAM_WRITE_MODE : int
    {
        TIS_RAM_ILLEGAL_WRITE_MODE = 0,
        TIS_RAM_READ_BEFORE_WRITE = 1,
        TIS_RAM_DELAYED_WRITE = 2,
        TIS_RAM_FAST_WRITE = 3
    };

    TIS_WOLMERKV_RAM_UTIL();
    TIS_WOLMERKV_RAM_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_RAM_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    // "DONE", "MEAB" (the node (6, 79)), "ECC" and "MODE SINGLE_PORT|SIMPLE_DUAL_PORT|
    // TRUE_DUAL_PORT|ROM"; a util without node first takes the node's child 6.
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Sets the register delay of the kind on the 11 registers of the block.
    void set_ff_node_delay_of_all_ram_registers(int delay, DTM_ENUM kind);
    void adjust_ram_porta_tco(int offset);
    void adjust_ram_portb_tco(int offset);
    static DTM_ENUM get_mode_dtm_enum(TIS_RAM_MODE mode);

    TIS_RAM_PHYSICAL_PORT get_ram_physical_port() const { return m_physical_port; }
    void set_ram_physical_port(TIS_RAM_PHYSICAL_PORT port) { m_physical_port = port; }
    TIS_RAM_MODE get_ram_mode() const { return m_mode; }
    void set_ram_mode(TIS_RAM_MODE mode) { m_mode = mode; }
    TIS_RAM_WRITE_MODE get_ram_write_mode() const { return m_write_mode; }
    void set_ram_write_mode(TIS_RAM_WRITE_MODE mode) { m_write_mode = mode; }
    bool get_ram_ecc() const { return m_ecc; }
    void set_ram_ecc(bool ecc) { m_ecc = ecc; }
    bool get_ram_ecc_pipeline_stage_enabled() const { return m_ecc_pipeline_stage_enabled; }
    void set_ram_ecc_pipeline_stage_enabled(bool enabled) { m_ecc_pipeline_stage_enabled = enabled; }

private:
    // Whether the node holds the cycle arc of the configuration and, for the port-B correction,
    // the port-B arcs, so that "DONE" can compute.
    bool model_has_arcs_for(const DTM_NODE* node) const;
    DB_INPUT_PORT_TYPE get_mode_input_type() const;
    DB_OUTPUT_PORT_TYPE get_write_mode_output_type() const;

    TIS_RAM_PHYSICAL_PORT m_physical_port;
    TIS_RAM_MODE m_mode;
    TIS_RAM_WRITE_MODE m_write_mode;
    bool m_ecc;
    bool m_ecc_pipeline_stage_enabled;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
};

// DSP block: the minimum period of the mode's node, narrowed by the pre-adder (363), cascade
// (271) and accumulator-chain (176) children where they exist, becomes the block's register
// delay 24; a util for the fitter also rescales the clock arcs of the 17 input registers of the
// maximum tree to 75 - truncate(float(delay x -1.1)).  All six members are compared.  The
// scripted set-up takes the node's child 1 with mode 71, accepts "DONE" and "MODE <mode>".
class OMBREL_EXPORT TIS_WOLMERKV_MAC_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_MAC_UTIL();
    TIS_WOLMERKV_MAC_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_MAC_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // The fitter's clock-to-register scaling of one delay.
    static int scale_for_fitter(int delay);

    bool is_for_fitter() const { return m_is_for_fitter; }
    void set_for_fitter(bool for_fitter) { m_is_for_fitter = for_fitter; }
    DTM_NODE_ENUM get_mac_mode_enum() const { return m_mac_mode_enum; }
    void set_mac_mode_enum(DTM_NODE_ENUM mode) { m_mac_mode_enum = mode; }
    DTM_NODE_ENUM get_sub_location() const { return m_sub_location; }
    void set_sub_location(DTM_NODE_ENUM location) { m_sub_location = location; }
    DTM_NODE_ENUM get_preadder_coeff_mode() const { return m_preadder_coeff_mode; }
    void set_preadder_coeff_mode(DTM_NODE_ENUM mode) { m_preadder_coeff_mode = mode; }
    DTM_NODE_ENUM get_acc_chain_mode() const { return m_acc_chain_mode; }
    void set_acc_chain_mode(DTM_NODE_ENUM mode) { m_acc_chain_mode = mode; }
    DTM_NODE_ENUM get_cascade_mode() const { return m_cascade_mode; }
    void set_cascade_mode(DTM_NODE_ENUM mode) { m_cascade_mode = mode; }

private:
    // The five enum members back to 0; the fitter flag stays.
    void initialize();

    bool m_is_for_fitter;
    DTM_NODE_ENUM m_mac_mode_enum;
    DTM_NODE_ENUM m_sub_location;
    DTM_NODE_ENUM m_preadder_coeff_mode;
    DTM_NODE_ENUM m_acc_chain_mode;
    DTM_NODE_ENUM m_cascade_mode;
};

// --- I/O buffers and pads ---------------------------------------------------------------------------

class CDB_ATOM_NODE;

// Output buffer: the data arcs 9 -> 114, 115 get the simulated rise or fall time plus the
// combinational-path offset (235, 140; with (1039, 140) in families 8, 12 and 18), the pad's
// buffer delay and the pin adjustment; with the output enable in use the arcs 22 -> 114, 115 get
// the enable time the same way (239); then the T9/T10 chains (lookups 833, 834) are added and
// the output rate is written as value 23.  The scripted set-up accepts "DONE", "OE_DELAY_VALID
// TRUE|FALSE", "PADTYPE <side>", and with a side "DELAYCHAIN...", "STANDARD <standard>" and
// "DRIVE_STRENGTH <strength>".
class OMBREL_EXPORT TIS_WOLMERKV_IO_OBUF_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_IO_OBUF_UTIL();
    TIS_WOLMERKV_IO_OBUF_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_IO_OBUF_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Fills the six simulated times from the output (and output-enable) simulation of the
    // buffer; without family trait 101 or without results they are 0.
    void conduct_aiot_simulations(CDB_ATOM_NODE* obuf_node);

    void set_io_standard(DEV_IO_STANDARD_ENUM standard) { m_standard = standard; }
    DEV_IO_STANDARD_ENUM get_io_standard() const { return m_standard; }
    void set_drive_strength(DEV_CURRENT_STRENGTH_ENUM strength) { m_drive_strength = strength; }
    DEV_CURRENT_STRENGTH_ENUM get_drive_strength() const { return m_drive_strength; }
    void set_oct(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct) { m_oct = oct; }
    DEV_OCT_IMPEDANCE_MATCHING_ENUM get_oct() const { return m_oct; }
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_io_buffer_type(DTM_NODE_ENUM type) { m_dtm_io_buffer_type = type; }
    DTM_NODE_ENUM get_io_buffer_type() const { return m_dtm_io_buffer_type; }
    void set_io_pad_type(DTM_ENUM type) { m_dtm_io_pad_type = type; }
    DTM_ENUM get_io_pad_type() const { return m_dtm_io_pad_type; }
    void set_io_pad_dqs_type(DTM_ENUM type) { m_dtm_io_pad_dqs_type = type; }
    DTM_ENUM get_io_pad_dqs_type() const { return m_dtm_io_pad_dqs_type; }
    void set_pin_delay(int delay) { m_pin_delay = delay; }
    int get_pin_delay() const { return m_pin_delay; }
    void set_report_output_load(int load) { m_report_output_load = load; }
    int get_report_output_load() const { return m_report_output_load; }
    void set_report_output_load_for_fmax_derating(int load) { m_report_output_load_for_fmax_derating = load; }
    int get_report_output_load_for_fmax_derating() const { return m_report_output_load_for_fmax_derating; }
    void set_measured_output_load(int load) { m_measured_output_load = load; }
    int get_measured_output_load() const { return m_measured_output_load; }
    void set_oe_port_connected(bool connected) { m_oe_connected = connected; }
    bool is_oe_port_connected() const { return m_oe_connected; }
    void set_slew_rate(int slew_rate) { m_slew_rate = slew_rate; }
    int get_slew_rate() const { return m_slew_rate; }
    void set_reg_used_in_io_decoder_out_path(bool used) { m_is_reg_used_in_io_decoder_out_path = used; }
    bool is_reg_used_in_io_decoder_out_path() const { return m_is_reg_used_in_io_decoder_out_path; }
    void set_reg_used_in_io_decoder_oe_path(bool used) { m_is_reg_used_in_io_decoder_oe_path = used; }
    bool is_reg_used_in_io_decoder_oe_path() const { return m_is_reg_used_in_io_decoder_oe_path; }
    void set_enable_port_rate_reporting(bool enable) { m_enable_port_rate_reporting = enable; }
    bool get_enable_port_rate_reporting() const { return m_enable_port_rate_reporting; }
    bool get_is_buf_in_driven_by_core() const { return !m_is_reg_used_in_io_decoder_out_path; }
    bool get_is_oe_driven_by_core() const { return !m_is_reg_used_in_io_decoder_oe_path; }
    // The simulated times: rise, fall, Z to high, Z to low, high to Z, low to Z.
    void set_aiot_times(int trise, int tfall, int tzh, int tzl, int thz, int tlz);
    int get_aiot_trise() const { return m_aiot_trise; }
    int get_aiot_tfall() const { return m_aiot_tfall; }
    int get_aiot_tzh() const { return m_aiot_tzh; }
    int get_aiot_tzl() const { return m_aiot_tzl; }
    int get_aiot_thz() const { return m_aiot_thz; }
    int get_aiot_tlz() const { return m_aiot_tlz; }

private:
    void initialize();
    // The smaller of two times on the fast models (1, 2), the larger on the others.
    int model_worst(int a, int b) const;
    void wolmerkv_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);
    void adjust_for_output_delay_chains();
    void adjust_output_rates();

    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    DEV_IO_STANDARD_ENUM m_standard;
    DEV_CURRENT_STRENGTH_ENUM m_drive_strength;
    DEV_OCT_IMPEDANCE_MATCHING_ENUM m_oct;
    DTM_ENUM m_dtm_oct_or_drive_strength;
    DTM_NODE_ENUM m_dtm_io_type;
    DTM_NODE_ENUM m_dtm_io_buffer_type;
    DTM_ENUM m_dtm_io_pad_type;
    DTM_ENUM m_dtm_io_pad_dqs_type;
    int m_pin_delay;
    int m_report_output_load;
    int m_report_output_load_for_fmax_derating;
    int m_measured_output_load;
    bool m_oe_connected;
    int m_slew_rate;
    int m_aiot_trise;
    int m_aiot_tfall;
    int m_aiot_tzh;
    int m_aiot_tzl;
    int m_aiot_thz;
    int m_aiot_tlz;
    bool m_tcl_flow;
    bool m_is_reg_used_in_io_decoder_out_path;
    bool m_is_reg_used_in_io_decoder_oe_path;
    bool m_enable_port_rate_reporting;
};

// Input buffer: the arc 10 -> 114 gets the pin delay, the pad's offset (234), the buffer delay
// (the simulated rise or fall delay, or for HSSI-differential pins the table delay (234, 100))
// and the core offset u: the input T9 chain (lookup 827, setting 146) of a buffer that drives
// core logic, in families 8, 12 and 18 plus (1038, 140).  The input rate is written as value 22.
// The scripted set-up accepts "DONE", "PADTYPE <side>" and with a side "STANDARD <standard>".
class OMBREL_EXPORT TIS_WOLMERKV_IO_IBUF_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_IO_IBUF_UTIL();
    TIS_WOLMERKV_IO_IBUF_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_IO_IBUF_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Fills the simulated input delays from the input simulation of the buffer.
    void get_input_timing_results(CDB_ATOM_NODE* ibuf_atom);

    void set_io_standard(DEV_IO_STANDARD_ENUM standard) { m_standard = standard; }
    DEV_IO_STANDARD_ENUM get_io_standard() const { return m_standard; }
    void set_is_hssi_differential(bool value) { m_is_hssi_differential = value; }
    bool get_is_hssi_differential() const { return m_is_hssi_differential; }
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_io_buffer_type(DTM_NODE_ENUM type) { m_dtm_io_buffer_type = type; }
    DTM_NODE_ENUM get_io_buffer_type() const { return m_dtm_io_buffer_type; }
    void set_pin_delay(int delay) { m_pin_delay = delay; }
    int get_pin_delay() const { return m_pin_delay; }
    void set_rise_input_slew_rate(float rate) { m_rise_input_slew_rate = rate; }
    float get_rise_input_slew_rate() const { return m_rise_input_slew_rate; }
    void set_fall_input_slew_rate(float rate) { m_fall_input_slew_rate = rate; }
    float get_fall_input_slew_rate() const { return m_fall_input_slew_rate; }
    void set_input_rise_delay(int delay) { m_input_rise_delay = delay; }
    int get_rise_delay() const { return m_input_rise_delay; }
    void set_input_fall_delay(int delay) { m_input_fall_delay = delay; }
    int get_fall_delay() const { return m_input_fall_delay; }
    void set_io_pad_type(DTM_ENUM type) { m_dtm_io_pad_type = type; }
    DTM_ENUM get_io_pad_type() const { return m_dtm_io_pad_type; }
    void set_io_pad_dqs_type(DTM_ENUM type) { m_dtm_io_pad_dqs_type = type; }
    DTM_ENUM get_io_pad_dqs_type() const { return m_dtm_io_pad_dqs_type; }
    void set_enable_port_rate_reporting(bool enable) { m_enable_port_rate_reporting = enable; }
    bool get_enable_port_rate_reporting() const { return m_enable_port_rate_reporting; }
    void set_is_driving_core(bool value) { m_is_driving_core = value; }
    bool get_is_driving_core() const { return m_is_driving_core; }

private:
    void initialize();
    void adjust_input_rates();
    // The input T9 chain's delay (lookup 827, setting 146); 0 without a setting.
    int input_t9_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out) const;

    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    DEV_IO_STANDARD_ENUM m_standard;
    bool m_is_hssi_differential;
    DTM_NODE_ENUM m_dtm_io_type;
    DTM_NODE_ENUM m_dtm_io_buffer_type;
    int m_pin_delay;
    float m_rise_input_slew_rate;
    float m_fall_input_slew_rate;
    int m_input_rise_delay;
    int m_input_fall_delay;
    DTM_ENUM m_dtm_io_pad_type;
    DTM_ENUM m_dtm_io_pad_dqs_type;
    bool m_enable_port_rate_reporting;
    bool m_is_driving_core;
};

// Whether the input buffers of the process add the local clock routing delay of the input T9
// chain ("tis_enable_local_clock_routing_delay_annotation_from_ibuf", default on): read once,
// shared with the input-buffer visit.  Forcing it on keeps it on for the rest of the process.
OMBREL_EXPORT bool tis_wolmerkv_is_local_clock_routing_delay_annotation_from_ibuf_on();
OMBREL_EXPORT void tis_wolmerkv_force_local_clock_routing_delay_annotation_from_ibuf_on();
