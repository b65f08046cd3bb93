// IP-to-IP delays of TIS_WOLMERKV_INFO_MANAGER: the IP port names of routing elements, the four
// delays of an element at the boundary of a hard IP block read from the die's micro-tnodes DAG,
// their scaling by the timing model, and their addition to the engine's transient nodes.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "cfg.h"
#include "dev_data_record.h"
#include "dev_device.h"
#include "dstr_translator_enums_auto.h"
#include "dygr.h"
#include "ombrel_internal_error.h"
#include "sin.h"
#include "tis_common.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_transient_node.h"
#include "tis_wolmerkv_info_manager.h"

namespace
{
// Transition keys of the micro tree.
constexpr int RISE = 5;
constexpr int FALL = 6;
constexpr int MIN_RISE = 1562;
constexpr int MIN_FALL = 1561;
constexpr int SCALE_FACTOR = 1714;
constexpr int TRANSITIONS[] = {RISE, FALL, MIN_RISE, MIN_FALL};

// Fixed tnode keys.
constexpr int IO_RE_WITH_HMC_MUX = 590;
constexpr int HMC_MUX = 594;
constexpr int IO_RE_NO_HMC_MUX = 595;
constexpr int ADDER = 1732;
constexpr int SECOND_LEVEL = 1733;
constexpr int HMC_STAGE_1 = 1739;
constexpr int HMC_STAGE_2 = 1740;
constexpr int HMC_STAGE_3 = 1741;
constexpr int T3_DELAY_CHAIN = 2894;

// Element types.
constexpr int HIO_BUFFER = 46;
constexpr int VIO_BUFFER = 47;
constexpr int LEIM = 540;
constexpr int IO_RE = 860;
constexpr int IO_INPUT_PATH_RE = 861;
constexpr int GLOBAL_LOCAL_SEL = 874;
constexpr int WOLMERKV_IP_TO_IP_CLKBUFBLOCK_OUTPUT = 877;
constexpr int LVDS_TX_INPUT = 881;
constexpr int FF_PLL_RE = 888;
constexpr int LVDS_RX_WITH_DPA_RE = 965;
constexpr int DQS_LOGIC_RE = 1011;
constexpr int CLKBUF_CLUSTER_RE = 1033;
constexpr int LEVELING_DELAY_CHAIN_GROUP_RE = 1048;
constexpr int PHY_CLKBUF_INPUT = 1091;
constexpr int WOLMERKV_IP_TO_IP_MEM_PHY_OUTPUT = 1139;
constexpr int HMCPHY_RE = 1161;
constexpr int ELEMENT_MAX = 2716;

constexpr unsigned NO_GID = static_cast<unsigned>(DEV_ILLEGAL_GLOBAL_ID);

// The micro tree's answers by a key list.
class IP_TREE
{
public:
    explicit IP_TREE(const SIN_MICRO_TNODES_TREE* tree) : m_tree(tree) {}
    bool has(std::initializer_list<int> key) const { return m_tree->data_exists(scratch(key)); }
    float get(std::initializer_list<int> key) const { return m_tree->get_data(scratch(key)); }

private:
    // The key in a buffer of the calling thread, so that a lookup allocates nothing once warm.
    static const std::vector<int>& scratch(std::initializer_list<int> key)
    {
        thread_local std::vector<int> buffer;
        buffer.assign(key);
        return buffer;
    }

    const SIN_MICRO_TNODES_TREE* m_tree;
};

int key_of(const std::string& name)
{
    return static_cast<int>(sin_get_sin_micro_tnodes_enum_by_string(name.c_str()));
}

// The port name with its first "[" and its first "]" replaced by "_".
std::string without_brackets(std::string port)
{
    const std::size_t open = port.find('[');
    if (open != std::string::npos)
        port[open] = '_';
    const std::size_t close = port.find(']');
    if (close != std::string::npos)
        port[close] = '_';
    return port;
}

// "<type>_X<x>_Y<y>_N<sub-location>_I<index>".
std::string re_name(const DYGR_ROUTE_ELEMENT* element)
{
    if (element == nullptr)
        return std::string();
    const DEV_ELEMENT_ENUM type = element->get_element_type();
    char text[64];
    std::snprintf(text, sizeof(text), "_X%d_Y%d_N%d_I%d", element->get_x(), element->get_y(),
                  element->get_sub_location(), element->get_element_index());
    return std::string(dstr_is_valid_dev_element_enum(type) ? dstr_get_debug_string(type) : "") + text;
}

const char* speed_name(DEV_SPEED_ENUM speed)
{
    return dstr_is_valid_dev_speed_enum(speed) ? dstr_get_debug_string(speed) : "";
}

int speed_key(DEV_SPEED_ENUM speed)
{
    const int value = static_cast<int>(speed);
    if ((value >= 12 && value <= 20) || value == 52)
        return 435;
    if ((value >= 21 && value <= 25) || value == 53)
        return 566;
    if ((value >= 26 && value <= 31) || value == 54)
        return 434;
    if (value == 47 || value == 55)
        return 436;
    char text[160];
    std::snprintf(text, sizeof(text), "DO NOT KNOW HOW TO CONVERT SPEEDGRADE %s TO A SIN ENUM", speed_name(speed));
    TIS_INTERNAL_ERROR(text);
}

int temperature_key(int temperature)
{
    switch (temperature)
    {
    case -55:
        return 596;
    case -40:
        return 568;
    case 0:
        return 220;
    case 85:
        return 221;
    case 100:
        return 569;
    case 110:
        return 660;
    case 125:
        return 597;
    default:
    {
        char text[96];
        std::snprintf(text, sizeof(text), "DO NOT KNOW HOW TO CONVERT TEMPERATURE %d TO A SIN ENUM", temperature);
        TIS_INTERNAL_ERROR(text);
    }
    }
}

bool is_ip_element(int type)
{
    switch (type)
    {
    case IO_RE:
    case IO_INPUT_PATH_RE:
    case WOLMERKV_IP_TO_IP_CLKBUFBLOCK_OUTPUT:
    case LVDS_TX_INPUT:
    case FF_PLL_RE:
    case LVDS_RX_WITH_DPA_RE:
    case DQS_LOGIC_RE:
    case CLKBUF_CLUSTER_RE:
    case LEVELING_DELAY_CHAIN_GROUP_RE:
    case PHY_CLKBUF_INPUT:
    case HMCPHY_RE:
        return true;
    default:
        return false;
    }
}

const char* prefix_of(int type)
{
    switch (type)
    {
    case IO_RE:
        return "io";
    case WOLMERKV_IP_TO_IP_CLKBUFBLOCK_OUTPUT:
    case CLKBUF_CLUSTER_RE:
        return "clkmux";
    case LVDS_TX_INPUT:
    case LVDS_RX_WITH_DPA_RE:
        return "dpa";
    case FF_PLL_RE:
        return "pll";
    case DQS_LOGIC_RE:
        return "dqs";
    case LEVELING_DELAY_CHAIN_GROUP_RE:
        return "leveling";
    case PHY_CLKBUF_INPUT:
        return "phyclk";
    case HMCPHY_RE:
        return "hmc";
    default:
        return "";
    }
}

bool is_clock_port(const std::string& port)
{
    return port == "CLKIN0[0]" || port == "CLKIN1[0]" || port == "CLKOUT[0]" || port == "CLKOUT[1]" ||
           port == "CLKOUT0[0]" || port == "CLKOUT1[0]";
}

bool is_io_buffer(int type)
{
    return type == HIO_BUFFER || type == VIO_BUFFER;
}

bool is_clock_select(int type)
{
    return type == GLOBAL_LOCAL_SEL || type == LEIM;
}

// The base device's adjustment (picoseconds) of the new core-to-periphery values.
int c2p_adjustment(int base_device, bool from_hmc)
{
    switch (base_device)
    {
    case 35:
    case 64:
        return from_hmc ? 220 : 0;
    case 47:
    case 77:
        return from_hmc ? 350 : 315;
    case 53:
        return from_hmc ? 400 : 205;
    case 58:
        return 0;
    default:
    {
        const auto device = static_cast<DEV_DEVICE_ENUM>(base_device);
        const std::string text = std::string("UNKNOWN BASE DEVICE: ") +
                                 (dstr_is_valid_dev_device_enum(device) ? dstr_get_debug_string(device) : "");
        TIS_INTERNAL_ERROR_NON_FATAL(text.c_str());
        return 0;
    }
    }
}

// The four working values of the generic stage (picoseconds) and whether the minima were found.
struct IP_VALUES
{
    float rise = 0.0f;
    float fall = 0.0f;
    float min_rise = 0.0f;
    float min_fall = 0.0f;
    int scale_enum = 0;
    bool minima = false;
};

// Reads stage `k`: both transitions when both exist, the minima when both exist (else none).
void read_stage(const IP_TREE& tree, int k, IP_VALUES& v)
{
    if (tree.has({k, RISE}) && tree.has({k, FALL}))
    {
        v.rise = tree.get({k, RISE});
        v.fall = tree.get({k, FALL});
    }
    v.minima = tree.has({k, MIN_RISE}) && tree.has({k, MIN_FALL});
    if (v.minima)
    {
        v.min_rise = tree.get({k, MIN_RISE});
        v.min_fall = tree.get({k, MIN_FALL});
    }
}

void add_stage(const IP_TREE& tree, int k, IP_VALUES& v)
{
    if (tree.has({k, RISE}) && tree.has({k, FALL}))
    {
        v.rise += tree.get({k, RISE});
        v.fall += tree.get({k, FALL});
    }
    if (tree.has({k, MIN_RISE}) && tree.has({k, MIN_FALL}))
    {
        v.min_rise += tree.get({k, MIN_RISE});
        v.min_fall += tree.get({k, MIN_FALL});
        v.minima = true;
    }
}

// Replaces by stage `k` where its pairs exist; a missing pair keeps the earlier values.
void replace_stage(const IP_TREE& tree, int k, IP_VALUES& v)
{
    if (tree.has({k, RISE}) && tree.has({k, FALL}))
    {
        v.rise = tree.get({k, RISE});
        v.fall = tree.get({k, FALL});
    }
    if (tree.has({k, MIN_RISE}) && tree.has({k, MIN_FALL}))
    {
        v.min_rise = tree.get({k, MIN_RISE});
        v.min_fall = tree.get({k, MIN_FALL});
        v.minima = true;
    }
}

// A timing-model factor; a missing one counts as 1.
float factor_or_one(double value)
{
    const auto factor = static_cast<float>(value);
    if (factor == static_cast<float>(DTM_ILLEGAL_DELAY) || factor == static_cast<float>(DTM_ILLEGAL_FLOAT))
        return 1.0f;
    return factor;
}
}  // namespace

// --- Names ---------------------------------------------------------------------------------------

bool TIS_WOLMERKV_INFO_MANAGER::get_ip_name(const DYGR_ROUTE_ELEMENT* re, std::string& name)
{
    if (re == nullptr)
        TIS_INTERNAL_ERROR("re != NULL");
    DEV_ELEMENT_ENUM block_type = static_cast<DEV_ELEMENT_ENUM>(0);
    std::string block_name;
    std::string port;
    if (!m_route_info->get_blc_identifiers(re->get_element_type(), re->get_element_index(), &block_type, &block_name,
                                           &port))
        return false;
    if (block_type == ELEMENT_MAX)
        return false;
    const int block_gid = m_place_info->get_global_id(block_type, re->get_x(), re->get_y(), re->get_sub_location());
    if (block_gid == -1)
        return false;
    const char* block = m_die_info->get_name(static_cast<unsigned>(block_gid), 1);
    if (block == nullptr)
        return false;
    name = std::string(block) + "|" + without_brackets(port);
    return true;
}

bool TIS_WOLMERKV_INFO_MANAGER::get_ip_name(TIS_RE_DELAY_TREE_NODE* node, std::string& name)
{
    if (node == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    const unsigned gid = node->get_gid();
    if (gid == NO_GID)
        TIS_INTERNAL_ERROR("gid != DEV_ILLEGAL_GLOBAL_ID");
    if (!m_die_info->is_route_element(gid))
        return false;
    return get_ip_name(m_route_info->get_route_element(gid), name);
}

bool TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_name(const DYGR_ROUTE_ELEMENT* a, const DYGR_ROUTE_ELEMENT* b,
                                                  std::string& name)
{
    std::string first = "NA";
    std::string second = "NA";
    const bool named_a = get_ip_name(a, first);
    const bool named_b = get_ip_name(b, second);
    if (!named_a && !named_b)
        return false;
    name = first + "|" + second;
    return true;
}

bool TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_name(TIS_RE_DELAY_TREE_NODE* a, TIS_RE_DELAY_TREE_NODE* b,
                                                  std::string& name)
{
    std::string first;
    std::string second;
    if (!get_ip_name(a, first) || !get_ip_name(b, second))
        return false;
    name = first + "|" + second;
    return true;
}

// --- Delays --------------------------------------------------------------------------------------

const SIN_MICRO_TNODES_TREE* TIS_WOLMERKV_INFO_MANAGER::micro_tree() const
{
    if (m_micro_tnodes_dag == nullptr)
        return nullptr;
    const SIN_MICRO_TNODES_TREE* tree = m_micro_tnodes_dag->get_micro_tree();
    if (tree == nullptr)
        TIS_INTERNAL_ERROR("micro_tree != NULL");
    return tree;
}

double TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_delay(unsigned re_gid, unsigned fanin_gid)
{
    double rise = -1.0, fall = -1.0, min_rise = -1.0, min_fall = -1.0;
    get_ip_to_ip_delay(re_gid, fanin_gid, rise, fall, min_rise, min_fall);
    return rise;
}

void TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_delay(unsigned re_gid, unsigned fanin_gid, double& rise, double& fall,
                                                   double& min_rise, double& min_fall)
{
    static const bool dump_delays = cfg_is_on_once("tis_dump_ip_to_ip_delays", false);
    const TIS_LOAD_SWITCHES& switches = tis_get_load_switches();
    rise = fall = min_rise = min_fall = -1.0;
    const SIN_MICRO_TNODES_TREE* raw_tree = micro_tree();
    if (raw_tree == nullptr)
        return;
    const IP_TREE tree(raw_tree);
    if (re_gid == NO_GID)
        TIS_INTERNAL_ERROR("re_gid != DEV_ILLEGAL_GLOBAL_ID");
    const int family = static_cast<int>(m_family);

    if (!m_die_info->is_route_element(re_gid))
        return;
    const DYGR_ROUTE_ELEMENT* element = m_route_info->get_route_element(re_gid);
    if (element == nullptr)
        TIS_INTERNAL_ERROR("route_element != 0");
    const int type = static_cast<int>(element->get_element_type());
    if (!is_ip_element(type))
        return;

    DEV_ELEMENT_ENUM block_type = static_cast<DEV_ELEMENT_ENUM>(0);
    std::string block_name;
    std::string port;
    if (!m_route_info->get_blc_identifiers(element->get_element_type(), element->get_element_index(), &block_type,
                                           &block_name, &port))
        return;
    const int block_gid =
        m_place_info->get_global_id(block_type, element->get_x(), element->get_y(), element->get_sub_location());
    if (block_gid == -1)
        return;
    const char* raw_name1 = m_die_info->get_name(static_cast<unsigned>(block_gid), 1);
    const char* raw_name13 = m_die_info->get_name(static_cast<unsigned>(block_gid), 13);
    const bool ok1 = raw_name1 != nullptr;
    const bool ok13 = raw_name13 != nullptr;
    const std::string name1 = ok1 ? raw_name1 : "";
    const std::string name13 = ok13 ? raw_name13 : "";
    const std::string prefix = prefix_of(type);
    const bool supported = device_is_supported_for_ip_to_ip_delay_calculation(m_device);
    const bool has_fanin = fanin_gid != NO_GID;

    // Core-to-periphery stage.
    if ((switches.enable_new_jv_c2p_delays || switches.enable_initial_jv_c2p_delays) && family == 8 && has_fanin &&
        m_die_info->is_route_element(fanin_gid))
    {
        const DYGR_ROUTE_ELEMENT* fanin = m_route_info->get_route_element(fanin_gid);
        if (fanin == nullptr)
            TIS_INTERNAL_ERROR("parent_route_element != 0");
        const int fanin_type = static_cast<int>(fanin->get_element_type());
        const int speed = speed_key(m_speed_grade);
        const int temperature = temperature_key(m_temperature);
        const bool fanin_crossing = fanin_type == HMCPHY_RE && is_hmc_crossing(fanin_gid);
        auto dump_c2p = [&](const char* path) {
            if (switches.dump_new_jv_c2p_delays)
                tis_debug_printf("C2P:%s:SG:%s:TEMP:%d:%s,%s->%s,%g,%g,%g,%g", path, speed_name(m_speed_grade),
                                 m_temperature, port.c_str(), re_name(fanin).c_str(), re_name(element).c_str(), rise,
                                 fall, min_rise, min_fall);
        };
        // The four values of (k, speed, temperature, t), which must exist.
        auto read_required = [&](int k, const char* key_name) {
            for (int t : TRANSITIONS)
            {
                if (!tree.has({k, speed, temperature, t}))
                {
                    const char* transition = t == RISE   ? "rise_transition"
                                             : t == FALL ? "fall_transition"
                                             : t == MIN_RISE ? "min_rise_transition"
                                                             : "min_fall_transition";
                    const std::string text = std::string("micro_tree->data_exists(4,") + key_name +
                                             ",speed,temperature," + transition + ")";
                    TIS_INTERNAL_ERROR(text.c_str());
                }
            }
            rise = tree.get({k, speed, temperature, RISE}) * 1e-12;
            fall = tree.get({k, speed, temperature, FALL}) * 1e-12;
            min_rise = tree.get({k, speed, temperature, MIN_RISE}) * 1e-12;
            min_fall = tree.get({k, speed, temperature, MIN_FALL}) * 1e-12;
        };

        if (!is_clock_port(port) && (type == IO_RE || type == DQS_LOGIC_RE))
        {
            if (switches.enable_new_jv_c2p_delays)
            {
                int position = -1;
                if (type == DQS_LOGIC_RE)
                    position = 218;
                else if (ok13 && !name13.empty() && name13.back() >= '0' && name13.back() <= '3')
                    position = 211 + (name13.back() - '0');
                if (!fanin_crossing && (is_clock_select(fanin_type) || fanin_type == HMCPHY_RE) && position != -1)
                {
                    const int block = key_of(name1);
                    const int port_key = key_of(without_brackets(port));
                    bool found = true;
                    for (int t : TRANSITIONS)
                        found = found && tree.has({block, position, port_key, t});
                    if (found)
                    {
                        const float adjustment =
                            switches.adjust_new_jv_c2p_delays
                                ? static_cast<float>(c2p_adjustment(base_device(), fanin_type == HMCPHY_RE))
                                : 0.0f;
                        const float scale = static_cast<float>(m_dtm_root_node->get_node_float(
                                                static_cast<DTM_ENUM>(161), static_cast<DTM_NODE_ENUM>(674))) *
                                            1e-12f;
                        rise = (tree.get({block, position, port_key, RISE}) - adjustment) * scale;
                        fall = (tree.get({block, position, port_key, FALL}) - adjustment) * scale;
                        min_rise = (tree.get({block, position, port_key, MIN_RISE}) - adjustment) * scale;
                        min_fall = (tree.get({block, position, port_key, MIN_FALL}) - adjustment) * scale;
                        if (switches.dump_new_jv_c2p_delays)
                            tis_debug_printf(
                                "NEW_C2P:HMC_CROSSING,FEEDTHROUGH OR MUX:SG:%s:TEMP:%d:%s,%s,%s,%s->%s,%g,%g,%g,%g",
                                speed_name(m_speed_grade), m_temperature, name1.c_str(), name13.c_str(), port.c_str(),
                                re_name(fanin).c_str(), re_name(element).c_str(), rise, fall, min_rise, min_fall);
                        return;
                    }
                }
            }
            else if (is_clock_select(fanin_type))
            {
                read_required(IO_RE_NO_HMC_MUX, "io_re_no_hmc_mux_enum");
                dump_c2p("IO_RE:DIRECT PATH");
                return;
            }
            else if (fanin_type == HMCPHY_RE && !fanin_crossing)
            {
                read_required(IO_RE_WITH_HMC_MUX, "io_re_with_hmc_mux_enum");
                dump_c2p("IO_RE:HMC PATH");
                return;
            }
        }
        else if (type == HMCPHY_RE)
        {
            const int fanouts = element->get_num_fanouts();
            if (fanouts == 0)
                return;
            for (int i = 0; i < fanouts; ++i)
            {
                const DYGR_ROUTE_ELEMENT* out = m_route_info->get_route_element(element->get_fanout_gid(i));
                const int out_type = out != nullptr ? static_cast<int>(out->get_element_type()) : 0;
                if (out_type == HMCPHY_RE && is_clock_select(fanin_type))
                    return;
                if (fanin_type == HMCPHY_RE && (out_type == IO_RE || out_type == DQS_LOGIC_RE))
                {
                    if (switches.enable_new_jv_c2p_delays)
                    {
                        if (switches.dump_new_jv_c2p_delays)
                            tis_debug_printf("%s, HIT HMC_RE IN THE NEW FLOW, SKIPPING ADDING ANY DELAY",
                                             re_name(fanin).c_str());
                        return;
                    }
                    read_required(HMC_MUX, "hmc_mux_enum");
                    dump_c2p("HMC_RE:HMC PATH");
                    return;
                }
                if (fanin_type == WOLMERKV_IP_TO_IP_MEM_PHY_OUTPUT)
                    remember_hmc_crossing(re_gid);
            }
        }
    }

    // Generic stage.
    IP_VALUES v;
    const std::string plain_port = without_brackets(port);
    std::string block_used;
    bool block_data = false;
    if (ok1 && supported && type != HMCPHY_RE && type != IO_INPUT_PATH_RE)
    {
        block_used = type == PHY_CLKBUF_INPUT && ok13 ? name13 : name1;
        const int blk = key_of(block_used);
        const int alt = key_of(ok13 ? name13 : block_used);
        const int prt = key_of(plain_port);
        const bool form1 = tree.has({blk, prt, RISE}) && tree.has({blk, prt, FALL});
        const bool form2 = tree.has({blk, prt, SECOND_LEVEL, RISE}) && tree.has({blk, prt, SECOND_LEVEL, FALL});
        const bool form3 = ok13 && tree.has({blk, alt, prt, RISE}) && tree.has({blk, alt, prt, FALL});
        block_data = form1 || form2 || form3;
        if (block_data)
        {
            // A chosen form without a fall or minimum entry counts 0 there.
            auto value = [&tree](std::initializer_list<int> key) { return tree.has(key) ? tree.get(key) : 0.0f; };
            if (tree.has({blk, prt, RISE}))
            {
                v.rise = tree.get({blk, prt, RISE});
                v.fall = value({blk, prt, FALL});
                if (tree.has({blk, prt, SCALE_FACTOR}))
                    v.scale_enum = static_cast<int>(tree.get({blk, prt, SCALE_FACTOR}));
                v.minima = tree.has({blk, prt, MIN_RISE}) && tree.has({blk, prt, MIN_FALL});
                if (v.minima)
                {
                    v.min_rise = tree.get({blk, prt, MIN_RISE});
                    v.min_fall = tree.get({blk, prt, MIN_FALL});
                }
            }
            else if (tree.has({blk, prt, SECOND_LEVEL, RISE}))
            {
                const float adder = tree.has({ADDER}) ? tree.get({ADDER}) : 0.0f;
                v.rise = tree.get({blk, prt, SECOND_LEVEL, RISE}) + adder;
                v.fall = value({blk, prt, SECOND_LEVEL, FALL}) + adder;
                if (tree.has({blk, prt, SECOND_LEVEL, SCALE_FACTOR}))
                    v.scale_enum = static_cast<int>(tree.get({blk, prt, SECOND_LEVEL, SCALE_FACTOR}));
                v.minima = tree.has({blk, prt, SECOND_LEVEL, MIN_RISE}) && tree.has({blk, prt, SECOND_LEVEL, MIN_FALL});
                if (v.minima)
                {
                    v.min_rise = tree.get({blk, prt, SECOND_LEVEL, MIN_RISE});
                    v.min_fall = tree.get({blk, prt, SECOND_LEVEL, MIN_FALL});
                }
            }
            else if (ok13 && tree.has({blk, alt, prt, RISE}))
            {
                v.rise = tree.get({blk, alt, prt, RISE});
                v.fall = value({blk, alt, prt, FALL});
                if (tree.has({blk, alt, prt, SCALE_FACTOR}))
                    v.scale_enum = static_cast<int>(tree.get({blk, alt, prt, SCALE_FACTOR}));
                v.minima = tree.has({blk, alt, prt, MIN_RISE}) && tree.has({blk, alt, prt, MIN_FALL});
                if (v.minima)
                {
                    v.min_rise = tree.get({blk, alt, prt, MIN_RISE});
                    v.min_fall = tree.get({blk, alt, prt, MIN_FALL});
                }
            }
        }
    }
    if (type == IO_INPUT_PATH_RE)
    {
        if (!m_local_clock_delay_from_ibuf)
            return;
        const DYGR_ROUTE_ELEMENT* fanin =
            has_fanin && m_die_info->is_route_element(fanin_gid) ? m_route_info->get_route_element(fanin_gid) : nullptr;
        if (has_fanin && m_die_info->is_route_element(fanin_gid) && fanin == nullptr)
            TIS_INTERNAL_ERROR("fanin_route_element != 0");
        if (fanin != nullptr && fanin->get_element_type() == IO_INPUT_PATH_RE)
        {
            DEV_ELEMENT_ENUM fanin_block = static_cast<DEV_ELEMENT_ENUM>(0);
            std::string fanin_block_name;
            std::string fanin_port;
            if (m_route_info->get_blc_identifiers(fanin->get_element_type(), fanin->get_element_index(), &fanin_block,
                                                  &fanin_block_name, &fanin_port) &&
                ((fanin_port == "T3_DCHAIN_BOTTOM[0]" && port == "CDATAIN_MUX[1]") ||
                 (fanin_port == "T3_DCHAIN_TOP[0]" && port == "CDATAIN_MUX[0]")))
            {
                if (tree.has({T3_DELAY_CHAIN, RISE}) && tree.has({T3_DELAY_CHAIN, FALL}))
                {
                    v.rise = tree.get({T3_DELAY_CHAIN, RISE});
                    v.fall = tree.get({T3_DELAY_CHAIN, FALL});
                }
                v.minima = tree.has({T3_DELAY_CHAIN, MIN_RISE}) && tree.has({T3_DELAY_CHAIN, MIN_FALL});
                if (v.minima)
                {
                    v.min_rise = tree.get({T3_DELAY_CHAIN, MIN_RISE});
                    v.min_fall = tree.get({T3_DELAY_CHAIN, MIN_FALL});
                }
            }
        }
    }
    else if (type == HMCPHY_RE)
    {
        if (!supported || !has_fanin)
            return;
        const DYGR_ROUTE_ELEMENT* fanin =
            m_die_info->is_route_element(fanin_gid) ? m_route_info->get_route_element(fanin_gid) : nullptr;
        const int fanin_type = fanin != nullptr ? static_cast<int>(fanin->get_element_type()) : 0;
        const int fanouts = element->get_num_fanouts();
        if (fanouts == 0)
            return;
        bool matched = false;
        int first_out_type = 0;
        for (int i = 0; i < fanouts && !matched; ++i)
        {
            const DYGR_ROUTE_ELEMENT* out = m_route_info->get_route_element(element->get_fanout_gid(i));
            const int out_type = out != nullptr ? static_cast<int>(out->get_element_type()) : 0;
            if (i == 0)
                first_out_type = out_type;
            matched = true;
            if (is_io_buffer(out_type) && fanin_type == HMCPHY_RE && family == 8)
                read_stage(tree, HMC_STAGE_1, v);
            else if (is_io_buffer(out_type) && fanin_type == HMCPHY_RE && family == 18)
            {
                read_stage(tree, HMC_STAGE_1, v);
                add_stage(tree, HMC_STAGE_3, v);
            }
            else if (out_type == HMCPHY_RE && is_clock_select(fanin_type))
                read_stage(tree, HMC_STAGE_1, v);
            else if (out_type == IO_RE && fanin_type == HMCPHY_RE)
                read_stage(tree, HMC_STAGE_3, v);
            else if (out_type == HMCPHY_RE && fanin_type == IO_RE && family == 8)
                read_stage(tree, HMC_STAGE_3, v);
            else
                matched = false;
        }
        if (!matched)
        {
            bool unmatched = false;
            if (fanin_type == IO_RE)
                read_stage(tree, HMC_STAGE_2, v);
            else if (is_clock_select(fanin_type))
            {
                read_stage(tree, HMC_STAGE_1, v);
                add_stage(tree, HMC_STAGE_2, v);
            }
            else
                unmatched = true;
            if (fanouts == 1 && is_io_buffer(first_out_type))
            {
                replace_stage(tree, HMC_STAGE_1, v);
                add_stage(tree, HMC_STAGE_2, v);
            }
            else if (fanouts == 1 && first_out_type == IO_RE)
                replace_stage(tree, HMC_STAGE_2, v);
            else if (unmatched)
                return;
        }
    }
    else if (!block_data)
    {
        // Prefix path.
        const int pre = key_of(prefix);
        const int prt = key_of(plain_port);
        if (tree.has({pre, prt, RISE}) && tree.has({pre, prt, FALL}))
        {
            v.rise = tree.get({pre, prt, RISE});
            v.fall = tree.get({pre, prt, FALL});
            if (tree.has({pre, prt, SCALE_FACTOR}))
                v.scale_enum = static_cast<int>(tree.get({pre, prt, SCALE_FACTOR}));
        }
        v.minima = tree.has({pre, prt, MIN_RISE}) && tree.has({pre, prt, MIN_FALL});
        if (v.minima)
        {
            v.min_rise = tree.get({pre, prt, MIN_RISE});
            v.min_fall = tree.get({pre, prt, MIN_FALL});
        }
    }

    // Scaling by the timing model.
    const auto model_value = [this](int kind, int node) {
        return m_dtm_root_node->get_node_float(static_cast<DTM_ENUM>(kind), static_cast<DTM_NODE_ENUM>(node));
    };
    float max_factor = 1.0f;
    float min_factor = 1.0f;
    if (v.scale_enum == 0)
    {
        max_factor = factor_or_one(model_value(162, 674));
        min_factor = factor_or_one(m_dtm_root_node->get_node_float(
            static_cast<DTM_ENUM>(162), static_cast<DTM_NODE_ENUM>(170), static_cast<DTM_NODE_ENUM>(674)));
        if (!v.minima)
        {
            const auto min_ratio = static_cast<float>(model_value(845, 674));
            v.min_rise = min_ratio * v.rise;
            v.min_fall = min_ratio * v.fall;
        }
    }
    else if (v.scale_enum == 1)
    {
        max_factor = factor_or_one(model_value(1074, 674));
        min_factor = factor_or_one(model_value(1075, 674));
        if (!v.minima)
        {
            v.min_rise = v.rise;
            v.min_fall = v.fall;
        }
    }
    else
    {
        TIS_INTERNAL_ERROR_NON_FATAL("Unknown scale factor enum");
        return;
    }
    v.rise *= max_factor;
    v.fall *= max_factor;
    v.min_rise *= min_factor;
    v.min_fall *= min_factor;
    const float corner = device_is_supported_for_multi_corner_ip_to_ip_delay_calculation(m_device)
                             ? 1.0f
                             : static_cast<float>(model_value(161, 674));
    rise = corner * v.rise * 1e-12f;
    fall = corner * v.fall * 1e-12f;
    min_rise = corner * v.min_rise * 1e-12f;
    min_fall = corner * v.min_fall * 1e-12f;

    if (dump_delays)
    {
        const std::string re = re_name(element);
        const float a = corner * v.rise, b = corner * v.fall, c = corner * v.min_rise, d = corner * v.min_fall;
        // Names that the path taken did not build print empty.
        if (supported && ok1 && ok13)
            tis_debug_printf("%s,%s,%s,%s,%f,%f,%f,%f", block_used.c_str(), name13.c_str(), plain_port.c_str(),
                             re.c_str(), a, b, c, d);
        else if (supported && ok1)
            tis_debug_printf("%s,%s,%s,%f,%f,%f,%f", block_used.c_str(), plain_port.c_str(), re.c_str(), a, b, c, d);
        else
            tis_debug_printf("%s,%s,%s,%f,%f,%f,%f", prefix.c_str(), plain_port.c_str(), re.c_str(), a, b, c, d);
    }
}

void TIS_WOLMERKV_INFO_MANAGER::annotate_ip_to_ip_delays(TIS_RE_DELAY_TREE_NODE* root, TIS_RE_DELAY_TREE_NODE* parent,
                                                         TIS_RE_DELAY_TREE_NODE* node,
                                                         TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    annotate_ioreg_core_ip_to_ip_delays(root, parent, node, children);
}

void TIS_WOLMERKV_INFO_MANAGER::annotate_ioreg_core_ip_to_ip_delays(TIS_RE_DELAY_TREE_NODE*,
                                                                    TIS_RE_DELAY_TREE_NODE* parent,
                                                                    TIS_RE_DELAY_TREE_NODE* node,
                                                                    TIS_RE_DELAY_TREE_TRANSIENT_NODE** children)
{
    if (node == nullptr)
        TIS_INTERNAL_ERROR("node != NULL");
    double rise = -1.0, fall = -1.0, min_rise = -1.0, min_fall = -1.0;
    get_ip_to_ip_delay(node->get_gid(), parent != nullptr ? parent->get_gid() : NO_GID, rise, fall, min_rise,
                       min_fall);
    if (rise < 0.0 && fall < 0.0 && min_rise < 0.0 && min_fall < 0.0)
        rise = fall = min_rise = min_fall = 0.0;
    int i = 0;
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        if (slot == nullptr)
            continue;
        slot->m_max_rise_delay += static_cast<float>(rise);
        slot->m_max_fall_delay += static_cast<float>(fall);
        if (slot->m_min_rise_delay == TIS_RC_ILLEGAL_FLOAT)
            slot->m_min_rise_delay = static_cast<float>(min_rise);
        else
            slot->m_min_rise_delay += static_cast<float>(min_rise);
        if (slot->m_min_fall_delay == TIS_RC_ILLEGAL_FLOAT)
            slot->m_min_fall_delay = static_cast<float>(min_fall);
        else
            slot->m_min_fall_delay += static_cast<float>(min_fall);
        slot->m_is_simulated_min = false;
    }
}
