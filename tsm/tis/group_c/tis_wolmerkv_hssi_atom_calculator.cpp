// The transceiver visits of the group-C calculator and their utils: every atom of a transceiver
// kind shares the kind's one util and one clone of the block's timing node.
#include <memory>
#include <string>

#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_family_classes.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_wolmerkv_atom_calculator.h"
#include "tis_wolmerkv_hssi_util.h"

namespace
{
// Both constructors give this to the last input and output transition, where it stays until
// calc_util first records a real pair.
constexpr int HSSI_NO_TRANSITION_YET = 406;
// The number under which annotate_hssi_block looks up the MIN subtree in the cloned timing node.
constexpr int HSSI_MIN_SUBTREE = 170;
}  // namespace

// --- Utils ---------------------------------------------------------------------------------------

#define TIS_WOLMERKV_HSSI_UTIL_BODY(NAME)                                                               \
    NAME::NAME()                                                                                        \
        : m_last_in_transition(tis_node_enum(HSSI_NO_TRANSITION_YET)),                                  \
          m_last_out_transition(tis_node_enum(HSSI_NO_TRANSITION_YET))                                  \
    {                                                                                                   \
    }                                                                                                   \
    NAME::NAME(DTM_NODE* node, short index)                                                             \
        : TIS_UTIL(node, index, nullptr, 0),                                                            \
          m_last_in_transition(tis_node_enum(HSSI_NO_TRANSITION_YET)),                                  \
          m_last_out_transition(tis_node_enum(HSSI_NO_TRANSITION_YET))                                  \
    {                                                                                                   \
    }                                                                                                   \
    NAME::~NAME() = default;                                                                            \
    void NAME::calc_util(DTM_NODE_ENUM in, DTM_NODE_ENUM out)                                           \
    {                                                                                                   \
        m_last_in_transition = in;                                                                      \
        m_last_out_transition = out;                                                                    \
    }                                                                                                   \
    void NAME::dump_util(std::ostream& out)                                                             \
    {                                                                                                   \
        out << "\n" << get_index() << " : " #NAME "\n";                                                 \
    }                                                                                                   \
    bool NAME::util_equals(const TIS_UTIL*) const                                                       \
    {                                                                                                   \
        return true;                                                                                    \
    }                                                                                                   \
    bool NAME::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)            \
    {                                                                                                   \
        return true;                                                                                    \
    }
// These utils hold no settings of an atom. calc_util only records the transition pair it was
// given, and util_equals returns true without looking at its argument, so a comparison never tells
// two of them apart. A util that came to depend on its atom would need a real util_equals, or
// differing atoms would compare as equal. The macro argument also serves as the name that
// dump_util prints.
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL)
TIS_WOLMERKV_HSSI_UTIL_BODY(TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL)
#undef TIS_WOLMERKV_HSSI_UTIL_BODY

// --- Visits --------------------------------------------------------------------------------------

void TIS_WOLMERKV_ATOM_CALCULATOR::annotate_hssi_block(CDB_ATOM_NODE* atom, TIS_UTIL* util,
                                                       TIS_WOLMERKV_UTIL_TYPE type, int node_enum,
                                                       const char* node_block, const char* tree_block)
{
    // On a true result the visit ends here, and this method neither uses nor frees the util it was
    // given. The rest, which clones and calculates a timing tree, runs only when there was nothing
    // to reuse.
    if (reuse_equal_util(atom, util, type))
        return;
    // This is the node in the root tree that serves as the pattern; the calculation below works on
    // a clone of it.
    DTM_NODE* temp_dtm_node = m_dtm_root_node->get_node(tis_node_enum(node_enum));
    if (temp_dtm_node == nullptr)
    {
        // The util is held by a plain pointer, so it is deleted by hand before each internal error
        // in this method. A new early exit added between here and the end must do the same.
        delete util;
        TIS_INTERNAL_ERROR(("Can't find the " + std::string(node_block) + " timing node").c_str());
    }
    // The clone is this visit's until the store takes it: an internal error below frees it.
    std::unique_ptr<DTM_NODE> dtm_node(temp_dtm_node->clone(MEM_MANAGER::get_default_segment(), true, false));
    // This message and the one for the MIN tree use tree_block, while the lookup message uses
    // node_block. The two can differ, as with HSSI_PMA_SER_ATT and PMA_SER_ATT.
    if (dtm_node == nullptr)
    {
        // Only the util needs deleting by hand in this and the following error cases, as the clone
        // belongs to the unique_ptr.
        delete util;
        TIS_INTERNAL_ERROR(("Can't clone the " + std::string(tree_block) + " timing tree").c_str());
    }
    // The clone is linked to the node it was made from before anything is calculated on it; a
    // failed link is an internal error, not a case to go on from.
    if (!dtm_node->link_clone(temp_dtm_node))
    {
        delete util;
        TIS_INTERNAL_ERROR("dtm_node->link_clone(temp_dtm_node)");
    }
    // Looked up in the clone rather than in the pattern, so the calculation works on this visit's
    // own tree. The pointer refers to a node of the clone and must not be freed separately.
    DTM_NODE* min = dtm_node->get_node(tis_node_enum(HSSI_MIN_SUBTREE));
    if (min == nullptr)
    {
        delete util;
        TIS_INTERNAL_ERROR(("Can't find the " + std::string(tree_block) + " MIN timing tree").c_str());
    }
    // The util is pointed at the MIN subtree for the first calculation and at the whole clone for
    // the second. The calculation takes only the util, so the node to work on has to be set before
    // each call.
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // The whole clone comes second so that the util is left pointing at the same node that is
    // stored with it below. With the two passes swapped it would be left on the MIN subtree.
    util->set_dtm_timing_node(dtm_node.get());
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    // Both the util and the clone are handed over here. The clone is released only at this point,
    // so every error above still frees it.
    add_util_and_timing_node(util, type, dtm_node.release(), atom);
}

// The arguments are checked before the util is created, so a failed check leaves nothing to
// delete. NODE_BLOCK and TREE_BLOCK go only into error messages, while TYPE and NODE decide which
// util is shared and which timing node is cloned.
#define TIS_WOLMERKV_HSSI_VISIT(VISIT, ATOM, UTIL, TYPE, NODE, NODE_BLOCK, TREE_BLOCK)       \
    void TIS_WOLMERKV_ATOM_CALCULATOR::VISIT(ATOM* atom)                                     \
    {                                                                                        \
        check_visit_arguments(atom);                                                         \
        annotate_hssi_block(atom, new UTIL(), TYPE, NODE, NODE_BLOCK, TREE_BLOCK);           \
    }
// The first seven visits take a plain CDB_ATOM_NODE, the other six the class of their own atom.
// Those six all name node 313 but have different util types, so they start from the same pattern
// and still store their results under separate types. They also share the block name
// HSSI_PLD_INTERFACE, so an error message with that name does not tell which of the six raised it.
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_8g_tx_pcs, CDB_ATOM_NODE, TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL,
                        TIS_WOLMERKV_HSSI_8G_TX_PCS_UTIL_ENUM, 307, "HSSI_8G_TX_PCS", "HSSI_8G_TX_PCS")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_8g_rx_pcs, CDB_ATOM_NODE, TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL,
                        TIS_WOLMERKV_HSSI_8G_RX_PCS_UTIL_ENUM, 308, "HSSI_8G_RX_PCS", "HSSI_8G_RX_PCS")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_10g_tx_pcs, CDB_ATOM_NODE, TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL,
                        TIS_WOLMERKV_HSSI_10G_TX_PCS_UTIL_ENUM, 309, "HSSI_10G_TX_PCS", "HSSI_10G_TX_PCS")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_10g_rx_pcs, CDB_ATOM_NODE, TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL,
                        TIS_WOLMERKV_HSSI_10G_RX_PCS_UTIL_ENUM, 310, "HSSI_10G_RX_PCS", "HSSI_10G_RX_PCS")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_gen3_pcie_hip, CDB_ATOM_NODE,
                        TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL, TIS_WOLMERKV_HSSI_GEN3_PCIE_HIP_UTIL_ENUM, 333,
                        "HSSI_GEN3_PCIE_HIP", "GEN3_PCIE_HIP")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_pma_ser_att, CDB_ATOM_NODE, TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL,
                        TIS_WOLMERKV_HSSI_PMA_SER_ATT_UTIL_ENUM, 377, "HSSI_PMA_SER_ATT", "PMA_SER_ATT")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_style_hssi_pma_deser_att, CDB_ATOM_NODE,
                        TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL, TIS_WOLMERKV_HSSI_PMA_DESER_ATT_UTIL_ENUM, 378,
                        "HSSI_PMA_DESER_ATT", "PMA_DESER_ATT")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_jebrov_hssi_rx_pld_pcs_interface, CDB_ATOM_JEBROV_HSSI_RX_PLD_PCS_INTERFACE,
                        TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL, TIS_JEBROV_HSSI_RX_PLD_PCS_INTERFACE_UTIL_ENUM, 313,
                        "HSSI_PLD_INTERFACE", "HSSI_PLD_INTERFACE")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_jebrov_hssi_tx_pld_pcs_interface, CDB_ATOM_JEBROV_HSSI_TX_PLD_PCS_INTERFACE,
                        TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL, TIS_JEBROV_HSSI_TX_PLD_PCS_INTERFACE_UTIL_ENUM, 313,
                        "HSSI_PLD_INTERFACE", "HSSI_PLD_INTERFACE")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_hssi_rx_pld_pcs_interface, CDB_ATOM_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE,
                        TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL, TIS_WOLMERKV_HSSI_RX_PLD_PCS_INTERFACE_UTIL_ENUM,
                        313, "HSSI_PLD_INTERFACE", "HSSI_PLD_INTERFACE")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_hssi_tx_pld_pcs_interface, CDB_ATOM_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE,
                        TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL, TIS_WOLMERKV_HSSI_TX_PLD_PCS_INTERFACE_UTIL_ENUM,
                        313, "HSSI_PLD_INTERFACE", "HSSI_PLD_INTERFACE")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_hssi_rx_pcs_pma_interface, CDB_ATOM_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE,
                        TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL, TIS_WOLMERKV_HSSI_RX_PCS_PMA_INTERFACE_UTIL_ENUM,
                        313, "HSSI_PLD_INTERFACE", "HSSI_PLD_INTERFACE")
TIS_WOLMERKV_HSSI_VISIT(visit_atom_wolmerkv_hssi_tx_pcs_pma_interface, CDB_ATOM_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE,
                        TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL, TIS_WOLMERKV_HSSI_TX_PCS_PMA_INTERFACE_UTIL_ENUM,
                        313, "HSSI_PLD_INTERFACE", "HSSI_PLD_INTERFACE")
#undef TIS_WOLMERKV_HSSI_VISIT
