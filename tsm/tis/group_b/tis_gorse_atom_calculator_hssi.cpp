// Group-B calculator, transceivers: the fixed-model kinds share one node each; the transmit
// PMA and the receive PCS are computed by configuration.
#include "cga_interface.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_ggx_hssi_util.h"
#include "tis_gorse_atom_calculator.h"
#include "tis_hulm_util_common.h"
#include "tis_zeroed.h"

namespace
{
constexpr int DELAY_LINK_SETTING = 309;
constexpr int REVA_PART_TRAIT = 14;
}  // namespace

// Each expansion defines one visit method that hands default_visit a new util from
// tis_create_zeroed with no state filled in. Nothing about the atom's configuration is read, so
// NODE is fixed per kind.
#define TIS_GGX_HSSI_FIXED_VISIT(VISIT, UTIL, TYPE, NODE)                                        \
    void TIS_GORSE_ATOM_CALCULATOR::VISIT(CDB_ATOM_NODE* cdb_node)                               \
    {                                                                                            \
        TIS_ASSERT((cdb_node != 0) && (m_dtm_root_node != 0) && (m_manager != 0));               \
        default_visit(cdb_node, TYPE, tis_node_enum(NODE), tis_create_zeroed<UTIL>());           \
    }
// This line, for example, defines the transmit PCS visit, which asks for node 255 whatever the
// atom's settings are.
TIS_GGX_HSSI_FIXED_VISIT(visit_atom_ggx_style_hssi_tx_pcs, TIS_GGX_HSSI_TX_PCS_UTIL, TIS_GGX_HSSI_TX_PCS_UTIL_ENUM, 255)
TIS_GGX_HSSI_FIXED_VISIT(visit_atom_ggx_style_hssi_cmu, TIS_GGX_HSSI_CMU_UTIL, TIS_GGX_HSSI_CMU_UTIL_ENUM, 153)
TIS_GGX_HSSI_FIXED_VISIT(visit_atom_ggx_style_hssi_pcie_hip, TIS_GGX_HSSI_PCIE_HIP_UTIL,
                         TIS_GGX_HSSI_PCIE_HIP_UTIL_ENUM, 256)
TIS_GGX_HSSI_FIXED_VISIT(visit_atom_ggx_style_hssi_rx_pma, TIS_GGX_HSSI_RX_PMA_UTIL, TIS_GGX_HSSI_RX_PMA_UTIL_ENUM, 257)
TIS_GGX_HSSI_FIXED_VISIT(visit_atom_ggx_style_hssi_pll, TIS_GGX_HSSI_PLL_UTIL, TIS_GGX_HSSI_PLL_UTIL_ENUM, 20)
#undef TIS_GGX_HSSI_FIXED_VISIT

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_hssi_rx_pcs(CDB_ATOM_NODE* atom)
{
    // The alias serves only the assertion below, whose expression matches the one in the fixed
    // visits.
    CDB_ATOM_NODE* cdb_node = atom;
    TIS_ASSERT((cdb_node != 0) && (m_dtm_root_node != 0) && (m_manager != 0));
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GGX_HSSI_RX_PCS_UTIL> held_util(tis_create_zeroed<TIS_GGX_HSSI_RX_PCS_UTIL>());
    auto* util = held_util.get();
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    // A missing device and a missing info record both end in the same error, so basic can be
    // dereferenced after the check.
    const DEV_BASIC_INFO* basic = device != nullptr ? device->get_basic_info() : nullptr;
    if (basic == nullptr)
        TIS_INTERNAL_ERROR("No device");
    const int family = basic->get_family_enum();
    // The part trait is queried only for families 54 and 7. Any other family, 55 for instance,
    // gets false without a query.
    util->set_is_ggx_reva_part((family == 54 || family == 7) &&
                               DEV_PART_MANAGER::test_part_trait_of(
                                   basic->get_part_enum(), static_cast<DEV_PART_TRAIT_ENUM>(REVA_PART_TRAIT)));
    // Node 254 is used whether or not the flag is set; the difference between parts travels in the
    // util alone.
    annotate(atom, held_util.release(), TIS_GGX_HSSI_RX_PCS_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(254)),
             {"HSSI_RX_PCS", "rx_pcs_dtm_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::visit_atom_ggx_style_hssi_tx_pma(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    // Freed by an internal error before the visit hands it on.
    std::unique_ptr<TIS_GGX_HSSI_TX_PMA_UTIL> held_util(tis_create_zeroed<TIS_GGX_HSSI_TX_PMA_UTIL>());
    auto* util = held_util.get();
    // The state goes in before annotate, because the visit gives up the util there.
    set_tx_pma_state(util, atom);
    annotate(atom, held_util.release(), TIS_GGX_HSSI_TX_PMA_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(258)),
             {"HSSI_TX_PMA", "tx_pma_dtm_node"});
}

void TIS_GORSE_ATOM_CALCULATOR::set_tx_pma_state(TIS_GGX_HSSI_TX_PMA_UTIL* util, CDB_ATOM_NODE* atom) const
{
    util->set_is_delay_link_enabled(is_tx_pma_delay_link_enabled(atom));
}

bool TIS_GORSE_ATOM_CALCULATOR::is_tx_pma_delay_link_enabled(CDB_ATOM_NODE* atom) const
{
    bool enabled = false;
    // Three things must hold in turn: an interface exists, the read succeeds, and the value read
    // is true. The order guards the null pointer, and a failed read gives false whatever it left
    // in enabled.
    return m_cga_interface != nullptr &&
           m_cga_interface->get_bool_data(atom, static_cast<CGA_BOOL_DATA_ENUM>(DELAY_LINK_SETTING), &enabled) &&
           enabled;
}
