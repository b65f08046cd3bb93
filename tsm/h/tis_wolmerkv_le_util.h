// The logic-element utils of device-family group C: the combinational LUT cell, the register
// (the I/O registers included) and the LUT RAM.
//
// Each holds the configuration of its atom that its delays depend on; two utils of one class
// with equal configurations share one timing node.  Members marked "transient" take no part in
// equality and are not saved.
//
// Threads: a util belongs to the thread that builds or reads its store.
#pragma once

#include "tis_wolmerkv_util.h"

// Where a register's data comes from.
enum TIS_WOLMERKV_FF_INPUT_MODE : int
{
    TIS_WOLMERKV_FF_INPUT_MODE_NONE = 0,
    TIS_WOLMERKV_FF_INPUT_COMBOUT = 1,
    TIS_WOLMERKV_FF_INPUT_SUMOUT = 2,
    TIS_WOLMERKV_FF_INPUT_REG_CASC_NO_LCB = 3,
    TIS_WOLMERKV_FF_INPUT_REG_CASC_THRU_LCB = 4,
    TIS_WOLMERKV_FF_INPUT_PACKED_E0 = 5,
    TIS_WOLMERKV_FF_INPUT_PACKED_E1 = 6,
    TIS_WOLMERKV_FF_INPUT_PACKED_F0 = 7,
    TIS_WOLMERKV_FF_INPUT_PACKED_F1 = 8
};

// Which register of the device an FF atom is.
enum TIS_WOLMERKV_FF_PHYS_IMPL : int
{
    TIS_WOLMERKV_FF_PHYS_IMPL_NONE = 0,
    TIS_WOLMERKV_FF_PHYS_LE_FF = 1,
    TIS_WOLMERKV_FF_PHYS_IO_IN = 2,
    TIS_WOLMERKV_FF_PHYS_IO_OUT = 3,
    TIS_WOLMERKV_FF_PHYS_IO_OE = 4,
    TIS_WOLMERKV_FF_PHYS_IO_RESYNC = 5
};

enum TIS_LUTRAM_MODE : int
{
    TIS_LUTRAM_MODE_NONE = 0,  // not set: a LUT RAM util without mode cannot compute
    TIS_LUTRAM_MODE_DUAL_PORT_X32_X64 = 1,
    TIS_LUTRAM_MODE_DUAL_PORT_X16 = 2,
    TIS_LUTRAM_MODE_READ_ONLY = 3,
    TIS_LUTRAM_MODE_WRITE_BEFORE_READ = 4,
    TIS_LUTRAM_MODE_FEED_THROUGH_DEFAULT = 5
};

class OMBREL_EXPORT TIS_WOLMERKV_LCELL_COMB_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_LCELL_COMB_UTIL();
    TIS_WOLMERKV_LCELL_COMB_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_LCELL_COMB_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Compares the ten saved members.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    virtual void set_dev_element(DEV_ELEMENT_ENUM element) { m_dev_element = element; }
    virtual DEV_ELEMENT_ENUM get_dev_element() const { return m_dev_element; }
    virtual void set_mux_loading(int loading) { m_mux_loading = loading; }
    virtual void set_ble_index(int index) { m_ble_index = index; }

    bool get_is_fractured_mode() const { return m_is_fractured_mode; }
    void set_is_fractured_mode(bool value) { m_is_fractured_mode = value; }
    bool get_is_datad_reg_feedback() const { return m_is_datad_reg_feedback; }
    void set_is_datad_reg_feedback(bool value) { m_is_datad_reg_feedback = value; }
    bool get_is_datae_reg_feedback() const { return m_is_datae_reg_feedback; }
    void set_is_datae_reg_feedback(bool value) { m_is_datae_reg_feedback = value; }
    bool get_is_datad_lut_cascade() const { return m_is_datad_lut_cascade; }
    void set_is_datad_lut_cascade(bool value) { m_is_datad_lut_cascade = value; }
    DTM_ENUM get_output_chain_mode() const { return m_output_chain_mode; }
    void set_output_chain_mode(DTM_ENUM mode) { m_output_chain_mode = mode; }
    bool is_extended_lut() const { return m_extended_lut; }
    void set_extended_lut(bool value) { m_extended_lut = value; }
    DTM_NODE_ENUM get_speed() const { return m_speed; }
    void set_speed(DTM_NODE_ENUM speed) { m_speed = speed; }
    int get_mux_loading() const { return m_mux_loading; }
    int get_ble_index() const { return m_ble_index; }

private:
    void initialize();
    virtual void adjust_chain_delay();
    // Writes the arc (from -> to) of the chain mode `chain_mode`, raised by `offset`, as the
    // untagged arc.
    virtual void add_base_offset(int offset, DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to, DTM_ENUM chain_mode);
    void adjust_lut_delay();
    // The arc that add_base_offset raises, for the BLE and the element; illegal when the node
    // has none.
    int chain_base_delay(DB_INPUT_PORT_TYPE from, DB_OUTPUT_PORT_TYPE to, DTM_ENUM chain_mode, DTM_NODE_ENUM in,
                         DTM_NODE_ENUM out) const;
    // True when every chain arc that the five transition pairs read is there.
    bool has_chain_arcs() const;

    bool m_is_fractured_mode;
    bool m_is_datad_reg_feedback;
    bool m_is_datae_reg_feedback;
    bool m_is_datad_lut_cascade;
    DTM_ENUM m_output_chain_mode;
    bool m_extended_lut;
    DTM_NODE_ENUM m_speed;
    DTM_NODE_ENUM m_rise_or_fall_input;   // transient
    DTM_NODE_ENUM m_rise_or_fall_output;  // transient
    DEV_ELEMENT_ENUM m_dev_element;
    int m_mux_loading;
    int m_ble_index;
};

class OMBREL_EXPORT TIS_WOLMERKV_FF_UTIL : public TIS_UTIL_WITH_DELAY_CHAIN_INFO
{
public:
    TIS_WOLMERKV_FF_UTIL();
    TIS_WOLMERKV_FF_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_FF_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Compares the eight saved members and the delay-chain settings.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    DTM_NODE* get_root_dtm_node() const { return m_root_dtm_node; }
    void set_root_dtm_node(DTM_NODE* root) { m_root_dtm_node = root; }
    TIS_WOLMERKV_FF_INPUT_MODE get_input_mode() const { return m_input_mode; }
    void set_input_mode(TIS_WOLMERKV_FF_INPUT_MODE mode) { m_input_mode = mode; }
    TIS_WOLMERKV_FF_PHYS_IMPL get_phys_impl() const { return m_phys_impl; }
    void set_phys_impl(TIS_WOLMERKV_FF_PHYS_IMPL impl) { m_phys_impl = impl; }
    DTM_ENUM get_clock_inversion() const { return m_clock_inversion; }
    void set_clock_inversion(DTM_ENUM inversion) { m_clock_inversion = inversion; }
    DTM_NODE_ENUM get_speed() const { return m_speed; }
    void set_speed(DTM_NODE_ENUM speed) { m_speed = speed; }
    DTM_NODE_ENUM get_io_type() const { return m_dtm_io_type; }
    void set_io_type(DTM_NODE_ENUM io_type) { m_dtm_io_type = io_type; }
    bool get_is_datain_driven_by_half_rate_ddio_out() const { return m_is_datain_driven_by_half_rate_ddio_out; }
    void set_is_datain_driven_by_half_rate_ddio_out(bool value) { m_is_datain_driven_by_half_rate_ddio_out = value; }
    bool get_is_clk_port_driven_by_phy_clkbuf() const { return m_is_clk_port_driven_by_phy_clkbuf; }
    void set_is_clk_port_driven_by_phy_clkbuf(bool value) { m_is_clk_port_driven_by_phy_clkbuf = value; }
    bool get_is_regout_driving_resync_ff_only() const { return m_is_regout_driving_resync_ff_only; }
    void set_is_regout_driving_resync_ff_only(bool value) { m_is_regout_driving_resync_ff_only = value; }
    bool is_set_from_report() const { return m_is_set_from_report; }

private:
    void initialize();
    virtual void modify_sdata_delay();
    void adjust_le_ff();
    void adjust_io_input_ff();
    void adjust_io_output_ff();
    void apply_hold();
    void lump_lab_clock();
    // True when the arcs that "DONE" reads for the implementation are there.
    bool has_arcs_to_compute() const;

    DTM_NODE* m_root_dtm_node;  // transient: the calculator's root node, not owned
    TIS_WOLMERKV_FF_INPUT_MODE m_input_mode;
    TIS_WOLMERKV_FF_PHYS_IMPL m_phys_impl;
    DTM_ENUM m_clock_inversion;
    DTM_NODE_ENUM m_speed;
    DTM_NODE_ENUM m_rise_or_fall_input;   // transient
    DTM_NODE_ENUM m_rise_or_fall_output;  // transient
    DTM_NODE_ENUM m_dtm_io_type;
    bool m_is_datain_driven_by_half_rate_ddio_out;
    bool m_is_clk_port_driven_by_phy_clkbuf;
    bool m_is_set_from_report;  // transient: set by push_string_set
    bool m_is_regout_driving_resync_ff_only;
};

class OMBREL_EXPORT TIS_WOLMERKV_LUTRAM_UTIL : public TIS_UTIL
{
public:
    TIS_WOLMERKV_LUTRAM_UTIL();
    TIS_WOLMERKV_LUTRAM_UTIL(DTM_NODE* node, short index);
    TIS_WOLMERKV_UTIL_PERSISTENCE(TIS_WOLMERKV_LUTRAM_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // Compares the mode and the speed.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    DTM_NODE* get_root_dtm_node() const { return m_dtm_root_node; }
    void set_root_dtm_node(DTM_NODE* root) { m_dtm_root_node = root; }
    TIS_LUTRAM_MODE get_mode() const { return m_mode; }
    void set_mode(TIS_LUTRAM_MODE mode) { m_mode = mode; }
    DTM_NODE_ENUM get_speed() const { return m_speed; }
    void set_speed(DTM_NODE_ENUM speed) { m_speed = speed; }

protected:
    void set_min_period(DB_BURIED_PORT_TYPE port, int period);

private:
    void initialize();

    DTM_NODE* m_dtm_root_node;  // transient: the calculator's root node, not owned
    TIS_LUTRAM_MODE m_mode;
    DTM_NODE_ENUM m_speed;
    DTM_NODE_ENUM m_rise_or_fall_input;   // transient
    DTM_NODE_ENUM m_rise_or_fall_output;  // transient
};
