#include "tis_hulm_atom_calculator.h"

#include <string>

#include "cga_interface.h"
#include "cut_atom_io.h"
#include "cut_block_util.h"
#include "dev_device.h"
#include "dev_part_manager.h"
#include "dmgr_utility.h"
#include "mem.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_common_util.h"
#include "tis_db_manager.h"
#include "tis_family_classes.h"
#include "tis_hulm_util.h"
#include "tis_hulm_util_common.h"
#include "tis_manager_impl.h"
#include "tis_msg.h"
#include "tis_pll_util.h"
#include "tis_zeroed.h"

namespace
{
constexpr int LCELL_COMB_NODE = 96;
constexpr int MIN_SUBTREE = 170;
constexpr int QUILLSTOKE_FAMILY = 61;

// The I/O row and column across from the flash region of a Quillstoke base device.
struct FLASH_REGION
{
    int base_device;
    int column_x, column_y_first, column_y_last;
    int row_y, row_x_first, row_x_last;
};
constexpr FLASH_REGION FLASH_REGIONS[] = {
    {688, 10, 11, 25, 10, 1, 9},  {701, 10, 8, 16, 7, 1, 10},   {705, 25, 18, 29, 17, 1, 25},
    {711, 25, 21, 35, 21, 1, 25}, {717, 44, 39, 53, 39, 1, 43},
};
}  // namespace

// --- Construction ------------------------------------------------------------------------------

TIS_HULM_ATOM_CALCULATOR::TIS_HULM_ATOM_CALCULATOR(DTM_NODE* root, TIS_MANAGER_IMPL* manager,
                                                   bool check_chain_column)
    : TIS_ATOM_CALCULATOR(root, manager),
      m_cga_interface(nullptr),
      m_pll_util(nullptr),
      m_model2_pll_util(nullptr),
      m_io_util(nullptr),
      m_check_chain_column(check_chain_column)
{
    if (m_dtm_root_node == nullptr)
        TIS_INTERNAL_ERROR("m_dtm_root_node != 0");
    m_cga_interface = cga_current_interface();
    m_pll_util = new TIS_PLL_UTIL(root, manager);
    if (TIS_DB_MANAGER::get_instance()->get_tis_manager_impl(static_cast<dat_timing_models>(2)) != nullptr)
        m_model2_pll_util = new TIS_PLL_UTIL(static_cast<dat_timing_models>(2));
    m_io_util = CUT_ATOM_IO::create_util(static_cast<DEV_FAMILY_ENUM>(14), MEM_MANAGER::get_default_segment(), false);
    post_process_dtm_root_tree();
}

TIS_HULM_ATOM_CALCULATOR::~TIS_HULM_ATOM_CALCULATOR()
{
    if (m_model2_pll_util != m_pll_util)
        delete m_model2_pll_util;
    delete m_pll_util;
    delete m_io_util;
    for (MSG_POST* msg : m_output_pin_load_msgs)
        delete msg;
    for (MSG_POST* msg : m_input_transition_time_msgs)
        delete msg;
}

void TIS_HULM_ATOM_CALCULATOR::post_process_dtm_root_tree()
{
    vt_derating_of_dtm_root_tree();
    construct_dtm_scrap_tree();
    DTM_NODE* lcell = m_dtm_root_node->get_node(tis_node_enum(LCELL_COMB_NODE));
    if (lcell != nullptr && m_manager != nullptr)
        m_manager->populate_lut_input_to_combout_index_delays(lcell);
}

// --- Messages ----------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::post_all_messages()
{
    auto post_summary = [](std::vector<MSG_POST*>& collected, MSG_W* summary) {
        for (MSG_POST* msg : collected)
            summary->add_msg(msg);
        collected.clear();
        summary->post();
        delete summary;
    };
    if (!m_output_pin_load_msgs.empty())
        post_summary(m_output_pin_load_msgs, tis_create_output_pin_load_ignored_pins_msg(
                                                 static_cast<unsigned>(m_output_pin_load_msgs.size())));
    if (!m_input_transition_time_msgs.empty())
        post_summary(m_input_transition_time_msgs, tis_create_input_transition_time_ignored_pins_msg(
                                                       static_cast<unsigned>(m_input_transition_time_msgs.size())));
}

// --- Equal utils and registration --------------------------------------------------------------

TIS_HULM_DEVICE* TIS_HULM_ATOM_CALCULATOR::device() const
{
    auto* device = dynamic_cast<TIS_HULM_DEVICE*>(m_manager->get_device());
    if (device == nullptr)
        TIS_INTERNAL_ERROR("Can't find TIS_HULM_DEVICE");
    return device;
}

bool TIS_HULM_ATOM_CALCULATOR::util_exist(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, TIS_UTIL** found)
{
    TIS_HULM_DEVICE* hulm_device = device();
    const short count = hulm_device->get_num_utils(type);
    for (short i = 0; i < count; ++i)
    {
        TIS_UTIL* stored = hulm_device->get_util(type, i);
        if (stored->util_equals(util))
        {
            *found = stored;
            return true;
        }
    }
    return false;
}

bool TIS_HULM_ATOM_CALCULATOR::hash_util_exist(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, TIS_UTIL** found)
{
    TIS_HULM_DEVICE* hulm_device = device();
    const unsigned key = util->get_key();
    if (type != TIS_HULM_LCELL_COMB_UTIL_ENUM)
        TIS_INTERNAL_ERROR("util_enum == TIS_HULM_LCELL_COMB_UTIL_ENUM");
    const TIS_HULM_DEVICE::HASH_UTIL_RANGE range = hulm_device->get_hash_util_range(type, key);
    if (range.first == range.second)
        return false;
    for (auto it = range.first; it != range.second; ++it)
    {
        if (it->first != util->get_key())
            TIS_INTERNAL_ERROR("util_elem.first == target_util->get_key()");
        if (it->second->util_equals(util))
        {
            *found = it->second;
            return true;
        }
    }
    increment_hash_conflict_counter();
    return false;
}

void TIS_HULM_ATOM_CALCULATOR::add_util_and_timing_node(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node,
                                                        CDB_ATOM_NODE* atom)
{
    m_manager->add_dtm_node(node, static_cast<unsigned>(atom->get_id()), util);
    device()->add_util(type, util);
}

void TIS_HULM_ATOM_CALCULATOR::add_hash_util_and_timing_node(TIS_UTIL* util, TIS_HULM_UTIL_TYPE type, DTM_NODE* node,
                                                             CDB_ATOM_NODE* atom)
{
    m_manager->add_dtm_node(node, static_cast<unsigned>(atom->get_id()), util);
    device()->add_hash_util(type, util);
}

// --- Common steps ------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::check_visit_arguments(const CDB_ATOM_NODE* atom) const
{
    if (atom == nullptr || m_dtm_root_node == nullptr || m_manager == nullptr)
        TIS_INTERNAL_ERROR("(node != 0) && (m_dtm_root_node != 0) && (m_manager != 0)");
}

void TIS_HULM_ATOM_CALCULATOR::annotate(CDB_ATOM_NODE* atom, TIS_UTIL* util, TIS_HULM_UTIL_TYPE type,
                                        DTM_NODE* node, const BLOCK_TEXTS& texts, bool search)
{
    TIS_UTIL* equal = nullptr;
    if (search && util_exist(util, type, &equal))
    {
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        delete util;
        return;
    }
    const std::string block = texts.block;
    if (node == nullptr)
        TIS_INTERNAL_ERROR(("Can't find the " + block + " timing node").c_str());
    DTM_NODE* clone = node->clone(MEM_MANAGER::get_default_segment(), true, false);
    if (clone == nullptr)
        TIS_INTERNAL_ERROR(("Can't clone the " + block + " timing tree").c_str());
    if (!clone->link_clone(node))
        TIS_INTERNAL_ERROR((std::string(texts.name) + "->link_clone(temp_node)").c_str());
    DTM_NODE* min = clone->get_node(tis_node_enum(MIN_SUBTREE));
    if (min == nullptr)
        TIS_INTERNAL_ERROR(("Can't find the " + block + " MIN timing tree").c_str());
    util->set_dtm_timing_node(min);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    util->set_dtm_timing_node(clone);
    TIS_COMMON_UTIL::calc_util_all_transitions(util);
    add_util_and_timing_node(util, type, clone, atom);
}

// --- Default visits ----------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom)
{
    tis_debug_printf("Warning: TIS Default Visitor is used for unsupported block %s",
                     cdb_get_atom_type_debug_string(atom->get_atom_type()));
    default_visit(atom, TIS_HULM_UTIL_TYPE_MAX, DTM_NODE_NONE, nullptr);
}

void TIS_HULM_ATOM_CALCULATOR::default_visit(CDB_ATOM_NODE* atom, TIS_HULM_UTIL_TYPE type, DTM_NODE_ENUM node_enum,
                                             TIS_UTIL* util)
{
    check_visit_arguments(atom);
    if (util == nullptr)
        util = tis_create_zeroed<TIS_UTIL>();
    if (type == TIS_HULM_UTIL_TYPE_MAX)
        type = TIS_HULM_DEFAULT_UTIL_ENUM;
    TIS_UTIL* equal = nullptr;
    if (util_exist(util, type, &equal))
    {
        m_manager->add_dtm_node(equal->get_dtm_timing_node(), static_cast<unsigned>(atom->get_id()), nullptr);
        delete util;
        return;
    }
    DTM_NODE* clone = nullptr;
    if (const DTM_NODE* node = node_enum != DTM_NODE_NONE ? m_dtm_root_node->get_node(node_enum) : nullptr)
    {
        clone = node->clone(MEM_MANAGER::get_default_segment(), true, true);
        if (clone == nullptr)
            TIS_INTERNAL_ERROR("Can't clone the timing node");
    }
    util->set_dtm_timing_node(clone);
    add_util_and_timing_node(util, type, clone, atom);
}

// --- Pads and the flash region -----------------------------------------------------------------

int TIS_HULM_ATOM_CALCULATOR::get_io_mode(const CDB_ATOM_NODE* pad) const
{
    const DEV_PAD* dev_pad = pad != nullptr ? TIS_COMMON_UTIL::get_pad(pad) : nullptr;
    if (dev_pad == nullptr)
        return 47;
    for (int item : {4, 3})
    {
        const auto data = static_cast<DEV_PAD_BOOL_DATA_ENUM>(item);
        if (dev_pad->is_valid_bool_enum(data) && dev_pad->get_bool_data(data))
            return 46;
    }
    return 47;
}

bool TIS_HULM_ATOM_CALCULATOR::is_io_across_from_flash_region(const CDB_ATOM_NODE* atom) const
{
    if (tis_hulm_current_family() != QUILLSTOKE_FAMILY)
        return false;
    const DEV_DEVICE_ENUM device_enum = DMGR_UTILITY::get_current_device()->get_basic_info()->get_device_enum();
    int base = DEV_PART_MANAGER::get_base_device_of(device_enum);
    if (base == 0)
        base = device_enum;
    const FLASH_REGION* region = nullptr;
    for (const FLASH_REGION& candidate : FLASH_REGIONS)
        if (candidate.base_device == base)
            region = &candidate;
    if (region == nullptr)
        TIS_INTERNAL_ERROR("Encountered Quillstoke Base Device that was not expected. Flash region needs to be defined");
    int x = -1;
    int y = -1;
    int sub_location = -1;
    bool across = false;
    if (TIS_COMMON_UTIL::get_atom_location(atom, &x, &y, &sub_location))
        across = (x == region->column_x && y >= region->column_y_first && y <= region->column_y_last) ||
                 (y == region->row_y && x >= region->row_x_first && x <= region->row_x_last);
    tis_debug_printf("Checking for flash crossing for x=%i y=%i result %i", x, y, across ? 1 : 0);
    return across;
}

DTM_NODE_ENUM TIS_HULM_ATOM_CALCULATOR::get_io_enum_to_use_considering_flash(const CDB_ATOM_NODE* atom,
                                                                             DTM_NODE_ENUM node_enum) const
{
    if (node_enum != 8 && node_enum != 172)
    {
        const std::string text = "Unsupported DTM_NODE_ENUM " + std::to_string(static_cast<int>(node_enum));
        TIS_INTERNAL_ERROR(text.c_str());
    }
    if (!is_io_across_from_flash_region(atom))
        return node_enum;
    return tis_node_enum(node_enum == 8 ? 403 : 404);
}

// --- Special blocks ----------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_jtag(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_JTAG_UTIL>(), TIS_HULM_JTAG_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(23)), {"JTAG", "jtag_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_oscillator(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_OSC_UTIL>(), TIS_HULM_OSC_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(206)), {"OSC", "osc_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_crcblock(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_CRC_UTIL>(), TIS_HULM_CRC_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(168)), {"CRC", "crc_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_controller(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_APF_UTIL>(), TIS_HULM_APF_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(205)), {"APF", "apf_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_style_rublock(CDB_ATOM_NODE* atom)
{
    check_visit_arguments(atom);
    annotate(atom, tis_create_zeroed<TIS_HULM_RU_UTIL>(), TIS_HULM_RU_UTIL_ENUM,
             m_dtm_root_node->get_node(tis_node_enum(95)), {"RU", "ru_dtm_node"});
}

void TIS_HULM_ATOM_CALCULATOR::visit_atom_marbeck_jtag(CDB_ATOM_MARBECK_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_jtag(CDB_ATOM_LARKSPUR_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_jtag(CDB_ATOM_HULM_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_jtag(CDB_ATOM_QUILLSTOKE_JTAG* atom)
{
    visit_atom_hulm_style_jtag(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_oscillator(CDB_ATOM_LARKSPUR_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_sollan_oscillator(CDB_ATOM_SOLLAN_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_oscillator(CDB_ATOM_HULM_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_oscillator(CDB_ATOM_QUILLSTOKE_OSCILLATOR* atom)
{
    visit_atom_hulm_style_oscillator(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_crcblock(CDB_ATOM_LARKSPUR_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_sollan_crcblock(CDB_ATOM_SOLLAN_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_crcblock(CDB_ATOM_HULM_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_crcblock(CDB_ATOM_QUILLSTOKE_CRCBLOCK* atom)
{
    visit_atom_hulm_style_crcblock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_controller(CDB_ATOM_LARKSPUR_CONTROLLER* atom)
{
    visit_atom_hulm_style_controller(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_apfcontroller(CDB_ATOM_HULM_APFCONTROLLER* atom)
{
    visit_atom_hulm_style_controller(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_rublock(CDB_ATOM_LARKSPUR_RUBLOCK* atom)
{
    visit_atom_hulm_style_rublock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_rublock(CDB_ATOM_HULM_RUBLOCK* atom)
{
    visit_atom_hulm_style_rublock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_quillstoke_rublock(CDB_ATOM_QUILLSTOKE_RUBLOCK* atom)
{
    visit_atom_hulm_style_rublock(atom);
}
void TIS_HULM_ATOM_CALCULATOR::visit_atom_larkspur_hssi_calibration_block(CDB_ATOM_LARKSPUR_HSSI_CALIBRATION_BLOCK* atom)
{
    default_visit(static_cast<CDB_ATOM_NODE*>(atom));
}

// --- Blocks of the default visit ---------------------------------------------------------------

#define TIS_HULM_DEFAULT_VISIT(VISIT, ATOM, UTIL, TYPE, NODE)                                       \
    void TIS_HULM_ATOM_CALCULATOR::VISIT(ATOM* atom)                                               \
    {                                                                                               \
        check_visit_arguments(atom);                                                                \
        default_visit(atom, TYPE, tis_node_enum(NODE), tis_create_zeroed<UTIL>());                 \
    }
TIS_HULM_DEFAULT_VISIT(visit_atom_hulm_io_pad, CDB_ATOM_HULM_IO_PAD, TIS_HULM_IO_PAD_UTIL, TIS_HULM_IO_PAD_UTIL_ENUM, 0)
TIS_HULM_DEFAULT_VISIT(visit_atom_hulm_mac_out, CDB_ATOM_HULM_MAC_OUT, TIS_HULM_MAC_OUT_UTIL,
                       TIS_HULM_MAC_OUT_UTIL_ENUM, 2)
TIS_HULM_DEFAULT_VISIT(visit_atom_hulm_termination, CDB_ATOM_HULM_TERMINATION, TIS_HULM_TERMINATION_UTIL,
                       TIS_HULM_TERMINATION_UTIL_ENUM, 83)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_cmu, CDB_ATOM_LARKSPUR_HSSI_CMU, TIS_LARKSPUR_HSSI_CMU_UTIL,
                       TIS_LARKSPUR_HSSI_CMU_UTIL_ENUM, 153)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_rx_pcs, CDB_ATOM_LARKSPUR_HSSI_RX_PCS, TIS_LARKSPUR_HSSI_RX_PCS_UTIL,
                       TIS_LARKSPUR_HSSI_RX_PCS_UTIL_ENUM, 254)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_rx_pma, CDB_ATOM_LARKSPUR_HSSI_RX_PMA, TIS_LARKSPUR_HSSI_RX_PMA_UTIL,
                       TIS_LARKSPUR_HSSI_RX_PMA_UTIL_ENUM, 257)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_tx_pcs, CDB_ATOM_LARKSPUR_HSSI_TX_PCS, TIS_LARKSPUR_HSSI_TX_PCS_UTIL,
                       TIS_LARKSPUR_HSSI_TX_PCS_UTIL_ENUM, 255)
TIS_HULM_DEFAULT_VISIT(visit_atom_larkspur_hssi_tx_pma, CDB_ATOM_LARKSPUR_HSSI_TX_PMA, TIS_LARKSPUR_HSSI_TX_PMA_UTIL,
                       TIS_LARKSPUR_HSSI_TX_PMA_UTIL_ENUM, 258)
TIS_HULM_DEFAULT_VISIT(visit_atom_ggx_hssi_pcie_hip, CDB_ATOM_GGX_HSSI_PCIE_HIP, TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL,
                       TIS_LARKSPUR_HSSI_PCIE_HIP_UTIL_ENUM, 256)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_io_clock_divider, CDB_ATOM_QUILLSTOKE_IO_CLOCK_DIVIDER,
                       TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL, TIS_QUILLSTOKE_IO_CLOCK_DIVIDER_UTIL_ENUM, 129)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_phy_clkbuf, CDB_ATOM_QUILLSTOKE_PHY_CLKBUF,
                       TIS_QUILLSTOKE_PHY_CLKBUF_UTIL, TIS_QUILLSTOKE_PHY_CLKBUF_UTIL_ENUM, 402)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_phase_detector, CDB_ATOM_QUILLSTOKE_PHASE_DETECTOR,
                       TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL, TIS_QUILLSTOKE_PHASE_DETECTOR_UTIL_ENUM, 130)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_unvm, CDB_ATOM_QUILLSTOKE_UNVM, TIS_QUILLSTOKE_UNVM_UTIL,
                       TIS_QUILLSTOKE_UNVM_UTIL_ENUM, 117)
TIS_HULM_DEFAULT_VISIT(visit_atom_quillstoke_adcblock, CDB_ATOM_QUILLSTOKE_ADCBLOCK, TIS_QUILLSTOKE_ADCBLOCK_UTIL,
                       TIS_QUILLSTOKE_ADCBLOCK_UTIL_ENUM, 405)
#undef TIS_HULM_DEFAULT_VISIT

// --- Multiplier --------------------------------------------------------------------------------

void TIS_HULM_ATOM_CALCULATOR::visit_atom_hulm_mac_mult(CDB_ATOM_HULM_MAC_MULT* atom)
{
    check_visit_arguments(atom);
    auto* util = tis_create_zeroed<TIS_HULM_MAC_MULT_UTIL>();
    util->set_is_9b_multiplier(CUT_MAC_UTIL::get_base_width_enum(atom) == 0);
    annotate(atom, util, TIS_HULM_MAC_MULT_UTIL_ENUM, m_dtm_root_node->get_node(tis_node_enum(1)),
             {"MAC_MULT", "mac_mult_dtm_node"});
}

// --- Visits that are not built yet -------------------------------------------------------------

#define TIS_HULM_VISIT_NOT_AVAILABLE(VISIT, ATOM)                                      \
    void TIS_HULM_ATOM_CALCULATOR::VISIT(ATOM*)                                        \
    {                                                                                  \
        tis_not_available("TIS_HULM_ATOM_CALCULATOR::" #VISIT);                        \
    }
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_lcell_comb, CDB_ATOM_HULM_LCELL_COMB)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_ff, CDB_ATOM_HULM_FF)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_larkspur_pll, CDB_ATOM_LARKSPUR_PLL)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_pll, CDB_ATOM_HULM_PLL)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_clkbuf, CDB_ATOM_HULM_CLKBUF)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_ec, CDB_ATOM_HULM_EC)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_io_ibuf, CDB_ATOM_HULM_IO_IBUF)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_io_obuf, CDB_ATOM_HULM_IO_OBUF)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_ddio_out, CDB_ATOM_HULM_DDIO_OUT)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_hulm_ddio_oe, CDB_ATOM_HULM_DDIO_OE)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_quillstoke_io_ibuf, CDB_ATOM_QUILLSTOKE_IO_IBUF)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_quillstoke_ddio_in, CDB_ATOM_QUILLSTOKE_DDIO_IN)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_quillstoke_ddio_oe, CDB_ATOM_QUILLSTOKE_DDIO_OE)
TIS_HULM_VISIT_NOT_AVAILABLE(visit_atom_quillstoke_ddio_out, CDB_ATOM_QUILLSTOKE_DDIO_OUT)
#undef TIS_HULM_VISIT_NOT_AVAILABLE
