// The transceiver (HSSI) utils of the ggx atoms of device-family group B.
//
// Five kinds have one fixed timing model each (transmit PCS, clock multiplier unit, PCI Express
// hard IP, receive PMA, transceiver PLL): every util of a kind equals every other, so all atoms
// of a kind share the first one's node, and nothing is computed.  The transmit PMA adds the
// model's delay-link value (598) to its four link arcs when the atom's delay link is enabled
// (an illegal value adds nothing); the receive PCS of a revision-A part (families 54 and 7 with
// part trait 14) takes the model's alternative arcs (tag 862) as its own.
//
// push_string_set accepts any words and changes nothing.  The utils save and read
// themselves through the timing store's serialisers.
//
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "ombrel_export.h"
#include "tis_util.h"

#define TIS_GGX_HSSI_FIXED_UTIL(NAME)                                                             \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                    \
    {                                                                                             \
    public:                                                                                       \
        NAME();                                                                                   \
        ~NAME() override;                                                                         \
        TIS_PDB_PERSISTENT_CLASS(NAME)                                                            \
        void dump_util(std::ostream& out) override;                                               \
        bool util_equals(const TIS_UTIL* util) const override;                                    \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                            \
    };
TIS_GGX_HSSI_FIXED_UTIL(TIS_GGX_HSSI_TX_PCS_UTIL)
TIS_GGX_HSSI_FIXED_UTIL(TIS_GGX_HSSI_CMU_UTIL)
TIS_GGX_HSSI_FIXED_UTIL(TIS_GGX_HSSI_PCIE_HIP_UTIL)
TIS_GGX_HSSI_FIXED_UTIL(TIS_GGX_HSSI_RX_PMA_UTIL)
TIS_GGX_HSSI_FIXED_UTIL(TIS_GGX_HSSI_PLL_UTIL)
#undef TIS_GGX_HSSI_FIXED_UTIL

// Transmit PMA: the delay link.
class OMBREL_EXPORT TIS_GGX_HSSI_TX_PMA_UTIL : public TIS_UTIL
{
public:
    TIS_GGX_HSSI_TX_PMA_UTIL();
    TIS_GGX_HSSI_TX_PMA_UTIL(DTM_NODE* node, short index);
    ~TIS_GGX_HSSI_TX_PMA_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GGX_HSSI_TX_PMA_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The delay-link flags equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_is_delay_link_enabled(bool enabled) { m_is_delay_link_enabled = enabled; }
    bool get_is_delay_link_enabled() const { return m_is_delay_link_enabled; }

private:
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    bool m_is_delay_link_enabled;
};

// Receive PCS: the alternative arcs of revision-A parts.
class OMBREL_EXPORT TIS_GGX_HSSI_RX_PCS_UTIL : public TIS_UTIL
{
public:
    TIS_GGX_HSSI_RX_PCS_UTIL();
    TIS_GGX_HSSI_RX_PCS_UTIL(DTM_NODE* node, short index);
    ~TIS_GGX_HSSI_RX_PCS_UTIL() override;
    TIS_PDB_PERSISTENT_CLASS(TIS_GGX_HSSI_RX_PCS_UTIL)
    void calc_util(DTM_NODE_ENUM input_transition, DTM_NODE_ENUM output_transition) override;
    void dump_util(std::ostream& out) override;
    // The revision-A flags equal; a null util is a fatal internal error.
    bool util_equals(const TIS_UTIL* util) const override;
    bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector,
                         DTM_NODE* node) override;

    void set_is_ggx_reva_part(bool reva) { m_is_ggx_reva_part = reva; }
    bool get_is_ggx_reva_part() const { return m_is_ggx_reva_part; }

private:
    DTM_NODE_ENUM m_rise_or_fall_input;
    DTM_NODE_ENUM m_rise_or_fall_output;
    bool m_is_ggx_reva_part;
};
