// The block annotator loader: whether a netlist type is annotated at all, and its annotator.
//
// Four switches per type, each named after the type's IP name, decide: "TIS_ENABLE_BCM_IP_",
// "TIS_DEBUG_BCM_IP_", "TIS_USE_DMFS_BCM_IP_" and "TIS_PREFIT_ENABLE_BCM_IP_".  Their defaults
// come from the type's group (A: annotated, also before fitting; B: annotated after fitting;
// C: neither) and from the four process-wide "..._ALL" switches, read once per process.
#include "astr_names.h"
#include "cfg.h"
#include "dmgr_utility.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_physical_timing_api.h"
#include "tis_physical_timing_block_annotators.h"

namespace
{
// Null until a provider registers; load_block_annotator then falls back to
// tis_create_block_annotator. A provider registered later affects only types not loaded yet,
// because a loaded type is not built again.
TIS_BLOCK_ANNOTATOR_PROVIDER* s_provider = nullptr;

struct TIS_ALL_BCM_IP_SWITCHES
{
    bool enable;
    bool debug;
    bool use_dmfs;
    bool prefit_enable;
};

// The function-local static is filled on the first call, so later changes to the four "_ALL"
// settings go unseen. The per-type switches are read when each type is first loaded.
const TIS_ALL_BCM_IP_SWITCHES& all_bcm_ip_switches()
{
    static const TIS_ALL_BCM_IP_SWITCHES switches = [] {
        TIS_ALL_BCM_IP_SWITCHES s;
        s.enable = cfg_is_on("TIS_ENABLE_BCM_IP_ALL", false);
        s.debug = cfg_is_on("TIS_DEBUG_BCM_IP_ALL", false);
        s.use_dmfs = cfg_is_on("TIS_USE_DMFS_BCM_IP_ALL", false);
        s.prefit_enable = cfg_is_on("TIS_PREFIT_ENABLE_BCM_IP_ALL", false);
        return s;
    }();
    return switches;
}

// Both bounds are inclusive, so {71, 71} stands for one type. Type 87 lies between {73, 86} and
// {88, 88} and is in neither.
bool in_ranges(int type, std::initializer_list<std::pair<int, int>> ranges)
{
    for (const auto& [low, high] : ranges)
        if (type >= low && type <= high)
            return true;
    return false;
}

// Annotated by default, also before fitting.
bool is_group_a(int type)
{
    return in_ranges(type, {{41, 64},   {71, 71},   {73, 86},   {88, 88},   {90, 91},   {97, 97},   {104, 106},
                            {109, 112}, {116, 117}, {119, 122}, {124, 124}, {128, 129}, {132, 133}, {138, 139},
                            {145, 146}, {148, 151}, {153, 153}, {164, 167}});
}

// Annotated by default, after fitting only.
bool is_group_b(int type)
{
    return in_ranges(type, {{65, 67}, {69, 69}, {127, 127}, {130, 131}, {154, 156}});
}
}  // namespace

void tis_register_block_annotator_provider(TIS_BLOCK_ANNOTATOR_PROVIDER* provider)
{
    s_provider = provider;
}

void TIS_PHYSICAL_TIMING_API::load_block_annotator(int netlist_type)
{
    // The cast turns a negative type into a very large unsigned value, so one comparison rejects
    // both ends of the range.
    if (static_cast<unsigned>(netlist_type) >= static_cast<unsigned>(TINFO_NETLIST_MAX))
        TIS_INTERNAL_ERROR("( netlist_type >= TINFO_NETLIST_BEGIN) && (netlist_type < TINFO_NETLIST_MAX )");
    // Both tables are sized together on the first call, which lets one emptiness test stand for
    // the pair.
    if (m_load_block_annotator.empty())
    {
        m_block_annotators.assign(TINFO_NETLIST_MAX, nullptr);
        m_load_block_annotator.assign(TINFO_NETLIST_MAX, false);
    }
    const auto index = static_cast<std::size_t>(netlist_type);
    if (m_load_block_annotator[index])
        return;
    // Set before the work starts, so a type that turns out to have no translator or to be disabled
    // keeps its null annotator and is not tried again.
    m_load_block_annotator[index] = true;

    const TIS_ALL_BCM_IP_SWITCHES& all = all_bcm_ip_switches();
    if (m_translator_manager == nullptr)
        m_translator_manager = B2T_GENERIC_TRANSLATOR_MANAGER::get_translator_manager();
    const auto type = static_cast<TINFO_NETLIST_ENUM>(netlist_type);
    m_translator_manager->load_atom_translator(type);
    B2T_GENERIC_ATOM_TRANSLATOR* translator = m_translator_manager->get_atom_translator(type);
    if (translator == nullptr)
        return;

    const std::string ip_name = astr_get_debug_string(type);
    const bool group_a = is_group_a(netlist_type);
    const bool group_b = is_group_b(netlist_type);
    // The second argument is only the default; a setting for the type itself wins. Type 65 is in
    // group B: it is enabled by default, but its prefit switch stays off unless the process-wide
    // one is on. Type 41 is in group A and gets both.
    const bool enable = cfg_is_on("TIS_ENABLE_BCM_IP_" + ip_name, group_a || group_b || all.enable);
    const bool debug = cfg_is_on("TIS_DEBUG_BCM_IP_" + ip_name, all.debug);
    const bool use_dmfs = cfg_is_on("TIS_USE_DMFS_BCM_IP_" + ip_name, all.use_dmfs);
    const bool prefit_enable = cfg_is_on("TIS_PREFIT_ENABLE_BCM_IP_" + ip_name, group_a || all.prefit_enable);
    if (!enable)
    {
        tis_debug_printf("BCM Timing Disabled: %s", ip_name.c_str());
        return;
    }
    // Type 103 is in neither group, so it gets this far only when a switch enables it.
    constexpr int FRACTIONAL_PLL = 103;
    const DEV_DEVICE* device = DMGR_UTILITY::get_current_device();
    if (netlist_type == FRACTIONAL_PLL && device == nullptr)
        TIS_INTERNAL_ERROR("m_device != 0");
    // The device goes only to the built-in factory; a registered provider is called without it.
    m_block_annotators[index] =
        s_provider != nullptr
            ? s_provider->create_block_annotator(netlist_type, translator, this, debug, use_dmfs, prefit_enable)
            : tis_create_block_annotator(netlist_type, translator, this, debug, use_dmfs, prefit_enable, device);
}
