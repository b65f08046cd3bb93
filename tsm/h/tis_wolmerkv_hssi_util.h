// The transceiver utils of device-family group C: one class per transceiver block kind (8G and
// 10G PCS, PCIe hard IP, PMA serializer and deserializer, and the core-PCS and PCS-PMA
// interfaces).  All utils of a class compare equal, so a timing store holds at most one per
// kind, and a util computes nothing: its node keeps the timing model's delays as cloned.
// calc_util only records the transition pair it was given (406, DTM_NODE_ENUM's "none yet",
// until the first call); the pair is not saved.
//
// The utils save and read themselves through the timing store's serialisers.
//
//
// Threads: a util belongs to the one thread that builds or reads its store.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "dtm.h"
#include "ombrel_export.h"
#include "tis_util.h"

#define TIS_WOLMERKV_HSSI_UTIL(NAME)                                                             \
    class OMBREL_EXPORT NAME : public TIS_UTIL                                                   \
    {                                                                                            \
    public:                                                                                      \
        NAME();                                                                                  \
        NAME(DTM_NODE* node, short index);                                                       \
        ~NAME() override;                                                                        \
        TIS_PDB_PERSISTENT_CLASS(NAME)                                                           \
        void calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out) override;                            \
        void dump_util(std::ostream& out) override;                                              \
        bool util_equals(const TIS_UTIL* util) const override;                                   \
        bool push_string_set(DTM_TCL_REPORT* report, const std::vector<std::string*>* str_vector, \
                             DTM_NODE* node) override;                                           \
        DTM_NODE_ENUM get_last_in_transition() const { return m_last_in_transition; }            \
        DTM_NODE_ENUM get_last_out_transition() const { return m_last_out_transition; }          \
                                                                                                 \
    private:                                                                                     \
        DTM_NODE_ENUM m_last_in_transition;                                                      \
        DTM_NODE_ENUM m_last_out_transition;                                                     \
    };
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL(TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL)
#undef TIS_WOLMERKV_HSSI_UTIL
