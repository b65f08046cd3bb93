// The programmer's process-wide state, shared by the engine, the session and the drivers: the
// user-stop flag (set by the SIGINT handler and set_user_stop, polled by every long loop), the
// debug flag (traces on standard output, drivers' diagnostic dumps), the quiet flag (no flow
// information lines) and the console flag (lines printed instead of posted).
#pragma once

#include <csignal>

extern volatile std::sig_atomic_t g_kivo2_user_stop;

bool kivo2_user_stop();
bool kivo2_debug();
bool kivo2_quiet();
bool kivo2_console();
void kivo2_set_flags(bool debug, bool quiet, bool console);
