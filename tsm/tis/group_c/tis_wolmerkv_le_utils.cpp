#include "tis_wolmerkv_le_util.h"

#include <ostream>

#include "dbs_translator.h"
#include "dstr_translator_enums_auto.h"
#include "ombrel_internal_error.h"
#include "tis_util_bodies.h"

namespace
{
constexpr int DEFAULT_SPEED = 161;
constexpr int NO_TRANSITION = 406;
constexpr int NO_OUTPUT_CHAIN = 638;
constexpr int DEFAULT_ELEMENT = 605;
constexpr int DEFAULT_MUX_LOADING = 2;

const char* speed_name(DTM_NODE_ENUM speed)
{
    switch (static_cast<int>(speed))
    {
    case 161:
        return "HIGH_SPEED";
    case 162:
        return "LOW_SPEED";
    default:
        return "Unknown";
    }
}
}  // namespace

// --- LUT cell ----------------------------------------------------------------------------------

TIS_WOLMERKV_LCELL_COMB_UTIL::TIS_WOLMERKV_LCELL_COMB_UTIL()
{
    initialize();
}

TIS_WOLMERKV_LCELL_COMB_UTIL::TIS_WOLMERKV_LCELL_COMB_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_NOT_SAVED(TIS_WOLMERKV_LCELL_COMB_UTIL)

void TIS_WOLMERKV_LCELL_COMB_UTIL::initialize()
{
    m_is_fractured_mode = false;
    m_is_datad_reg_feedback = false;
    m_is_datae_reg_feedback = false;
    m_is_datad_lut_cascade = false;
    m_output_chain_mode = static_cast<DTM_ENUM>(NO_OUTPUT_CHAIN);
    m_extended_lut = false;
    m_speed = static_cast<DTM_NODE_ENUM>(DEFAULT_SPEED);
    m_rise_or_fall_input = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_rise_or_fall_output = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_dev_element = static_cast<DEV_ELEMENT_ENUM>(DEFAULT_ELEMENT);
    m_mux_loading = DEFAULT_MUX_LOADING;
    m_ble_index = 0;
}

bool TIS_WOLMERKV_LCELL_COMB_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_LCELL_COMB_UTIL*>(util);
    return other->m_is_fractured_mode == m_is_fractured_mode &&
           other->m_is_datad_reg_feedback == m_is_datad_reg_feedback &&
           other->m_is_datae_reg_feedback == m_is_datae_reg_feedback &&
           other->m_is_datad_lut_cascade == m_is_datad_lut_cascade &&
           other->m_output_chain_mode == m_output_chain_mode && other->m_extended_lut == m_extended_lut &&
           other->m_speed == m_speed && other->m_dev_element == m_dev_element &&
           other->m_mux_loading == m_mux_loading && other->m_ble_index == m_ble_index;
}

void TIS_WOLMERKV_LCELL_COMB_UTIL::calc_util(DTM_NODE_ENUM, DTM_NODE_ENUM)
{
    tis_not_available("TIS_WOLMERKV_LCELL_COMB_UTIL::calc_util");
}

void TIS_WOLMERKV_LCELL_COMB_UTIL::dump_util(std::ostream& out)
{
    out << "\n" << static_cast<short>(get_index()) << " : TIS_WOLMERKV_LCELL_COMB_UTIL\n";
    out << "\tm_is_fractured_mode = " << int{m_is_fractured_mode} << "\n";
    out << "\tm_is_datad_reg_feedback = " << int{m_is_datad_reg_feedback} << "\n";
    out << "\tm_is_datae_reg_feedback = " << int{m_is_datae_reg_feedback} << "\n";
    out << "\tm_is_datad_lut_cascade = " << int{m_is_datad_lut_cascade} << "\n";
    out << "\tm_output_chain_mode = " << DBS_TRANSLATOR::get_debug_string_name(m_output_chain_mode) << "\n";
    out << "\tm_extended_lut = " << int{m_extended_lut} << "\n";
    out << "\tm_dev_element = " << dstr_get_debug_string(m_dev_element) << "\n";
    out << "\tm_mux_loading = " << m_mux_loading << "\n";
    out << "\tm_ble_index = " << m_ble_index << "\n";
    out << "\tm_speed = " << speed_name(m_speed) << "\n";
}

bool TIS_WOLMERKV_LCELL_COMB_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    tis_not_available("TIS_WOLMERKV_LCELL_COMB_UTIL::push_string_set");
}

void TIS_WOLMERKV_LCELL_COMB_UTIL::adjust_chain_delay(DTM_NODE_ENUM, DTM_NODE_ENUM)
{
    tis_not_available("TIS_WOLMERKV_LCELL_COMB_UTIL::adjust_chain_delay");
}

void TIS_WOLMERKV_LCELL_COMB_UTIL::add_base_offset(DTM_NODE_ENUM, DTM_NODE_ENUM)
{
    tis_not_available("TIS_WOLMERKV_LCELL_COMB_UTIL::add_base_offset");
}

// --- Register ----------------------------------------------------------------------------------

TIS_WOLMERKV_FF_UTIL::TIS_WOLMERKV_FF_UTIL()
{
    initialize();
}

TIS_WOLMERKV_FF_UTIL::TIS_WOLMERKV_FF_UTIL(DTM_NODE* node, short index)
    : TIS_UTIL_WITH_DELAY_CHAIN_INFO(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_NOT_SAVED(TIS_WOLMERKV_FF_UTIL)

void TIS_WOLMERKV_FF_UTIL::initialize()
{
    m_root_dtm_node = nullptr;
    m_input_mode = TIS_WOLMERKV_FF_INPUT_MODE_NONE;
    m_phys_impl = TIS_WOLMERKV_FF_PHYS_IMPL_NONE;
    m_clock_inversion = DTM_NONE;
    m_speed = static_cast<DTM_NODE_ENUM>(DEFAULT_SPEED);
    m_rise_or_fall_input = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_rise_or_fall_output = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_dtm_io_type = DTM_NODE_NONE;
    m_is_datain_driven_by_half_rate_ddio_out = false;
    m_is_clk_port_driven_by_phy_clkbuf = false;
    m_is_set_from_report = false;
    m_is_regout_driving_resync_ff_only = false;
}

bool TIS_WOLMERKV_FF_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_FF_UTIL*>(util);
    return other->m_input_mode == m_input_mode && other->m_phys_impl == m_phys_impl &&
           other->m_clock_inversion == m_clock_inversion && other->m_speed == m_speed &&
           other->m_dtm_io_type == m_dtm_io_type &&
           other->m_is_datain_driven_by_half_rate_ddio_out == m_is_datain_driven_by_half_rate_ddio_out &&
           other->m_is_clk_port_driven_by_phy_clkbuf == m_is_clk_port_driven_by_phy_clkbuf &&
           other->m_is_regout_driving_resync_ff_only == m_is_regout_driving_resync_ff_only &&
           util_delay_chains_equals(util);
}

void TIS_WOLMERKV_FF_UTIL::calc_util(DTM_NODE_ENUM, DTM_NODE_ENUM)
{
    tis_not_available("TIS_WOLMERKV_FF_UTIL::calc_util");
}

void TIS_WOLMERKV_FF_UTIL::dump_util(std::ostream& out)
{
    static const char* const input_modes[] = {"COMBOUT",
                                              "SUMOUT",
                                              "REGISTER CASCADE NO LCB",
                                              "REGISTER CASCADE THRU LCB",
                                              "REGISTER PACKED MODE THROUGH E0",
                                              "REGISTER PACKED MODE THROUGH E1",
                                              "REGISTER PACKED MODE THROUGH F0",
                                              "REGISTER PACKED MODE THROUGH F1"};
    static const char* const implementations[] = {"LE_FF", "IO INPUT REG", "IO OUTPUT REG", "IO OUTPUT ENABLE REG",
                                                  "IO RESYNC REG"};
    const int input_mode = static_cast<int>(m_input_mode);
    const int implementation = static_cast<int>(m_phys_impl);
    const char* inversion = "Unknown";
    switch (static_cast<int>(m_clock_inversion))
    {
    case 0:
        inversion = "DTM_NONE";
        break;
    case 995:
        inversion = "DTM_CLK_MX";
        break;
    case 996:
        inversion = "DTM_NCLK_MX";
        break;
    case 997:
        inversion = "DTM_NCLK0MX";
        break;
    case 998:
        inversion = "DTM_NCLK1MX";
        break;
    default:
        break;
    }
    out << "\n" << static_cast<short>(get_index()) << " : TIS_WOLMERKV_FF_UTIL\n";
    out << "\tm_input_mode = "
        << (input_mode >= 1 && input_mode <= 8 ? input_modes[input_mode - 1] : "Unknown input mode") << "\n";
    out << "\tm_phys_impl = "
        << (implementation >= 1 && implementation <= 5 ? implementations[implementation - 1] : "Unknown") << "\n";
    out << "\tm_clock_inversion = " << inversion << "\n";
    out << "\tm_speed = " << speed_name(m_speed) << "\n";
    out << "\tm_dtm_io_type = " << DBS_TRANSLATOR::get_debug_string_name(m_dtm_io_type) << "\n";
    out << "\tm_is_regout_driving_resync_ff_only" << int{m_is_regout_driving_resync_ff_only} << "\n";
    dump_delay_chain_info(out);
}

bool TIS_WOLMERKV_FF_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    tis_not_available("TIS_WOLMERKV_FF_UTIL::push_string_set");
}

void TIS_WOLMERKV_FF_UTIL::modify_sdata_delay(DTM_NODE_ENUM, DTM_NODE_ENUM)
{
    tis_not_available("TIS_WOLMERKV_FF_UTIL::modify_sdata_delay");
}

// --- LUT RAM -----------------------------------------------------------------------------------

TIS_WOLMERKV_LUTRAM_UTIL::TIS_WOLMERKV_LUTRAM_UTIL()
{
    initialize();
}

TIS_WOLMERKV_LUTRAM_UTIL::TIS_WOLMERKV_LUTRAM_UTIL(DTM_NODE* node, short index) : TIS_UTIL(node, index, nullptr, 0)
{
    initialize();
}

TIS_UTIL_NOT_SAVED(TIS_WOLMERKV_LUTRAM_UTIL)

void TIS_WOLMERKV_LUTRAM_UTIL::initialize()
{
    m_dtm_root_node = nullptr;
    m_mode = TIS_LUTRAM_MODE_NONE;
    m_speed = static_cast<DTM_NODE_ENUM>(DEFAULT_SPEED);
    m_rise_or_fall_input = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
    m_rise_or_fall_output = static_cast<DTM_NODE_ENUM>(NO_TRANSITION);
}

bool TIS_WOLMERKV_LUTRAM_UTIL::util_equals(const TIS_UTIL* util) const
{
    TIS_ASSERT(util != 0);
    const auto* other = static_cast<const TIS_WOLMERKV_LUTRAM_UTIL*>(util);
    return other->m_mode == m_mode && other->m_speed == m_speed;
}

void TIS_WOLMERKV_LUTRAM_UTIL::calc_util(DTM_NODE_ENUM, DTM_NODE_ENUM)
{
    tis_not_available("TIS_WOLMERKV_LUTRAM_UTIL::calc_util");
}

void TIS_WOLMERKV_LUTRAM_UTIL::dump_util(std::ostream& out)
{
    static const char* const mode_names[] = {"ILLEGAL",   "DUAL PORT X32/X64", "DUAL PORT X16", "READ ONLY",
                                             "JEBROV/ZENNOCKV WRITE BEFORE READ", "JEBROV/ZENNOCKV DEFAULT"};
    out << "\n" << static_cast<short>(get_index()) << " : TIS_WOLMERKV_LUTRAM_UTIL\n";
    out << "\tm_speed = " << speed_name(m_speed) << "\n";
    const int mode = static_cast<int>(m_mode);
    out << "\tm_mode = " << (mode >= 0 && mode <= 5 ? mode_names[mode] : "Unknown") << "\n";
}

bool TIS_WOLMERKV_LUTRAM_UTIL::push_string_set(DTM_TCL_REPORT*, const std::vector<std::string*>*, DTM_NODE*)
{
    tis_not_available("TIS_WOLMERKV_LUTRAM_UTIL::push_string_set");
}

void TIS_WOLMERKV_LUTRAM_UTIL::set_min_period(DB_BURIED_PORT_TYPE, int)
{
    tis_not_available("TIS_WOLMERKV_LUTRAM_UTIL::set_min_period");
}
