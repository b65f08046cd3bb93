// What the fitter plug-in sets up for the whole module: its memory tag, its message ids (see
// fhulm_main_msg.h) and its debug trace.
#pragma once

// The plug-in's printf-style debug trace: the base library's local debug channel, module
// "FHULM", level 2.  Answers whether the line was written; a trace never changes the flow.
bool fhulm_debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
