// The DSP utils of device-family group B: the multiplier (mac_mult) and the output stage
// (mac_out).
//
// A DSP block has no ready-made node per configuration: the calculator assembles one from the
// model's mode-dependent micro node and its port-to-port and register nodes per transition
// pair.  The utils then write the mode's minimum period (value 770) into the block's registers
// as register delays of kind 24; the multiplier whose B input comes from the loopback path
// takes the loopback arcs (tag 865), and the output stage that rounds or saturates takes the
// rounding arcs (tag 862), as its data arcs.
//
// push_string_set takes the analyser's words {"DONE"} and {"MODE", <mode name>}; a word it
// cannot serve, or a mode the model has no node for, is refused with report status 3 and a
// message, the util unchanged.  The utils save and read themselves through the store's
// serialisers.  Threads: a util belongs to the one thread that builds
// or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

class OMBREL_EXPORT TIS_GORSE_MAC_MULT_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_MAC_MULT_UTIL();
    TIS_GORSE_MAC_MULT_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_MAC_MULT_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_MAC_MULT_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // All members equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    DTM_NODE_ENUM get_mac_mode_enum() const { return m_mac_mode_enum; }
    void set_mac_mode_enum(DTM_NODE_ENUM mode) { m_mac_mode_enum = mode; }
    int get_multiplier_z_coordinate() const { return m_multiplier_z_coordinate; }
    void set_multiplier_z_coordinate(int z) { m_multiplier_z_coordinate = z; }
    void set_datab_driven_from_loopback(bool loopback) { m_datab_driven_from_loopback = loopback; }
    bool get_datab_driven_from_loopback() const { return m_datab_driven_from_loopback; }

private:
    DTM_NODE_ENUM m_mac_mode_enum;
    int m_multiplier_z_coordinate;
    bool m_datab_driven_from_loopback;
};

class OMBREL_EXPORT TIS_GORSE_MAC_OUT_UTIL : public TIS_UTIL
{
public:
    TIS_GORSE_MAC_OUT_UTIL();
    TIS_GORSE_MAC_OUT_UTIL(DTM_NODE* node, short index);
    ~TIS_GORSE_MAC_OUT_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GORSE_MAC_OUT_UTIL)
    // A util without a mode is a fatal internal error.
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // All members equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;
    // The rounding arcs (tag 862) become the data arcs they stand for.
    virtual void modify_data_delays_for_round_and_saturation_signals(DTM_NODE_ENUM input_transition,
                                                                     DTM_NODE_ENUM output_transition);

    DTM_NODE_ENUM get_mac_out_mode() const { return m_mac_out_mode_enum; }
    void set_mac_out_mode(DTM_NODE_ENUM mode) { m_mac_out_mode_enum = mode; }
    void set_round_saturation_used(bool used) { m_round_saturation_used = used; }
    bool get_round_saturation_used() const { return m_round_saturation_used; }

private:
    DTM_NODE_ENUM m_mac_out_mode_enum;
    bool m_round_saturation_used;
};
