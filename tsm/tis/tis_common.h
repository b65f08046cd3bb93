// Services of the timing service that every part of it uses: the debug channel, mutex release,
// zero-filled allocation, and the switches read once when the library loads.
#pragma once

#include <cstddef>

#include "thr.h"

// Printf-style debug trace, component "TIS", level 2 of the base library's debug channel.
void tis_debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Destroys the mutex (when there is one) and clears the pointer.
void tis_destroy_mutex(THR_MUTEX_OBJ* mutex);

// `size` zero-filled bytes from the global operator new; released with operator delete.
void* tis_new_zeroed(std::size_t size);

// The switches read when the library loads; they stay for the life of the process.
struct TIS_LOAD_SWITCHES
{
    bool verbose_spice_rc;                    // "TIS_VERBOSE_SPICE_RC", off
    int num_threads_for_parallel_cell_dat;    // "TIS_NUM_THREADS_FOR_PARALLEL_CELL_DAT", -1
    bool skip_local_routed_clock_jitter;      // "TIS_SKIP_LOCAL_ROUTED_CLOCK_JITTER", off
    int wolmerkv_qfbk_min_delay_adder;        // "tis_wolmerkv_qfbk_min_delay_adder", 0
    bool wolmerkv_qfbk_use_delay_adder_always;  // "tis_wolmerkv_qfbk_use_delay_adder_always", off
    bool put_lvds_eng_delay_chain_on_pll;     // "TAPI_PUT_LVDS_ENG_DELAY_CHAIN_ON_PLL", off
    bool lump_labclk_delay_to_ff;             // "tis_lump_labclk_delay_to_ff", off
    bool enable_initial_jv_c2p_delays;        // "tis_enable_initial_jv_c2p_delays", off
    bool enable_new_jv_c2p_delays;            // "tis_enable_new_jv_c2p_delays", on
    bool dump_new_jv_c2p_delays;              // "tis_dump_new_jv_c2p_delays", off
    bool adjust_new_jv_c2p_delays;            // "tis_adjust_new_jv_c2p_delays", off
};

// Read from the INI settings on first use; later calls give the same values.
const TIS_LOAD_SWITCHES& tis_get_load_switches();
