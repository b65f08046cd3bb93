// The combinational LUT cell (lcell_comb) util of device-family group B.
//
// One util records one configuration of the cell: fractured or extended LUT mode, the DATAD and
// DATAE feedback and cascade flags, the crossing of its output chain, the tile speed, its LAB
// element (605 plain LAB, 606 memory LAB), its BLE (0 or 1), the number of loaded LUT outputs in
// its group of four sub-locations (the mux loading) and the LUT-AB slowdown option.  calc_util
// rewrites the LUT arcs to COMBOUT from the variant subtree that fits the configuration (BLE 1
// 237, fractured 238, extended 239, light mux loading 34; memory LABs through condition 236),
// applies the feedback and cascade values, adds the slowdown to DATAA and DATAB of the maximum
// tree, and copies the chain-crossing variant of each chain arc onto the arc itself.
//
// TIS_GGX_LCELL_COMB_UTIL is the cell of families 7, 45 and 54: its chain arcs also reach the
// adder output and are taken from the BLE-1 and memory-LAB variants where the model has them.
//
// push_string_set takes the analyser's words {"SPEED", <speed>}, {"DONE"}, a flag name, or
// {"OUTPUT_CHAIN_MODE", <mode>}; a word it cannot serve, or a node the model lacks, is refused
// with report status 3 and a message, the util unchanged.  A missing variant subtree or chain
// arc of the suite's own timing model is a fatal internal error.
//
// The utils save and read themselves through the timing store's serialisers.
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dstr_enums_fwd.h"
#include "ombrel_export.h"
#include "tis_util.h"

class OMBREL_EXPORT TIS_GORSE_LCELL_COMB_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_LCELL_COMB_UTIL();
    TIS_GORSE_LCELL_COMB_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_LCELL_COMB_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_LCELL_COMB_UTIL)

    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The persisted members equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    virtual void set_dev_element(DEV_ELEMENT_ENUM element) { m_dev_element = element; }
    virtual DEV_ELEMENT_ENUM get_dev_element() const { return m_dev_element; }
    virtual void set_mux_loading(int mux_loading) { m_mux_loading = mux_loading; }
    virtual void set_ble_index(int ble_index) { m_ble_index = ble_index; }
    virtual void set_lutab_slowdown(bool slowdown) { m_lutab_slowdown = slowdown; }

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
    bool get_lutab_slowdown() const { return m_lutab_slowdown; }
    int get_mux_loading() const { return m_mux_loading; }
    int get_ble_index() const { return m_ble_index; }

protected:
    // The chain arcs from their chain-crossing variants, the DATAD arcs with the register
    // feedback offset.
    virtual void adjust_chain_delay();
    // The arc (input, output) becomes its variant tagged `chain_mode` plus `offset`; an offset
    // of DTM_ILLEGAL_DELAY leaves it.  A missing variant is a fatal internal error.
    virtual void add_base_offset(int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                                 DTM_ENUM chain_mode);
    void adjust_lut_delay();
    // Writes base + offset into the arc (input, output) under the transition pair.
    void write_chain_arc(int base, int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output);

    bool m_is_fractured_mode;
    bool m_is_datad_reg_feedback;
    bool m_is_datae_reg_feedback;
    bool m_is_datad_lut_cascade;
    DTM_ENUM m_output_chain_mode;
    bool m_extended_lut;
    DTM_NODE_ENUM m_speed;
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    DEV_ELEMENT_ENUM m_dev_element;
    int m_mux_loading;
    int m_ble_index;
    bool m_lutab_slowdown;
};

class OMBREL_EXPORT TIS_GGX_LCELL_COMB_UTIL : public TIS_GORSE_LCELL_COMB_UTIL
{
public:
    TIS_GGX_LCELL_COMB_UTIL();
    ~TIS_GGX_LCELL_COMB_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GGX_LCELL_COMB_UTIL)

protected:
    void adjust_chain_delay() override;
    void add_base_offset(int offset, DB_INPUT_PORT_TYPE input, DB_OUTPUT_PORT_TYPE output,
                         DTM_ENUM chain_mode) override;
};
