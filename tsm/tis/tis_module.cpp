// What the timing service sets up for the whole library: its memory tag, the delay-tree
// mutexes, the debug channel and the load-time switches.
#include <cstdarg>
#include <cstring>
#include <new>

#include "cfg.h"
#include "mem.h"
#include "msg.h"
#include "ombrel_internal_error.h"
#include "tis_common.h"
#include "tis_re_delay_tree.h"
#include "tis_re_delay_tree_netlist.h"

// Both definitions stand above the loader object, so their initialisation comes first and cannot
// overwrite the mutexes it makes.
THR_MUTEX_OBJ TIS_RE_DELAY_TREE_NODE::m_mutex = nullptr;
THR_MUTEX_OBJ TIS_RE_DELAY_TREE_NETLIST::m_mutex = nullptr;

namespace
{
// Made at load, released at unload.
class TIS_MODULE_LOADER
{
public:
    // The tag is a member, so it exists before this body runs and goes away after the destructor's
    // body: it covers the making and the destroying of both mutexes.
    TIS_MODULE_LOADER() : m_memory_tag(TIS_MODULE_TAG)
    {
        TIS_RE_DELAY_TREE_NODE::m_mutex = thr_mutex_create();
        TIS_RE_DELAY_TREE_NETLIST::m_mutex = thr_mutex_create();
    }
    ~TIS_MODULE_LOADER()
    {
        tis_destroy_mutex(&TIS_RE_DELAY_TREE_NODE::m_mutex);
        tis_destroy_mutex(&TIS_RE_DELAY_TREE_NETLIST::m_mutex);
    }
    TIS_MODULE_LOADER(const TIS_MODULE_LOADER&) = delete;
    TIS_MODULE_LOADER& operator=(const TIS_MODULE_LOADER&) = delete;

private:
    MEM_INITIALIZER m_memory_tag;
};

// The order of static initialisation between source files is not fixed, so static initialisers
// elsewhere must not count on the mutexes being there.
TIS_MODULE_LOADER s_tis_module_loader;

TIS_LOAD_SWITCHES read_load_switches()
{
    // The struct has no default values, so a switch added to it must also be read here or it stays
    // undefined.
    TIS_LOAD_SWITCHES switches;
    switches.verbose_spice_rc = cfg_is_on("TIS_VERBOSE_SPICE_RC", false);
    switches.num_threads_for_parallel_cell_dat = cfg_get_int_value("TIS_NUM_THREADS_FOR_PARALLEL_CELL_DAT", -1);
    switches.skip_local_routed_clock_jitter = cfg_is_on("TIS_SKIP_LOCAL_ROUTED_CLOCK_JITTER", false);
    switches.wolmerkv_qfbk_min_delay_adder = cfg_get_int_value("tis_wolmerkv_qfbk_min_delay_adder", 0);
    switches.wolmerkv_qfbk_use_delay_adder_always = cfg_is_on("tis_wolmerkv_qfbk_use_delay_adder_always", false);
    switches.put_lvds_eng_delay_chain_on_pll = cfg_is_on("TAPI_PUT_LVDS_ENG_DELAY_CHAIN_ON_PLL", false);
    switches.lump_labclk_delay_to_ff = cfg_is_on("tis_lump_labclk_delay_to_ff", false);
    switches.enable_initial_jv_c2p_delays = cfg_is_on("tis_enable_initial_jv_c2p_delays", false);
    switches.enable_new_jv_c2p_delays = cfg_is_on("tis_enable_new_jv_c2p_delays", true);
    switches.dump_new_jv_c2p_delays = cfg_is_on("tis_dump_new_jv_c2p_delays", false);
    switches.adjust_new_jv_c2p_delays = cfg_is_on("tis_adjust_new_jv_c2p_delays", false);
    return switches;
}
}  // namespace

const TIS_LOAD_SWITCHES& tis_get_load_switches()
{
    // A local static is filled by the first call, and other threads calling at that moment wait
    // for it.
    static const TIS_LOAD_SWITCHES switches = read_load_switches();
    return switches;
}

void tis_debug_printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    msg_local_vdebug(TIS_MODULE_TAG, 2, format, args);
    va_end(args);
}

// Takes the address of the handle so that it can clear it; a second call then finds null and does
// nothing.
void tis_destroy_mutex(THR_MUTEX_OBJ* mutex)
{
    if (mutex != nullptr && *mutex != nullptr)
    {
        thr_mutex_destroy(*mutex);
        *mutex = nullptr;
    }
}

// A failed allocation throws, so memset gets no null pointer. No constructor runs, so the bytes
// suit types for which all zeros is a valid state.
void* tis_new_zeroed(std::size_t size)
{
    void* storage = ::operator new(size);
    std::memset(storage, 0, size);
    return storage;
}
