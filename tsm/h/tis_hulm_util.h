// The utils of device-family group A: one class per kind of atom that the group-A calculator
// visits (registry types in tis_hulm_device.h).
//
// A util records the timing-relevant configuration of one atom, says whether an earlier util of
// its kind describes the same configuration (util_equals) and computes the delays of its
// configuration into its timing node (calc_util, run for the transition pairs (61, 61),
// (61, 60), (60, 61), (60, 60) and then (0, 0)).  Delays are signed 32-bit picoseconds; sums
// are formed in 64 bits, and a sum that does not fit is written as DTM_ILLEGAL_DELAY.
//
// push_string_set is the scripted set-up of a util: the words of one command line of the timing
// model's scripting command, typed by a user.  Words are compared exactly.  A set-up that the
// util does not understand, or that names a node the root lacks, is refused: the report gets
// status 3 and a message, the result is false, and the util is unchanged.  Only null arguments
// are fatal internal errors.
//
// Persistence: every util saves and reads itself through the timing store's serialisers.
//
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cdb_atom_netlist.h"
#include "dstr_enums_fwd.h"
#include "dtm.h"
#include "ombrel_export.h"
#include "tis_pll_info.h"
#include "tis_util.h"

class TIS_MANAGER_IMPL;

// What every group-A util class declares besides its own operations.
#define TIS_HULM_UTIL_PERSISTENCE(NAME)        \
    ~NAME() override;                           \
    TIS_PDB_PERSISTENT_CLASS(NAME)

// --- Logic element -----------------------------------------------------------------------------

// The combinational part of a logic cell: a 4-input LUT with carry.  Its key (generate_key)
// hashes the LUT-input delays of its node, its chain mode and its flags; equal utils have equal
// keys.  calc_util writes, for each LUT input, the worst delay over the LUT rows whose output
// toggles with that input (read from the store's LUT-input table), unless the switch
// "tis_hulm_disable_aggressive_lut_modeling" is on.
class OMBREL_EXPORT TIS_HULM_LCELL_COMB_UTIL : public TIS_UTIL
{
public:
    static constexpr int NUM_LUT_INPUTS = 4;
    // The LUT input port types 12, 13, 14, 15.
    static const DB_INPUT_PORT_TYPE m_lut_input[NUM_LUT_INPUTS];
    // The delays to COMBOUT of every LUT input and transition pair, in the MIN subtree and in the
    // node itself.
    static constexpr int NUM_LUT_INPUT_DELAYS = NUM_LUT_INPUTS * DTM_NODE::M_INPUT_OUTPUT_CONDITION_ARRAY_SIZE * 2;

    explicit TIS_HULM_LCELL_COMB_UTIL(TIS_MANAGER_IMPL* manager = nullptr, DTM_NODE* node = nullptr,
                                      short index = -1);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_LCELL_COMB_UTIL)

    unsigned generate_key() const override;
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    // "\n<index>: TIS_HULM_LCELL_COMB_UTIL\n" and one line per member.
    void dump_util(std::ostream& out) override;
    // Equal LUT-input delays, feedback flag, chain mode and carry; the mask is not compared.
    bool util_equals(const TIS_UTIL* util) const override;
    // "IS_REG_FEEDBACK", "DONE", "OUTPUT_CHAIN_MODE BASE|ACROSS_AR", "INVERTING_CARRY".
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Copies, for every LUT input and condition pair whose delay in this util's node is the
    // no-path value 0x80000024, the delay of `node`.
    void remove_unused_paths(DTM_NODE* node);
    bool are_util_lut_input_to_combout_delays_equal(const TIS_HULM_LCELL_COMB_UTIL* target_util) const;
    bool is_util_lut_input_to_combout_delay_equal(const TIS_HULM_LCELL_COMB_UTIL* target_util,
                                                  DB_INPUT_PORT_TYPE input, DTM_NODE_ENUM input_condition,
                                                  DTM_NODE_ENUM output_condition) const;
    // The NUM_LUT_INPUT_DELAYS LUT-input delays of the node (DTM_ILLEGAL_DELAY where the node,
    // its MIN subtree or the arc is missing). They are kept with the node's stamp
    // (DTM_NODE::get_version) and read again only once the node or a node below it has changed
    // or the util has another node; valid until the next call.
    const int* get_lut_input_delays() const;

    bool get_is_reg_feedback() const { return m_is_reg_feedback; }
    void set_is_reg_feedback(bool value) { m_is_reg_feedback = value; }
    DTM_ENUM get_output_chain_mode() const { return m_output_chain_mode; }
    void set_output_chain_mode(DTM_ENUM mode) { m_output_chain_mode = mode; }
    bool get_is_inverting_carry() const { return m_is_inverting_carry; }
    void set_is_inverting_carry(bool value) { m_is_inverting_carry = value; }
    unsigned long long get_lutmask() const { return m_mask; }
    void set_lutmask(unsigned long long mask) { m_mask = mask; }

private:
    // calc_util without the worst-case LUT step: the scripted "DONE".
    virtual void calc_util_tcl(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);
    void set_worst_case_lut_delay(DB_INPUT_PORT_TYPE input);
    int get_worst_case_lut_delay(DB_INPUT_PORT_TYPE input) const;
    int get_worst_case_lut_delay_from_all_conditions(DB_INPUT_PORT_TYPE input) const;
    void adjust_lut_delay();
    void adjust_chain_delay();
    void add_base_offset(int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output, DTM_ENUM qualifier);

    bool m_is_reg_feedback;
    DTM_ENUM m_output_chain_mode;
    bool m_is_inverting_carry;
    unsigned long long m_mask;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    // What get_lut_input_delays read last, of which node, at which stamp of it.
    mutable const DTM_NODE* m_lut_delays_node;
    mutable std::uint64_t m_lut_delays_version;
    mutable int m_lut_delays[NUM_LUT_INPUT_DELAYS];
};

enum TIS_HULM_FF_INPUT_MODE : int
{
    TIS_HULM_FF_INPUT_MODE_UNKNOWN = 0,
    TIS_HULM_FF_INPUT_MODE_COMBOUT = 1,
    TIS_HULM_FF_INPUT_MODE_SUMOUT = 2,
    TIS_HULM_FF_INPUT_MODE_PACKED = 3,
    TIS_HULM_FF_INPUT_MODE_REGISTER_CASCADE = 4,
    TIS_HULM_FF_INPUT_MODE_IO_INPUT = 5,
    TIS_HULM_FF_INPUT_MODE_IO_OUTPUT = 6,
    TIS_HULM_FF_INPUT_MODE_IO_OE = 7
};

// A register (logic-cell and I/O registers): its data input delay follows its input mode.
class OMBREL_EXPORT TIS_HULM_FF_UTIL : public TIS_UTIL_WITH_IO_TYPE
{
public:
    TIS_HULM_FF_UTIL();
    TIS_HULM_FF_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_FF_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Equal I/O type and input mode.
    bool util_equals(const TIS_UTIL* util) const override;
    // "COMBOUT", "SUMOUT", "REG_CASC", "PACKED", "PHYS_IMPL IO_IN|IO_OUT|IO_OE", "DONE".
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    TIS_HULM_FF_INPUT_MODE get_input_mode() const { return m_input_mode; }
    void set_input_mode(TIS_HULM_FF_INPUT_MODE mode) { m_input_mode = mode; }

private:
    TIS_HULM_FF_INPUT_MODE m_input_mode;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
};

// --- Blocks without a computation of their own -------------------------------------------------

// Special blocks: all atoms of a kind share one util and one node.  The scripted set-up takes
// the util's node below the root when it has none and accepts "DONE".
#define TIS_HULM_SPECIAL_BLOCK_UTIL(NAME)                                                       \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                  \
    {                                                                                           \
    public:                                                                                     \
        NAME();                                                                                 \
        NAME(DTM_NODE* node, short index);                                                      \
        TIS_HULM_UTIL_PERSISTENCE(NAME)                                                         \
        void dump_util(std::ostream& out) override;                                             \
        bool util_equals(const TIS_UTIL* util) const override;                                  \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                          \
    };
TIS_HULM_SPECIAL_BLOCK_UTIL(TIS_HULM_JTAG_UTIL)
TIS_HULM_SPECIAL_BLOCK_UTIL(TIS_HULM_CRC_UTIL)
TIS_HULM_SPECIAL_BLOCK_UTIL(TIS_HULM_RU_UTIL)
TIS_HULM_SPECIAL_BLOCK_UTIL(TIS_HULM_APF_UTIL)
TIS_HULM_SPECIAL_BLOCK_UTIL(TIS_HULM_OSC_UTIL)
#undef TIS_HULM_SPECIAL_BLOCK_UTIL

// On-chip termination: every atom gets its own util; no scripted set-up.
class OMBREL_EXPORT TIS_HULM_TERMINATION_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_TERMINATION_UTIL();
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_TERMINATION_UTIL)
    void dump_util(std::ostream& out) override;
};

// I/O pad: all pads share one util; no scripted set-up.
class OMBREL_EXPORT TIS_HULM_IO_PAD_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_IO_PAD_UTIL();
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_IO_PAD_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
};

// Multiplier output: all share one util; the scripted set-up only takes the node.
class OMBREL_EXPORT TIS_HULM_MAC_OUT_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_MAC_OUT_UTIL();
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_MAC_OUT_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
};

// DDIO output and output-enable registers: equal when their pads' I/O types are; the scripted
// set-up accepts "DONE" and "PADTYPE <node kind>".
#define TIS_HULM_DDIO_UTIL(NAME)                                                                \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                  \
    {                                                                                           \
    public:                                                                                     \
        NAME();                                                                                 \
        NAME(DTM_NODE* node, short index);                                                      \
        TIS_HULM_UTIL_PERSISTENCE(NAME)                                                         \
        void dump_util(std::ostream& out) override;                                             \
        bool util_equals(const TIS_UTIL* util) const override;                                  \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                          \
        void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }                    \
        DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }                             \
                                                                                                \
    private:                                                                                    \
        DTM_NODE_ENUM m_dtm_io_type;                                                            \
    };
TIS_HULM_DDIO_UTIL(TIS_HULM_DDIO_OUT_UTIL)
TIS_HULM_DDIO_UTIL(TIS_HULM_DDIO_OE_UTIL)
#undef TIS_HULM_DDIO_UTIL

// Transceiver blocks of the Larkspur sub-family and blocks of the Quillstoke sub-family: all
// atoms of a kind share one util; every scripted set-up is accepted and changes nothing.
#define TIS_HULM_ACCEPTING_UTIL(NAME)                                                           \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                  \
    {                                                                                           \
    public:                                                                                     \
        NAME();                                                                                 \
        NAME(DTM_NODE* node, short index);                                                      \
        TIS_HULM_UTIL_PERSISTENCE(NAME)                                                         \
        void dump_util(std::ostream& out) override;                                             \
        bool util_equals(const TIS_UTIL* util) const override;                                  \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                          \
    };
TIS_HULM_ACCEPTING_UTIL(TIS_LARKSPUR_HSSI_CMU_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_LARKSPUR_HSSI_RX_PCS_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_LARKSPUR_HSSI_RX_PMA_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_LARKSPUR_HSSI_TX_PCS_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_LARKSPUR_HSSI_TX_PMA_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_QUILLSTOKE_PHY_CLKBUF_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_QUILLSTOKE_UNVM_UTIL)
TIS_HULM_ACCEPTING_UTIL(TIS_QUILLSTOKE_ADCBLOCK_UTIL)
#undef TIS_HULM_ACCEPTING_UTIL

// Quillstoke DDIO output and output-enable registers: every atom gets its own util; every
// scripted set-up is accepted and changes nothing.
#define TIS_QUILLSTOKE_DDIO_UTIL(NAME)                                                          \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                  \
    {                                                                                           \
    public:                                                                                     \
        NAME();                                                                                 \
        NAME(DTM_NODE* node, short index);                                                      \
        TIS_HULM_UTIL_PERSISTENCE(NAME)                                                         \
        void dump_util(std::ostream& out) override;                                             \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                          \
        void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }                    \
        DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }                             \
                                                                                                \
    private:                                                                                    \
        DTM_NODE_ENUM m_dtm_io_type;                                                            \
    };
TIS_QUILLSTOKE_DDIO_UTIL(TIS_QUILLSTOKE_DDIO_OUT_UTIL)
TIS_QUILLSTOKE_DDIO_UTIL(TIS_QUILLSTOKE_DDIO_OE_UTIL)
#undef TIS_QUILLSTOKE_DDIO_UTIL

// Quillstoke DDIO input register: set for half-cycle transfer, it adds the half-cycle adder
// (value 559 of its node) to its five data arcs.  Every atom gets its own util.
class OMBREL_EXPORT TIS_QUILLSTOKE_DDIO_IN_UTIL : public TIS_UTIL
{
public:
    TIS_QUILLSTOKE_DDIO_IN_UTIL();
    TIS_QUILLSTOKE_DDIO_IN_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_QUILLSTOKE_DDIO_IN_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_ddio_in_for_half_cycle_transfer(bool value) { m_is_doing_half_cycle = value; }
    bool is_ddio_in_set_for_half_cycle_transfer() const { return m_is_doing_half_cycle; }

private:
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    bool m_is_doing_half_cycle;
};

// --- I/O buffers -------------------------------------------------------------------------------

// Output buffer: the data path from the buffer input to its two outputs, the output-enable path,
// the output delay chains (TCO 14, TCOE 16, kept as delay-chain settings) and the output rate.
// Simulated delays (conduct_aiot_simulations) replace the table delays when they exist.
class OMBREL_EXPORT TIS_HULM_IO_OBUF_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_HULM_IO_OBUF_UTIL();
    TIS_HULM_IO_OBUF_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_IO_OBUF_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    // "DONE", "OE_DELAY_VALID TRUE|FALSE", "PADTYPE <node kind>", and once the pad type is set
    // "STANDARD <I/O standard>" and "DRIVE_STRENGTH <current strength>".
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Runs the output (and for families 15, 17 and 47 the output-enable) simulation of the
    // buffer through the store's process model; no result leaves the values missing.
    void conduct_aiot_simulations(CDB_ATOM_NODE* obuf_atom);

    void set_io_standard(DEV_IO_STANDARD_ENUM standard) { m_standard = standard; }
    DEV_IO_STANDARD_ENUM get_io_standard() const { return m_standard; }
    void set_drive_strength(DEV_CURRENT_STRENGTH_ENUM strength) { m_drive_strength = strength; }
    DEV_CURRENT_STRENGTH_ENUM get_drive_strength() const { return m_drive_strength; }
    void set_oct(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct) { m_oct = oct; }
    DEV_OCT_IMPEDANCE_MATCHING_ENUM get_oct() const { return m_oct; }
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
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
    void set_reg_used_in_io_decoder_out_path(bool used) { m_is_reg_used_in_io_decoder_out_path = used; }
    bool is_reg_used_in_io_decoder_out_path() const { return m_is_reg_used_in_io_decoder_out_path; }
    void set_reg_used_in_io_decoder_oe_path(bool used) { m_is_reg_used_in_io_decoder_oe_path = used; }
    bool is_reg_used_in_io_decoder_oe_path() const { return m_is_reg_used_in_io_decoder_oe_path; }

private:
    void initialize();
    void hulm_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition,
                                           int load_adjustment);
    void larkspur_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);
    void adjust_for_output_delay_chains();
    void adjust_output_rates();
    void trace_unsupported_standard() const;
    // The larger (or in the fast models 1 and 2 the smaller) of two simulated delays.
    int model_worst(int a, int b) const;

    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    DEV_IO_STANDARD_ENUM m_standard;
    DEV_CURRENT_STRENGTH_ENUM m_drive_strength;
    DEV_OCT_IMPEDANCE_MATCHING_ENUM m_oct;
    DTM_ENUM m_dtm_oct_or_drive_strength;
    DTM_NODE_ENUM m_dtm_io_type;
    int m_pin_delay;
    int m_report_output_load;
    int m_report_output_load_for_fmax_derating;
    int m_measured_output_load;
    bool m_oe_connected;
    int m_aiot_trise;
    int m_aiot_tfall;
    int m_aiot_tzh;
    int m_aiot_tzl;
    int m_aiot_thz;
    int m_aiot_tlz;
    bool m_is_reg_used_in_io_decoder_out_path;
    bool m_is_reg_used_in_io_decoder_oe_path;
};

// Input buffer: the delay from the pad to the buffer output and the input rate.  Families 14
// and 53 take a delay that depends on the input transition time (three coefficients and the
// slew rate) or the table delay; the other families the simulated rise and fall delays
// (get_input_timing_results); HSSI differential inputs the table delay.
class OMBREL_EXPORT TIS_HULM_IO_IBUF_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_IO_IBUF_UTIL();
    TIS_HULM_IO_IBUF_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_IO_IBUF_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Equal slew rates (as floats), I/O type, pin delay and standard.
    bool util_equals(const TIS_UTIL* util) const override;
    // "DONE", "PADTYPE <node kind>", and once the pad type is set "STANDARD <I/O standard>".
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    // Fills the simulated rise and fall delays from the store's process model.
    void get_input_timing_results(CDB_ATOM_NODE* ibuf_atom);

    void set_io_standard(DEV_IO_STANDARD_ENUM standard) { m_standard = standard; }
    DEV_IO_STANDARD_ENUM get_io_standard() const { return m_standard; }
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_is_hssi_differential(bool value) { m_is_hssi_differential = value; }
    bool get_is_hssi_differential() const { return m_is_hssi_differential; }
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

private:
    void initialize();
    void adjust_input_rates();
    // The transition-time dependent delay for one pair and slew rate.
    long long transition_time_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition,
                                    float slew_rate, bool debug) const;

    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    DEV_IO_STANDARD_ENUM m_standard;
    bool m_is_hssi_differential;
    DTM_NODE_ENUM m_dtm_io_type;
    int m_pin_delay;
    float m_rise_input_slew_rate;
    float m_fall_input_slew_rate;
    int m_input_rise_delay;
    int m_input_fall_delay;
};

// --- PLL ---------------------------------------------------------------------------------------

// The engineering delay-chain settings of a PLL, 0 .. 23.
enum TIS_PLL_ENG_DELAY_CHAIN_ENUM : int
{
    TIS_PLL_ENG_DELAY_CHAIN_CLKCOMPIN = 0,
    TIS_PLL_ENG_DELAY_CHAIN_FBCOMPIN = 1,
    TIS_PLL_ENG_DELAY_CHAIN_M_COUNTER = 6,
    TIS_PLL_ENG_DELAY_CHAIN_N_COUNTER = 7,
    TIS_PLL_ENG_DELAY_CHAIN_C0_COUNTER = 14,
    TIS_PLL_ENG_DELAY_CHAIN_MAX = 24
};

// A PLL with compensation: the clock delays into each clock output, reduced by the compensation
// computed from the delay of the feedback path (the feedback node, or the util's own node).
class OMBREL_EXPORT TIS_HULM_PLL_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_PLL_UTIL();
    TIS_HULM_PLL_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_PLL_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Every member but the feedback node.
    bool util_equals(const TIS_UTIL* util) const override;
    // Accepts every call and changes nothing.
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_block_type(TIS_PLL_BLOCK_TYPE_ENUM block_type) { m_block_type = block_type; }
    TIS_PLL_BLOCK_TYPE_ENUM get_block_type() const { return m_block_type; }
    void set_operation_mode(TIS_PLL_MODE_ENUM mode) { m_operation_mode = mode; }
    TIS_PLL_MODE_ENUM get_operation_mode() const { return m_operation_mode; }
    // An index outside 0 .. 23 is a fatal internal error.
    void set_eng_delay_chain_bit_setting(int index, short value);
    short get_eng_delay_chain_bit_setting(int index) const;
    void set_use_vco_post_divider(bool value) { m_use_vco_post_divider = value; }
    bool get_use_vco_post_divider() const { return m_use_vco_post_divider; }
    void set_is_cpri_feedback(bool value) { m_is_cpri_feedback = value; }
    bool get_is_cpri_feedback() const { return m_is_cpri_feedback; }
    void set_quad_index(int index) { m_quad_index = index; }
    int get_quad_index() const { return m_quad_index; }
    void set_channel_index(int index) { m_channel_index = index; }
    int get_channel_index() const { return m_channel_index; }
    void set_pll_index(int index) { m_pll_index = index; }
    int get_pll_index() const { return m_pll_index; }
    // The feedback path's node (the store's; not owned).
    void set_fb_dtm_timing_node(DTM_NODE* node) { m_fb_dtm_node = node; }
    DTM_NODE* get_fb_dtm_timing_node() const { return m_fb_dtm_node; }

private:
    void initialize();
    int get_feedback_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) const;

    TIS_PLL_BLOCK_TYPE_ENUM m_block_type;
    TIS_PLL_MODE_ENUM m_operation_mode;
    short m_eng_delay_chain_bit_setting[TIS_PLL_ENG_DELAY_CHAIN_MAX];
    bool m_use_vco_post_divider;
    bool m_is_cpri_feedback;
    int m_quad_index;
    int m_channel_index;
    int m_pll_index;
    DTM_NODE* m_fb_dtm_node;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
};

// --- Memory, multiplier, clock buffer ------------------------------------------------------------

// Embedded memory block (MEAB kind).
class OMBREL_EXPORT TIS_HULM_EC_UTIL : public TIS_UTIL
{
public:
    enum TIS_EC_BLOCK_TYPE : int
    {
        TIS_EC_ILLEGAL_BLOCK = 0,
        TIS_MEAB = 1
    };
    enum TIS_EC_PHYSICAL_PORT : int
    {
        TIS_EC_ILLEGAL_PORT = 0,
        TIS_EC_PORT_A = 1,
        TIS_EC_PORT_B = 2
    };
    enum TIS_EC_RAM_MODE : int
    {
        TIS_EC_ILLEGAL_MODE = 0,
        TIS_EC_SINGLE_PORT = 1,
        TIS_EC_SIMPLE_DUAL_PORT = 2,
        TIS_EC_TRUE_DUAL_PORT = 3,
        TIS_EC_READ_ONLY = 4
    };

    TIS_HULM_EC_UTIL();
    TIS_HULM_EC_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_EC_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    // "DONE", "MEAB", "MODE SINGLE_PORT|SIMPLE_DUAL_PORT|TRUE_DUAL_PORT|ROM".
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_ec_block_type(TIS_EC_BLOCK_TYPE block_type) { m_block_type = block_type; }
    TIS_EC_BLOCK_TYPE get_ec_block_type() const { return m_block_type; }
    void set_ec_physical_port(TIS_EC_PHYSICAL_PORT port) { m_physical_port = port; }
    TIS_EC_PHYSICAL_PORT get_ec_physical_port() const { return m_physical_port; }
    void set_ec_mode(TIS_EC_RAM_MODE mode) { m_mode = mode; }
    TIS_EC_RAM_MODE get_ec_ram_mode() const { return m_mode; }
    // 1 -> 580, 2 -> 581, 3 -> 582, 4 -> 579, any other mode -> 0.
    static DTM_ENUM get_mode_dtm_enum(TIS_EC_RAM_MODE mode);
    // Add the adder to the clock-to-output arcs of port A or B, for the pair of the last
    // calc_util.
    void adjust_ec_porta_tco(int adder);
    void adjust_ec_portb_tco(int adder);

private:
    TIS_EC_BLOCK_TYPE m_block_type;
    TIS_EC_PHYSICAL_PORT m_physical_port;
    TIS_EC_RAM_MODE m_mode;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
};

// Multiplier; in its 9 x 9 bit mode it writes its data-to-output arcs from its node's values.
class OMBREL_EXPORT TIS_HULM_MAC_MULT_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_MAC_MULT_UTIL();
    TIS_HULM_MAC_MULT_UTIL(DTM_NODE* node, short index);
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_MAC_MULT_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    // "9B_MULTIPLIER", "DONE".
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_is_9b_multiplier(bool value) { m_is_9b_multiplier = value; }
    bool get_is_9b_multiplier() const { return m_is_9b_multiplier; }

private:
    bool m_is_9b_multiplier;
};

// Clock buffer; fed by a DQS pin used as a PCI clock it writes its clock arc from the pin side's
// table and the PCI delay chain.
class OMBREL_EXPORT TIS_HULM_CLK_BUF_UTIL : public TIS_UTIL
{
public:
    TIS_HULM_CLK_BUF_UTIL();
    TIS_HULM_UTIL_PERSISTENCE(TIS_HULM_CLK_BUF_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    // Accepts every call and changes nothing.
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_is_source_dqs_pci_pin(bool value) { m_is_source_dqs_pci_pin = value; }
    bool get_is_source_dqs_pci_pin() const { return m_is_source_dqs_pci_pin; }
    void set_pci_delay_chain_setting(short setting) { m_pci_delay_chain_setting = setting; }
    short get_pci_delay_chain_setting() const { return m_pci_delay_chain_setting; }
    void set_pin_index(short index) { m_pin_index = index; }
    short get_pin_index() const { return m_pin_index; }
    void set_pin_side(DTM_ENUM side) { m_pin_side = side; }
    DTM_ENUM get_pin_side() const { return m_pin_side; }

private:
    bool m_is_source_dqs_pci_pin;
    short m_pci_delay_chain_setting;
    short m_pin_index;
    DTM_ENUM m_pin_side;
};

#undef TIS_HULM_UTIL_PERSISTENCE
