// The I/O utils of device-family group B (families 7, 45, 54 and 55): pads, input and output
// buffers, LVDS receivers and transmitters, pseudo-differential outputs, the DDIO registers, the
// memory-interface blocks around the DQS strobe (DQS delay chain and enable, DLL, delay chain,
// I/O clock divider, configuration blocks) and the phase-alignment and half-rate-input blocks.
// Registry types in tis_gorse_device.h; the calculator fills the utils (tis_gorse_atom_calculator.h).
//
// A util records the timing-relevant configuration of one atom, says whether an earlier util of
// its kind describes the same configuration (util_equals) and computes the delays of that
// configuration into its timing node (calc_util, run for the transition pairs (61, 61),
// (61, 60), (60, 61), (60, 60) and then (0, 0)).  Delays are signed 32-bit picoseconds; sums are
// formed in 64 bits, and a sum that does not fit is written as DTM_ILLEGAL_DELAY.
//
// push_string_set is the scripted set-up of a util: the words of one command line of the timing
// model's scripting command, typed by a user.  Words are compared exactly.  A set-up that the
// util cannot serve (a word that names no node kind, standard or strength, a node the given node
// lacks, "DONE" on a util without node, a stored chain setting the model has no delay for, or a
// state the computation cannot start from) is refused: the report gets status 3 and a message,
// the result is false.  Only null arguments are fatal internal errors.  "DONE" recomputes the
// node in hand, so the chain delays are added to it once more.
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

class CDB_ATOM_NODE;

#define TIS_GORSE_IO_UTIL_PERSISTENCE(NAME) \
    ~NAME() override;                        \
    TIS_PDB_PERSISTENT_CLASS(NAME)

// The scripted set-up's word lists.
#define TIS_GORSE_IO_PUSH_STRING_SET                                                          \
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                         DTM_NODE* node) override;

// --- Pads ----------------------------------------------------------------------------------------

// A pad holds no delays: every pad util equals every other, computes nothing and refuses every
// scripted set-up.
class OMBREL_EXPORT TIS_GORSE_IO_PAD_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_IO_PAD_UTIL();
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_IO_PAD_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
};

// --- Input buffer --------------------------------------------------------------------------------

// The arc 10 -> 114 gets the pin delay, the pad's offset (234 with the DQS pad type, else the pad
// type) and the buffer delay: on family 55 the slew-rate formula B/sqrt(s) + A + C/s with A, B, C
// from the standard's lookups (986, 987, 988 with 219); on family 55 with a true-differential
// standard, and elsewhere on HSSI-differential pins, the table delay (234, 100); elsewhere the
// simulated rise or fall delay.  A negative buffer delay counts 0.  The input rate is written as
// value 22.  The scripted set-up accepts "DONE", "PADTYPE <side>" and, with a side,
// "STANDARD <standard>".
class OMBREL_EXPORT TIS_GORSE_IO_IBUF_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_IO_IBUF_UTIL();
    TIS_GORSE_IO_IBUF_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_IO_IBUF_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The standard, pin delay, side, both slew rates, pad kinds, buffer kind and rate flag equal;
    // off family 55 the simulated delays too.  A null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET

    // Fills the simulated input delays (results 4 and 5) from the input simulation of the buffer.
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

private:
    void initialize();
    // The buffer delay of the transition pair; false (nothing computed) when a value it needs is
    // missing.  The computation stops on false; the scripted "DONE" refuses.
    bool buffer_delay(DTM_NODE_ENUM in, DTM_NODE_ENUM out, bool computing, int* delay) const;
    void adjust_input_rates();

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
};

// --- Output buffer -------------------------------------------------------------------------------

// The slew-rate class of an output buffer, from its CGA slew-rate setting (0 -> 4, 1 -> 3,
// 2 -> 2, any other -> 1); 0 until filled.
using TIS_GORSE_IO_OBUF_SLEW_RATE = int;

// The data arcs 9 -> 114, 115 get the simulated rise or fall time plus the combinational-path
// offset (235, 140), the pad's buffer delay and the pin adjustment; with the output enable in use
// the arcs 22 -> 114, 115 get the enable time the same way (family 55 with the load adjustment and
// the enable/disable differences 106 and 107); then the output delay chains are added and the
// output rate is written as value 23.  The scripted set-up accepts "DONE", "OE_DELAY_VALID
// TRUE|FALSE", "PADTYPE <side>", and with a side "DELAYCHAIN...", "STANDARD <standard>" and
// "DRIVE_STRENGTH <strength>".
class OMBREL_EXPORT TIS_GORSE_IO_OBUF_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_IO_OBUF_UTIL();
    TIS_GORSE_IO_OBUF_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_IO_OBUF_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Every configuration member and the chain settings equal; a null util is a fatal internal
    // error.
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET

    // Fills the six simulated times from the output (and output-enable) simulation of the
    // buffer; without results they are 0.
    void conduct_aiot_simulations(CDB_ATOM_NODE* obuf_node);

    void set_io_standard(DEV_IO_STANDARD_ENUM standard) { m_standard = standard; }
    DEV_IO_STANDARD_ENUM get_io_standard() const { return m_standard; }
    void set_drive_strength(DEV_CURRENT_STRENGTH_ENUM strength) { m_drive_strength = strength; }
    DEV_CURRENT_STRENGTH_ENUM get_drive_strength() const { return m_drive_strength; }
    void set_oct(DEV_OCT_IMPEDANCE_MATCHING_ENUM oct) { m_oct = oct; }
    DEV_OCT_IMPEDANCE_MATCHING_ENUM get_oct() const { return m_oct; }
    DTM_ENUM get_oct_or_drive_strength() const { return m_dtm_oct_or_drive_strength; }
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
    void set_slew_rate(TIS_GORSE_IO_OBUF_SLEW_RATE slew_rate) { m_slew_rate = slew_rate; }
    TIS_GORSE_IO_OBUF_SLEW_RATE get_slew_rate() const { return m_slew_rate; }
    void set_reg_used_in_io_decoder_out_path(bool used) { m_is_reg_used_in_io_decoder_out_path = used; }
    bool is_reg_used_in_io_decoder_out_path() const { return m_is_reg_used_in_io_decoder_out_path; }
    void set_reg_used_in_io_decoder_oe_path(bool used) { m_is_reg_used_in_io_decoder_oe_path = used; }
    bool is_reg_used_in_io_decoder_oe_path() const { return m_is_reg_used_in_io_decoder_oe_path; }
    void set_enable_port_rate_reporting(bool enable) { m_enable_port_rate_reporting = enable; }
    bool get_enable_port_rate_reporting() const { return m_enable_port_rate_reporting; }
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
    int model_best_or_worst(int a, int b) const;
    void gorse_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);
    void ggx_style_annotate_oe_path_delay(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition);
    void adjust_for_output_delay_chains();
    void adjust_output_rates();
    // The first stored chain setting the model has no delay for, as the refusal text; empty when
    // every stored setting has one.
    std::string invalid_chain_text() const;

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
    TIS_GORSE_IO_OBUF_SLEW_RATE m_slew_rate;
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

// --- LVDS and pseudo-differential output ---------------------------------------------------------

// LVDS receiver and transmitter: the delay of the block's chain setting (lookup 601 or 602) is
// added to the receiver's arcs 20 -> 161, 162, resp. to the transmitter's arcs 96, 21 -> 3, and
// then 35 -> 3 = chain + the new 21 -> 3.  Equal when the settings are.  The scripted set-up takes
// the node's child 14 (15) when the util has none and accepts "DONE"; from then on the arcs are
// overwritten, not added.
#define TIS_GORSE_LVDS_UTIL(NAME)                                                                \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                   \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        NAME(DTM_NODE* node, short index);                                                       \
        TIS_GORSE_IO_UTIL_PERSISTENCE(NAME)                                                      \
        void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override; \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                   \
        TIS_GORSE_IO_PUSH_STRING_SET                                                             \
        void set_delay_chain_setting(int setting) { m_delay_chain_setting = setting; }           \
        int get_delay_chain_setting() const { return m_delay_chain_setting; }                    \
                                                                                                 \
    private:                                                                                     \
        bool m_tcl_flow;                                                                         \
        int m_delay_chain_setting;                                                               \
    };
TIS_GORSE_LVDS_UTIL(TIS_GORSE_LVDS_RX_UTIL)
TIS_GORSE_LVDS_UTIL(TIS_GORSE_LVDS_TX_UTIL)
#undef TIS_GORSE_LVDS_UTIL

// Pseudo-differential output: the side of its pad (or 0 when the model has no node of that side);
// equal when the sides are; computes nothing; every scripted set-up is accepted and changes
// nothing.
class OMBREL_EXPORT TIS_GORSE_PSEUDO_DIFF_OUT_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_PSEUDO_DIFF_OUT_UTIL();
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_PSEUDO_DIFF_OUT_UTIL)
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
};

// --- DDIO registers --------------------------------------------------------------------------------

// The scripted set-up of the four DDIO utils: "DONE" (with a node), "PADTYPE <side>" (takes the
// node's child (172, block), without a side level), "DELAYCHAIN..." (the base's).

// DDIO input register: the clock arcs get the pad chains t8_0 and t8_1 (lookup 832 of settings 150
// and 151); with a clock from the DQS bus the 377 arcs are first copied to the clock arcs.
class OMBREL_EXPORT TIS_GORSE_DDIO_IN_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_DDIO_IN_UTIL();
    TIS_GORSE_DDIO_IN_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_DDIO_IN_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_is_clk_from_dqs(bool value) { m_is_clk_from_dqs = value; }
    bool get_is_clk_from_dqs() const { return m_is_clk_from_dqs; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_clk_from_dqs;
};

// DDIO output register: with its data driven by a half-rate DDIO output the condition-958 data
// arcs become the plain ones; the output chain (lookup 1016, setting 306) lengthens the clock arcs.
class OMBREL_EXPORT TIS_GORSE_DDIO_OUT_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_DDIO_OUT_UTIL();
    TIS_GORSE_DDIO_OUT_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_DDIO_OUT_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Side, block kind and half-rate flag equal (the settings are not compared).
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_ddio_out_type(DTM_NODE_ENUM type) { m_dtm_ddio_out_type = type; }
    DTM_NODE_ENUM get_ddio_out_type() const { return m_dtm_ddio_out_type; }
    void set_is_datain_driven_by_half_rate_ddio_out(bool value) { m_is_datain_driven_by_half_rate_ddio_out = value; }
    bool get_is_datain_driven_by_half_rate_ddio_out() const { return m_is_datain_driven_by_half_rate_ddio_out; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    DTM_NODE_ENUM m_dtm_ddio_out_type;
    bool m_is_datain_driven_by_half_rate_ddio_out;
};

// DDIO output-enable register: as the output register on its arcs 22 -> 158 and clock -> 158,
// 159, 160.  A half-rate-driven util whose model lacks the condition-958 arc writes nothing.
class OMBREL_EXPORT TIS_GORSE_DDIO_OE_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_DDIO_OE_UTIL();
    TIS_GORSE_DDIO_OE_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_DDIO_OE_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Side and half-rate flag equal (the settings are not compared).
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_is_datain_driven_by_half_rate_ddio_out(bool value) { m_is_datain_driven_by_half_rate_ddio_out = value; }
    bool get_is_datain_driven_by_half_rate_ddio_out() const { return m_is_datain_driven_by_half_rate_ddio_out; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_datain_driven_by_half_rate_ddio_out;
};

// DDIO input register of the marbeck atoms: the register outputs take their condition-958 (output
// drives only a resynchronisation register) or 957 delays; the data and clock arcs get the four
// pad chains (277 for settings 294 and 296, 285 for 17, 286 for 18).
class OMBREL_EXPORT TIS_MARBECK_DDIO_IN_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_MARBECK_DDIO_IN_UTIL();
    TIS_MARBECK_DDIO_IN_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_MARBECK_DDIO_IN_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_is_clk_from_dqs(bool value) { m_is_clk_from_dqs = value; }
    bool get_is_clk_from_dqs() const { return m_is_clk_from_dqs; }
    void set_is_regout_driving_resync_ff_only(bool value) { m_is_regout_driving_resync_ff_only = value; }
    bool get_is_regout_driving_resync_ff_only() const { return m_is_regout_driving_resync_ff_only; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_clk_from_dqs;
    bool m_is_regout_driving_resync_ff_only;
};

// --- Phase alignment and half-rate input ---------------------------------------------------------------

// Output phase alignment: the mode (166, 167 or 83), the data driver (958 a DDIO output, 957 any
// other atom) and the two register clock conditions select the conditional delays that become
// the node's plain ones; the output chain (lookup 1016, setting 306) lengthens the output
// registers' clock arcs, and in mode 166 the clock-to-output arc.  Every scripted set-up is
// accepted and changes nothing.
class OMBREL_EXPORT TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL();
    TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_OUTPUT_PHASE_ALIGNMENT_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    TIS_GORSE_IO_PUSH_STRING_SET
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_mode(DTM_NODE_ENUM mode) { m_mode_enum = mode; }
    DTM_NODE_ENUM get_mode() const { return m_mode_enum; }
    void set_driver(DTM_ENUM driver) { m_driver_enum = driver; }
    DTM_ENUM get_driver() const { return m_driver_enum; }
    void set_input_ff_clk(DTM_ENUM condition) { m_input_ff_clk_enum = condition; }
    DTM_ENUM get_input_ff_clk() const { return m_input_ff_clk_enum; }
    void set_output_ff_clk(DTM_ENUM condition) { m_output_ff_clk_enum = condition; }
    DTM_ENUM get_output_ff_clk() const { return m_output_ff_clk_enum; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
    DTM_NODE_ENUM m_mode_enum;
    DTM_ENUM m_driver_enum;
    DTM_ENUM m_input_ff_clk_enum;
    DTM_ENUM m_output_ff_clk_enum;
};

// Input phase alignment and half-rate input: the side only; the node keeps the model's delays;
// every scripted set-up is accepted and changes nothing.
#define TIS_GORSE_SIDE_ONLY_UTIL(NAME)                              \
    class OMBREL_EXPORT NAME : public TIS_UTIL                      \
    {                                                               \
    public:                                                         \
        NAME();                                                     \
        TIS_GORSE_IO_UTIL_PERSISTENCE(NAME)                         \
        void dump_util(std::ostream& out) override;                 \
        bool util_equals(const TIS_UTIL* util) const override;      \
        TIS_GORSE_IO_PUSH_STRING_SET                                \
        void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; } \
        DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; } \
                                                                    \
    private:                                                        \
        DTM_NODE_ENUM m_dtm_io_type;                                \
    };
TIS_GORSE_SIDE_ONLY_UTIL(TIS_GORSE_INPUT_PHASE_ALIGNMENT_UTIL)
TIS_GORSE_SIDE_ONLY_UTIL(TIS_GORSE_HALF_RATE_INPUT_UTIL)
#undef TIS_GORSE_SIDE_ONLY_UTIL

// --- DQS, DLL and delay-chain blocks --------------------------------------------------------------------

// DQS delay chain: the T7 and T7_FINE chains of the strobe pad (lookups 831 and 1043 of settings
// 149 and 304) lengthen the arc 558 -> 260.  Equal when the side and the settings are; the
// scripted set-up is the base's.
class OMBREL_EXPORT TIS_GORSE_DQS_DELAY_CHAIN_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_DQS_DELAY_CHAIN_UTIL();
    TIS_GORSE_DQS_DELAY_CHAIN_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_DQS_DELAY_CHAIN_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }

private:
    DTM_NODE_ENUM m_dtm_io_type;
};

// DQS enable: the T11 and T11_FINE chains (lookups 835 and 1046 of settings 156 and 302) lengthen
// the arc 560 -> 28.  Equal when the settings are; the scripted set-up is the base's.
class OMBREL_EXPORT TIS_GORSE_DQS_ENABLE_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_GORSE_DQS_ENABLE_UTIL();
    TIS_GORSE_DQS_ENABLE_UTIL(DTM_NODE* node, short index);
    TIS_GORSE_IO_UTIL_PERSISTENCE(TIS_GORSE_DQS_ENABLE_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    bool util_equals(const TIS_UTIL* util) const override;
};

// DQS enable control and I/O clock divider: the side picks the node, which keeps the model's
// delays; equal when the sides are; every scripted set-up is accepted and changes nothing.
#define TIS_GORSE_SIDE_BLOCK_UTIL(NAME)                             \
    class OMBREL_EXPORT NAME : public TIS_UTIL_WITH_IO_TYPE         \
    {                                                               \
    public:                                                         \
        NAME();                                                     \
        NAME(DTM_NODE* node, short index);                          \
        TIS_GORSE_IO_UTIL_PERSISTENCE(NAME)                         \
        void dump_util(std::ostream& out) override;                 \
        bool util_equals(const TIS_UTIL* util) const override;      \
        TIS_GORSE_IO_PUSH_STRING_SET                                \
    };
TIS_GORSE_SIDE_BLOCK_UTIL(TIS_GORSE_DQS_ENABLE_CTRL_UTIL)
TIS_GORSE_SIDE_BLOCK_UTIL(TIS_GORSE_IO_CLOCK_DIVIDER_UTIL)
#undef TIS_GORSE_SIDE_BLOCK_UTIL

// DLL, DLL offset control, delay chain, I/O and DQS configuration: all atoms of a kind share the
// first one's node, which keeps the model's delays.  The scripted set-up of the DLLs is refused,
// that of the others accepted; neither changes anything.
#define TIS_GORSE_SHARED_BLOCK_UTIL(NAME)                           \
    class OMBREL_EXPORT NAME : public TIS_UTIL                      \
    {                                                               \
    public:                                                         \
        NAME();                                                     \
        TIS_GORSE_IO_UTIL_PERSISTENCE(NAME)                         \
        void dump_util(std::ostream& out) override;                 \
        bool util_equals(const TIS_UTIL* util) const override;      \
        TIS_GORSE_IO_PUSH_STRING_SET                                \
    };
TIS_GORSE_SHARED_BLOCK_UTIL(TIS_GORSE_DLL_UTIL)
TIS_GORSE_SHARED_BLOCK_UTIL(TIS_GORSE_DLL_OFFSET_CTRL_UTIL)
TIS_GORSE_SHARED_BLOCK_UTIL(TIS_GORSE_DELAY_CHAIN_UTIL)
TIS_GORSE_SHARED_BLOCK_UTIL(TIS_GORSE_IO_CONFIG_UTIL)
TIS_GORSE_SHARED_BLOCK_UTIL(TIS_GORSE_DQS_CONFIG_UTIL)
#undef TIS_GORSE_SHARED_BLOCK_UTIL

#undef TIS_GORSE_IO_PUSH_STRING_SET
#undef TIS_GORSE_IO_UTIL_PERSISTENCE
