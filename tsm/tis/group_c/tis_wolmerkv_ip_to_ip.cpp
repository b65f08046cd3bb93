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
// read_required_c2p reports the first missing entry in this order, and io_core_to_periphery_delays
// uses the same list to demand all four transitions.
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

// Cast to unsigned so that it compares directly with the unsigned gids handled here; as a fan-in
// it means that the element has none.
constexpr unsigned NO_GID = static_cast<unsigned>(DEV_ILLEGAL_GLOBAL_ID);

// The micro tree's answers by a key list.
class IP_TREE
{
public:
    // The pointer is kept without a test, so the tree must be non-null and outlive this object;
    // find_ip_element ends a query early when there is no tree.
    explicit IP_TREE(const SIN_MICRO_TNODES_TREE* tree) : m_tree(tree) {}
    bool has(std::initializer_list<int> key) const { return m_tree->data_exists(scratch(key)); }
    // Callers test a key with has before they ask for its value, because absence has a different
    // outcome at each place: zero, the earlier value, another path or an error.
    float get(std::initializer_list<int> key) const { return m_tree->get_data(scratch(key)); }

private:
    // The key in a buffer of the calling thread, so that a lookup allocates nothing once warm.
    static const std::vector<int>& scratch(std::initializer_list<int> key)
    {
        // The returned reference stays valid until the next lookup on the same thread, which
        // overwrites the buffer. Two keys can therefore not be held at once; has and get each
        // finish with theirs before the next is built.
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
    // Only the first pair changes: "CLKOUT[1]" becomes "CLKOUT_1_", while "A[1][2]" would become
    // "A_1_[2]". A port without brackets comes back as it was.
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
    // A null element gives an empty name, so dump lines can call this without a test of their own.
    if (element == nullptr)
        return std::string();
    const DEV_ELEMENT_ENUM type = element->get_element_type();
    // Four ints of at most 11 characters, the 8 literal characters and the terminator need 53
    // bytes, so the text fits.
    char text[64];
    std::snprintf(text, sizeof(text), "_X%d_Y%d_N%d_I%d", element->get_x(), element->get_y(),
                  element->get_sub_location(), element->get_element_index());
    // A type outside the enum leaves the front part empty, and the name then starts at "_X".
    return std::string(dstr_is_valid_dev_element_enum(type) ? dstr_get_debug_string(type) : "") + text;
}

const char* speed_name(DEV_SPEED_ENUM speed)
{
    return dstr_is_valid_dev_speed_enum(speed) ? dstr_get_debug_string(speed) : "";
}

int speed_key(DEV_SPEED_ENUM speed)
{
    const int value = static_cast<int>(speed);
    // Ranges are inclusive and each has one or more separate values beside it: 20 and 52 give 435,
    // 21 gives 566, 31 gives 434. A value such as 40 belongs to no group and ends in the error
    // below, which must not return because no key follows it.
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
    // The match is exact, with no rounding to the nearest listed temperature: 85 gives 221, but 84
    // ends in the error.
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

// Gate of find_ip_element: an element of another type keeps the result -1. A type added here also
// needs a prefix in prefix_of, unless generic_ip_values gives it a path of its own, as it does for
// IO_INPUT_PATH_RE.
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

// The prefix is the first key of prefix_path_values and the first field of the dump line when the
// block names are not used. Among the types that pass is_ip_element, only IO_INPUT_PATH_RE gets
// the empty string, and its path does not look a prefix up.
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
    // The comparison uses the bracketed spelling, so the caller must pass the port before
    // without_brackets; "CLKOUT_0_" would not match.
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
    // The caller subtracts this amount from each of the four table values before scaling. On base
    // device 47 it is 350 behind an HMC fan-in and 315 behind a clock select.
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
        // An unknown base device is reported but does not stop the query; the zero leaves the
        // table values unadjusted.
        TIS_INTERNAL_ERROR_NON_FATAL(text.c_str());
        return 0;
    }
    }
}

}  // namespace

// The four working values of the generic stage (picoseconds) and whether the minima were found.
struct TIS_WOLMERKV_IP_VALUES
{
    // The zero defaults matter: a path that accepts the element but finds no table entry ends with
    // a delay of 0, which differs from the -1 of an element that has no delay.
    float rise = 0.0f;
    float fall = 0.0f;
    float min_rise = 0.0f;
    float min_fall = 0.0f;
    // Chooses the set of factors in scale_ip_values; 0 is also the choice for data that carries no
    // scale-factor entry.
    int scale_enum = 0;
    // While this is false, scale_ip_values derives both minima from the rise and fall values and
    // overwrites min_rise and min_fall.
    bool minima = false;
};

// What get_ip_to_ip_delay finds of the element, its block and its fan-in, the values of its
// generic stage and the four results it writes.
struct TIS_WOLMERKV_IP_QUERY
{
    // Binds the results to the caller's variables, so a write through the query reaches the caller
    // at once and the query must not outlive that call.
    TIS_WOLMERKV_IP_QUERY(unsigned re, unsigned fanin, double& r, double& f, double& mr, double& mf)
        : re_gid(re), fanin_gid(fanin), rise(r), fall(f), min_rise(mr), min_fall(mf)
    {
    }

    unsigned re_gid;
    unsigned fanin_gid;
    double& rise;
    double& fall;
    double& min_rise;
    double& min_fall;
    const SIN_MICRO_TNODES_TREE* tree = nullptr;
    int family = 0;
    const DYGR_ROUTE_ELEMENT* element = nullptr;
    int type = 0;
    std::string port;
    // Tells whether the die gave a name of kind 1, and ok13 the same for kind 13; a missing name
    // is stored as an empty string, so the flags and not the strings decide which path is open.
    bool ok1 = false;
    bool ok13 = false;
    std::string name1;
    std::string name13;
    std::string prefix;
    // Whether the device has IP-to-IP data; without it block_path_values and hmc_crossing_values
    // both decline the element.
    bool supported = false;
    bool has_fanin = false;
    // The core-to-periphery stage's fan-in and keys.
    const DYGR_ROUTE_ELEMENT* fanin = nullptr;
    // The fan-in fields and the two keys below are filled in core_to_periphery_delays after its
    // gate has passed. The generic stage cannot rely on them and looks the fan-in up again.
    int fanin_type = 0;
    bool fanin_crossing = false;
    // Tree keys made by speed_key and temperature_key, not the raw grade or the degrees.
    int speed = 0;
    int temperature = 0;
    // The generic stage: its values, the port and block names its dump line prints, the corner factor.
    TIS_WOLMERKV_IP_VALUES values;
    // Empty until generic_ip_values sets it; the core-to-periphery stage converts the port for
    // itself.
    std::string plain_port;
    // Stays empty when block_path_values turns the element away at its first test.
    std::string block_used;
    // Kept apart from the values so that the dump line can repeat the products of scale_ip_values
    // without the conversion to seconds.
    float corner = 1.0f;
};

namespace
{
// Reads stage `k`: both transitions when both exist, the minima when both exist (else none).
void read_stage(const IP_TREE& tree, int k, TIS_WOLMERKV_IP_VALUES& v)
{
    // The pair is taken together or not at all, so a rise is not combined with a fall from another
    // source. When the pair is absent the earlier rise and fall stay.
    if (tree.has({k, RISE}) && tree.has({k, FALL}))
    {
        v.rise = tree.get({k, RISE});
        v.fall = tree.get({k, FALL});
    }
    // The flag is assigned in both cases, so a stage without minima also clears an earlier true;
    // add_stage and replace_stage do not clear it.
    v.minima = tree.has({k, MIN_RISE}) && tree.has({k, MIN_FALL});
    if (v.minima)
    {
        v.min_rise = tree.get({k, MIN_RISE});
        v.min_fall = tree.get({k, MIN_FALL});
    }
}

void add_stage(const IP_TREE& tree, int k, TIS_WOLMERKV_IP_VALUES& v)
{
    // Adds on top of what an earlier stage left: with a rise of 100 from the first stage and 40
    // here, the crossing has 140. A missing pair adds nothing.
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
void replace_stage(const IP_TREE& tree, int k, TIS_WOLMERKV_IP_VALUES& v)
{
    // Unlike read_stage, this leaves the minima flag as it was when the stage has no minima, so
    // minima from an earlier stage remain in force.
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
    // Both sides are narrowed to float before they are compared, since a marker that float cannot
    // hold exactly would not equal its double form.
    if (factor == static_cast<float>(DTM_ILLEGAL_DELAY) || factor == static_cast<float>(DTM_ILLEGAL_FLOAT))
        return 1.0f;
    return factor;
}

// The four core-to-periphery values of (k, speed, temperature, t), which must exist.
void read_required_c2p(TIS_WOLMERKV_IP_QUERY& q, int k, const char* key_name)
{
    const IP_TREE tree(q.tree);
    for (int t : TRANSITIONS)
    {
        // All four entries are checked before the first result is written, and a gap is an error
        // here, whereas the new core-to-periphery data falls back to the generic stage.
        if (!tree.has({k, q.speed, q.temperature, t}))
        {
            const char* transition = t == RISE       ? "rise_transition"
                                     : t == FALL     ? "fall_transition"
                                     : t == MIN_RISE ? "min_rise_transition"
                                                     : "min_fall_transition";
            const std::string text =
                std::string("micro_tree->data_exists(4,") + key_name + ",speed,temperature," + transition + ")";
            TIS_INTERNAL_ERROR(text.c_str());
        }
    }
    // The table holds picoseconds and the results are seconds: 250 becomes 2.5e-10. Neither the
    // model's factors nor the corner factor is applied on this path.
    q.rise = tree.get({k, q.speed, q.temperature, RISE}) * 1e-12;
    q.fall = tree.get({k, q.speed, q.temperature, FALL}) * 1e-12;
    q.min_rise = tree.get({k, q.speed, q.temperature, MIN_RISE}) * 1e-12;
    q.min_fall = tree.get({k, q.speed, q.temperature, MIN_FALL}) * 1e-12;
}

// Step 8.1: the block's own data (three forms, the first whose rise entry exists); false when
// the element takes no block path or its block has no usable data.
bool block_path_values(TIS_WOLMERKV_IP_QUERY& q)
{
    // HMCPHY_RE and IO_INPUT_PATH_RE have value paths of their own, and without a name of kind 1
    // there is no general block key to search with.
    if (!(q.ok1 && q.supported && q.type != HMCPHY_RE && q.type != IO_INPUT_PATH_RE))
        return false;
    const IP_TREE tree(q.tree);
    TIS_WOLMERKV_IP_VALUES& v = q.values;
    // PHY_CLKBUF_INPUT prefers the name of kind 13 where there is one; the other types are keyed
    // by the name of kind 1.
    q.block_used = q.type == PHY_CLKBUF_INPUT && q.ok13 ? q.name13 : q.name1;
    const int blk = key_of(q.block_used);
    // The fallback only gives the key a value; the form that reads it also requires ok13.
    const int alt = key_of(q.ok13 ? q.name13 : q.block_used);
    const int prt = key_of(q.plain_port);
    // To get past this gate one form needs both its rise and its fall, but the choice below looks
    // at the rise alone. If the first form has a rise of 120 and no fall while the second is
    // complete, the gate passes, the first branch is still taken, and the result is rise 120 with
    // fall 0.
    const bool form1 = tree.has({blk, prt, RISE}) && tree.has({blk, prt, FALL});
    const bool form2 = tree.has({blk, prt, SECOND_LEVEL, RISE}) && tree.has({blk, prt, SECOND_LEVEL, FALL});
    const bool form3 = q.ok13 && tree.has({blk, alt, prt, RISE}) && tree.has({blk, alt, prt, FALL});
    if (!(form1 || form2 || form3))
        return false;
    // A chosen form without a fall or minimum entry counts 0 there.
    auto value = [&tree](std::initializer_list<int> key) { return tree.has(key) ? tree.get(key) : 0.0f; };
    if (tree.has({blk, prt, RISE}))
    {
        v.rise = tree.get({blk, prt, RISE});
        v.fall = value({blk, prt, FALL});
        if (tree.has({blk, prt, SCALE_FACTOR}))
            v.scale_enum = static_cast<int>(tree.get({blk, prt, SCALE_FACTOR}));
        // Minima count only as a pair; with just one of them present, scale_ip_values derives
        // both.
        v.minima = tree.has({blk, prt, MIN_RISE}) && tree.has({blk, prt, MIN_FALL});
        if (v.minima)
        {
            v.min_rise = tree.get({blk, prt, MIN_RISE});
            v.min_fall = tree.get({blk, prt, MIN_FALL});
        }
    }
    else if (tree.has({blk, prt, SECOND_LEVEL, RISE}))
    {
        // The adder goes onto rise and fall but not onto the table's minima: an entry of 100 with
        // an adder of 15 gives 115, while a minimum of 80 stays 80.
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
    else if (q.ok13 && tree.has({blk, alt, prt, RISE}))
    {
        // This form puts the name of kind 13 between the block and the port, so one block can hold
        // separate data per such name.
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
    return true;
}

// Step 8.3: the data of the element's prefix and port.
void prefix_path_values(TIS_WOLMERKV_IP_QUERY& q)
{
    const IP_TREE tree(q.tree);
    TIS_WOLMERKV_IP_VALUES& v = q.values;
    const int pre = key_of(q.prefix);
    const int prt = key_of(q.plain_port);
    // When the pair is absent the values keep their zeros, and generic_ip_values still accepts the
    // element; the outcome is then a delay of 0.
    if (tree.has({pre, prt, RISE}) && tree.has({pre, prt, FALL}))
    {
        v.rise = tree.get({pre, prt, RISE});
        v.fall = tree.get({pre, prt, FALL});
        if (tree.has({pre, prt, SCALE_FACTOR}))
            v.scale_enum = static_cast<int>(tree.get({pre, prt, SCALE_FACTOR}));
    }
    // Tested apart from rise and fall, so table minima can be taken even where the other pair is
    // missing.
    v.minima = tree.has({pre, prt, MIN_RISE}) && tree.has({pre, prt, MIN_FALL});
    if (v.minima)
    {
        v.min_rise = tree.get({pre, prt, MIN_RISE});
        v.min_fall = tree.get({pre, prt, MIN_FALL});
    }
}

// Step 11: the dump line of the four products (picoseconds); names that the path taken did not
// build print empty.
void dump_ip_to_ip_delay(const TIS_WOLMERKV_IP_QUERY& q)
{
    const TIS_WOLMERKV_IP_VALUES& v = q.values;
    const std::string re = re_name(q.element);
    // scale_ip_values has already multiplied the model's factors into these values, so only the
    // corner factor is left to apply. The dump must therefore come after that step.
    const float a = q.corner * v.rise, b = q.corner * v.fall, c = q.corner * v.min_rise, d = q.corner * v.min_fall;
    // The line has eight fields when both block names are known and seven otherwise; in the last
    // form the prefix stands in the block's place.
    if (q.supported && q.ok1 && q.ok13)
        tis_debug_printf("%s,%s,%s,%s,%f,%f,%f,%f", q.block_used.c_str(), q.name13.c_str(), q.plain_port.c_str(),
                         re.c_str(), a, b, c, d);
    else if (q.supported && q.ok1)
        tis_debug_printf("%s,%s,%s,%f,%f,%f,%f", q.block_used.c_str(), q.plain_port.c_str(), re.c_str(), a, b, c, d);
    else
        tis_debug_printf("%s,%s,%s,%f,%f,%f,%f", q.prefix.c_str(), q.plain_port.c_str(), re.c_str(), a, b, c, d);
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
    // The element has identifiers but no block type that could be looked up, so it has no name.
    if (block_type == ELEMENT_MAX)
        return false;
    // The block is found at the element's own x, y and sub-location; a position without such a
    // block gives no name.
    const int block_gid = m_place_info->get_global_id(block_type, re->get_x(), re->get_y(), re->get_sub_location());
    if (block_gid == -1)
        return false;
    const char* block = m_die_info->get_name(static_cast<unsigned>(block_gid), 1);
    if (block == nullptr)
        return false;
    // The name is written only on success, and get_ip_to_ip_name relies on this to keep its "NA".
    // A block "u1" with port "CLKOUT[1]" gives "u1|CLKOUT_1_".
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
    // The delay tree may hold nodes that are not routing elements; they have no IP name, which is
    // an ordinary false and not an error.
    if (!m_die_info->is_route_element(gid))
        return false;
    return get_ip_name(m_route_info->get_route_element(gid), name);
}

bool TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_name(const DYGR_ROUTE_ELEMENT* a, const DYGR_ROUTE_ELEMENT* b,
                                                  std::string& name)
{
    std::string first = "NA";
    std::string second = "NA";
    // Both lookups run before the test, so that each string is filled whatever the other gives. If
    // only the first succeeds the result has the form "u1|CLKOUT_1_|NA". A null element is an
    // error, not an "NA".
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
    // This overload wants both names and has no "NA" form. When the first fails, the second node
    // is not looked at, and name stays unchanged.
    if (!get_ip_name(a, first) || !get_ip_name(b, second))
        return false;
    name = first + "|" + second;
    return true;
}

// --- Delays --------------------------------------------------------------------------------------

const SIN_MICRO_TNODES_TREE* TIS_WOLMERKV_INFO_MANAGER::micro_tree() const
{
    // Without a DAG there is no delay data, which callers must accept as a null tree; a DAG that
    // has no tree is an error.
    if (m_micro_tnodes_dag == nullptr)
        return nullptr;
    const SIN_MICRO_TNODES_TREE* tree = m_micro_tnodes_dag->get_micro_tree();
    if (tree == nullptr)
        TIS_INTERNAL_ERROR("micro_tree != NULL");
    return tree;
}

double TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_delay(unsigned re_gid, unsigned fanin_gid)
{
    // The full query runs even though only the rise is returned; the caller sees -1 when the
    // element has no delay.
    double rise = -1.0, fall = -1.0, min_rise = -1.0, min_fall = -1.0;
    get_ip_to_ip_delay(re_gid, fanin_gid, rise, fall, min_rise, min_fall);
    return rise;
}

void TIS_WOLMERKV_INFO_MANAGER::get_ip_to_ip_delay(unsigned re_gid, unsigned fanin_gid, double& rise, double& fall,
                                                   double& min_rise, double& min_fall)
{
    // Step 1: the dump switch, read on the first call.
    static const bool dump_delays = cfg_is_on_once("tis_dump_ip_to_ip_delays", false);
    // The value -1 marks "no delay" and is set before any stage runs, so every early return below
    // leaves it in place unless a stage has written results.
    rise = fall = min_rise = min_fall = -1.0;
    TIS_WOLMERKV_IP_QUERY q(re_gid, fanin_gid, rise, fall, min_rise, min_fall);
    // The order is fixed: find_ip_element fills the fields that the other stages read, and a true
    // from core_to_periphery_delays ends the query, either with its own results or with -1 left on
    // purpose. Only when it returns false do the generic values get read and then scaled.
    if (!find_ip_element(q) || core_to_periphery_delays(q) || !generic_ip_values(q) || !scale_ip_values(q))
        return;
    if (dump_delays)
        dump_ip_to_ip_delay(q);
}

bool TIS_WOLMERKV_INFO_MANAGER::find_ip_element(TIS_WOLMERKV_IP_QUERY& q)
{
    // Steps 2 to 6: the element of the IP boundary, its block's names, its prefix and whether the
    // device has IP-to-IP data; false when the element has no IP-to-IP delay.
    q.tree = micro_tree();
    // Comes before the gid check, so without micro-tnodes data even an illegal gid just gives no
    // delay.
    if (q.tree == nullptr)
        return false;
    if (q.re_gid == NO_GID)
        TIS_INTERNAL_ERROR("re_gid != DEV_ILLEGAL_GLOBAL_ID");
    q.family = static_cast<int>(m_family);

    if (!m_die_info->is_route_element(q.re_gid))
        return false;
    q.element = m_route_info->get_route_element(q.re_gid);
    if (q.element == nullptr)
        TIS_INTERNAL_ERROR("route_element != 0");
    q.type = static_cast<int>(q.element->get_element_type());
    // Elements outside the IP boundary leave here, before the costlier lookups of block and names.
    if (!is_ip_element(q.type))
        return false;

    DEV_ELEMENT_ENUM block_type = static_cast<DEV_ELEMENT_ENUM>(0);
    std::string block_name;
    if (!m_route_info->get_blc_identifiers(q.element->get_element_type(), q.element->get_element_index(), &block_type,
                                           &block_name, &q.port))
        return false;
    const int block_gid =
        m_place_info->get_global_id(block_type, q.element->get_x(), q.element->get_y(), q.element->get_sub_location());
    if (block_gid == -1)
        return false;
    // Two kinds of name are fetched because the tables are keyed by either. A missing one does not
    // end the query; the flags record it and the prefix path can still serve the element.
    const char* raw_name1 = m_die_info->get_name(static_cast<unsigned>(block_gid), 1);
    const char* raw_name13 = m_die_info->get_name(static_cast<unsigned>(block_gid), 13);
    q.ok1 = raw_name1 != nullptr;
    q.ok13 = raw_name13 != nullptr;
    q.name1 = q.ok1 ? raw_name1 : "";
    q.name13 = q.ok13 ? raw_name13 : "";
    q.prefix = prefix_of(q.type);
    q.supported = device_is_supported_for_ip_to_ip_delay_calculation(m_device);
    q.has_fanin = q.fanin_gid != NO_GID;
    return true;
}

bool TIS_WOLMERKV_INFO_MANAGER::core_to_periphery_delays(TIS_WOLMERKV_IP_QUERY& q)
{
    // Step 7: the core-to-periphery values of family 8; true when they are the results.
    const TIS_LOAD_SWITCHES& switches = tis_get_load_switches();
    // All of these must hold: one of the two switches, family 8 and a fan-in that is a routing
    // element. Otherwise the generic stage handles the element.
    if (!(switches.enable_new_jv_c2p_delays || switches.enable_initial_jv_c2p_delays) || q.family != 8 ||
        !q.has_fanin || !m_die_info->is_route_element(q.fanin_gid))
        return false;
    q.fanin = m_route_info->get_route_element(q.fanin_gid);
    if (q.fanin == nullptr)
        TIS_INTERNAL_ERROR("parent_route_element != 0");
    q.fanin_type = static_cast<int>(q.fanin->get_element_type());
    // The keys are built before the element type is looked at, so an unknown speed grade or
    // temperature is an error for every element that passed the gate, including those that go on
    // to the generic stage.
    q.speed = speed_key(m_speed_grade);
    q.temperature = temperature_key(m_temperature);
    // is_hmc_crossing is asked about HMC fan-ins alone. Its counterpart is remember_hmc_crossing,
    // which hmc_core_to_periphery_delays calls when such an element is itself queried with a
    // memory-PHY fan-in.
    q.fanin_crossing = q.fanin_type == HMCPHY_RE && is_hmc_crossing(q.fanin_gid);
    // Clock ports of these types skip the core-to-periphery tables and take the generic stage.
    if (!is_clock_port(q.port) && (q.type == IO_RE || q.type == DQS_LOGIC_RE))
        return io_core_to_periphery_delays(q);
    if (q.type == HMCPHY_RE)
        return hmc_core_to_periphery_delays(q);
    return false;
}

bool TIS_WOLMERKV_INFO_MANAGER::io_core_to_periphery_delays(TIS_WOLMERKV_IP_QUERY& q)
{
    // Step 7.1: an IO_RE or DQS_LOGIC_RE reached from a clock select or an HMC element.
    const TIS_LOAD_SWITCHES& switches = tis_get_load_switches();
    const IP_TREE tree(q.tree);
    const bool fanin_crossing = q.fanin_crossing;
    // The new data takes precedence when both switches are on: each way out of this block returns,
    // so the older tables further down are not consulted.
    if (switches.enable_new_jv_c2p_delays)
    {
        int position = -1;
        // The position is one level of the table key. DQS_LOGIC_RE has a fixed one; otherwise the
        // last character of the name of kind 13 decides, so a name that ends in "2" gives 211 + 2
        // = 213. The test for an empty name must come first, because back() on an empty string is
        // undefined.
        if (q.type == DQS_LOGIC_RE)
            position = 218;
        else if (q.ok13 && !q.name13.empty() && q.name13.back() >= '0' && q.name13.back() <= '3')
            position = 211 + (q.name13.back() - '0');
        // A remembered crossing, an unsuitable fan-in or an undecided position sends the element
        // to the generic stage without an error.
        if (fanin_crossing || !(is_clock_select(q.fanin_type) || q.fanin_type == HMCPHY_RE) || position == -1)
            return false;
        const int block = key_of(q.name1);
        const int port_key = key_of(without_brackets(q.port));
        bool found = true;
        for (int t : TRANSITIONS)
            found = found && tree.has({block, position, port_key, t});
        // One missing transition is enough to reject the whole set, so table values and generic
        // values are not mixed within one element.
        if (!found)
            return false;
        // With the switch off the raw table values are used. The last argument picks the HMC
        // column of the adjustment, the other column being for clock selects.
        const float adjustment = switches.adjust_new_jv_c2p_delays
                                     ? static_cast<float>(c2p_adjustment(base_device(), q.fanin_type == HMCPHY_RE))
                                     : 0.0f;
        const float scale = static_cast<float>(m_dtm_root_node->get_node_float(static_cast<DTM_ENUM>(161),
                                                                              static_cast<DTM_NODE_ENUM>(674))) *
                            1e-12f;
        // The adjustment is in picoseconds and must come off before scaling. With a table value of
        // 500, an adjustment of 315 and a model factor of 1.1, the result is 185 * 1.1 = 203.5 ps,
        // or 2.035e-10 s.
        q.rise = (tree.get({block, position, port_key, RISE}) - adjustment) * scale;
        q.fall = (tree.get({block, position, port_key, FALL}) - adjustment) * scale;
        q.min_rise = (tree.get({block, position, port_key, MIN_RISE}) - adjustment) * scale;
        q.min_fall = (tree.get({block, position, port_key, MIN_FALL}) - adjustment) * scale;
        if (switches.dump_new_jv_c2p_delays)
            tis_debug_printf("NEW_C2P:HMC_CROSSING,FEEDTHROUGH OR MUX:SG:%s:TEMP:%d:%s,%s,%s,%s->%s,%g,%g,%g,%g",
                             speed_name(m_speed_grade), m_temperature, q.name1.c_str(), q.name13.c_str(),
                             q.port.c_str(), re_name(q.fanin).c_str(), re_name(q.element).c_str(), q.rise, q.fall,
                             q.min_rise, q.min_fall);
        return true;
    }
    if (is_clock_select(q.fanin_type))
    {
        read_required_c2p(q, IO_RE_NO_HMC_MUX, "io_re_no_hmc_mux_enum");
        dump_c2p(q, "IO_RE:DIRECT PATH");
        return true;
    }
    // A fan-in remembered as a crossing is left to the generic stage.
    if (q.fanin_type == HMCPHY_RE && !fanin_crossing)
    {
        read_required_c2p(q, IO_RE_WITH_HMC_MUX, "io_re_with_hmc_mux_enum");
        dump_c2p(q, "IO_RE:HMC PATH");
        return true;
    }
    return false;
}

bool TIS_WOLMERKV_INFO_MANAGER::hmc_core_to_periphery_delays(TIS_WOLMERKV_IP_QUERY& q)
{
    // Step 7.2: an HMC element, by its fan-outs; a memory-PHY fan-in registers the crossing.
    const TIS_LOAD_SWITCHES& switches = tis_get_load_switches();
    const int fanouts = q.element->get_num_fanouts();
    // True with the results still at -1: an HMC element that drives nothing gets no delay, and the
    // generic stage is kept from giving it one.
    if (fanouts == 0)
        return true;
    // The first fan-out that fits a rule decides for the whole element, so the result can depend
    // on the order of the fan-outs.
    for (int i = 0; i < fanouts; ++i)
    {
        const DYGR_ROUTE_ELEMENT* out = m_route_info->get_route_element(q.element->get_fanout_gid(i));
        // A null fan-out gets type 0, which fits none of the rules below.
        const int out_type = out != nullptr ? static_cast<int>(out->get_element_type()) : 0;
        // From a clock select into a further HMC element no delay is charged here; the results
        // stay at -1.
        if (out_type == HMCPHY_RE && is_clock_select(q.fanin_type))
            return true;
        if (q.fanin_type == HMCPHY_RE && (out_type == IO_RE || out_type == DQS_LOGIC_RE))
        {
            // In the new flow the IO_RE or DQS_LOGIC_RE behind this element takes the delay in
            // io_core_to_periphery_delays. Charging it here as well would count it twice.
            if (switches.enable_new_jv_c2p_delays)
            {
                if (switches.dump_new_jv_c2p_delays)
                    tis_debug_printf("%s, HIT HMC_RE IN THE NEW FLOW, SKIPPING ADDING ANY DELAY",
                                     re_name(q.fanin).c_str());
                return true;
            }
            read_required_c2p(q, HMC_MUX, "hmc_mux_enum");
            dump_c2p(q, "HMC_RE:HMC PATH");
            return true;
        }
        // With this fan-in type neither rule above can apply, so the loop visits each fan-out,
        // passes the same gid each time, and the element then goes on to the generic stage.
        if (q.fanin_type == WOLMERKV_IP_TO_IP_MEM_PHY_OUTPUT)
            remember_hmc_crossing(q.re_gid);
    }
    return false;
}

void TIS_WOLMERKV_INFO_MANAGER::dump_c2p(const TIS_WOLMERKV_IP_QUERY& q, const char* path) const
{
    // The values printed are the results in seconds, while the generic stage's dump line is in
    // picoseconds. The switch also governs the lines of the older tables, which call this method.
    if (tis_get_load_switches().dump_new_jv_c2p_delays)
        tis_debug_printf("C2P:%s:SG:%s:TEMP:%d:%s,%s->%s,%g,%g,%g,%g", path, speed_name(m_speed_grade), m_temperature,
                         q.port.c_str(), re_name(q.fanin).c_str(), re_name(q.element).c_str(), q.rise, q.fall,
                         q.min_rise, q.min_fall);
}

bool TIS_WOLMERKV_INFO_MANAGER::generic_ip_values(TIS_WOLMERKV_IP_QUERY& q)
{
    // Step 8: the generic stage's values by the block path, the T3 delay chain, the HMC crossing
    // or the prefix path; false when the element has none.
    q.plain_port = without_brackets(q.port);
    // For the two types handled next this call returns false at its first test, so their returns
    // discard nothing.
    const bool block_data = block_path_values(q);
    if (q.type == IO_INPUT_PATH_RE)
        return t3_delay_chain_values(q);
    if (q.type == HMCPHY_RE)
        return hmc_crossing_values(q);
    if (!block_data)
        prefix_path_values(q);
    return true;
}

bool TIS_WOLMERKV_INFO_MANAGER::t3_delay_chain_values(TIS_WOLMERKV_IP_QUERY& q)
{
    // Step 8.2, an IO_INPUT_PATH_RE: the T3 delay chain between the pair of input-path elements.
    if (!m_local_clock_delay_from_ibuf)
        return false;
    const IP_TREE tree(q.tree);
    TIS_WOLMERKV_IP_VALUES& v = q.values;
    const DYGR_ROUTE_ELEMENT* fanin = q.has_fanin && m_die_info->is_route_element(q.fanin_gid)
                                          ? m_route_info->get_route_element(q.fanin_gid)
                                          : nullptr;
    // Separates a routing element that cannot be fetched, which is an error, from a fan-in that is
    // absent or of another kind, which is allowed.
    if (q.has_fanin && m_die_info->is_route_element(q.fanin_gid) && fanin == nullptr)
        TIS_INTERNAL_ERROR("fanin_route_element != 0");
    // The first element of the pair, whose fan-in is not an input-path element, is accepted with
    // zero values, so the chain's delay is charged once, at the second.
    if (fanin == nullptr || fanin->get_element_type() != IO_INPUT_PATH_RE)
        return true;
    DEV_ELEMENT_ENUM fanin_block = static_cast<DEV_ELEMENT_ENUM>(0);
    std::string fanin_block_name;
    std::string fanin_port;
    // Only these two pairings carry the chain's delay: bottom into CDATAIN_MUX[1] and top into
    // CDATAIN_MUX[0]. Any other pairing keeps the zeros. The ports are compared in their bracketed
    // form.
    if (m_route_info->get_blc_identifiers(fanin->get_element_type(), fanin->get_element_index(), &fanin_block,
                                          &fanin_block_name, &fanin_port) &&
        ((fanin_port == "T3_DCHAIN_BOTTOM[0]" && q.port == "CDATAIN_MUX[1]") ||
         (fanin_port == "T3_DCHAIN_TOP[0]" && q.port == "CDATAIN_MUX[0]")))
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
    return true;
}

bool TIS_WOLMERKV_INFO_MANAGER::hmc_crossing_values(TIS_WOLMERKV_IP_QUERY& q)
{
    // Step 8.2, an HMCPHY_RE: the stages of the HMC crossing by the first fan-out that matches a
    // row, else by the fan-in; false when neither decides.
    if (!q.supported || !q.has_fanin)
        return false;
    const IP_TREE tree(q.tree);
    TIS_WOLMERKV_IP_VALUES& v = q.values;
    const DYGR_ROUTE_ELEMENT* fanin =
        m_die_info->is_route_element(q.fanin_gid) ? m_route_info->get_route_element(q.fanin_gid) : nullptr;
    // A fan-in that is not a routing element gets type 0 and fits no row, leaving the decision to
    // the element's single fan-out, if it has just one.
    const int fanin_type = fanin != nullptr ? static_cast<int>(fanin->get_element_type()) : 0;
    const int fanouts = q.element->get_num_fanouts();
    if (fanouts == 0)
        return false;
    bool matched = false;
    int first_out_type = 0;
    // Ends at the first fan-out that fits, so the stages of two fan-outs are not added together.
    for (int i = 0; i < fanouts && !matched; ++i)
    {
        const DYGR_ROUTE_ELEMENT* out = m_route_info->get_route_element(q.element->get_fanout_gid(i));
        const int out_type = out != nullptr ? static_cast<int>(out->get_element_type()) : 0;
        // Taken before the rows are tried, and used below only when there is exactly one fan-out.
        if (i == 0)
            first_out_type = out_type;
        // Set in advance and taken back in the last branch, which spares each row from setting it.
        matched = true;
        // The rows depend on the family: with an HMC fan-in, an IO buffer costs stage 1 in family
        // 8 but stages 1 and 3 in family 18. With stage values of 100 and 40 that is 100 against
        // 140. In another family the same pair fits no row.
        if (is_io_buffer(out_type) && fanin_type == HMCPHY_RE && q.family == 8)
            read_stage(tree, HMC_STAGE_1, v);
        else if (is_io_buffer(out_type) && fanin_type == HMCPHY_RE && q.family == 18)
        {
            read_stage(tree, HMC_STAGE_1, v);
            add_stage(tree, HMC_STAGE_3, v);
        }
        else if (out_type == HMCPHY_RE && is_clock_select(fanin_type))
            read_stage(tree, HMC_STAGE_1, v);
        else if (out_type == IO_RE && fanin_type == HMCPHY_RE)
            read_stage(tree, HMC_STAGE_3, v);
        else if (out_type == HMCPHY_RE && fanin_type == IO_RE && q.family == 8)
            read_stage(tree, HMC_STAGE_3, v);
        else
            matched = false;
    }
    if (matched)
        return true;
    bool unmatched = false;
    // First a value from the fan-in alone; the single fan-out tested afterwards may replace it.
    if (fanin_type == IO_RE)
        read_stage(tree, HMC_STAGE_2, v);
    else if (is_clock_select(fanin_type))
    {
        read_stage(tree, HMC_STAGE_1, v);
        add_stage(tree, HMC_STAGE_2, v);
    }
    else
        unmatched = true;
    // A single IO buffer makes the total stage 1 plus stage 2. For an IO_RE fan-in, stage 2 is
    // read first, stage 1 then replaces it, and stage 2 is added again. Adding without the
    // replacement would count stage 2 twice.
    if (fanouts == 1 && is_io_buffer(first_out_type))
    {
        replace_stage(tree, HMC_STAGE_1, v);
        add_stage(tree, HMC_STAGE_2, v);
    }
    else if (fanouts == 1 && first_out_type == IO_RE)
        replace_stage(tree, HMC_STAGE_2, v);
    else if (unmatched)
        return false;
    return true;
}

bool TIS_WOLMERKV_INFO_MANAGER::scale_ip_values(TIS_WOLMERKV_IP_QUERY& q)
{
    // Steps 9 and 10: the timing model's factors by the scale-factor enum, then the corner factor,
    // into the results; false for an enum of no known scaling.
    TIS_WOLMERKV_IP_VALUES& v = q.values;
    const auto model_value = [this](int kind, int node) {
        return m_dtm_root_node->get_node_float(static_cast<DTM_ENUM>(kind), static_cast<DTM_NODE_ENUM>(node));
    };
    float max_factor = 1.0f;
    float min_factor = 1.0f;
    if (v.scale_enum == 0)
    {
        // The maxima and the minima have separate factors, and a missing one leaves its pair
        // unscaled.
        max_factor = factor_or_one(model_value(162, 674));
        min_factor = factor_or_one(m_dtm_root_node->get_node_float(
            static_cast<DTM_ENUM>(162), static_cast<DTM_NODE_ENUM>(170), static_cast<DTM_NODE_ENUM>(674)));
        // Derived from the rise and fall before max_factor is applied further down, so the order
        // matters. A rise of 200 with a ratio of 0.8 gives a minimum of 160, which then takes
        // min_factor alone.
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
        // No ratio applies under this enum: the minima start equal to the maxima and differ only
        // by their factor. A rise of 200 with factors 1.1 and 0.9 ends as 220 and 180.
        if (!v.minima)
        {
            v.min_rise = v.rise;
            v.min_fall = v.fall;
        }
    }
    else
    {
        // Reported but not fatal; nothing has been written to the results yet, so the caller still
        // sees -1.
        TIS_INTERNAL_ERROR_NON_FATAL("Unknown scale factor enum");
        return false;
    }
    v.rise *= max_factor;
    v.fall *= max_factor;
    v.min_rise *= min_factor;
    v.min_fall *= min_factor;
    // Devices with multi-corner support take no further factor; for the others the model's corner
    // value multiplies all four results.
    q.corner = device_is_supported_for_multi_corner_ip_to_ip_delay_calculation(m_device)
                   ? 1.0f
                   : static_cast<float>(model_value(161, 674));
    // Picoseconds to seconds: 200 with a max_factor of 1.1 and a corner of 0.5 gives 110 ps, or
    // 1.1e-10 s.
    q.rise = q.corner * v.rise * 1e-12f;
    q.fall = q.corner * v.fall * 1e-12f;
    q.min_rise = q.corner * v.min_rise * 1e-12f;
    q.min_fall = q.corner * v.min_fall * 1e-12f;
    return true;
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
    // A node without a parent is queried without a fan-in, which closes the paths that depend on
    // one.
    get_ip_to_ip_delay(node->get_gid(), parent != nullptr ? parent->get_gid() : NO_GID, rise, fall, min_rise,
                       min_fall);
    // All four at -1 means no delay. They must become 0 before the additions below, or one second
    // would be taken off every child's delay.
    if (rise < 0.0 && fall < 0.0 && min_rise < 0.0 && min_fall < 0.0)
        rise = fall = min_rise = min_fall = 0.0;
    int i = 0;
    // The array runs parallel to the child list, so it needs an entry for each child. The index
    // also advances past a null slot, since continue still executes the loop's increment.
    for (TIS_RE_DELAY_TREE_NODE* child = node->get_first_child(); child != nullptr;
         child = child->get_next_sibling(), ++i)
    {
        TIS_RE_DELAY_TREE_TRANSIENT_NODE* slot = children[i];
        if (slot == nullptr)
            continue;
        // The maxima are added without a test for an illegal value, so the slot must already hold
        // a number; the minima below may still be unset.
        slot->m_max_rise_delay += static_cast<float>(rise);
        slot->m_max_fall_delay += static_cast<float>(fall);
        // The first contribution replaces the illegal marker, as adding to it would turn it into a
        // meaningless number. A delay of 0 also makes the minimum valid.
        if (slot->m_min_rise_delay == TIS_RC_ILLEGAL_FLOAT)
            slot->m_min_rise_delay = static_cast<float>(min_rise);
        else
            slot->m_min_rise_delay += static_cast<float>(min_rise);
        if (slot->m_min_fall_delay == TIS_RC_ILLEGAL_FLOAT)
            slot->m_min_fall_delay = static_cast<float>(min_fall);
        else
            slot->m_min_fall_delay += static_cast<float>(min_fall);
        // Cleared for each slot reached, even when the delay added was 0.
        slot->m_is_simulated_min = false;
    }
}
