// The programmer's process-wide state, shared by the engine, the session and the drivers: the
// user-stop flag (set by the SIGINT handler and set_user_stop, polled by every long loop), the
// debug flag (traces on standard output, drivers' diagnostic dumps), the quiet flag (no flow
// information lines), the console flag (lines printed instead of posted) and the paired-x16
// flag (the CFI flash is two x16 devices side by side on a 32-bit bus; set by every CFI probe),
// and the limit of status polls from the host.
#pragma once

#include <csignal>

extern volatile std::sig_atomic_t g_kivo2_user_stop;

bool kivo2_user_stop();
bool kivo2_debug();
bool kivo2_quiet();
bool kivo2_console();
void kivo2_set_flags(bool debug, bool quiet, bool console);
bool kivo2_paired_x16();
void kivo2_set_paired_x16(bool paired);

// Polls of a flash's status from the host (single accesses, or a serial command the host waits
// for) before a flash that stays busy counts as failed: 100000.  Tests and fuzzing lower it with
// kivo2_test_set_status_polls (0 restores it), to reach that failure at little cost.
unsigned kivo2_status_polls();
void kivo2_test_set_status_polls(unsigned polls);
